// Runs the built keztool's map command on the sample data tree: the map
// section with its regions and groups, a tile file, a sprite file, and
// files that are none of them or are cut.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "engine/file/string_file.h"
#include "engine/format/bmp_format.h"
#include "engine/format/png_format.h"
#include "engine/format/targa_format.h"
#include "engine/image/image.h"
#include "engine/map/map_manager.h"
#include "engine/map/map_object.h"
#include "engine/map/map_region.h"
#include "engine/map/placement_record.h"
#include "engine/stream/binary_stream.h"
#include "tests/support/process_support.h"
#include "tests/tools/keztool/keztool_fixture.h"

namespace {

namespace fs = std::filesystem;

using process_support::quoted;

using MapRun = keztool_test::ToolRun;

class KeztoolMap : public keztool_test::KeztoolTest {
 protected:
  KeztoolMap() : KeztoolTest("keztool_map_") {}
  void SetUp() override {
    KeztoolTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_EQ(std::system((quoted(tool_) + " sample-data " + quoted(root_) + " > /dev/null").c_str()), 0);
  }

  std::string read(const fs::path& path) const {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  MapRun dump(const std::string& path) const { return run("map dump " + quoted(fs::path(path))); }
};

TEST_F(KeztoolMap, TheSampleSectionListsItsRegionsAndGroups) {
  const MapRun run = dump("maps/sample.map");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.rfind("<mapManager>\n", 0), 0u);
  EXPECT_NE(run.out.find("bounds 0 0 0 512 256 512\n"), std::string::npos);
  EXPECT_NE(run.out.find("\nregions 4\n"), std::string::npos);
  for (const char* region : {"  region 0 origin 0 0 0 ", "  region 1 origin 256 0 0 ",
                             "  region 2 origin 0 0 256 ", "  region 3 origin 256 0 256 "})
    EXPECT_NE(run.out.find(region), std::string::npos) << region;
  EXPECT_NE(run.out.find("\ngroups 3\n"), std::string::npos);
  EXPECT_NE(run.out.find("  group 1 \"roof_west\" children [2] aux []\n"), std::string::npos);
  EXPECT_NE(run.out.find("  tile 1 \"tiles/"), std::string::npos);
  EXPECT_NE(run.out.find("flags 0x0010"), std::string::npos);
}

TEST_F(KeztoolMap, TileAndSpriteFiles) {
  const MapRun tile = dump("tiles/water.til");
  EXPECT_EQ(tile.status, 0);
  EXPECT_EQ(tile.err, "");
  EXPECT_EQ(tile.out.rfind("<tile> 10\n", 0), 0u);
  EXPECT_NE(tile.out.find("flags 0x0002"), std::string::npos);
  EXPECT_NE(tile.out.find("<tiledata> pictures 4 "), std::string::npos);

  const MapRun sprite = dump("sprites/characters/TribalMale.spr");
  EXPECT_EQ(sprite.status, 0);
  EXPECT_EQ(sprite.err, "");
  EXPECT_NE(sprite.out.find("  record 0 \"default\" animation 0 "), std::string::npos);
  EXPECT_NE(sprite.out.find(" steps 1 directions 8 "), std::string::npos);
  EXPECT_NE(sprite.out.find("    frame 0 7 rect "), std::string::npos);
  EXPECT_NE(sprite.out.find(" layer3 "), std::string::npos);
}

TEST_F(KeztoolMap, OtherAndCutFilesFailWithTheReadersWarning) {
  MapRun other = dump("gui/def_style.cfg");
  EXPECT_EQ(other.status, 1);
  EXPECT_NE(other.err.find("warning: Unknown tile file type"), std::string::npos) << other.err;
  EXPECT_EQ(other.out, "");

  const std::string section = read(root_ / "core" / "maps" / "sample.map");
  for (std::size_t cut : {std::size_t{20}, section.size() / 2, section.size() - 1}) {
    SCOPED_TRACE(cut);
    std::ofstream(root_ / "core" / "maps" / "cut.map", std::ios::binary) << section.substr(0, cut);
    MapRun run = dump("maps/cut.map");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("keztool map: maps/cut.map did not read"), std::string::npos) << run.err;
  }
  EXPECT_EQ(dump("maps/none.map").status, 1);

