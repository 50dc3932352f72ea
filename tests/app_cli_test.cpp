// The command-line programs' shared parts: numbers in plain decimal digits only, readings,
// reading FILE, which takes only a regular file within the size limit and never waits on one, and
// standard output, gathered and written in order whatever the sizes of the pieces.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/cli.h"
#include "support/editor_harness.h"

namespace {

// The bounds given to parse_decimal are 1 and 16000, both accepted. A refusal must name one exact
// reason, so the table also fixes which reason wins when a text could be refused on several
// grounds.
TEST(CliDecimal, TakesPlainDigitsInRangeAndSaysWhyOtherwise) {
  struct Case {
    const char* text;
    long value;       // the value taken, when why is empty
    const char* why;  // what the refusal says
  };
  // A lone "0" has an acceptable form and fails only because the minimum is 1, while "00" and "08"
  // are refused for their form before any range counts. The 26-digit text is too large for a long,
  // and must be reported as out of range instead of wrapping to some value.
  const Case kCases[] = {
      {"640", 640, ""},
      {"1", 1, ""},
      {"16000", 16000, ""},
      {"640 ", 0, "has a space in it"},
      {" 640", 0, "has a space in it"},
      {"6\t40", 0, "has a space in it"},
      {"+640", 0, "has a sign"},
      {"-1", 0, "has a sign"},
      {"08", 0, "has a leading zero"},
      {"00", 0, "has a leading zero"},
      {"0", 0, "is out of range"},
      {"16001", 0, "is out of range"},
      {"99999999999999999999999999", 0, "is out of range"},
      {"", 0, "is empty"},
      {"12px", 0, "is not made of decimal digits"},
      {"0x10", 0, "is not made of decimal digits"},
  };
  for (const Case& c : kCases) {
    // The start value lies outside the accepted range, so a parse that returns true without
    // storing its result fails the comparison below.
    long v = -7;
    std::string why;
    const bool ok = cli::parse_decimal(c.text, 1, 16000, &v, &why);
    EXPECT_EQ(ok, *c.why == 0) << '"' << c.text << '"';
    if (ok)
      EXPECT_EQ(v, c.value) << '"' << c.text << '"';
    else
      EXPECT_EQ(why, c.why) << '"' << c.text << '"';
  }
}

TEST(CliColour, AutoColoursOnlyATerminalWithoutNoColorAndTheOthersDecideAlone) {
  struct Case {
    cli::colour_mode mode;
    bool terminal;
    const char* no_color;
    bool colours;
  };
  using cli::colour_mode;
  // NO_COLOR and the terminal count only under automatic. The always row has both against colour
  // and still colours; the never row has both in favour and still does not.
  const Case kCases[] = {
      {colour_mode::automatic, true, nullptr, true},
      {colour_mode::automatic, true, "", true},  // set but empty counts as not set
      {colour_mode::automatic, true, "1", false},
      {colour_mode::automatic, false, nullptr, false},
      {colour_mode::always, false, "1", true},
      {colour_mode::never, true, nullptr, false},
  };
  // A null no_color is printed as (unset), because streaming a null character pointer is
  // undefined.
  for (const Case& c : kCases)
    EXPECT_EQ(cli::use_colour(c.mode, c.terminal, c.no_color), c.colours)
        << int(c.mode) << " terminal " << c.terminal << " NO_COLOR " << (c.no_color ? c.no_color : "(unset)");
  // Starting from never, each successful parse has to change m to pass: first to always, then to
  // automatic.
  cli::colour_mode m = colour_mode::never;
  EXPECT_TRUE(cli::parse_colour_mode("always", &m));
  EXPECT_EQ(m, colour_mode::always);
  EXPECT_TRUE(cli::parse_colour_mode("auto", &m));
  EXPECT_EQ(m, colour_mode::automatic);
  // The match is exact: a capital letter or a trailing space is enough for a refusal.
  for (const char* bad : {"", "yes", "Always", "auto "}) EXPECT_FALSE(cli::parse_colour_mode(bad, &m)) << bad;
}

TEST(CliExitStatus, TheCommandLineIsTwoAndEveryOtherFailureOne) {
  EXPECT_EQ(cli::exit_status(cli::outcome::ok), 0);
  EXPECT_EQ(cli::exit_status(cli::outcome::usage), 2);
  for (cli::outcome o : {cli::outcome::file, cli::outcome::output, cli::outcome::memory, cli::outcome::display})
    EXPECT_EQ(cli::exit_status(o), 1) << int(o);
}

TEST(CliReading, TakesOnlyTheWholeFormWithEveryFieldInRange) {
  struct Case {
    const char* text;
    bool ok;
  };
  // The accepted years run from 1970 to 2199. 2100 is divisible by 100 but not by 400, so its
  // February ends on the 28th, while 2024 has a 29th. The 2038 row is one second past what a
  // signed 32-bit count of seconds since 1970 holds in UTC. "+026" keeps the right length, so a
  // length check alone would let it through.
  const Case kCases[] = {
      {"2026-12-10 09:30:15", true},  {"2024-02-29 23:59:59", true},
      {"1970-01-01 00:00:00", true},  {"2199-12-31 23:59:59", true},
      {"2038-01-19 03:14:08", true},  {"2100-02-28 12:00:00", true},
      {"2026-02-29 10:00:00", false}, {"1969-12-31 23:59:59", false},
      {"2200-01-01 00:00:00", false}, {"2100-02-29 10:00:00", false},
      {"2026-12-10T09:30:15", false},
      {"2026-12-10 24:00:00", false}, {"2026-13-01 00:00:00", false},
      {"2026-12-00 00:00:00", false}, {"2026-12-10 09:30:1", false},
      {"2026-12-10 09:30:150", false}, {"+026-12-10 09:30:15", false},
      {"2026-12-10 09:60:00", false}, {"", false},
  };
  for (const Case& c : kCases) {
    clock_reading r{};
    EXPECT_EQ(cli::parse_reading(c.text, &r), c.ok) << c.text;
  }
  // The table checks acceptance only. Here all six fields have different values, so two fields
  // stored in each other's place would show.
  clock_reading r{};
  ASSERT_TRUE(cli::parse_reading("2026-12-10 09:30:15", &r));
  EXPECT_EQ(r.year, 2026);
  EXPECT_EQ(r.month, 12);
  EXPECT_EQ(r.day, 10);
  EXPECT_EQ(r.hour, 9);
  EXPECT_EQ(r.minute, 30);
  EXPECT_EQ(r.second, 15);
}

TEST(CliRead, TakesARegularFileUpToTheLimitAndOneByteMoreIsRefused) {
  harness::TempDir dir;
  std::string text, error;
  ASSERT_TRUE(cli::read_data_text(dir.write("four.dat", "abcd"), 4, &text, &error)) << error;
  EXPECT_EQ(text, "abcd");
  const std::string five = dir.write("five.dat", "abcde");
  EXPECT_FALSE(cli::read_data_text(five, 4, &text, &error));
  EXPECT_EQ(error, five + ": too large: a data text holds at most 4 bytes");
  ASSERT_TRUE(cli::read_data_text(dir.write("empty.dat", ""), 4, &text, &error)) << error;
  EXPECT_EQ(text, "");
}

TEST(CliRead, RefusesWhatIsNotARegularFileWithoutWaiting) {
  harness::TempDir dir;
  const std::string pipe = dir.file("pipe");
  // Opening a pipe for reading normally blocks until a writer comes, and none does here: a reader
  // that waited would hang the test, not fail it.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string error;
  };
  const Case kCases[] = {
      {pipe, pipe + ": a named pipe, not a regular file"},
      {"/dev/null", "/dev/null: a character device, not a regular file"},
      {dir.path(), dir.path() + ": a folder, not a regular file"},
      {dir.file("missing.dat"), dir.file("missing.dat") + ": No such file or directory"},
  };
  for (const Case& c : kCases) {
    std::string text, error;
    EXPECT_FALSE(cli::read_data_text(c.path, 100, &text, &error)) << c.path;
    EXPECT_EQ(error, c.error);
  }
}

