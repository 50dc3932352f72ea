// What the command-line programs share: their command line, reading the data text named on it
// without ever waiting on it, writing standard output with every failure caught, and the option values.
#include "host/cli.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {
namespace {

constexpr size_t kReadChunk = 65536;
// Standard output is gathered here and written with write(2) when full and at the end: a run
// prints thousands of short lines, and a copy into this buffer costs a small part of a call
// through stdio.
constexpr size_t kOutBufferSize = 65536;

int out_errno = 0;  // the error of the first failed write to standard output; 0 while none failed
char out_buffer[kOutBufferSize];
size_t out_used = 0;

// Writes all n bytes, or notes the first failure in out_errno.
void write_all(const char* p, size_t n) {
  // Ends: every pass writes at least one byte or stops on an error.
  while (n > 0 && out_errno == 0) {
    const ssize_t w = write(STDOUT_FILENO, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      out_errno = w < 0 ? errno : EIO;
      return;
    }
    p += w;
    n -= size_t(w);
  }
}

void flush_out() {
  write_all(out_buffer, out_used);
  out_used = 0;
}

const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  return "not a plain file";
}

std::string too_large(const std::string& shown, size_t max_bytes) {
  return shown + ": too large: a data text holds at most " + std::to_string(max_bytes) + " bytes";
}

// Reads fd to its end into *text, or until it holds more than max_bytes. Returns 0 or the error.
// The bytes go straight into the string's room, which starts at the size expected (one byte more,
// so that the read that finds the end has room) and grows by chunks when more comes.
int read_to_end(int fd, size_t expected, size_t max_bytes, std::string* text) {
  text->resize(expected + 1);
  size_t used = 0;
  int err = 0;
  // Ends: at the end of the input, on an error, or once the text has passed max_bytes.
  while (used <= max_bytes) {
    if (used == text->size()) text->resize(used + std::max(used, kReadChunk));
    const ssize_t n = read(fd, text->data() + used, text->size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    if (n <= 0) break;
    used += size_t(n);
  }
  text->resize(used);
  return err;
}

}  // namespace

bool read_data_text(const std::string& file, size_t max_bytes, std::string* text, std::string* error) {
  text->clear();
  const bool from_stdin = file == kStdinName;
  const std::string shown = from_stdin ? "standard input" : file;
  int fd = STDIN_FILENO;
  size_t expected = kReadChunk;  // standard input gives no size beforehand
  if (!from_stdin) {
    // Opened without waiting: a named pipe would otherwise hold the open until a writer came.
    fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      *error = shown + ": " + std::strerror(errno);
      return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
      *error = shown + ": " + std::strerror(errno);
      close(fd);
      return false;
    }
    // Only a plain file has an end that is sure to come.
    if (!S_ISREG(st.st_mode)) {
      *error = shown + ": " + kind_of(st.st_mode) + ", not a regular file";
      close(fd);
      return false;
    }
    if (size_t(st.st_size) > max_bytes) {
      *error = too_large(shown, max_bytes);
      close(fd);
      return false;
    }
    expected = size_t(st.st_size);
  }
  const int err = read_to_end(fd, expected, max_bytes, text);
  if (!from_stdin) close(fd);
  if (err != 0) {
    *error = shown + ": " + std::strerror(err);
    return false;
  }
  if (text->size() > max_bytes) {
    *error = too_large(shown, max_bytes);
    return false;
  }
  return true;
}

bool parse_decimal(std::string_view s, long lo, long hi, long* value, std::string* why) {
  if (s.empty()) {
    *why = "is empty";
    return false;
  }
  for (char c : s) {
    if (c >= '0' && c <= '9') continue;
    if (c == ' ' || (c >= '\t' && c <= '\r'))
      *why = "has a space in it";
    else if (c == '+' || c == '-')
      *why = "has a sign";
    else
      *why = "is not made of decimal digits";
    return false;
  }
  if (s.size() > 1 && s[0] == '0') {
    *why = "has a leading zero";
    return false;
  }
  long v = 0;
  bool above = false;  // the digits so far, with one more, are past hi; v is left unmultiplied
  // Ends after the last digit, or once the value is sure to be past hi, so it never overflows.
  for (size_t i = 0; i < s.size() && !above; ++i) {
    above = v > hi / 10;
    if (!above) v = v * 10 + (s[i] - '0');
  }
  if (above || v < lo || v > hi) {
    *why = "is out of range";
    return false;
  }
  *value = v;
  return true;
}

bool parse_reading(std::string_view s, clock_reading* r) { return parse_clock_text(s, r); }