  // A cut sprite file's warning names the file as it was given.
  const std::string sprite = read(root_ / "core" / "sprites" / "characters" / "TribalMale.spr");
  std::ofstream(root_ / "core" / "sprites" / "cut.spr", std::ios::binary) << sprite.substr(0, 60);
  MapRun cutSprite = dump("sprites/cut.spr");
  EXPECT_EQ(cutSprite.status, 1);
  EXPECT_NE(cutSprite.err.find("warning: sprites/cut.spr: Sprite file with "), std::string::npos)
      << cutSprite.err;
}

// The sample section with its first placement's box changed by edit. The
// writer refuses such maps, so the placement's record is changed in the
// section's bytes.
template <typename Edit>
std::string sectionWithFirstPlacement(const std::string& section, Edit edit) {
  auto* in = new StringFile;
  in->write(section.data(), static_cast<std::int32_t>(section.size()));
  in->seek(0);
  MapManager map;
  {
    BIStream stream(false, in);
    if (!map.read(stream, nullptr, 0, 200, 1000)) return std::string();
  }
  std::string wide;
  for (MapRegion* region : map.grid) {
    if (region->placements.empty()) continue;
    PlacementRecord record = PlacementRecord::fromObject(*region->placements.front());
    std::uint8_t bytes[PlacementRecord::size];
    record.toBytes(bytes);
    const std::size_t at = section.find(std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
    if (at == std::string::npos) break;
    edit(record.box);
    record.toBytes(bytes);
    wide = section;
    wide.replace(at, sizeof bytes, reinterpret_cast<const char*>(bytes), sizeof bytes);
    break;
  }
  map.clear();
  return wide;
}

// The sample section with its first placement made wider than any tile,
// which the region reader leaves out with a warning.
std::string sectionWithAWidePlacement(const std::string& section) {
  return sectionWithFirstPlacement(section, [](MapBox& box) { box.x1 = box.x0 + 2 * MapRegion::size; });
}

// A section the reader warned about, leaving a placement out, is no whole
// read: the dump still shows what was read and ends with exit code 1, and
// render writes nothing.
TEST_F(KeztoolMap, ASectionReadWithWarningsIsNoSuccess) {
  const std::string wide = sectionWithAWidePlacement(read(root_ / "core" / "maps" / "sample.map"));
  ASSERT_FALSE(wide.empty());
  std::ofstream(root_ / "core" / "maps" / "wide.map", std::ios::binary) << wide;

  const MapRun shown = dump("maps/wide.map");
  EXPECT_EQ(shown.status, 1);
  EXPECT_NE(shown.out.find("\nregions 4\n"), std::string::npos) << shown.out;
  EXPECT_NE(shown.err.find("warning: Region record with 1 placements wider than any tile: left out\n"),
            std::string::npos)
      << shown.err;
  EXPECT_NE(shown.err.find("keztool map: maps/wide.map read with warnings: not all it holds was shown\n"),
            std::string::npos)
      << shown.err;

  const MapRun drawn = run("map render maps/wide.map wide.bmp");
  EXPECT_EQ(drawn.status, 1);
  EXPECT_NE(drawn.err.find("keztool map: maps/wide.map read with warnings, nothing written\n"),
            std::string::npos)
      << drawn.err;
  EXPECT_FALSE(fs::exists(root_ / "wide.bmp"));
}

// A damaged placement whose box is turned inside out, its near edge a
// billion units past its far one, reads without a warning, but puts the
// map's objects further apart than any picture holds: render says the map
// cannot be drawn whole, and writes nothing.
TEST_F(KeztoolMap, RenderRefusesAMapTooLargeForOnePicture) {
  const std::string far = sectionWithFirstPlacement(read(root_ / "core" / "maps" / "sample.map"),
                                                    [](MapBox& box) { box.z0 = box.z1 + 1000000000; });
  ASSERT_FALSE(far.empty());
  std::ofstream(root_ / "core" / "maps" / "far.map", std::ios::binary) << far;
  const MapRun drawn = run("map render maps/far.map far.bmp");
  EXPECT_EQ(drawn.status, 1);
  EXPECT_NE(drawn.err.find("pixels: not drawn\n"), std::string::npos) << drawn.err;
  EXPECT_NE(
      drawn.err.find("keztool map: maps/far.map cannot be drawn whole in one picture, nothing written\n"),
      std::string::npos)
      << drawn.err;
  EXPECT_EQ(drawn.err.find("runtime error"), std::string::npos) << drawn.err;
  EXPECT_FALSE(fs::exists(root_ / "far.bmp"));
}

// Names a file holds are shown quoted and escaped: a name with control
// bytes neither reaches the terminal raw nor breaks its line in two.
TEST_F(KeztoolMap, NamesFromTheFileAreShownEscaped) {
  struct Case {
    std::string file;
    std::string name;     // as the sample file holds it
    std::string hostile;  // the same length, put in its place
    std::string shown;
  };
  const Case cases[] = {
      {"maps/sample.map", "roof_west", "roof\nw\x1b[m", "  group 1 \"roof\\x0Aw\\x1B[m\" children"},
      {"sprites/characters/TribalMale.spr", "default", "d\"f\\\x07lt",
       "  record 0 \"d\\\"f\\\\\\x07lt\" animation 0 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_EQ(c.name.size(), c.hostile.size());
    std::string bytes = read(root_ / "core" / c.file);
    const std::size_t at = bytes.find(c.name);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, c.name.size(), c.hostile);
    const std::string changed = "changed" + fs::path(c.file).extension().string();
    std::ofstream(root_ / "core" / changed, std::ios::binary) << bytes;
    const MapRun shown = dump(changed);
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.out.find(c.shown), std::string::npos) << shown.out;
    for (const char control : {'\x07', '\x1b'}) EXPECT_EQ(shown.out.find(control), std::string::npos);
  }
}

