// Benchmarks of whole yorvane-render processes: the CPU time (user and system, as the kernel
// accounts it to the child) of a run on an empty file and on 1,000 day-distance fields, and that
// run against dateutils' ddiff working out the same 1,000 day differences, as paired runs; and
// the machine's floor beside them, processes that do nothing with and without the C library.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kDates = 1000;             // the fields of the comparison, one date a line
constexpr int kFirstYear = 1975;         // the dates lie in the years parsed dates keep
constexpr int kYears = 35;             // 1975 to 2009
constexpr size_t kSelfPathSize = 4096;   // the path of this program, to find yorvane-render
constexpr const char* kDdiffDefault = "dateutils.ddiff";  // YV_DDIFF names another

// Scratch files of one run of this program.
struct Inputs {
  std::string empty, days, iso;
};

// The folder this program lies in.
std::string own_folder() {
  char self[kSelfPathSize];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "";
  self[n] = 0;
  std::string dir(self);
  dir.erase(dir.rfind('/'));
  return dir;
}

std::string render_path() { return own_folder() + "/../yorvane-render"; }

std::string ddiff_path() {
  const char* named = std::getenv("YV_DDIFF");
  return named && *named ? named : kDdiffDefault;
}

// The same dates for both programs, the same on every run: a data text of "%Days Until M/D/YYYY%"
// lines and ddiff's own input of "YYYY-MM-DD" lines.
const Inputs& inputs() {
  static Inputs in;
  if (!in.days.empty()) return in;
  const std::string dir = "/tmp/yv-process-bench-" + std::to_string(getpid());
  in = {dir + ".empty.dat", dir + ".days.dat", dir + ".days.iso"};
  std::ofstream(in.empty, std::ios::binary);
  std::ofstream days(in.days, std::ios::binary), iso(in.iso, std::ios::binary);
  for (int i = 0; i < kDates; ++i) {
    // Spread over every year, month and weekday; scripts/count-instructions.sh writes the same.
    const int year = kFirstYear + i * 11 % kYears;
    const int month = 1 + i * 5 % 12;
    const int day = 1 + i * 13 % 28;
    days << "%Days Until " << month << '/' << day << '/' << year << "%\r\n";
    char line[16];
    std::snprintf(line, sizeof line, "%04d-%02d-%02d\n", year, month, day);
    iso << line;
  }
  return in;
}

void remove_inputs() {
  const Inputs& in = inputs();
  for (const std::string* f : {&in.empty, &in.days, &in.iso}) std::remove(f->c_str());
}

// Runs argv with standard input from `in` (or none) and output thrown away; returns the CPU
// seconds of the child, or a negative number when it could not run or failed.
double child_cpu(std::vector<std::string> args, const std::string& in) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (!in.empty()) posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

double render_cpu(const std::string& file) { return child_cpu({render_path(), file}, ""); }
double ddiff_cpu() { return child_cpu({ddiff_path(), "today", "-f", "%d"}, inputs().iso); }

// Each iteration is one whole process; its time is the CPU the kernel accounted to it.
void run_processes(benchmark::State& state, double (*run)()) {
  for (auto _ : state) {
    const double cpu = run();
    if (cpu < 0) {
      state.SkipWithError("the program did not run (for ddiff: install dateutils)");
      return;
    }
    state.SetIterationTime(cpu);
  }
}

void BM_RenderEmptyFile(benchmark::State& state) {
  run_processes(state, [] { return render_cpu(inputs().empty); });
}
BENCHMARK(BM_RenderEmptyFile)->UseManualTime()->Iterations(50)->Unit(benchmark::kMicrosecond);

void BM_RenderThousandDays(benchmark::State& state) {
  run_processes(state, [] { return render_cpu(inputs().days); });
}
BENCHMARK(BM_RenderThousandDays)->UseManualTime()->Iterations(50)->Unit(benchmark::kMicrosecond);

void BM_DdiffThousandDays(benchmark::State& state) { run_processes(state, ddiff_cpu); }
BENCHMARK(BM_DdiffThousandDays)->UseManualTime()->Iterations(50)->Unit(benchmark::kMicrosecond);

// The floor: what a process costs here before it does anything of its own.
void BM_FloorBareProcess(benchmark::State& state) {
  run_processes(state, [] { return child_cpu({own_folder() + "/yv_floor_bare"}, ""); });
}
BENCHMARK(BM_FloorBareProcess)->UseManualTime()->Iterations(50)->Unit(benchmark::kMicrosecond);

double empty_cxx_cpu() { return child_cpu({own_folder() + "/yv_floor_cxx"}, ""); }

void BM_FloorEmptyCxx(benchmark::State& state) { run_processes(state, empty_cxx_cpu); }
BENCHMARK(BM_FloorEmptyCxx)->UseManualTime()->Iterations(50)->Unit(benchmark::kMicrosecond);

double empty_libc_cpu() { return child_cpu({own_folder() + "/yv_floor_libc"}, ""); }

// The median of the ratios of paired runs, one of each program in turn so that both see the same
// load; the iteration's time is the first program's.
void paired(benchmark::State& state, double (*ours)(), double (*theirs)()) {
  std::vector<double> ratios;
  for (auto _ : state) {
    const double a = ours();
    const double b = theirs();
    if (a < 0 || b <= 0) {
      state.SkipWithError("a program did not run (for ddiff: install dateutils)");
      return;
    }
    ratios.push_back(a / b);
    state.SetIterationTime(a);
  }
  std::sort(ratios.begin(), ratios.end());
  state.counters["ratio"] = ratios[ratios.size() / 2];
}

// yorvane-render's start-up: a run on an empty file over the empty C++ program with its runtime.
void BM_RenderEmptyOverEmptyCxx(benchmark::State& state) {
  paired(state, [] { return render_cpu(inputs().empty); }, empty_cxx_cpu);
}
BENCHMARK(BM_RenderEmptyOverEmptyCxx)->UseManualTime()->Iterations(101)->Unit(benchmark::kMicrosecond);

// The same over the empty program that loads only the C library: what loading the C++ runtime
// costs on top, shown beside the budget.
void BM_RenderEmptyOverEmptyLibc(benchmark::State& state) {
  paired(state, [] { return render_cpu(inputs().empty); }, empty_libc_cpu);
}
BENCHMARK(BM_RenderEmptyOverEmptyLibc)->UseManualTime()->Iterations(101)->Unit(benchmark::kMicrosecond);

// yorvane-render's CPU over ddiff's on the same 1,000 dates, paired.
void BM_RenderOverDdiff(benchmark::State& state) {
  paired(state, [] { return render_cpu(inputs().days); }, ddiff_cpu);
}
BENCHMARK(BM_RenderOverDdiff)->UseManualTime()->Iterations(51)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  remove_inputs();
  return 0;
}
