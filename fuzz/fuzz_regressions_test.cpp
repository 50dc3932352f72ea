// Replays the stored inputs of the fuzz targets in the normal build: every input that once found
// a fault (fuzz/regressions/<target>/) and every seed (fuzz/corpus/<target>/), through the same checks.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "dates/local_time.h"
#include "fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;

struct Target {
  const char* name;
  int (*run)(const uint8_t* data, size_t size);
  const char* seeds;  // the folder of fuzz/corpus/ its seeds are in
};

void PrintTo(const Target& t, std::ostream* os) { *os << t.name; }

const Target kTargets[] = {
    {"fuzz_render", fuzz::render_input, "fuzz_render"},
    {"fuzz_date", fuzz::date_input, "fuzz_date"},
    {"fuzz_locator", fuzz::locator_input, "fuzz_locator"},
    {"fuzz_show", fuzz::show_input, "fuzz_render"},  // it reads fuzz_render's input
    {"fuzz_save", fuzz::save_input, "fuzz_save"},
};

// Runs every file of the folder through the target; a broken check aborts with the file's name.
void replay(const Target& target, const char* folder, const char* sub) {
  for (const fs::path& file : fuzz::stored_inputs(fs::path(YV_SOURCE_DIR) / "fuzz" / folder / sub)) {
    const std::string name = file.string();
    const std::string bytes = fuzz::read_bytes(file);
    fuzz::input_name = name.c_str();
    target.run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    fuzz::input_name = nullptr;
  }
  clock_use_host();
  zone_reset();
}

class FuzzInputs : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzInputs, RegressionsStayFixed) { replay(GetParam(), "regressions", GetParam().name); }

// The seeds: the data texts of the examples and tests, the field codes and date texts they quote.
TEST_P(FuzzInputs, SeedsPass) { replay(GetParam(), "corpus", GetParam().seeds); }

INSTANTIATE_TEST_SUITE_P(Targets, FuzzInputs, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<Target>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
