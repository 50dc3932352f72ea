// Benchmarks of the editor on the Qt backend, offscreen: start-up to the first painted preview,
// alone and paired with a bare Qt window's first paint; a keystroke to the painted preview; one
// refresh tick of the headline text with a real font; and the memory the headline text takes.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <algorithm>
#include <ctime>
#include <vector>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "bench/data_gen.h"
#include "bench/editor_probe.h"
#include "dates/date_parser.h"
#include "dates/local_time.h"
#include "editor/main_window.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_platform.h"
#include "preview/layout.h"
#include "preview/preview_pane.h"
#include "screen/pane_look.h"

namespace {

// The flags that make this program run one probe in a fresh process and print its figures.
constexpr const char* kMemoryProbe = "--yv-memory-probe";

// A key whose preview is not seen painted within this time reports a failure.
constexpr qint64 kGiveUpMs = 10000;

// Where the headline text is written for the editor to open; a name the editor can hold.
constexpr const char* kHeadlineFileTemplate = "/tmp/yv-bench-XXXXXX";
constexpr size_t kHeadlineFileNameSize = 32;

constexpr size_t kSelfPathSize = 4096;  // the path of this program, read to start the probes

// The benchmarks in this process start the editor again and again, each on what the one before
// left, so they build the window as WINMAIN does but make no recovery offer: the unsaved text a
// keystroke benchmark left behind would be offered as a question that nobody answers. The whole
// start-up, offer included, is yv_editor_startup_probe's.
bool start_editor() {
  reset_editor_state();
  create_main_window(qtwin::instance(), nullptr, SW_SHOWNORMAL);
  open_start_file("");
  return pump_until_pane_painted();
}

void close_editor() {
  if (IsWindow(mhW)) DestroyWindow(mhW);
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Writes the headline text to a new file; returns its name, or "" when it cannot be written.
std::string write_headline_file() {
  char name[kHeadlineFileNameSize];
  std::snprintf(name, sizeof name, "%s", kHeadlineFileTemplate);
  const int fd = mkstemp(name);
  if (fd < 0) return "";
  close(fd);
  std::ofstream out(name, std::ios::binary);
  const std::string text = bench::dense_data_text(bench::kHeadlineSize);
  out.write(text.data(), std::streamsize(text.size()));
  return out ? std::string(name) : std::string();
}

// One tick of the preview's timer, and the events that put its drawing on the surface.
void refresh_tick() {
  SendMessage(hW, WM_TIMER, kPreviewTimerId, 0);
  QCoreApplication::processEvents();
}

// Resident memory of this process in KiB, from /proc/self/status; -1 when it cannot be read.
long resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// --- Probes, each in a fresh process --------------------------------------------------------

long long thread_cpu_ns() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}


// Prints the resident KiB with the new-file text and then with the headline text open and
// drawn by one tick.
int memory_probe() {
  const std::string file = write_headline_file();
  if (file.empty()) return 1;
  if (!start_editor()) {
    std::remove(file.c_str());
    return 1;
  }
  refresh_tick();
  const long with_new = resident_kib();
  open_start_file(file);
  refresh_tick();
  const long with_headline = resident_kib();
  std::remove(file.c_str());
  std::printf("%ld %ld\n", with_new, with_headline);
  close_editor();
  return 0;
}

// Processor time, user and system, of the children this process has waited for, in ms.
double children_cpu_ms() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return (double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
          double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-3);
}

// Runs the program (this one when null) with a flag and reads the one or two figures it prints;
// false when it failed. When cpu_ms is given it gets the processor time of the run (the shell
// that starts the program included, which every run pays alike).
bool run_program(const char* program, const char* flag, long long* a, long long* b,
                 double* cpu_ms = nullptr) {
  char self[kSelfPathSize];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return false;
  self[n] = 0;
  const std::string command =
      "'" + std::string(program ? program : self) + "' " + flag + " 2>/dev/null";
  const double cpu_before = children_cpu_ms();
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return false;
  const int read = b ? std::fscanf(p, "%lld %lld", a, b) : std::fscanf(p, "%lld", a);
  const int status = pclose(p);
  if (cpu_ms) *cpu_ms = children_cpu_ms() - cpu_before;
  return status == 0 && read == (b ? 2 : 1);
}

