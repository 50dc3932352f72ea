// Benchmarks of the work the preview does: compiling the data text, one refresh tick (every
// field evaluated and drawn), one edit tick, and the date parser and field evaluation alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editor/headless_edit_boxes.h"
#include "host/headless_host.h"
#include "bench/data_gen.h"
#include "bench/min_tokenizer.h"
#include "dates/date_parser.h"
#include "dates/field_eval.h"
#include "dates/local_time.h"
#include "editor/edit_buffer.h"
#include "editor/main_window.h"
#include "markup/ob_stream.h"
#include "markup/scanner.h"
#include "platform/headless/headless.h"
#include "platform/win.h"
#include "preview/layout.h"
#include "preview/preview_pane.h"

namespace {

constexpr int kPaneWidth = 800;  // client width of the preview pane

// The main window, the preview pane, the two edit boxes and the ob stream on the headless
// backend, as the editor has them, without the editor's timer.
void ensure_windows() {
  static bool ready = false;
  if (ready) return;
  ready = true;
  clock_reading at{1995, 12, 1, 10, 0, 0};
  clock_fix(at);
  host::create_edit_boxes(host::create_preview_windows(kPaneWidth));
  ob_create();
}

// Through the buffer's own call, so that the buffer knows the size of its block.
void load(const std::string& text) {
  if (!buf_set_text(text.c_str())) std::abort();
}

// The text's bytes per second, and the bytes of the stream it compiled to: past its limit the
// stream is cut, and the layout's work stops growing with the text.
void report_sizes(benchmark::State& state) {
  state.SetBytesProcessed(state.iterations() * state.range(0));
  state.counters["stream_bytes"] = double(obpos);
}

// Sizes from 1/8 to 4 times the headline size, so that the growth with size shows.
void sizes(benchmark::internal::Benchmark* b) {
  const int64_t h = int64_t(bench::kHeadlineSize);
  for (int64_t s : {h / 8, h / 4, h / 2, h, 2 * h, 4 * h}) b->Arg(s);
}

// One refresh tick and one edit tick as the preview pane's timer runs them, each under one hold
// of the clock. Not inlined, so that callgrind can count the instructions of each by name
// (scripts/count-instructions.sh).
[[gnu::noinline]] void refresh_tick() {
  clock_hold();
  render_ob(1);
  clock_release();
}

[[gnu::noinline]] void edit_tick() {
  clock_hold();
  GetEditData();
  parse_file();
  render_ob(0);
  render_ob(1);
  clock_release();
}

// An edit tick whose text differs from the last tick's in one letter of plain text near its
// middle, as a keystroke there leaves it: what is compiled and laid out again from that place on.
size_t mid_letter = 0;  // where that letter is in the data text
bool mid_upper = false;  // the letter is upper case this tick

[[gnu::noinline]] void mid_edit_tick() {
  clock_hold();
  GetEditData();
  mid_upper = !mid_upper;
  mdata[mid_letter] = mid_upper ? 'D' : 'd';  // "days" and "Days" by turns
  parse_file();
  render_ob(0);
  render_ob(1);
  clock_release();
}

// The first letter of "days to go" from the middle of the data text on.
size_t find_mid_letter() {
  const std::string_view text(mdata, size_t(msize));
  const size_t at = text.find("days to go", text.size() / 2);
  if (at == std::string_view::npos) std::abort();
  return at;
}

// An edit tick whose text has one letter more or one less near its middle than the last tick's,
// as typing a letter there and taking it back leave it: behind the edit the text, the stream and
// the lines are the last ones shifted by one byte. The edit box gets the text outside the counted
// call, so that only the tick is counted.
std::string typed_body[2];

[[gnu::noinline]] void counted_typed_edit_tick() { edit_tick(); }

void typed_edit_ticks(int n) {
  for (int i = 0; i < n; ++i) {
    SetWindowText(hEditWnd, typed_body[i % 2].c_str());
    counted_typed_edit_tick();
    headless::clear_text_outs();
  }
}

// The preview pane's own one-second tick, as its timer runs it: no edit came, so the pane compiles
// its text again at the new second and draws it.
[[gnu::noinline]] void compiling_tick() { WNDPROC(hW, WM_TIMER, kPreviewTimerId, 0); }

void BM_ParseFile(benchmark::State& state) {
  ensure_windows();
  load(bench::dense_data_text(size_t(state.range(0))));
  for (auto _ : state) {
    parse_file();
    benchmark::DoNotOptimize(obpos);
  }
  report_sizes(state);
}
BENCHMARK(BM_ParseFile)->Apply(sizes);

// The floor of compiling: the minimal tokenizer over the same text, into a block of the stream's
// limit.
void BM_MinTokenizer(benchmark::State& state) {
  const std::string text = bench::dense_data_text(size_t(state.range(0)));
  static uint8_t out[kObLimit];
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        bench::min_tokenize(reinterpret_cast<const uint8_t*>(text.data()), text.size(), out, sizeof out));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MinTokenizer)->Apply(sizes);

