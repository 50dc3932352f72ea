// Shared pieces of the fuzz targets and of their regression test: a byte reader over the input,
// the headless windows, and the check that an ob stream is whole and readable element by element.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "dates/local_time.h"

namespace fuzz {

// The targets' one-input runs. A fuzzer build makes each the entry point of its own program;
// the regression test calls all three on the stored inputs.
int render_input(const uint8_t* data, size_t size);
int date_input(const uint8_t* data, size_t size);
int locator_input(const uint8_t* data, size_t size);

// Says which property broke (and, when set, on which stored input) and aborts, so that the
// fuzzer keeps the input.
[[noreturn]] void fail(const char* what);
extern const char* input_name;

// Takes values off the front of the fuzzer's input.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  int16_t i16() { return int16_t(u16()); }
  // Little-endian; the low byte is taken first in its own statement, as the two reads of one
  // expression may come in either order.
  uint16_t u16() {
    const uint8_t low = byte();
    return uint16_t(low | byte() << 8);
  }
  // A wall-clock reading inside the years a time value reaches.
  clock_reading clock();
  // Bytes up to (not including) the next stop byte, at most max of them.
  std::string until(uint8_t stop, size_t max);
  std::string rest() {
    std::string s(reinterpret_cast<const char*>(data_ + pos_), size_ - pos_);
    pos_ = size_;
    return s;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Creates, once, a main window and a captioned preview pane on the headless backend (hW, mhW)
// and the ob stream; no body box, as while the pane is being created.
void ensure_preview();

// Creates, once, the editor's title box and body box (hTitleWnd, hEditWnd) on the main window.
void ensure_edit_boxes();

// Puts text into mdata through the buffer's own call, cut at its first zero byte.
void load_text(const std::string& text);

// Fails unless the ob stream ends with its end marker and reads element by element; every
// field record is evaluated and its text must be shorter than 100 characters.
void check_stream();

}  // namespace fuzz

// Defines a target's run function; in a fuzzer build (YV_FUZZER) also libFuzzer's entry point.
#ifdef YV_FUZZER
#define FUZZ_TARGET(run)                                                             \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {         \
    return fuzz::run(data, size);                                                    \
  }                                                                                  \
  int fuzz::run(const uint8_t* data, size_t size)
#else
#define FUZZ_TARGET(run) int fuzz::run(const uint8_t* data, size_t size)
#endif