bool run_probe(const char* flag, long long* a, long long* b) { return run_program(nullptr, flag, a, b); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Pairs of whole processes started at once, from the spawn to the first paint: the editor on a
// new text, and the bare Qt window full of text. Within each pair the two run one after the
// other, so that both meet the same load of the machine.
constexpr int kStartupPairs = 15;

// --- Benchmarks -----------------------------------------------------------------------------

// Each iteration is a fresh editor process, so that every start-up pays what the first one
// pays; the time is the probe's own measure, without the process start.
void BM_QtStartupToFirstPaint(benchmark::State& state) {
  for (auto _ : state) {
    long long ns = 0, at = 0;
    if (!run_program(YV_EDITOR_STARTUP_PROBE, "", &ns, &at)) {
      state.SkipWithError("the start-up probe failed");
      return;
    }
    state.SetIterationTime(double(ns) * 1e-9);
  }
}
BENCHMARK(BM_QtStartupToFirstPaint)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Besides the wall-clock figures, the processor time of each process, paired the same way: the
// wall clock of a start-up is stretched by a busy machine (a program waits for the processor,
// and for the painter's threads), its processor time much less.
void BM_QtStartupOverMinimalWindow(benchmark::State& state) {
  std::vector<double> editor, minimal, ratio, editor_cpu, minimal_cpu, cpu_ratio;
  for (auto _ : state) {
    for (int k = 0; k < kStartupPairs; ++k) {
      long long ns = 0, at = 0, bare_at = 0;
      double cpu = 0, bare_cpu = 0;
      const long long start = monotonic_ns();
      if (!run_program(YV_EDITOR_STARTUP_PROBE, "", &ns, &at, &cpu)) {
        state.SkipWithError("the start-up probe failed");
        return;
      }
      const long long bare_start = monotonic_ns();
      if (!run_program(YV_MINIMAL_QT_WINDOW, "", &bare_at, nullptr, &bare_cpu)) {
        state.SkipWithError("the minimal Qt window did not paint");
        return;
      }
      editor.push_back(double(at - start) * 1e-6);
      minimal.push_back(double(bare_at - bare_start) * 1e-6);
      ratio.push_back(editor.back() / minimal.back());
      editor_cpu.push_back(cpu);
      minimal_cpu.push_back(bare_cpu);
      if (bare_cpu > 0) cpu_ratio.push_back(cpu / bare_cpu);
    }
  }
  state.counters["editor_ms"] = median(editor);
  state.counters["minimal_ms"] = median(minimal);
  state.counters["ratio"] = median(ratio);
  state.counters["editor_cpu_ms"] = median(editor_cpu);
  state.counters["minimal_cpu_ms"] = median(minimal_cpu);
  state.counters["cpu_ratio"] = median(cpu_ratio);
}
BENCHMARK(BM_QtStartupOverMinimalWindow)->Iterations(1)->Unit(benchmark::kMillisecond);

// Notes the pane's paint events after a moment.
class PaintWatch : public QObject {
 public:
  bool seen = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) seen = true;
    return QObject::eventFilter(watched, event);
  }
};

// The pause between two keys, longer than a frame, as between the keys of a quick typist: the
// figure is a key's own way to the screen, not the wait of a burst for its next frame.
constexpr int kKeyPauseMs = 40;

// The editor started on a new copy of the headline text, whose name goes to *file. False, with
// the benchmark told why and no copy left behind, when it did not start.
bool start_on_headline(benchmark::State& state, std::string* file) {
  *file = write_headline_file();
  if (file->empty() || !start_editor()) {
    if (!file->empty()) std::remove(file->c_str());
    state.SkipWithError("the editor did not start");
    return false;
  }
  open_start_file(*file);
  return true;
}

