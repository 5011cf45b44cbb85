// Whole-process figures: `tarnix-widgets render` of all nine widgets, beside a straightforward
// cairo + pango program drawing the same nine, each run as a fresh process. Reports wall time
// per run and the peak resident memory of the child.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Runs a command to its end; answers its peak resident set in KiB.
long runOnce(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  std::vector<std::string> copy = command;
  for (auto& argument : copy) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::abort();
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
  return usage.ru_maxrss;
}

void runProcess(benchmark::State& state, const std::vector<std::string>& command) {
  long peak = 0;
  for (auto _ : state) peak = std::max(peak, runOnce(command));
  state.counters["peak_MiB"] = static_cast<double>(peak) / 1024.0;
}

std::string scratch(const char* name) {
  const auto path = std::filesystem::temp_directory_path() / name;
  std::filesystem::create_directories(path);
  return path.string();
}

void renderAllNine(benchmark::State& state) {
  runProcess(state,
             {TARNIX_WIDGETS_EXE, "--containers", TARNIX_SOURCE_DIR "/examples/group-containers",
              "render", "--out", scratch("tarnix-process-bench")});
}

void straightforwardNine(benchmark::State& state) {
  runProcess(state, {STRAIGHTFORWARD_EXE, scratch("tarnix-straightforward-bench")});
}

}  // namespace

BENCHMARK(renderAllNine)->Name("process/render_all")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(straightforwardNine)
    ->Name("process/straightforward")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
