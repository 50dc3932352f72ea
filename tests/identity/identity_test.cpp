// The identity check: for every stored data text (the seeds of the render and locator fuzz
// targets, the golden inputs of yorvane-render) a digest of its compiled stream and drawn lines,
// compared with the committed manifest, so that a change of either is seen input by input.
//
// To rewrite the manifest from what the code now computes (after a change of results made on
// purpose; read the list of changed inputs it prints first):
//   YV_UPDATE_IDENTITY=1 build/tests/identity/identity_test
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/headless_host.h"
#include "dates/date_parser.h"
#include "dates/local_time.h"
#include "fuzz/fuzz_inputs.h"
#include "markup/ob_stream.h"
#include "markup/scanner.h"
#include "platform/headless/headless.h"
#include "preview/layout.h"
#include "preview/preview_pane.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kManifest = YV_SOURCE_DIR "/tests/identity/manifest.txt";
constexpr const char* kUpdateVariable = "YV_UPDATE_IDENTITY";

// One data text and the moment, zone and pane width it is compiled and laid out at.
struct Case {
  std::string name;
  std::string text;
  clock_reading at;
  std::string zone;  // "TZ=..."; empty: the default zone
  int width;
};

// 64-bit FNV-1a over every byte fed in.
class Digest {
 public:
  void add(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) h_ = (h_ ^ p[i]) * 0x100000001b3ULL;
  }
  void add(const std::string& s) {
    add_number(int64_t(s.size()));
    add(s.data(), s.size());
  }
  void add_number(int64_t v) { add(&v, sizeof v); }
  std::string hex() const {
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h_));
    return out;
  }

 private:
  uint64_t h_ = 0xcbf29ce484222325ULL;
};

void add_stream(Digest& d) {
  d.add("stream");
  d.add_number(obpos);
  d.add(obbase, size_t(obpos));
}

// Compiles the text as yorvane-render and the fuzz targets do, on fresh headless windows, and
// digests the stream, every string both layout passes draw (with its place), and the stream
// of a second compile after the layout (the zone may have switched meanwhile).
std::string digest_of(const Case& c) {
  headless::reset();
  layout_reset();
  date_parser_reset();
  clock_fix(c.at);
  if (c.zone.empty()) {
    zone_reset();
  } else {
    zone_select(c.zone.c_str());
  }
  host::create_preview_windows(c.width);
  std::string held = c.text;
  mdata = held.data();
  msize = int32_t(held.size());
  EXPECT_TRUE(ob_create()) << c.name;
  Digest d;
  parse_file();
  add_stream(d);
  render_ob(0);
  render_ob(1);
  d.add("lines");
  for (const headless::TextOutRecord& r : headless::text_outs()) {
    d.add_number(r.x);
    d.add_number(r.y);
    d.add(r.text);
  }
  parse_file();
  add_stream(d);
  ob_release();
  mdata = nullptr;
  msize = 0;
  zone_reset();
  clock_use_host();
  return d.hex();
}

const uint8_t* bytes_of(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// The seeds, decoded as the targets decode them; the render target's text goes into the buffer
// up to its first zero byte.
void add_seeds(std::vector<Case>& cases) {
  const fs::path corpus = fs::path(YV_SOURCE_DIR) / "fuzz" / "corpus";
  for (const fs::path& f : fuzz::stored_inputs(corpus / "fuzz_render")) {
    const std::string b = fuzz::read_bytes(f);
    const fuzz::RenderInput in = fuzz::read_render_input(bytes_of(b), b.size());
    cases.push_back({"fuzz_render/" + f.filename().string(), in.text.substr(0, in.text.find('\0')),
                     in.at, in.zone, fuzz::kPaneWidth});
  }
  for (const fs::path& f : fuzz::stored_inputs(corpus / "fuzz_locator")) {
    const std::string b = fuzz::read_bytes(f);
    const fuzz::LocatorInput in = fuzz::read_locator_input(bytes_of(b), b.size());
    cases.push_back({"fuzz_locator/" + f.filename().string(), in.text, fuzz::kLocatorClock, "",
                     fuzz::kPaneWidth});
  }
}

// The golden inputs as tests/render lists them: name|data file|reading|zone|width per line.
void add_golden(std::vector<Case>& cases) {
  std::ifstream list(YV_GOLDEN_LIST);
  ASSERT_TRUE(list) << "no list of golden inputs at " << YV_GOLDEN_LIST;
  std::string line;
  while (std::getline(list, line)) {
    std::vector<std::string> part;
    std::stringstream ss(line);
    for (std::string p; std::getline(ss, p, '|');) part.push_back(p);
    ASSERT_EQ(part.size(), 5u) << line;
    clock_reading at{};
    ASSERT_EQ(std::sscanf(part[2].c_str(), "%d-%d-%d %d:%d:%d", &at.year, &at.month, &at.day,
                          &at.hour, &at.minute, &at.second), 6) << line;
    cases.push_back({"render/" + part[0], fuzz::read_bytes(fs::path(YV_SOURCE_DIR) / part[1]), at,
                     "TZ=" + part[3], std::stoi(part[4])});
  }
}

std::map<std::string, std::string> read_manifest() {
  std::map<std::string, std::string> m;
  std::ifstream in(kManifest);
  std::string name, digest;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ss(line);
    if (ss >> name >> digest) m[name] = digest;
  }
  return m;
}

void write_manifest(const std::map<std::string, std::string>& m) {
  std::ofstream out(kManifest, std::ios::trunc);
  out << "# Digest of the compiled stream and drawn lines of every stored data text; written by\n"
         "# YV_UPDATE_IDENTITY=1 build/tests/identity/identity_test (see identity_test.cpp).\n";
  for (const auto& [name, digest] : m) out << name << ' ' << digest << '\n';
}

TEST(Identity, StreamsAndLinesMatchTheManifest) {
  std::vector<Case> cases;
  add_seeds(cases);
  add_golden(cases);
  ASSERT_FALSE(cases.empty());
  std::map<std::string, std::string> now;
  for (const Case& c : cases) now[c.name] = digest_of(c);

  const std::map<std::string, std::string> stored = read_manifest();
  std::string changed, added, gone;
  int n_changed = 0;
  for (const auto& [name, digest] : now) {
    const auto it = stored.find(name);
    if (it == stored.end()) {
      added += "  " + name + "\n";
    } else if (it->second != digest) {
      changed += "  " + name + "\n";
      ++n_changed;
    }
  }
  for (const auto& [name, digest] : stored)
    if (!now.count(name)) gone += "  " + name + "\n";

  const std::string report = std::to_string(n_changed) + " of " + std::to_string(now.size()) +
                             " inputs changed:\n" + changed + "new inputs:\n" + added +
                             "inputs no longer stored:\n" + gone;
  if (std::getenv(kUpdateVariable)) {
    write_manifest(now);
    std::printf("rewrote %s\n%s", kManifest, report.c_str());
    return;
  }
  EXPECT_TRUE(changed.empty() && added.empty() && gone.empty())
      << report << "(after a change made on purpose: " << kUpdateVariable
      << "=1 build/tests/identity/identity_test rewrites the manifest)";
}

}  // namespace
