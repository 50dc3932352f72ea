// Every example file read at twelve moments spread over a year, one in each month at different
// days of the week and hours: each says what is right at that moment (the ages, the days to go,
// the countdowns and the notices worked out here from the calendar), never a figure that only
// one month of the year makes true.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "support/command_output.h"

namespace {

namespace chr = std::chrono;

struct moment {
  int year, month, day, hour, minute;
};

// From the middle of January to the middle of December, every day of the week among them; the
// hours stay away from midnight, so that a day count does not hang on the hour that daylight
// saving time moves.
constexpr moment kMoments[] = {
    {2027, 1, 2, 9, 15},  {2027, 2, 9, 10, 0},   {2027, 3, 17, 13, 59}, {2027, 4, 21, 14, 20},
    {2027, 5, 13, 8, 5},  {2027, 6, 26, 18, 45}, {2027, 7, 4, 12, 0},   {2027, 8, 11, 11, 30},
    {2027, 9, 24, 16, 10}, {2027, 10, 31, 20, 0}, {2027, 11, 1, 7, 40},  {2027, 12, 24, 15, 0},
};

chr::sys_days day_of(int y, int m, int d) {
  return chr::sys_days{chr::year{y} / chr::month{unsigned(m)} / chr::day{unsigned(d)}};
}

// Whole days from the moment to the next midnight that begins month/day.
int days_until(const moment& t, int month, int day) {
  chr::sys_days target = day_of(t.year, month, day);
  const chr::sys_days today = day_of(t.year, t.month, t.day);
  if (target <= today) target = day_of(t.year + 1, month, day);
  return int((target - today).count()) - 1;  // the moment is past today's midnight
}

// The frame yorvane-show prints at the moment, its colour sequences taken out.
std::string frame_at(const std::string& example, const moment& t) {
  char at[32];
  std::snprintf(at, sizeof at, "%04d-%02d-%02d %02d:%02d:00", t.year, t.month, t.day, t.hour, t.minute);
  const std::string cmd = std::string("TZ=EST5EDT '") + YV_SHOW_PROGRAM + "' --once --size 100x30 --at '" +
                          at + "' '" + YV_SOURCE_DIR + "/examples/" + example + "'";
  const std::string out = harness::command_output(cmd);
  std::string text;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\x1b') {
      while (i < out.size() && out[i] != 'm') ++i;
      continue;
    }
    text += out[i];
  }
  return text;
}

const char* const kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

// What each example must say at the moment.
std::string birthday(const moment& t) {
  const bool had_birthday = t.month > 5 || (t.month == 5 && t.day >= 12);
  return "She is " + std::to_string(t.year - 1980 - (had_birthday ? 0 : 1)) + " years old";
}
std::string drill(const moment& t) {
  const chr::weekday wd{day_of(t.year, t.month, t.day)};
  const int dow = int(wd.c_encoding());  // 0 Sunday
  const int minutes_now = dow * 1440 + t.hour * 60 + t.minute;
  const int drill_at = 3 * 1440 + 14 * 60;  // Wednesday, 2 PM
  if (minutes_now >= drill_at) return "Thank you for taking part in this week's drill.";
  const int left = drill_at - minutes_now;
  return "This week's drill starts in " + std::to_string(left / 60) + " h " + std::to_string(left % 60) + " min.";
}
std::string calendar(const moment& t) {
  const chr::weekday wd{day_of(t.year, t.month, t.day)};
  return std::string(kWeekdays[wd.c_encoding()]) + ", " + kMonths[t.month - 1] + " " + std::to_string(t.day) +
         ", " + std::to_string(t.year);
}
std::string board(const moment& t) { return std::to_string(days_until(t, 12, 25)) + " days"; }
std::string christmas(const moment& t) { return "Only " + std::to_string(days_until(t, 12, 25)) + " days to go"; }
std::string notice(const moment& t) {
  return t.month > 1 || t.day >= 4 ? "Welcome back: normal hours from January 4." : "Holiday hours apply";
}
std::string countdown(const moment& t) { return std::to_string(days_until(t, 1, 1)) + " days  "; }

struct example {
  const char* file;
  std::string (*says)(const moment&);
} const kExamples[] = {
    {"birthday.dat", birthday},         {"blinking_notice.dat", drill}, {"calendar.dat", calendar},
    {"calendar_board.dat", board},      {"christmas.dat", christmas},   {"notice.dat", notice},
    {"wall_countdown.dat", countdown},
};

TEST(Examples, EveryExampleReadsRightAtTwelveMomentsOfAYear) {
  for (const example& e : kExamples)
    for (const moment& t : kMoments) {
      const std::string frame = frame_at(e.file, t);
      const std::string want = e.says(t);
      EXPECT_NE(frame.find(want), std::string::npos)
          << e.file << " at " << t.year << "-" << t.month << "-" << t.day << " " << t.hour << ":" << t.minute
          << " does not say \"" << want << "\":\n" << frame;
    }
}

}  // namespace
