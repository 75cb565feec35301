// FileManager::open of a file that only the last of 1, 3 or 6 search folders
// holds: every folder before it costs a failed lookup. The reference is the
// floor of that work: the same number of failed system opens, then one
// successful open and close. Reported as opens per second and as the ratio
// of the manager's time to the floor's.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "engine/file/manager/file_manager.h"
#include "platform/file/disk_file.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Folders f0..f<n-1> below a fresh temporary folder; only the last one holds
// gui/back/main.zar (each of the others holds a few unrelated files).
struct Tree {
  explicit Tree(int folders) {
    root = fs::temp_directory_path() / ("kez_fm_bench_" + std::to_string(std::random_device()()));
    for (int i = 0; i < folders; ++i) {
      fs::path dir = root / ("f" + std::to_string(i));
      fs::create_directories(dir / "gui/back");
      for (int k = 0; k < 20; ++k)
        std::ofstream(dir / "gui/back" / ("other" + std::to_string(k) + ".zar")) << "x";
      if (!searchPath.empty()) searchPath += ';';
      searchPath += dir.string();
    }
    std::ofstream(root / ("f" + std::to_string(folders - 1)) / "gui/back/main.zar") << "main";
  }
  ~Tree() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  fs::path root;
  std::string searchPath;
};

constexpr int kFolderCounts[] = {1, 3, 6};

// Each tree is made once for the whole run: the benchmark function is called
// several times for each count while the iteration count settles.
const Tree& treeOf(int folders) {
  static const std::map<int, Tree> trees = [] {
    std::map<int, Tree> made;
    for (int count : kFolderCounts) made.try_emplace(count, count);
    // Data folders are old: let the new ones settle, as the case-blind
    // lookup reads recently changed folders again at every miss.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    return made;
  }();
  return trees.at(folders);
}

double floorNanos(const Tree& tree, int folders, int rounds) {
  std::string missing = (tree.root / "f0/gui/back/main.zar").string();
  std::string present = (tree.root / ("f" + std::to_string(folders - 1)) / "gui/back/main.zar").string();
  auto start = Clock::now();
  for (int r = 0; r < rounds; ++r) {
    for (int i = 0; i + 1 < folders; ++i) benchmark::DoNotOptimize(plat::openFile(missing.c_str(), 1));
    int fd = plat::openFile(present.c_str(), 1);
    plat::fileClose(fd);
  }
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / rounds;
}

void openFromLastFolder(benchmark::State& state) {
  const int folders = static_cast<int>(state.range(0));
  const Tree& tree = treeOf(folders);
  FileManager manager;
  manager.setSearchPath(tree.searchPath.c_str());
  std::int64_t opens = 0;
  auto start = Clock::now();
  for (auto _ : state) {
    File* file = manager.open("gui/back/main.zar", 1);
    if (!file) {
      state.SkipWithError("not found");
      break;
    }
    file->release();
    ++opens;
  }
  double nanos = std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
                 std::max<std::int64_t>(opens, 1);
  state.counters["opens_per_s"] = benchmark::Counter(static_cast<double>(opens), benchmark::Counter::kIsRate);
  state.counters["ratio_to_floor"] = nanos / floorNanos(tree, folders, 20000);
}

BENCHMARK(openFromLastFolder)->Apply([](benchmark::internal::Benchmark* b) {
  for (int count : kFolderCounts) b->Arg(count);
});

}  // namespace