// A picture file read by one of the engine's readers; null when it does not
// read.
Image* readPicture(ImageFormatDevice& format, const std::string& bytes) {
  auto* file = new StringFile;
  file->write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  file->seek(0);
  BIStream in(false, file);
  return format.read(in);
}

TEST_F(KeztoolMap, RenderDrawsTheSampleMapAsItsGoldenPicture) {
  // The golden picture was drawn by this command once and looked at; see
  // tests/data/map/make_map_goldens.sh.
  const std::string command =
      "cd " + quoted(root_) + " && " + quoted(tool_) + " map render maps/sample.map map.bmp > out 2> err";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << read(root_ / "err");
  EXPECT_EQ(read(root_ / "err"), "");
  BmpFormat bmp;
  PngFormat png;
  Image* drawn = readPicture(bmp, read(root_ / "map.bmp"));
  const char* source = std::getenv("KEZ_SOURCE_DIR");
  Image* golden = readPicture(png, read(fs::path(source ? source : ".") / "tests/data/map/sample_map.png"));
  ASSERT_NE(drawn, nullptr);
  ASSERT_NE(golden, nullptr);
  ASSERT_EQ(drawn->width(), golden->width());
  ASSERT_EQ(drawn->height(), golden->height());
  int differing = 0;
  for (std::int32_t y = 0; y < golden->height(); ++y)
    for (std::int32_t x = 0; x < golden->width(); ++x) {
      const Color32 a = drawn->getPixel(Point(x, y));
      const Color32 b = golden->getPixel(Point(x, y));
      if ((a.r != b.r || a.g != b.g || a.b != b.b) && ++differing <= 10)
        ADD_FAILURE() << "pixel " << x << "," << y;
    }
  EXPECT_EQ(differing, 0);
  golden->release();

  // The format follows the output's extension, as img convert's does; one
  // without a writer is refused before anything is drawn or written.
  const auto render = [&](const std::string& output) {
    const std::string line = "cd " + quoted(root_) + " && " + quoted(tool_) + " map render maps/sample.map " +
                             output + " > out 2> err";
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  ASSERT_EQ(render("map.TGA"), 0) << read(root_ / "err");
  TargaFormat tga;
  Image* targa = readPicture(tga, read(root_ / "map.TGA"));
  ASSERT_NE(targa, nullptr);
  ASSERT_EQ(targa->width(), drawn->width());
  ASSERT_EQ(targa->height(), drawn->height());
  differing = 0;
  for (std::int32_t y = 0; y < drawn->height(); ++y)
    for (std::int32_t x = 0; x < drawn->width(); ++x) {
      const Color32 a = drawn->getPixel(Point(x, y));
      const Color32 b = targa->getPixel(Point(x, y));
      differing += a.r != b.r || a.g != b.g || a.b != b.b ? 1 : 0;
    }
  EXPECT_EQ(differing, 0);
  targa->release();
  drawn->release();
  EXPECT_EQ(render("map.png"), 1);
  EXPECT_EQ(read(root_ / "err"),
            "keztool map: no writer for the extension of map.png (.bmp, .pcx, .tga, .zar, .jpg or .jpeg)\n");
  EXPECT_FALSE(fs::exists(root_ / "map.png"));

  // A file that is no map section draws nothing.
  const std::string other =
      "cd " + quoted(root_) + " && " + quoted(tool_) + " map render gui/def_style.cfg map2.bmp > out 2> err";
  const int refused = std::system(other.c_str());
  EXPECT_TRUE(WIFEXITED(refused) && WEXITSTATUS(refused) == 1);
  EXPECT_FALSE(fs::exists(root_ / "map2.bmp"));
}

// A picture that cannot be written whole (here: no file may grow past a
// few kilobytes) ends with exit code 1 and leaves no cut picture: the
// file that was there stays as it was, and a new one is not made.
TEST_F(KeztoolMap, RenderLeavesNoHalfWrittenPicture) {
  std::ofstream(root_ / "old.bmp", std::ios::binary) << "the old picture";
  for (const char* name : {"new.bmp", "new.tga", "old.bmp"}) {
    SCOPED_TRACE(name);
    const bool existed = fs::exists(root_ / name);
    const std::string command = "cd " + quoted(root_) + " && trap '' XFSZ && ulimit -f 4 && " +
                                quoted(tool_) + " map render maps/sample.map " + name + " > out 2> err";
    const int raw = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1);
    EXPECT_EQ(read(root_ / "err"), "keztool map: cannot write " + std::string(name) + "\n");
    if (existed)
      EXPECT_TRUE(read(root_ / name) == "the old picture");
    else
      EXPECT_FALSE(fs::exists(root_ / name));
    EXPECT_FALSE(fs::exists(root_ / (std::string(name) + ".tmp")));
  }
  // A folder that is not there: nothing is made.
  const std::string missing = "cd " + quoted(root_) + " && " + quoted(tool_) +
                              " map render maps/sample.map none/map.bmp > out 2> err";
  const int refused = std::system(missing.c_str());
  EXPECT_TRUE(WIFEXITED(refused) && WEXITSTATUS(refused) == 1);
  EXPECT_EQ(read(root_ / "err"), "keztool map: cannot create none/map.bmp\n");
  EXPECT_FALSE(fs::exists(root_ / "none"));
}

