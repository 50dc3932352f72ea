// What the command-line programs share: their command line, reading the data text named on it
// without ever waiting on it, writing standard output with every failure caught, and the option values.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dates/local_time.h"

namespace cli {

// The name that stands for standard input in place of FILE.
constexpr std::string_view kStdinName = "-";

// What ends a run of any of the programs. Each has one exit status, the same in every program,
// from exit_status; a new kind of failure gets its row in the table there.
enum class outcome {
  ok,        // the run did what was asked
  usage,     // the command line is wrong
  file,      // FILE cannot be read, is too large or is no data text
  output,    // standard output could not be written, or is no terminal where one is needed
  memory,    // memory ran out
  display,   // no display, terminal or window system to show on
};
int exit_status(outcome o);

// The exit statuses that the table gives, as constants for the cases that need no lookup.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;  // a file, the output, memory or the display failed
constexpr int kExitOutput = kExitFailure;
constexpr int kExitUsage = 2;    // the command line is wrong

// The copyright and licence lines that every --version prints after the name and version.
constexpr const char* kCopyrightLine = "Copyright (c) 2027 The Yorvane developers";
constexpr const char* kLicenceLine =
    "License: MIT <https://opensource.org/licenses/MIT>. There is NO WARRANTY, to the extent permitted by law.";

// How --color chose to colour output meant for a terminal.
enum class colour_mode { automatic, always, never };
// Reads a --color value: "auto", "always" or "never". False for anything else.
bool parse_colour_mode(std::string_view s, colour_mode* mode);
// Whether to write colours: always and never decide alone; automatic colours only a terminal,
// and never when NO_COLOR is set to a value that is not empty.
bool use_colour(colour_mode mode, bool to_terminal, const char* no_color);

// What a program's messages and its answers to --help and --version need of it.
struct program {
  const char* name;     // the first word of every message
  const char* usage;    // what --help prints
  const char* version;  // what --version prints after the name
};

// What the command line of every program that shows one data text gives.
struct args {
  bool fixed_clock = false;  // --at was given
  clock_reading at{};
  std::string file;                // the first FILE
  bool many_files = false;         // the program takes more than one FILE
  std::vector<std::string> files;  // every FILE, in order, when it does
};

// What a program's own option handler returns besides an exit status.
constexpr int kGoOn = -1;       // the option was taken: read on
constexpr int kNotOwn = -2;     // not an option of the program's
// Takes the option at argv[*i] (moving *i past a separate value it takes); kGoOn, kNotOwn or the
// exit status.
using own_options = std::function<int(std::string_view arg, int* i)>;

// Says on standard error that the command line is wrong, and what, with the usage line (the
// first line of p.usage) after it; kExitUsage.
int usage_error(const program& p, const std::string& what);

// Writes the last bytes, then flushes and closes standard output; kExitOk, or kExitOutput once
// the failure is said on standard error.
int finish_output(const program& p, std::string_view last);

// Answers --version and -V: the name and the version, the copyright and the licence, through
// finish_output.
int print_version(const program& p);

// arg is the option name, alone or with "=value" behind it.
bool is_option(std::string_view arg, std::string_view name);

// Reads the command line: exactly one FILE (one or more with a->many_files), "--", -h and --help, -V and --version, --at, and the
// program's own options through own. Returns kGoOn, or the exit status when the run ends here.
int parse_args(const program& p, int argc, char** argv, args* a, const own_options& own);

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

// A whole number with its digits in groups of three, "64,511".
std::string grouped(long n);

// Writes bytes to standard output. After the first failure nothing more is written; the failure is
// reported by out_close.
void out(std::string_view bytes);
// Writes bytes and a line feed after them, as out(bytes) and out("\n") would.
void out_line(std::string_view bytes);

// Flushes and closes standard output. Returns false with *error the reason when any write, the flush
// or the close failed.
bool out_close(std::string* error);

}  // namespace cli
