// A test's own data text held in mdata for the scanner and the condition skip, with the
// editor's buffer and the scan state given back when the test is done.
#pragma once

#include <cstdint>
#include <string>

#include "markup/scanner.h"

namespace harness {

class HeldText {
 public:
  HeldText() : saved_mdata_(mdata), saved_msize_(msize) {}
  ~HeldText() {
    mdata = saved_mdata_;
    msize = saved_msize_;
    mindex = 0;
    nocaps = 0;
  }
  HeldText(const HeldText&) = delete;
  HeldText& operator=(const HeldText&) = delete;

  // Points mdata at t and starts the scan at its first byte.
  void hold(const std::string& t) {
    text_ = t;
    mdata = text_.data();
    msize = static_cast<int32_t>(text_.size());
    mindex = 0;
    nocaps = 0;
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  char* saved_mdata_;
  int32_t saved_msize_;
};

}  // namespace harness