void BM_RefreshTick(benchmark::State& state) {
  ensure_windows();
  load(bench::dense_data_text(size_t(state.range(0))));
  parse_file();
  render_ob(0);
  render_ob(1);
  for (auto _ : state) {
    refresh_tick();
    headless::clear_text_outs();
  }
  report_sizes(state);
}
BENCHMARK(BM_RefreshTick)->Apply(sizes);

void BM_EditTick(benchmark::State& state) {
  ensure_windows();
  std::string text = bench::dense_data_text(size_t(state.range(0)));
  load(text);
  SetEditData();
  for (auto _ : state) {
    edit_tick();
    headless::clear_text_outs();
  }
  report_sizes(state);
}
BENCHMARK(BM_EditTick)->Apply(sizes);

void BM_CompilingTick(benchmark::State& state) {
  ensure_windows();
  load(bench::dense_data_text(size_t(state.range(0))));
  SetEditData();
  edit_tick();
  bInit = 1;
  for (auto _ : state) {
    compiling_tick();
    headless::clear_text_outs();
  }
  report_sizes(state);
}
BENCHMARK(BM_CompilingTick)->Apply(sizes);

void BM_ParseDate(benchmark::State& state) {
  static const char* const words[] = {"12/25", "12/25/1995@10:00PM", "7/4/1776", "17:00",
                                      "/25",   "1/5/05",             "0:0"};
  clock_reading at{1995, 12, 26, 10, 0, 0};
  clock_fix(at);
  size_t i = 0;
  for (auto _ : state) {
    const char* w = words[i++ % (sizeof words / sizeof words[0])];
    benchmark::DoNotOptimize(parse_date(w, w[0] == '0' ? 6 : 0, 2, 0, 0));
  }
}
BENCHMARK(BM_ParseDate);

// The 1,000 dates of the day-distance file that count-instructions.sh gives yorvane-render and
// ddiff, parsed as the compiler parses them (an until-date, the recording on), each pass in the
// order of the file: through parse_date, which reads them directly and keeps what it worked out,
// and through its general working alone, the floor the direct reading is measured against.
const std::vector<std::string>& thousand_dates() {
  static const std::vector<std::string> dates = [] {
    std::vector<std::string> d;
    for (int i = 0; i < 1000; ++i)
      d.push_back(std::to_string(1 + i * 5 % 12) + "/" + std::to_string(1 + i * 13 % 28) + "/" +
                  std::to_string(1975 + i * 11 % 35));
    return d;
  }();
  return dates;
}

template <int32_t (*Parse)(const char*, int16_t, int16_t, int16_t, int16_t)>
void BM_ParseThousandDates(benchmark::State& state) {
  zone_select("TZ=EST5EDT");
  clock_fix({1995, 12, 1, 10, 0, 0});
  for (auto _ : state) {
    for (const std::string& d : thousand_dates()) {
      getlastdate = 2;
      benchmark::DoNotOptimize(Parse(d.c_str(), 0, 2, 0, 0));
    }
  }
  state.SetItemsProcessed(state.iterations() * 1000);
  zone_reset();
}
BENCHMARK(BM_ParseThousandDates<parse_date>)->Name("BM_ParseThousandDates");
BENCHMARK(BM_ParseThousandDates<parse_date_general>)->Name("BM_ParseThousandDatesGeneral");

