// The map's tile and sprite tables over a data tree on disk: tiles loaded
// lazily with their two substitutes, the volume rule, sprites loaded once
// by a name whose letter case does not matter, and the none entries.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "engine/map/map_manager.h"
#include "engine/map/tile.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_animation.h"
#include "tests/engine/map/map_test_support.h"
#include "tests/support/map_data_tree.h"
#include "tests/support/report_capture.h"

namespace {

// A tile file whose tile has the given size and kind, and no pictures.
std::string tileFile(std::uint8_t x, std::uint8_t y, std::uint8_t z, std::uint8_t kind) {
  Tile tile;
  tile.setSize(x, y, z);
  tile.kind = kind;
  TileData none;
  return map_data::tileFileBytes(tile, none);
}

// "tiles/a.til" (kind 1), a cut "tiles/bad.til", and the two substitutes
// (kinds 8 and 9) unless left out.
void writeTree(const map_data::MountedTree& tree, bool substitutes) {
  tree.write("tiles/a.til", tileFile(8, 1, 8, 1));
  tree.write("tiles/flat.til", tileFile(8, 0, 8, 2));
  tree.write("tiles/bad.til", tileFile(8, 1, 8, 1).substr(0, 12));
  if (substitutes) {
    tree.write(MapManager::noTilePath, tileFile(4, 4, 4, 8));
    tree.write(MapManager::corruptTilePath, tileFile(4, 4, 4, 9));
  }
}

void nameTiles(MapManager& map, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    map.tileNames.push_back(name);
    map.tiles.push_back(nullptr);
  }
}

TEST(MapTables, ResetEntersTheNoneEntriesAndClearEmptiesThem) {
  MapManager map;
  ASSERT_EQ(map.tileNames.size(), 1u);
  EXPECT_TRUE(map.tileName(0).isEmpty());
  ASSERT_NE(map.tiles[0], nullptr);
  EXPECT_EQ(map.tiles[0]->sizeX, 0);
  ASSERT_EQ(map.sprites.size(), 1u);
  ASSERT_NE(map.sprites[0], nullptr);
  EXPECT_TRUE(map.sprites[0]->path.isEmpty());
  EXPECT_EQ(map.spriteIndices.count(String()), 1u);
  EXPECT_EQ(map.spriteAt(0), nullptr);
  EXPECT_EQ(map.tileAt(0), nullptr);
  map.clear();
  EXPECT_TRUE(map.tileNames.empty());
  EXPECT_TRUE(map.tiles.empty());
  EXPECT_TRUE(map.sprites.empty());
  EXPECT_TRUE(map.spriteIndices.empty());
  EXPECT_EQ(map.tileCount(), 0u);
  map.reset();
  EXPECT_EQ(map.tileCount(), 1u);
}

// Tile numbers are 16 bits, so a map may name every one of them: 65,536
// entries with the none entry. The renderers bound the numbers they ask for
// by the count, which must not wrap round to none.
TEST(MapTables, ATableOfEveryTileNumberCountsThemAll) {
  MapManager map;
  for (std::uint32_t i = 1; i < 65536; ++i) {
    map.tileNames.push_back("tiles/t.til");
    map.tiles.push_back(nullptr);
  }
  EXPECT_EQ(map.tileCount(), 65536u);
  EXPECT_EQ(map.tileName(65535), "tiles/t.til");
}

TEST(MapTables, LoadTileOutsideTheTableChangesNothing) {
  map_data::MountedTree tree;
  writeTree(tree, true);
  MapManager map;
  nameTiles(map, {"tiles/a.til"});
  EXPECT_FALSE(map.loadTile(0));
  EXPECT_FALSE(map.loadTile(2));
  EXPECT_EQ(map.tileName(1), "tiles/a.til");
  EXPECT_EQ(map.tiles[1], nullptr);
  EXPECT_TRUE(map.tileName(2).isEmpty());
  EXPECT_TRUE(map.openTileFile(2).failed());
  EXPECT_FALSE(map.openTileFile(1).failed());
}

