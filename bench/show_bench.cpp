// Benchmarks of yorvane-show: the CPU of one refresh on the terminal path (the moment moved on a
// second, the file checked, every field laid out, the frame composed and written through
// ncurses), and the share of one core that a whole idle display process takes.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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

// A whole yorvane-show process on a pseudo-terminal of 80 x 25, showing a clock that changes
// every second: once it has started, the CPU it runs over kIdleSeconds as a share of one core
// (the counter core_percent).
void BM_ShowIdleCpu(benchmark::State& state) {
  const std::string file = write_file("yv_show_idle_",
                                      "% Title \"Clock\" DOSF%\r\n%CENTER%%WDay%, %Date%\r\n%TimeS% %AMPM%\r\n");
  for (auto _ : state) {
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, &ws);
    if (child == 0) {
      setenv("TERM", "xterm-256color", 1);
      execl(YV_SHOW_PROGRAM, YV_SHOW_PROGRAM, file.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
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
