// The --once frame: a grid written as text with ANSI colour and blink sequences and UTF-8
// characters, one line per row, for tests, scripts and status lines.
#pragma once

#include <string>

#include "screen/grid.h"

// Every row begins by setting its colours and ends by resetting them, so that any row stands on
// its own; blinking bytes carry the blink attribute and the terminal blinks them. Without colours
// the frame is its characters alone, with no escape sequence at all.
std::string ansi_frame(const grid& g, bool colours = true);

// Appends the UTF-8 bytes of a character.
void append_utf8(std::string* out, char32_t c);