// Pieces small and large, one past the whole output buffer and some that cross its end, reach
// standard output whole and in order. A child writes them: closing standard output in the test
// program itself would end its own report.
TEST(CliOut, WritesEveryPieceInOrderAcrossTheBuffersEnd) {
  harness::TempDir dir;
  const std::string path = dir.file("out.txt");
  // Every other piece goes through out_line, which adds a line feed.
  std::vector<std::string> pieces;
  // Each piece has its own letter, from 'a' on, so a swapped or lost piece shows. The empty piece
  // has an odd index and goes through out_line, leaving a bare line feed. With four line feeds the
  // file should hold 266635 bytes.
  for (size_t size : {1, 70000, 5, 65530, 20, 0, 131072, 3})
    pieces.push_back(std::string(size, char('a' + pieces.size())));
  // The pieces are built before the fork, so the parent can later work out the expected text from
  // the same list.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(2);
    for (size_t k = 0; k < pieces.size(); ++k) {
      if (k % 2 == 0) cli::out(pieces[k]);
      else cli::out_line(pieces[k]);
    }
    std::string error;
    // _exit runs no exit handlers and flushes no stdio buffers, so out_close has to come first.
    // Status 1 means that closing failed, 2 that the file could not be put in place of standard
    // output.
    _exit(cli::out_close(&error) ? 0 : 1);
  }
  int status = 0;
  // The file is read only after the child has ended, and its exit status means something only once
  // WIFEXITED holds.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::string with_feeds;
  for (size_t k = 0; k < pieces.size(); ++k) with_feeds += pieces[k] + (k % 2 == 1 ? "\n" : "");
  EXPECT_EQ(harness::read_file(path), with_feeds);
}

}  // namespace
