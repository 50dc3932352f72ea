// Numbers of the data text in the C form, a point before the decimals, whatever the locale the
// program runs under: the editor, the renderer and the display read the same file alike.
#pragma once

#include <cstddef>

// The leading decimal number of text as atof reads it in the C locale (optional blanks and sign,
// digits with a point, an exponent, "inf", "nan", a hexadecimal form); 0 when there is none.
double read_c_number(const char* text);

// The number as "%f" writes it in the C locale (six decimals after a point) into out, cut to
// size - 1 bytes and ended with a zero. Returns the length written.
int write_c_fixed(char* out, size_t size, double value);
