// The start of every recogniser test: the default zone, the clock fixed at 26 December 1995
// 10:00, a fresh date parser and an empty ob stream; the host clock given back afterwards.
#pragma once

#include <gtest/gtest.h>

#include "dates/date_parser.h"
#include "dates/local_time.h"
#include "markup/ob_stream.h"

namespace harness {

constexpr clock_reading kStreamTestNow = {1995, 12, 26, 10, 0, 0};

class StreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zone_reset();
    clock_fix(kStreamTestNow);
    date_parser_reset();
    ASSERT_TRUE(ob_create());
    obpos = 0;
  }
  void TearDown() override {
    ob_release();
    clock_use_host();
  }
};

}  // namespace harness
