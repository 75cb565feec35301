// Map loading: MapManager::read of a map section of 100 regions × 500
// placements (the placements filed into their sub-cells and sorted by far
// depth, as a mission load does), and Sprite::read of a character sprite's
// geometry (ten animations of 8 steps × 8 directions and twenty records).
//
// Each from memory (argument 0) and from a file on disk opened through the
// file manager, as the game loads them (argument 1). Reference, run in the
// same iterations: reading the same bytes from the same source through the
// same binary stream into new memory in one block, the least any reader of
// the file can do. Goal: the load as the game does it, from a file, within
// 4× of its reference ("vs_reference" below "limit"); the from-memory
// figures show the parse alone against a bare copy and have no goal.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/reference_ratio.h"
#include "engine/file/manager/file_manager.h"
#include "engine/file/ram_file.h"
#include "engine/file/string_file.h"
#include "engine/map/depth_order.h"
#include "engine/map/map_manager.h"
#include "engine/map/map_object.h"
#include "engine/map/map_region.h"
#include "engine/map/placement_record.h"
#include "engine/map/tile.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_animation.h"
#include "engine/sprite/sprite_writer.h"
#include "engine/stream/binary_stream.h"
#include "tests/support/map_data_tree.h"

namespace {

using map_data::writtenBytes;

// A section of 10 × 10 regions of 500 placements each, shaped like a
// map's: 400 floor tiles on the 8-unit grid, 100 walls and objects (2 to
// 24 units wide) between them, scattered by a fixed generator; a table of
// 20 tiles.
std::string sectionBytes() {
  MapManager map;
  for (std::uint16_t i = 1; i <= 20; ++i) {
    auto* tile = new Tile;
    tile->setSize(8, static_cast<std::uint8_t>(i), 8);
    map.tileNames.push_back(("tiles/bench_" + std::to_string(i) + ".til").c_str());
    map.tiles.push_back(tile);
  }
  map.setBounds(MapBox{0, 0, 0, 2560, 0, 2560});
  map.buildGrid();
  std::uint32_t seed = 12345;
  const auto next = [&seed](std::uint32_t range) {
    seed = seed * 214013u + 2531011u;
    return static_cast<std::int32_t>((seed >> 16) % range);
  };
  for (MapRegion* region : map.grid) {
    for (int i = 0; i < 500; ++i) {
      PlacementRecord r;
      r.tileIndex = static_cast<std::uint16_t>(1 + next(20));
      if (i < 400) {
        const std::int32_t x = region->origin.x + 8 * (i % 20) + 40;
        const std::int32_t z = region->origin.z + 8 * (i / 20) + 40;
        r.box = MapBox{x, 0, z, x + 8, 1, z + 8};
      } else {
        const std::int32_t x = region->origin.x + next(232);
        const std::int32_t z = region->origin.z + next(232);
        r.box = MapBox{x, 1, z, x + 2 + next(23), 17, z + 2 + next(23)};
      }
      r.screenExtents = Rect(-48, -120, 48, 8);
      r.drawOrder = i + 1;
      auto* placement = new MapObject;
      placement->initFromRecord(r);
      region->placements.push_back(placement);
      map.fileInSubcells(placement);
    }
  }
  // Stored in far-depth order, as every map read and written again is.
  for (MapRegion* region : map.grid) sortByFarKey(region->placements);
  return writtenBytes([&](BOStream& out) { map.write(out, nullptr, 0, 200, 1000); });
}

// A character: ten animations of 8 steps × 8 directions (no pictures) and
// twenty records of a dozen steps.
std::string spriteBytes() {
  Sprite sprite("sprites/bench.spr");
  for (int a = 0; a < 10; ++a) {
    auto* animation = new SpriteAnimation;
    animation->name = ("animation_" + std::to_string(a)).c_str();
    animation->frames.resize(8);
    for (auto& step : animation->frames) {
      step.resize(8);
      for (SpriteFrame& frame : step) {
        frame.right = 32;
        frame.bottom = 84;
      }
    }
    sprite.animations.push_back(animation);
  }
  for (int r = 0; r < 20; ++r) {
    AnimationInfo info;
    info.name = ("record_" + std::to_string(r)).c_str();
    info.animationIndex = static_cast<std::uint16_t>(r % 10);
    info.steps.assign(12, 1);
    info.stepValues.assign(12, 0.5f);
    sprite.infos.push_back(info);
  }
  return writtenBytes([&](BOStream& out) { writeSpriteFile(out, sprite); });
}

// Where the bytes come from: memory (a stream over them), or a file of the
// data tree on disk opened through the file manager, as the game reads one.
enum class Source { memory, file };

BIStream streamOver(std::string& bytes, Source source, const char* path) {
  if (source == Source::file) {
    File* file = fileManager.open(path, 1);
    return file ? BIStream(false, file) : BIStream();
  }
  auto* file = new RamFile;
  file->open(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  return BIStream(false, file);
}

// The reference: the same bytes from the same source through the same
// stream, in one block into new memory, as any reader's result must go.
bool referenceRead(std::string& bytes, Source source, const char* path) {
  BIStream in = streamOver(bytes, source, path);
  std::unique_ptr<char[]> into(new char[bytes.size()]);
  in.read(into.get(), static_cast<std::int32_t>(bytes.size()));
  benchmark::DoNotOptimize(into.get());
  benchmark::ClobberMemory();
  return !in.failed();
}

// Times read(stream) against the reference; make and drop build and free
// what the read fills, outside the timing.
template <typename Make, typename Read, typename Drop>
void readAgainstReference(benchmark::State& state, std::string& bytes, Source source, const char* path,
                          Make make, Read read, Drop drop) {
  map_data::MountedTree tree;
  tree.write(path, bytes);
  auto target = make();
  // Only the load from a file, as the game loads, has a goal.
  bench_ratio::compareToReference(
      state, 1, source == Source::memory ? bench_ratio::noGoal : 4.0,
      [&](int) {
        BIStream in = streamOver(bytes, source, path);
        const bool whole = read(*target, in);
        if (!whole) state.SkipWithError("the file did not read");
        return whole ? 1 : 0;
      },
      [&](int) {
        const bool whole = referenceRead(bytes, source, path);
        if (!whole) state.SkipWithError("the reference did not read");
        return whole ? 1 : 0;
      },
      bench_ratio::Counters{.ours = "read_us", .ratio = "vs_reference", .goal = "limit"},
      [&] {
        state.PauseTiming();
        drop(target);
        target = make();
        state.ResumeTiming();
      });
  state.counters["bytes"] = static_cast<double>(bytes.size());
}

void readMapSection(benchmark::State& state) {
  std::string bytes = sectionBytes();
  // Into an empty map, as a mission load reads after the World cleared the
  // last one.
  readAgainstReference(
      state, bytes, static_cast<Source>(state.range(0)), "maps/bench.map",
      [] { return std::make_unique<MapManager>(); },
      [](MapManager& map, BIStream& in) { return map.read(in, nullptr, 0, 200, 1000); },
      [](std::unique_ptr<MapManager>& map) { map.reset(); });
}

void readSpriteGeometry(benchmark::State& state) {
  std::string bytes = spriteBytes();
  readAgainstReference(
      state, bytes, static_cast<Source>(state.range(0)), "sprites/bench.spr",
      [] {
        return std::unique_ptr<Sprite, void (*)(Sprite*)>(new Sprite("sprites/bench.spr"), [](Sprite* s) {
          if (s) s->release();
        });
      },
      [](Sprite& sprite, BIStream& in) {
        sprite.read(in);
        return !in.failed();
      },
      [](auto& sprite) { sprite.reset(); });
}

// Argument 0: from memory; 1: from a file on disk through the file manager.
BENCHMARK(readMapSection)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(readSpriteGeometry)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