// The renderer draws nothing for a tile whose file does not open: a map
// read without its tiles (here the archive holding them is gone) would
// come out a blank picture. Each missing tile file is named, and nothing
// is written.
TEST_F(KeztoolMap, RenderRefusesAMapWhoseTileFilesDoNotOpen) {
  fs::rename(root_ / "core" / "sample.kez", root_ / "away.kez");
  const MapRun run = this->run("map render maps/sample.map map.bmp");
  EXPECT_EQ(run.status, 1);
  for (const char* tile :
       {"floor_stone", "wall_x", "wall_z", "post", "ladder", "crate", "floor_grass", "water", "roof"})
    EXPECT_NE(
        run.err.find("keztool map: the tile file tiles/" + std::string(tile) + ".til cannot be opened\n"),
        std::string::npos)
        << tile << "\n"
        << run.err;
  EXPECT_NE(run.err.find("keztool map: 9 tile files of maps/sample.map cannot be opened, nothing written\n"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(fs::exists(root_ / "map.bmp"));
}

// The picture goes to the file named and to no other: a file whose name
// differs only in letter case stays as it was, and so does one that
// already has the name the picture is first written under (OUT with
// ".tmp").
TEST_F(KeztoolMap, RenderWritesOnlyTheFileNamed) {
  for (const auto& [output, kept] : {std::pair{"map.bmp", "map.bmp.tmp"}, std::pair{"MAP.TGA", "map.tga"}}) {
    SCOPED_TRACE(output);
    std::ofstream(root_ / kept, std::ios::binary) << "the user's own file";
    const MapRun rendered = run(std::string("map render maps/sample.map ") + output);
    EXPECT_EQ(rendered.status, 0) << rendered.err;
    EXPECT_TRUE(read(root_ / kept) == "the user's own file");
    EXPECT_GT(read(root_ / output).size(), 1000u);
  }
}

}  // namespace