const char* option_value(int argc, char** argv, int* i, std::string_view name) {
  const std::string_view arg = argv[*i];
  if (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=')
    return argv[*i] + name.size() + 1;
  if (*i + 1 >= argc) return nullptr;
  return argv[++*i];
}

void out(std::string_view bytes) {
  if (out_errno != 0 || bytes.empty()) return;
  if (bytes.size() > kOutBufferSize - out_used) {
    flush_out();
    if (bytes.size() >= kOutBufferSize) {
      write_all(bytes.data(), bytes.size());
      return;
    }
  }
  std::memcpy(out_buffer + out_used, bytes.data(), bytes.size());
  out_used += bytes.size();
}

void out_line(std::string_view bytes) {
  // A line and its line feed mostly fit what is left of the buffer: one check and one copy.
  if (out_errno != 0 || bytes.size() >= kOutBufferSize - out_used) {
    out(bytes);
    out("\n");
    return;
  }
  std::memcpy(out_buffer + out_used, bytes.data(), bytes.size());
  out_used += bytes.size();
  out_buffer[out_used++] = '\n';
}

bool out_close(std::string* error) {
  flush_out();
  // Whatever went through stdio (the terminal library writes there) is flushed and checked too.
  errno = 0;
  if (std::fflush(stdout) != 0 && out_errno == 0) out_errno = errno != 0 ? errno : EIO;
  if (std::ferror(stdout) && out_errno == 0) out_errno = EIO;
  errno = 0;
  if (std::fclose(stdout) != 0 && out_errno == 0) out_errno = errno != 0 ? errno : EIO;
  if (out_errno == 0) return true;
  *error = std::string("standard output: ") + std::strerror(out_errno);
  return false;
}

int usage_error(const program& p, const std::string& what) {
  const std::string_view usage = p.usage;
  const std::string_view usage_line = usage.substr(0, usage.find('\n'));
  std::fprintf(stderr, "%s: %s (try --help)\n%.*s\n", p.name, what.c_str(), int(usage_line.size()),
               usage_line.data());
  return kExitUsage;
}

int finish_output(const program& p, std::string_view last) {
  out(last);
  std::string error;
  if (out_close(&error)) return kExitOk;
  std::fprintf(stderr, "%s: %s\n", p.name, error.c_str());
  return kExitOutput;
}

int print_version(const program& p) {
  return finish_output(p, std::string(p.name) + " " + p.version + "\n" + kCopyrightLine + "\n" + kLicenceLine + "\n");
}

int exit_status(outcome o) {
  struct row {
    outcome what;
    int status;
  };
  // Every program ends with the status of its outcome from here alone.
  static constexpr row kTable[] = {
      {outcome::ok, kExitOk},          {outcome::usage, kExitUsage},
      {outcome::file, kExitFailure},   {outcome::output, kExitFailure},
      {outcome::memory, kExitFailure}, {outcome::display, kExitFailure},
  };
  for (const row& r : kTable)
    if (r.what == o) return r.status;
  return kExitFailure;
}

bool parse_colour_mode(std::string_view s, colour_mode* mode) {
  if (s == "auto") *mode = colour_mode::automatic;
  else if (s == "always") *mode = colour_mode::always;
  else if (s == "never") *mode = colour_mode::never;
  else return false;
  return true;
}

bool use_colour(colour_mode mode, bool to_terminal, const char* no_color) {
  if (mode != colour_mode::automatic) return mode == colour_mode::always;
  return to_terminal && (no_color == nullptr || no_color[0] == '\0');
}

bool is_option(std::string_view arg, std::string_view name) {
  return arg == name || (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=');
}

int parse_args(const program& p, int argc, char** argv, args* a, const own_options& own) {
  bool have_file = false;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool option = !options_ended && arg.size() > 1 && arg[0] == '-';
    if (!option) {
      if (have_file && !a->many_files) return usage_error(p, "only one FILE");
      if (arg.empty()) return usage_error(p, "no FILE: the name given is empty");
      if (!have_file) a->file = std::string(arg);
      if (a->many_files) a->files.emplace_back(arg);
      have_file = true;
    } else if (arg == "--") {
      options_ended = true;
    } else if (arg == "-h" || arg == "--help") {
      return finish_output(p, p.usage);
    } else if (arg == "-V" || arg == "--version") {
      return print_version(p);
    } else if (is_option(arg, "--at")) {
      const char* v = option_value(argc, argv, &i, "--at");
      if (v && clock_text_out_of_range(v))
        return usage_error(p, std::string("--at takes a moment ") + kReadingRangeText);
      if (!v || !parse_reading(v, &a->at))
        return usage_error(p, "--at takes a reading \"YYYY-MM-DD HH:MM:SS\"");
      a->fixed_clock = true;
    } else if (const int status = own(arg, &i); status != kGoOn) {
      return status == kNotOwn ? usage_error(p, "unknown option " + std::string(arg)) : status;
    }
  }
  if (!have_file) return usage_error(p, "no FILE");
  return kGoOn;
}

std::string grouped(long n) {
  std::string digits = std::to_string(n < 0 ? -n : n), out;
  // Ends: one digit a round.
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return n < 0 ? "-" + out : out;
}

}  // namespace cli
