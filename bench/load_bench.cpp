// The cost of one load of the bundled example, beside the floor any load pays: opening,
// sizing, reading and closing the same file; and the read path alone, without the decode.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include <benchmark/benchmark.h>

#include "model/snapshot.hpp"
#include "platform/foundation/data.hpp"
#include "platform/foundation/file_manager.hpp"
#include "store/snapshot_loader.hpp"

namespace {

constexpr const char* kContainers = TARNIX_SOURCE_DIR "/examples/group-containers";
constexpr const char* kDocument =
    TARNIX_SOURCE_DIR "/examples/group-containers/group.tarnix.shared/widget-snapshot.json";

void loadExample(benchmark::State& state) {
  const platform::foundation::ContainerRootFileManager manager(kContainers);
  if (tarnix::TarnixWidgetSnapshotLoader::load(manager) == tarnix::TarnixWidgetSnapshot::empty()) {
    state.SkipWithError("the bundled example did not load");
    return;
  }
  for (auto _ : state) {
    tarnix::TarnixWidgetSnapshot snapshot = tarnix::TarnixWidgetSnapshotLoader::load(manager);
    benchmark::DoNotOptimize(snapshot);
  }
}
BENCHMARK(loadExample)->Name("load/example");

// The read path alone: the document's URL and the whole-file read, without the decode.
void readExample(benchmark::State& state) {
  const platform::foundation::ContainerRootFileManager manager(kContainers);
  for (auto _ : state) {
    auto url = tarnix::TarnixWidgetSnapshotLoader::documentURL(manager);
    auto bytes = platform::foundation::Data::contentsOf(*url);
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(readExample)->Name("read/example");

void floorExample(benchmark::State& state) {
  std::vector<char> buffer(1 << 20);
  for (auto _ : state) {
    int fd = ::open(kDocument, O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0 ||
        static_cast<std::size_t>(status.st_size) > buffer.size()) {
      state.SkipWithError("the bundled example cannot be read");
      break;
    }
    ssize_t got = ::read(fd, buffer.data(), static_cast<std::size_t>(status.st_size));
    ::close(fd);
    benchmark::DoNotOptimize(got);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(floorExample)->Name("floor/example");

}  // namespace

BENCHMARK_MAIN();
