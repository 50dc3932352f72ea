// What the command-line programs share: reading the data text named on the command line without
// ever waiting on it, writing standard output with every failure caught, and the option values.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "dates/local_time.h"

namespace cli {

// The name that stands for standard input in place of FILE.
constexpr std::string_view kStdinName = "-";

// Reads the whole data text of file (kStdinName for standard input), at most max_bytes of it. A named
// file is opened without waiting and must be a regular file; standard input is read to its end,
// whatever it is. On failure returns false, *text undefined, *error "NAME: reason".
bool read_data_text(const std::string& file, size_t max_bytes, std::string* text, std::string* error);

// A whole number from lo to hi written as plain decimal digits: no sign, no space, no leading zero
// (which some tools read as octal). On failure returns false with *why saying what is wrong, as
// words to follow the value ("has a sign", "is out of range"...).
bool parse_decimal(std::string_view s, long lo, long hi, long* value, std::string* why);

// A wall-clock reading "YYYY-MM-DD HH:MM:SS", every field in its range and the year one whose
// time values fit 32-bit seconds.
bool parse_reading(std::string_view s, clock_reading* r);

// The value of the option at argv[*i] given as "--name value" or "--name=value" (moving *i past a
// separate value); null when it has none.
const char* option_value(int argc, char** argv, int* i, std::string_view name);

// Writes bytes to standard output. After the first failure nothing more is written; the failure is
// reported by out_close.
void out(std::string_view bytes);

// Flushes and closes standard output. Returns false with *error the reason when any write, the flush
// or the close failed.
bool out_close(std::string* error);

}  // namespace cli