void BM_RenderData(benchmark::State& state) {
  clock_reading at{1995, 12, 1, 10, 0, 0};
  clock_fix(at);
  const time_value xmas = parse_date("12/25/1995", 0, 2, 0, 0);
  const time_value past = parse_date("7/4/1776", 0, 1, 0, 0);
  const int16_t shift = yeardiff;
  char s[300];
  int i = 0;
  for (auto _ : state) {
    switch (i++ % 4) {
      case 0: render_data(s, xmas, 0, 0, 0, 2, 4, 8, 0.0f, 0, 3); break;
      case 1: render_data(s, past, 0, shift, 0, 1, 7, 104, 0.0f, 0, 3); break;
      case 2: render_data(s, 0, 0, 0, 0, 12, 0, 0, 0.0f, 0, 3); break;
      default: render_data(s, xmas, 0, 0, 0, 2, 3, 4, 24.0f, 3, 3); break;
    }
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_RenderData);

// --- Instruction counts ------------------------------------------------------------------------
// With kCountProbe N this program runs N edit ticks and N refresh ticks of the headline text, after
// one of each to warm up, inside the two functions below; callgrind counts the instructions of each
// by name, and the difference between two runs with different N is the cost of that many ticks
// (scripts/count-instructions.sh).
constexpr const char* kCountProbe = "--yv-count-ticks";

// Each tick's drawing is cleared after it, as in the benchmarks, so the record does not grow.
[[gnu::noinline]] void counted_edit_ticks(int n) {
  for (int i = 0; i < n; ++i) {
    edit_tick();
    headless::clear_text_outs();
  }
}

[[gnu::noinline]] void counted_refresh_ticks(int n) {
  for (int i = 0; i < n; ++i) {
    refresh_tick();
    headless::clear_text_outs();
  }
}

[[gnu::noinline]] void counted_mid_edit_ticks(int n) {
  for (int i = 0; i < n; ++i) {
    mid_edit_tick();
    headless::clear_text_outs();
  }
}

[[gnu::noinline]] void counted_compiling_ticks(int n) {
  for (int i = 0; i < n; ++i) {
    compiling_tick();
    headless::clear_text_outs();
  }
}

// The minimal tokenizer's passes over the headline text, counted as the ticks are.
[[gnu::noinline]] void counted_tokenizer_passes(int n, const std::string& text) {
  static uint8_t out[kObLimit];
  for (int i = 0; i < n; ++i) {
    benchmark::DoNotOptimize(
        bench::min_tokenize(reinterpret_cast<const uint8_t*>(text.data()), text.size(), out, sizeof out));
    benchmark::ClobberMemory();
  }
}

int count_probe(int ticks) {
  ensure_windows();
  load(bench::dense_data_text(bench::kHeadlineSize));
  SetEditData();
  // The edit ticks draw on a pane that keeps what is drawn on it, as the desktop's does, so that
  // each draws again only the rows that changed. The refresh and compiling ticks below draw every
  // row: under the benchmarks' fixed clock none of their rows would change.
  headless::set_drawings_kept(true);
  edit_tick();
  headless::clear_text_outs();
  counted_edit_ticks(ticks);
  mid_letter = find_mid_letter();
  mid_edit_tick();
  headless::clear_text_outs();
  counted_mid_edit_ticks(ticks);
  std::string body(size_t(GetWindowTextLength(hEditWnd)) + 1, '\0');
  body.resize(size_t(GetWindowText(hEditWnd, body.data(), int(body.size()))));
  typed_body[0] = body;
  typed_body[1] = body.insert(body.find("days to go", body.size() / 2), "x");
  typed_edit_ticks(2);
  typed_edit_ticks(ticks);
  SetWindowText(hEditWnd, typed_body[0].c_str());  // the headline text again for the ticks below
  edit_tick();
  headless::clear_text_outs();
  headless::set_drawings_kept(false);
  refresh_tick();
  headless::clear_text_outs();
  counted_refresh_ticks(ticks);
  bInit = 1;
  compiling_tick();
  headless::clear_text_outs();
  counted_compiling_ticks(ticks);
  const std::string text = bench::dense_data_text(bench::kHeadlineSize);
  counted_tokenizer_passes(1, text);
  counted_tokenizer_passes(ticks, text);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::strcmp(argv[1], kCountProbe) == 0) return count_probe(std::atoi(argv[2]));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
