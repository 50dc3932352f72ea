// How the fuzz targets read their inputs: a byte reader over the input, and the decoding of a
// render input and of a locator input into their parts, shared with the tests that replay them.
#include "fuzz/fuzz_inputs.h"

#include "editor/field_locator.h"

namespace fuzz {

clock_reading Input::clock() {
  clock_reading r;
  r.year = 1971 + byte() % 66;  // 1971..2036: the current time value stays inside 32 bits
  r.month = 1 + byte() % 12;
  r.day = 1 + byte() % 28;
  r.hour = byte() % 24;
  r.minute = byte() % 60;
  r.second = byte() % 60;
  return r;
}

std::string Input::until(uint8_t stop, size_t max) {
  std::string s;
  while (pos_ < size_ && data_[pos_] != stop && s.size() < max) s += char(data_[pos_++]);
  if (pos_ < size_ && data_[pos_] == stop) pos_++;
  return s;
}

RenderInput read_render_input(const uint8_t* data, size_t size) {
  Input in(data, size);
  RenderInput r;
  r.at = in.clock();
  r.zone = "TZ=" + in.until('\n', 16);
  r.text = in.rest();
  return r;
}

LocatorInput read_locator_input(const uint8_t* data, size_t size) {
  Input in(data, size);
  LocatorInput r;
  r.caret = in.u16();
  r.flags = in.byte();
  r.field = in.until('\n', kFieldStringSize - 1);
  r.field = r.field.substr(0, r.field.find('\0'));
  const std::string bytes = in.rest();
  r.text = bytes.substr(0, bytes.find('\0'));
  return r;
}

}  // namespace fuzz
