// Benchmarks of yorvane-show: the CPU of one refresh on the terminal path (the moment moved on a
// second, the file checked, the text compiled again and laid out, the frame composed and
// written), the share of one core that a whole idle display process takes, the write calls of
// a frame on the terminal, and the idle window beside a minimal full-screen Qt clock.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/data_gen.h"
#include "show/display.h"
#include "show/terminal.h"

namespace {

namespace fs = std::filesystem;

constexpr clock_reading kAt{1995, 12, 1, 10, 0, 0};
constexpr int kSettleSeconds = 1;  // the start-up, not counted in the idle figure
constexpr int kIdleSeconds = 5;    // how long the idle display is watched after it

// Nanoseconds a process has run on a CPU so far, as the scheduler counts them.
double run_seconds(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/schedstat");
  double ns = 0;
  f >> ns;
  return ns / 1e9;
}

double process_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

std::string write_file(const std::string& name, const std::string& text) {
  const std::string path = (fs::temp_directory_path() / (name + std::to_string(getpid()) + ".dat")).string();
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// One refresh of the headline text on a terminal of cols x rows (an xterm writing to /dev/null),
// timed by the CPU the process spent on it.
void BM_ShowTerminalRefresh(benchmark::State& state) {
  const std::string file = write_file("yv_show_bench_", bench::dense_data_text(bench::kHeadlineSize));
  std::string error;
  if (!display_open(file, &kAt, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  setenv("COLUMNS", std::to_string(state.range(0)).c_str(), 1);
  setenv("LINES", std::to_string(state.range(1)).c_str(), 1);
  FILE* out = std::fopen("/dev/null", "w");
  FILE* in = std::fopen("/dev/null", "r");
  if (!out || !in || !terminal_open("xterm-256color", out, in)) {
    state.SkipWithError("no xterm-256color terminal");
    return;
  }
  terminal_refresh();
  for (auto _ : state) {
    const double start = process_cpu_seconds();
    --ticked_second;  // the next second has come
    terminal_refresh();
    state.SetIterationTime(process_cpu_seconds() - start);
  }
  terminal_close();
  std::fclose(out);
  std::fclose(in);
  fs::remove(file);
}
BENCHMARK(BM_ShowTerminalRefresh)->Args({80, 25})->Args({200, 60})->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Starts yorvane-show on FILE in a new 80 x 25 pseudo-terminal; *master is its master side.
pid_t start_show_on_pty(const std::string& file, int* master) {
  winsize ws{};
  ws.ws_col = 80;
  ws.ws_row = 25;
  const pid_t child = forkpty(master, nullptr, nullptr, &ws);
  if (child == 0) {
    setenv("TERM", "xterm-256color", 1);
    execl(YV_SHOW_PROGRAM, YV_SHOW_PROGRAM, file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

// A whole yorvane-show process on a pseudo-terminal of 80 x 25, showing a clock that changes
// every second: once it has started, the CPU it runs over kIdleSeconds as a share of one core
// (the counter core_percent).
void BM_ShowIdleCpu(benchmark::State& state) {
  const std::string file = write_file("yv_show_idle_",
                                      "% Title \"Clock\" DOSF%\r\n%CENTER%%WDay%, %Date%\r\n%TimeS% %AMPM%\r\n");
  for (auto _ : state) {
    int master = -1;
    const pid_t child = start_show_on_pty(file, &master);
    char buf[4096];
    // Reads what the display writes, and throws it away, until the moment `until`.
    auto drain_until = [&](std::chrono::steady_clock::time_point until) {
      while (std::chrono::steady_clock::now() < until) {
        pollfd pfd{master, POLLIN, 0};
        if (poll(&pfd, 1, 100) > 0 && read(master, buf, sizeof buf) <= 0) return;
      }
    };
    drain_until(std::chrono::steady_clock::now() + std::chrono::seconds(kSettleSeconds));
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = run_seconds(child);
    drain_until(start + std::chrono::seconds(kIdleSeconds));
    const double cpu = run_seconds(child) - cpu_start;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (write(master, "q", 1) != 1) kill(child, SIGTERM);
    int status = 0;
    // The output is drained while the display leaves, so that its last writes never block.
    while (waitpid(child, &status, WNOHANG) == 0) {
      pollfd pfd{master, POLLIN, 0};
      if (poll(&pfd, 1, 20) > 0 && read(master, buf, sizeof buf) <= 0) {
        waitpid(child, &status, 0);  // the display closed the terminal: it is leaving
        break;
      }
    }
    close(master);
    state.SetIterationTime(wall);
    state.counters["core_percent"] = 100.0 * cpu / wall;
  }
  fs::remove(file);
}
BENCHMARK(BM_ShowIdleCpu)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Write system calls a process has made so far (/proc/PID/io, syscw).
long write_calls(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  long value = 0;
  while (f >> key >> value)
    if (key == "syscw:") return value;
  return -1;
}

// A whole display process on a pseudo-terminal of 80 x 25 showing a clock: its write calls over
// kFrames frames (each a burst of output after a quiet spell), as writes_per_frame.
void BM_ShowTerminalWrites(benchmark::State& state) {
  constexpr int kFrames = 5;
  constexpr int kQuietMs = 300;  // a burst of output ends after this long without more
  const std::string file = write_file("yv_show_writes_", "% Title \"Clock\" DOSF%\r\n%CENTER%%TimeS% %AMPM%\r\n");
  for (auto _ : state) {
    int master = -1;
    const pid_t child = start_show_on_pty(file, &master);
    char buf[65536];
    // Reads one burst of output: waits for its first bytes, then until it has been quiet.
    auto burst = [&] {
      pollfd pfd{master, POLLIN, 0};
      if (poll(&pfd, 1, 3000) <= 0 || read(master, buf, sizeof buf) <= 0) return false;
      while (poll(&pfd, 1, kQuietMs) > 0)
        if (read(master, buf, sizeof buf) <= 0) return false;
      return true;
    };
    burst();  // the start-up and the first frame
    const long before = write_calls(child);
    int frames = 0;
    while (frames < kFrames && burst()) ++frames;
    const long after = write_calls(child);
    if (write(master, "q", 1) != 1) kill(child, SIGTERM);
    while (burst()) {
    }
    close(master);
    waitpid(child, nullptr, 0);
    if (before < 0 || after < 0 || frames == 0) {
      state.SkipWithError("no write count in /proc/PID/io, or no frame");
      break;
    }
    state.counters["writes_per_frame"] = double(after - before) / frames;
  }
  fs::remove(file);
}
BENCHMARK(BM_ShowTerminalWrites)->Iterations(1)->Unit(benchmark::kMillisecond);

// An X server of its own on a free display number (Xvfb -displayfd), ended with the object.
struct private_x {
  pid_t pid = -1;
  std::string display;
  private_x(int width, int height) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]), screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    char number[16] = {};
    pollfd pfd{fds[0], POLLIN, 0};
    if (poll(&pfd, 1, 10000) > 0 && read(fds[0], number, sizeof number - 1) > 0)
      display = ":" + std::string(number, std::strcspn(number, "\n"));
    close(fds[0]);
  }
  ~private_x() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

// The share of one core a full-screen program takes on the display over seconds, once started.
double window_share(const std::string& display, const std::vector<std::string>& argv, int seconds) {
  const pid_t child = fork();
  if (child == 0) {
    setenv("DISPLAY", display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    std::vector<const char*> args;
    for (const std::string& a : argv) args.push_back(a.c_str());
    args.push_back(nullptr);
    execv(args[0], const_cast<char* const*>(args.data()));
    _exit(127);
  }
  std::this_thread::sleep_for(std::chrono::seconds(kSettleSeconds + 1));
  const double cpu0 = run_seconds(child);
  const auto t0 = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double cpu = run_seconds(child) - cpu0;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  return 100.0 * cpu / wall;
}

// yorvane-show --window on the headline text at 1920 x 1080, idle, beside the minimal full-screen
// Qt clock of bench/qt_clock.cpp, in turn, kPairs pairs: the median of the pairs' ratios (ratio),
// and the blinking notice example's the same way (notice_ratio). scripts/idle-cpu.py gives the
// figures over 60 s at more sizes.
void BM_ShowWindowIdleOverClock(benchmark::State& state) {
  constexpr int kPairs = 3;
  constexpr int kSeconds = 5;
  if (std::string(YV_QT_CLOCK).empty()) {
    state.SkipWithError("built without Qt: no window to measure");
    return;
  }
  private_x x(1920, 1080);
  if (x.display.empty()) {
    state.SkipWithError("no Xvfb to open the windows on");
    return;
  }
  const std::string headline = write_file("yv_show_window_", bench::dense_data_text(bench::kHeadlineSize));
  const std::string notice = std::string(YV_SOURCE_DIR) + "/examples/blinking_notice.dat";
  for (auto _ : state) {
    std::vector<double> ratios, notice_ratios;
    for (int i = 0; i < kPairs; ++i) {
      const double clock = window_share(x.display, {YV_QT_CLOCK}, kSeconds);
      ratios.push_back(window_share(x.display, {YV_SHOW_PROGRAM, "--window", headline}, kSeconds) / clock);
      notice_ratios.push_back(window_share(x.display, {YV_SHOW_PROGRAM, "--window", notice}, kSeconds) / clock);
    }
    std::sort(ratios.begin(), ratios.end());
    std::sort(notice_ratios.begin(), notice_ratios.end());
    state.counters["ratio"] = ratios[kPairs / 2];
    state.counters["notice_ratio"] = notice_ratios[kPairs / 2];
  }
  fs::remove(headline);
}
// Three repetitions whatever the run asks: each takes about a minute.
BENCHMARK(BM_ShowWindowIdleOverClock)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

}  // namespace

// With --yv-write-headline FILE the program writes the headline text to FILE and ends, for the
// measurements of whole display processes (scripts/idle-cpu.py).
int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "--yv-write-headline") {
    std::ofstream(argv[2], std::ios::binary) << bench::dense_data_text(bench::kHeadlineSize);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
