// How the fuzz targets read their inputs: a byte reader over the input, the decoding of a render
// input and of a locator input into their parts, and the stored inputs, shared with the tests
// that replay them.
#include "fuzz/fuzz_inputs.h"

#include <algorithm>
#include <fstream>
#include <iterator>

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

std::vector<std::filesystem::path> stored_inputs(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  if (!std::filesystem::is_directory(folder)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace fuzz