TEST(MapTables, MissingAndCorruptTilesTakeTheirSubstitutes) {
  map_data::MountedTree tree;
  writeTree(tree, true);
  MapManager map;
  nameTiles(map, {"tiles/a.til", "tiles/missing.til", "tiles/bad.til"});
  ReportCapture warnings;
  const struct {
    std::uint16_t index;
    const char* name;
    std::uint8_t kind;
  } cases[] = {{1, "tiles/a.til", 1}, {2, MapManager::noTilePath, 8}, {3, MapManager::corruptTilePath, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_TRUE(map.loadTile(c.index));
    EXPECT_EQ(map.tileName(c.index), c.name);
    ASSERT_NE(map.tiles[c.index], nullptr);
    EXPECT_EQ(map.tiles[c.index]->kind, c.kind);
  }
  // The cut file warned as a tile record does; the substitutes did not.
  EXPECT_EQ(warnings.countContaining("Tile file could not be opened"), 0u);

  // A section written afterwards records the substitutes.
  map.setBounds(MapBox{0, 0, 0, 256, 0, 256});
  map.buildGrid();
  map_test::ByteOutput out;
  ASSERT_TRUE(map.write(out.stream, nullptr, 0, 200, 1000));
  MapManager read;
  map_test::ByteInput in(out.bytes());
  ASSERT_TRUE(read.read(in.stream, nullptr, 0, 200, 1000));
  ASSERT_EQ(read.tileNames.size(), 4u);
  EXPECT_EQ(read.tileName(2), MapManager::noTilePath);
  EXPECT_EQ(read.tileName(3), MapManager::corruptTilePath);
  EXPECT_EQ(read.tiles[3]->kind, 9);
}

TEST(MapTables, WithoutTheSubstitutesTheEntryStaysEmpty) {
  map_data::MountedTree tree;
  writeTree(tree, false);
  MapManager map;
  nameTiles(map, {"tiles/missing.til", "tiles/bad.til"});
  for (std::uint16_t index : {1, 2}) {
    SCOPED_TRACE(index);
    ReportCapture warnings;
    EXPECT_FALSE(map.loadTile(index));
    EXPECT_EQ(map.tiles[index], nullptr);
    EXPECT_EQ(warnings.countContaining("Tile file could not be opened"), 1u);
    EXPECT_EQ(map.tileAt(index), nullptr);
    EXPECT_TRUE(map.tileHasNoVolume(index));
  }
}

// Every frame asks again for the tiles it draws: one that never loads
// warns once, not once a frame, and each such tile has its own warning.
TEST(MapTables, ATileThatNeverLoadsWarnsOnce) {
  map_data::MountedTree tree;
  writeTree(tree, false);
  MapManager map;
  nameTiles(map, {"tiles/missing.til", "tiles/bad.til", "tiles/a.til"});
  ReportCapture warnings;
  for (int frame = 0; frame < 50; ++frame) {
    for (std::uint16_t index : {1, 2}) {
      EXPECT_EQ(map.tileAt(index), nullptr);
      EXPECT_TRUE(map.tileHasNoVolume(index));
      EXPECT_FALSE(map.loadTile(index));
    }
    EXPECT_NE(map.tileAt(3), nullptr);
  }
  EXPECT_EQ(warnings.countContaining("Tile file could not be opened"), 2u);

  // Another map's tables warn afresh.
  map.clear();
  map.reset();
  nameTiles(map, {"tiles/missing.til"});
  EXPECT_EQ(map.tileAt(1), nullptr);
  EXPECT_EQ(map.tileAt(1), nullptr);
  EXPECT_EQ(warnings.countContaining("Tile file could not be opened"), 3u);
}

TEST(MapTables, TilesWithoutVolume) {
  map_data::MountedTree tree;
  writeTree(tree, true);
  MapManager map;
  nameTiles(map, {"tiles/a.til", "tiles/flat.til"});
  EXPECT_TRUE(map.tileHasNoVolume(0));
  EXPECT_TRUE(map.tileHasNoVolume(3));
  // An empty entry is loaded first.
  EXPECT_FALSE(map.tileHasNoVolume(1));
  ASSERT_NE(map.tiles[1], nullptr);
  EXPECT_TRUE(map.tileHasNoVolume(2));
  EXPECT_EQ(map.tileName(2), "tiles/flat.til");
}

// A sprite file with one "default" animation of the given directions.
std::string spriteFile(std::uint32_t directions) {
  Sprite sprite;
  sprite.sizeX = 4;
  auto* animation = new SpriteAnimation;
  animation->frames.resize(1);
  animation->frames[0].resize(directions);
  sprite.animations.push_back(animation);
  AnimationInfo info;
  info.name = "default";
  sprite.infos.push_back(info);
  return map_data::spriteFileBytes(sprite);
}

TEST(MapTables, SpritesLoadOnceWhateverTheLetterCase) {
  map_data::MountedTree tree;
  tree.write("sprites/Guard.spr", spriteFile(8));
  tree.write("sprites/dog.spr", spriteFile(4));
  MapManager map;
  const std::uint16_t guard = map.loadSprite("sprites/Guard.spr");
  EXPECT_EQ(guard, 1);
  // Replaced on disk: a second read would see two directions.
  tree.write("sprites/Guard.spr", spriteFile(2));
  EXPECT_EQ(map.loadSprite("SPRITES/guard.SPR"), guard);
  EXPECT_EQ(map.spriteAt(guard)->frameCount(0), 8);
  EXPECT_EQ(map.spriteAt(guard)->path, "sprites/Guard.spr");
  EXPECT_EQ(map.loadSprite("sprites/dog.spr"), 2);
  EXPECT_EQ(map.sprites.size(), 3u);
  EXPECT_EQ(map.spriteAt(3), nullptr);
}

// The sprite table's order: the names folded to lower case, compared as
// unsigned bytes, a prefix first; checked against that rule on pairs that
// differ in case or in a byte before, at and after the first eight.
TEST(MapTables, SpriteNamesOrderWithoutLetterCase) {
  const auto folded = [](const std::string& s) {
    std::string out = s;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  };
  const auto expected = [&](const std::string& a, const std::string& b) {
    const std::string fa = folded(a);
    const std::string fb = folded(b);
    return std::lexicographical_compare(fa.begin(), fa.end(), fb.begin(), fb.end(), [](char x, char y) {
      return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
  };
  const std::vector<std::string> names = {"",
                                          "a",
                                          "B",
                                          "sprites/",
                                          "SPRITES/",
                                          "sprites/a.spr",
                                          "Sprites/A.spr",
                                          "sprites/b.spr",
                                          "sprites/characters/Guard.spr",
                                          "sprites/characters/guard.spr",
                                          "sprites/characters/guard.sprx",
                                          "sprites/characters/guarc.spr",
                                          "sprites/\xe9t\xe9.spr",
                                          "sprites/\xc9T\xc9.spr",
                                          "sprites/_x.spr",
                                          "sprites/Zz.spr"};
  const MapManager::SpriteNameOrder order;
  for (const std::string& a : names) {
    for (const std::string& b : names) {
      SCOPED_TRACE(a + " | " + b);
      EXPECT_EQ(order(String::fromBytes(a.data(), static_cast<std::uint32_t>(a.size())),
                      String::fromBytes(b.data(), static_cast<std::uint32_t>(b.size()))),
                expected(a, b));
    }
  }
}

TEST(MapTables, AFailedSpriteNameStaysNone) {
  map_data::MountedTree tree;
  tree.write("sprites/cut.spr", spriteFile(8).substr(0, 30));
  MapManager map;
  ReportCapture warnings;
  EXPECT_EQ(map.loadSprite("sprites/late.spr"), 0);
  EXPECT_EQ(map.loadSprite("sprites/cut.spr"), 0);
  // Nothing is reported for a file that is not there.
  EXPECT_EQ(warnings.countContaining("Tile file could not be opened"), 0u);
  tree.write("sprites/late.spr", spriteFile(8));
  tree.write("sprites/cut.spr", spriteFile(8));
  EXPECT_EQ(map.loadSprite("sprites/late.spr"), 0);
  EXPECT_EQ(map.loadSprite("Sprites/Cut.spr"), 0);
  EXPECT_EQ(map.sprites.size(), 1u);
  EXPECT_EQ(map.loadSprite(""), 0);
}

// Names come from map and entity files: one that leaves the data tree
// opens nothing, whatever lies there.
TEST(MapTables, NamesOutsideTheDataTreeAreRefused) {
  map_data::MountedTree tree;
  writeTree(tree, true);
  tree.write("outside.til", tileFile(8, 1, 8, 5));
  map_data::MountedTree data;
  writeTree(data, true);
  const std::string outside = (tree.root() / "outside.til").string();
  const std::string climbing = "tiles/../../" + tree.root().filename().string() + "/outside.til";
  MapManager map;
  nameTiles(map, {outside.c_str(), climbing.c_str()});
  for (std::uint16_t index : {1, 2}) {
    SCOPED_TRACE(index);
    ReportCapture warnings;
    EXPECT_TRUE(map.openTileFile(index).failed());
    EXPECT_EQ(warnings.countContaining("Map file name outside the data folders refused: " +
                                       (index == 1 ? outside : climbing)),
              1u);
    // The substitute stands in.
    EXPECT_TRUE(map.loadTile(index));
    EXPECT_EQ(map.tileName(index), MapManager::noTilePath);
  }
  ReportCapture warnings;
  EXPECT_EQ(map.loadSprite("/etc/passwd"), 0);
  EXPECT_EQ(map.loadSprite("sprites/../../x.spr"), 0);
  EXPECT_EQ(warnings.countContaining("Map file name outside the data folders refused: /etc/passwd"), 1u);
  EXPECT_EQ(warnings.countContaining("Map file name outside the data folders refused: sprites/../../x.spr"),
            1u);
}

TEST(MapTables, ANameOutsideTheDataTreeWarnsOnceATable) {
  // A section's tiles come with their records, so the name is first opened
  // by the renderers' caches, which open it on every request while it
  // fails: every frame, for every placement of the tile in view.
  map_data::MountedTree tree;
  writeTree(tree, true);
  MapManager map;
  nameTiles(map, {"tiles/../../outside.til", "/etc/outside.til", "tiles/a.til"});
  for (std::size_t i = 1; i < map.tiles.size(); ++i) map.tiles[i] = new Tile;
  ReportCapture warnings;
  for (int frame = 0; frame < 50; ++frame) {
    EXPECT_TRUE(map.openTileFile(1).failed());
    EXPECT_TRUE(map.openTileFile(2).failed());
    EXPECT_FALSE(map.openTileFile(3).failed());
  }
  EXPECT_EQ(warnings.countContaining("outside the data folders refused: tiles/../../outside.til"), 1u);
  EXPECT_EQ(warnings.countContaining("outside the data folders refused: /etc/outside.til"), 1u);

  // Another map's table warns afresh.
  map.reset();
  nameTiles(map, {"/etc/outside.til"});
  EXPECT_TRUE(map.openTileFile(1).failed());
  EXPECT_TRUE(map.openTileFile(1).failed());
  EXPECT_EQ(warnings.countContaining("outside the data folders refused: /etc/outside.til"), 2u);
}

}  // namespace