// A key typed into the body box of the headline text, to the preview pane painted with it: the
// box takes the key, the next turn of the loop compiles the text and lays it out, and the pane's
// paint puts it on the surface. Keys alternate between a letter and Backspace, so that the text
// keeps its size.
void BM_QtKeystrokeToPaintedPreview(benchmark::State& state) {
  std::string file;
  if (!start_on_headline(state, &file)) return;
  refresh_tick();
  auto* body = qobject_cast<QPlainTextEdit*>(qtwin::widget(hEditWnd));
  PaintWatch watch;
  hW->client->installEventFilter(&watch);
  body->setFocus();
  body->moveCursor(QTextCursor::Start);
  bool letter = true;
  std::vector<double> cpu;  // the processor time of each key's way, which the machine's load
                            // does not stretch as it stretches the wall-clock time
  for (auto _ : state) {
    QElapsedTimer pause;
    pause.start();
    while (pause.elapsed() < kKeyPauseMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    watch.seen = false;
    const long long cpu_start = thread_cpu_ns();
    const auto start = std::chrono::steady_clock::now();
    QKeyEvent key(QEvent::KeyPress, letter ? Qt::Key_X : Qt::Key_Backspace, Qt::NoModifier,
                  letter ? QString("x") : QString());
    QApplication::sendEvent(body, &key);
    QElapsedTimer waited;
    waited.start();
    // Ends: the change asks for a frame at once; kGiveUpMs caps a frame that never comes.
    while (!watch.seen && waited.elapsed() < kGiveUpMs) QCoreApplication::processEvents();
    const auto end = std::chrono::steady_clock::now();
    cpu.push_back(double(thread_cpu_ns() - cpu_start) * 1e-6);
    if (!watch.seen) {
      state.SkipWithError("the preview was not painted after a key");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    letter = !letter;
  }
  hW->client->removeEventFilter(&watch);
  state.counters["cpu_ms"] = median(cpu);
  isdirty = 0;
  std::remove(file.c_str());
  close_editor();
}
BENCHMARK(BM_QtKeystrokeToPaintedPreview)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

void BM_QtRefreshTick(benchmark::State& state) {
  std::string file;
  if (!start_on_headline(state, &file)) return;
  refresh_tick();
  for (auto _ : state) refresh_tick();
  std::remove(file.c_str());
  close_editor();
}
BENCHMARK(BM_QtRefreshTick)->Unit(benchmark::kMicrosecond);

// The same tick with the preview in the display's look: the walk handing its runs to the screen,
// the grid composed at the pane's size and the rows that changed painted.
void BM_QtRefreshTickDisplayLook(benchmark::State& state) {
  std::string file;
  if (!start_on_headline(state, &file)) return;
  pane_look_set(true);
  refresh_tick();
  for (auto _ : state) refresh_tick();
  pane_look_set(false);
  std::remove(file.c_str());
  close_editor();
}
BENCHMARK(BM_QtRefreshTickDisplayLook)->Unit(benchmark::kMicrosecond);

// Resident memory, in a fresh process: the growth from the new-file text to the headline text.
void BM_QtResidentMemory(benchmark::State& state) {
  long long with_new = 0, with_headline = 0;
  for (auto _ : state) {
    if (!run_probe(kMemoryProbe, &with_new, &with_headline)) {
      state.SkipWithError("the memory probe failed");
      return;
    }
  }
  state.counters["new_file_KiB"] = double(with_new);
  state.counters["headline_KiB"] = double(with_headline);
  state.counters["growth_KiB"] = double(with_headline - with_new);
}
BENCHMARK(BM_QtResidentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// Settings, recovery files and caches of the benchmarks' editors go to a folder of their own, which
// the probes' processes inherit: a recovery file of the user's would otherwise ask its question
// at start-up, and the benchmarks leave nothing of theirs behind.
class ScratchHome {
 public:
  ScratchHome() {
    char name[] = "/tmp/yv-bench-home-XXXXXX";
    if (mkdtemp(name) == nullptr) return;
    path_ = name;
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
      const std::string folder = path_ + "/" + v;
      std::filesystem::create_directory(folder);
      setenv(v, folder.c_str(), 1);
    }
  }
  ~ScratchHome() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }

 private:
  std::string path_;
};

bool is_probe(const char* arg) { return std::strcmp(arg, kMemoryProbe) == 0; }

int main(int argc, char** argv) {
  // The figures are those of the offscreen platform, which needs no display.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const bool probe = argc > 1 && is_probe(argv[1]);
  std::optional<ScratchHome> home;
  if (!probe) home.emplace();
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  if (argc > 1 && std::strcmp(argv[1], kMemoryProbe) == 0) return memory_probe();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
