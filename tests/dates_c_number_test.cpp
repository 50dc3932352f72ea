// Tests of the numbers of the data text in the C form: read and written alike under the C
// locale and under a decimal-comma one, where the C library's own reading would stop at the point.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "dates/c_number.h"

namespace {

struct NumberCase {
  const char* text;
  double value;
};

constexpr NumberCase kReadCases[] = {
    {"1.5", 1.5},    {"-2.25", -2.25}, {"+7", 7}, {"1e3", 1000}, {"  3.5x", 3.5},
    {"0x10", 16},    {".5", 0.5},      {"abc", 0}, {"", 0},       {"2,5", 2},
};

struct WriteCase {
  double value;
  const char* text;
};

constexpr WriteCase kWriteCases[] = {
    {2.5, "2.500000"}, {-0.125, "-0.125000"}, {0, "0.000000"}, {1e6, "1000000.000000"},
};

void check_numbers() {
  for (const NumberCase& c : kReadCases) EXPECT_DOUBLE_EQ(read_c_number(c.text), c.value) << c.text;
  for (const WriteCase& c : kWriteCases) {
    char out[64];
    EXPECT_EQ(write_c_fixed(out, sizeof out, c.value), int(std::string(c.text).size()));
    EXPECT_STREQ(out, c.text);
  }
}

// Restores the process locale when a test leaves.
class LocaleGuard {
 public:
  LocaleGuard() : saved_(std::setlocale(LC_ALL, nullptr)) {}
  ~LocaleGuard() { std::setlocale(LC_ALL, saved_.c_str()); }

 private:
  std::string saved_;
};

TEST(CNumber, ReadsAndWritesTheCFormInTheCLocale) { check_numbers(); }

TEST(CNumber, ReadsAndWritesTheCFormUnderADecimalCommaLocale) {
  LocaleGuard guard;
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
    GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed (package locales-all)";
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  ASSERT_STREQ(probe, "1,5") << "the locale should write a decimal comma";
  check_numbers();
}

TEST(CNumber, AWriteIsCutToTheRoomGiven) {
  char out[5];
  EXPECT_EQ(write_c_fixed(out, sizeof out, 2.5), 4);
  EXPECT_STREQ(out, "2.50");
  EXPECT_EQ(write_c_fixed(out, 0, 2.5), 0);
}

}  // namespace
