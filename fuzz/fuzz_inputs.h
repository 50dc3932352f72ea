// How the fuzz targets read their inputs: a byte reader over the input, the decoding of a render
// input and of a locator input into their parts, and the stored inputs, shared with the tests
// that replay them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "dates/local_time.h"

namespace fuzz {

constexpr int kPaneWidth = 640;  // client width of the preview pane the targets lay out in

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

// A render input: the reading, the zone assignment ("TZ=..."), then the data text.
struct RenderInput {
  clock_reading at;
  std::string zone;
  std::string text;
};
RenderInput read_render_input(const uint8_t* data, size_t size);

// A locator input: the caret, the flags, the field text put in (as much as the field string
// holds, cut at a zero byte), then the data text cut at its first zero byte. It is compiled at kLocatorClock in the default zone.
constexpr clock_reading kLocatorClock{2026, 12, 10, 9, 30, 15};
struct LocatorInput {
  uint16_t caret;
  uint8_t flags;
  std::string field;
  std::string text;
};
LocatorInput read_locator_input(const uint8_t* data, size_t size);

// The plain files of folder in name order; none when there is no such folder.
std::vector<std::filesystem::path> stored_inputs(const std::filesystem::path& folder);

// The whole content of the file at path.
std::string read_bytes(const std::filesystem::path& path);

}  // namespace fuzz
