// The sample data tree that keztool writes, read back through the game's
// own file manager, archive device, dictionary reader, picture formats and
// font cutting and map: the archive is a valid zip (checked by the standard
// unzip too), every font key of the style gives a font with a glyph per
// character from the space to Z, the cursor pictures and table load from
// the archive, the map section reads with every tile it names, and the
// sprites load with their layers. Nothing warns.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "common/language.h"
#include "engine/file/manager/file_manager.h"
#include "engine/font/anti_font.h"
#include "engine/font/font_list.h"
#include "engine/format/image_format_manager.h"
#include "engine/image/image_zar.h"
#include "engine/image/palette.h"
#include "engine/map/map_manager.h"
#include "engine/map/map_object.h"
#include "engine/map/map_region.h"
#include "engine/map/tile.h"
#include "engine/render/software/software_caches.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_animation.h"
#include "engine/stream/binary_stream.h"
#include "engine/text/dictionary.h"
#include "game/core/action_result.h"
#include "game/core/combat_text.h"
#include "game/core/game_data.h"
#include "game/core/sprite_set_rules.h"
#include "game/entity/unusable/weapon_light_table.h"
#include "platform/sound/sound_decode.h"
#include "tests/support/estream_fixtures.h"
#include "tests/support/little_endian.h"
#include "tests/support/process_support.h"
#include "tests/support/report_capture.h"

namespace {

namespace fs = std::filesystem;

using process_support::quoted;

// The tree is written once for the suite: every test only reads it, and
// writing it is most of the suite's time.
class SampleData : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* bin = std::getenv("KEZ_BIN_DIR");
    if (bin == nullptr || !fs::exists(fs::path(bin) / "keztool")) return;
    folder_ = process_support::freshTempPath("kez_sample_");
    fs::create_directories(folder_);
    const std::string command =
        quoted(fs::path(bin) / "keztool") + " sample-data " + quoted(folder_) + " > /dev/null";
    written_ = std::system(command.c_str()) == 0;
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
    folder_.clear();
  }
  void SetUp() override {
    if (folder_.empty()) GTEST_SKIP() << "KEZ_BIN_DIR has no keztool";
    ASSERT_TRUE(written_) << "keztool sample-data failed";
    savedPath_ = fileManager.searchPath();
    mounted_ = true;
    fileManager.created = true;
    fileManager.setSearchPath((folder_.string() + "/core/").c_str());
    imageFormatManager.created = true;
    imageFormatManager.create();
  }
  void TearDown() override {
    if (!mounted_) return;
    clearFontList();
    fileManager.setSearchPath(savedPath_);
  }

  static inline fs::path folder_;
  static inline bool written_ = false;
  String savedPath_;
  bool mounted_ = false;
};

TEST_F(SampleData, ArchiveIsAZipTheStandardToolAccepts) {
  if (std::system("command -v unzip > /dev/null 2>&1") != 0) GTEST_SKIP() << "no unzip";
  std::string command = "unzip -tq " + quoted(folder_ / "core" / "sample.kez") + " > /dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST_F(SampleData, TheDemoCharactersAndTheCampaignCharacterAreThere) {
  for (const char* name : {"multi_sniper_b.ent", "multi_SMG_c.ent", "multi_trapper_a.ent"})
    EXPECT_TRUE(
        std::filesystem::is_regular_file(folder_ / "core" / "entities/special/multiplayer_demo_chars" / name))
        << name;
  std::size_t demo = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(folder_ / "core" / "entities/special/multiplayer_demo_chars"))
    demo += entry.path().extension() == ".ent" ? 1 : 0;
  EXPECT_EQ(demo, 18u);
  EXPECT_TRUE(std::filesystem::is_regular_file(folder_ / "core" / "entities/characters/demo/wanderer.ent"));
}

// A short tone: 16-bit mono PCM between a tenth and half a second, and not
// silent.
void expectShortTone(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(bytes.empty());
  plat::WavInfo info;
  ASSERT_TRUE(plat::readWavInfo(bytes.data(), static_cast<std::uint32_t>(bytes.size()), info));
  EXPECT_EQ(info.formatTag, 1);
  EXPECT_EQ(info.channels, 1);
  EXPECT_EQ(info.bits, 16);
  plat::PcmSound sound;
  std::string error;
  ASSERT_TRUE(plat::decodeSoundFile(bytes.data(), static_cast<std::uint32_t>(bytes.size()), ".wav", info.rate,
                                    true, sound, error))
      << error;
  EXPECT_GE(sound.frames(), static_cast<std::uint32_t>(info.rate / 10));
  EXPECT_LE(sound.frames(), static_cast<std::uint32_t>(info.rate / 2));
  std::int32_t loudest = 0;
  for (std::int16_t sample : sound.samples) loudest = std::max<std::int32_t>(loudest, std::abs(sample));
  EXPECT_GT(loudest, 8000);
}

TEST_F(SampleData, TheTurnSoundsAreShortPcmTones) {
  for (const char* name : {"combatStart", "combatEnd", "yourTurn", "endTurn", "guiCountDown"}) {
    SCOPED_TRACE(name);
    expectShortTone(folder_ / "core" / "sound" / (std::string(name) + ".wav"));
  }
}

// The sounds the sample character makes (a male of the "Normal" build, a
// human: its blows, its cry when hit, its death cries and the sound of each
// way of dying, its footsteps), the sample pistol's shot, reload and empty
// click, and the level-up chime.
TEST_F(SampleData, TheCharacterSoundsAreShortPcmTones) {
  for (const char* name : {"NormalMaleAttack1", "NormalMaleAttack2", "NormalMaleHit", "NormalMaleDeath",
                           "HumanDeath", "HumanExplode", "HumanElectrify", "HumanFire", "HumanMelt",
                           "HumanCutinhalf", "HumanBighole", "HumanRiddled", "FootLeft", "FootRight",
                           "pistolLightSingle", "pistolLightReload", "pistolLightOutofAmmo", "levelup"}) {
    SCOPED_TRACE(name);
    expectShortTone(folder_ / "core" / "sound" / (std::string(name) + ".wav"));
  }
}

// The entity files of the race table's punch and kick rows are there, each
// a weapon of the item type "Unarmed" with a sound type; the sample pistol
// has the sound type of its sounds.
TEST_F(SampleData, TheUnarmedWeaponsOfTheRaceTableAndThePistolAreWeaponsWithSoundTypes) {
  GameData data;
  ASSERT_TRUE(data.create());
  ASSERT_FALSE(data.punchEntities.empty());
  ASSERT_FALSE(data.kickEntities.empty());
  struct Expected {
    std::string path;
    const char* itemType;
    const char* soundType;
  };
  std::vector<Expected> files;
  for (const String& name : data.punchEntities)
    files.push_back({std::string("entities/weapons/Punches/") + name.text() + ".ent", "Unarmed", "punch"});
  for (const String& name : data.kickEntities)
    files.push_back({std::string("entities/weapons/Kicks/") + name.text() + ".ent", "Unarmed", "punch"});
  files.push_back({"entities/weapons/sample_pistol.ent", "Pistol", "pistolLight"});
  for (const Expected& expected : files) {
    SCOPED_TRACE(expected.path);
    std::ifstream in(folder_ / "core" / expected.path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string head = little_endian::ByteBuilder().header("<entity>", 2).string("Weapon").bytes();
    ASSERT_EQ(bytes.substr(0, head.size()), head);
    std::string itemType, soundType;
    for (const auto& record : estream_test::taggedRecords(bytes.substr(head.size()))) {
      if (record.name == "Weapon Item Type") itemType = record.payload.substr(4);
      if (record.name == "Sound Type") soundType = record.payload.substr(4);
    }
    EXPECT_EQ(itemType, expected.itemType);
    EXPECT_EQ(soundType, expected.soundType);
  }
}

// The items of the sample armoury: each file of its class, with the
// fields that make it what it is, and a sprite file that stands where the
// file says.
TEST_F(SampleData, ThePistolGrenadeRoundsAndArmourAreThere) {
  struct Expected {
    const char* path;
    const char* className;
    std::vector<std::pair<const char*, std::string>> fields;
  };
  const auto word = [](std::int32_t v) {
    return little_endian::ByteBuilder().u32(static_cast<std::uint32_t>(v)).bytes();
  };
  const auto real = [](float v) { return little_endian::ByteBuilder().f32(v).bytes(); };
  const Expected files[] = {
      {"entities/weapons/sample_pistol.ent",
       "Weapon",
       {{"Type of ammo", "9mm"}, {"Magazine capacity", word(12)}, {"Weapon Item Type", "Pistol"}}},
      {"entities/weapons/sample_grenade.ent",
       "Weapon",
       {{"Default Base Damage Type", "explode"}, {"Damage radius", real(4.0f)}, {"MaximumDamage", word(20)}}},
      {"entities/ammo/sample_9mm_ball.ent", "Ammo", {{"Ammo Type", "9mm"}, {"Ammo Variant", "Ball"}}},
      {"entities/ammo/sample_9mm_ap.ent",
       "Ammo",
       {{"Ammo Type", "9mm"}, {"Ammo Variant", "Armour Piercing"}}},
      {"entities/armour/sample_leather_armour.ent", "Armour", {{"Item Type", "Leather"}}},
  };
  for (const Expected& expected : files) {
    SCOPED_TRACE(expected.path);
    std::ifstream in(folder_ / "core" / expected.path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string head =
        little_endian::ByteBuilder().header("<entity>", 2).string(expected.className).bytes();
    ASSERT_EQ(bytes.substr(0, head.size()), head);
    std::map<std::string, std::string> stored;
    for (const auto& record : estream_test::taggedRecords(bytes.substr(head.size())))
      stored[record.name] = record.payload;
    for (const auto& [name, value] : expected.fields) {
      SCOPED_TRACE(name);
      ASSERT_TRUE(stored.count(name));
      const std::string& payload = stored[name];
      // Texts carry their length first.
      EXPECT_TRUE(payload == value || payload.substr(4) == value);
    }
    ASSERT_TRUE(stored.count("Sprite"));
    EXPECT_TRUE(fileManager.exists(stored["Sprite"].substr(4).c_str()));
  }
  // The pistol's two modes, "Single" and "Burst", light their shots with
  // "SingleBulletSmall"; the grenade's throw destroys it.
  std::ifstream pistol(folder_ / "core" / "entities/weapons/sample_pistol.ent", std::ios::binary);
  const std::string pistolBytes{std::istreambuf_iterator<char>(pistol), std::istreambuf_iterator<char>()};
  std::size_t lights = 0;
  for (std::size_t at = pistolBytes.find("SingleBulletSmall"); at != std::string::npos;
       at = pistolBytes.find("SingleBulletSmall", at + 1))
    ++lights;
  EXPECT_EQ(lights, 2u);
  EXPECT_NE(pistolBytes.find("Burst"), std::string::npos);
  std::ifstream grenade(folder_ / "core" / "entities/weapons/sample_grenade.ent", std::ios::binary);
  const std::string grenadeBytes{std::istreambuf_iterator<char>(grenade), std::istreambuf_iterator<char>()};
  EXPECT_NE(grenadeBytes.find("Destroy On Use"), std::string::npos);
  EXPECT_NE(grenadeBytes.find("Thrown"), std::string::npos);
  // The armour's sprite set for a male of the race "KEZ".
  EXPECT_TRUE(fileManager.exists(characterSpritePath("Male", "KEZ", "Leather")));
}

TEST_F(SampleData, EveryStyleFontCutsAGlyphPerCharacter) {
  ReportCapture warnings;
  Dictionary style;
  ASSERT_TRUE(style.Load("gui/def_style.cfg"));
  const struct {
    const char* key;
    std::int32_t height;
  } fonts[] = {{"font_normal", 10},  {"font_console", 10}, {"font_consoleOutline", 10}, {"font_lite", 10},
               {"font_tallThin", 10}, {"font_medium", 20}, {"font_large", 20},          {"font_consoleLarge", 20}};
  for (const auto& f : fonts) {
    SCOPED_TRACE(f.key);
    const String path = style.Find(f.key);
    ASSERT_FALSE(path.isEmpty());
    auto* font = dynamic_cast<AntiFont*>(createFont(f.key, path));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getName(), String(f.key));
    EXPECT_EQ(font->getHeight(), f.height);
    // One glyph from the space to Z, and the empty entry after the last
    // marker.
    ASSERT_EQ(font->glyphs().size(), static_cast<std::size_t>('Z' - ' ' + 2));
    const std::int32_t scale = f.height / 10;
    EXPECT_EQ(font->charSize('A').x, 7 * scale);
    EXPECT_EQ(font->charSize(' ').x, 4 * scale);
    // Lower case falls back to the capitals.
    EXPECT_EQ(font->charSize('q').x, font->charSize('Q').x);
    EXPECT_EQ(font->stringSize("KEZ 1").x, (4 * 7 + 4) * scale);
  }
  EXPECT_EQ(warnings.count(), 0) << (warnings.count() ? warnings.last() : std::string());
}

// "Cursor( path, Point( x, y ) )": the picture loads and the hot spot lies
// inside it.
void expectCursor(const String& value) {
  char path[256] = {};
  int x = -1, y = -1;
  ASSERT_EQ(std::sscanf(value.text(), " Cursor( %255[^,], Point( %d, %d ) )", path, &x, &y), 3) << value.text();
  ImageZAR* picture = imageFormatManager.getImage(path);
  ASSERT_NE(picture, nullptr) << path;
  EXPECT_GE(x, 0);
  EXPECT_GE(y, 0);
  EXPECT_LT(x, picture->width());
  EXPECT_LT(y, picture->height());
  picture->release();
}

TEST_F(SampleData, CursorsOfTheStyleAndTheCursorTableLoad) {
  ReportCapture warnings;
  Dictionary style;
  ASSERT_TRUE(style.Load("gui/def_style.cfg"));
  for (const char* key : {"cursor_normal", "cursor_caret", "cursor_wait"}) {
    SCOPED_TRACE(key);
    expectCursor(style.Find(key));
  }
  // The table lives in the archive only.
  EXPECT_FALSE(fs::exists(folder_ / "core" / "gui" / "cursors.cfg"));
  Dictionary table;
  ASSERT_TRUE(table.Load("gui/cursors.cfg"));
  std::vector<std::string> keys = {"cursor_hand",      "cursor_skill",     "cursor_use",    "cursor_attack",
                                   "cursor_attackFriendly", "cursor_move", "cursor_run",    "cursor_moveBad",
                                   "cursor_cancelUse", "cursor_select",    "cursor_speech", "cursor_drag",
                                   "cursor_climbUp",   "cursor_climbDown"};
  for (int i = 0; i < 8; ++i) keys.push_back("cursor_scroll" + std::to_string(i));
  ASSERT_EQ(keys.size(), 22u);
  for (const std::string& key : keys) {
    SCOPED_TRACE(key);
    expectCursor(table.Find(key.c_str()));
  }
  EXPECT_EQ(warnings.count(), 0) << (warnings.count() ? warnings.last() : std::string());
}

// Every tile the map's table names loads from its file (the substitutes
// stay loose, the others live in the archive), its pictures read through
// the renderer's cache; the shapes, kinds and flags are the ones the
// sample map needs.
TEST_F(SampleData, TheMapSectionReadsAndItsTilesLoad) {
  ReportCapture warnings;
  MapManager map;
  File* file = fileManager.open("maps/sample.map", 1);
  ASSERT_NE(file, nullptr);
  BIStream in(false, file);
  ASSERT_TRUE(map.read(in, nullptr, 0, 200, 1000));
  EXPECT_EQ(in.bytesLeft(), 0);
  EXPECT_EQ(map.grid.size(), 4u);
  // The limits lie inside the bounds; the colours are not the defaults.
  EXPECT_GT(map.limits.x0, 0.0f);
  EXPECT_LT(map.limits.x1 * 4.0f, static_cast<float>(map.bounds.x1));
  EXPECT_NE(map.ambient.b, 0.5f);
  std::size_t placements = 0, ordered = 0, hidden = 0, roofs = 0;
  for (const MapRegion* region : map.grid) {
    EXPECT_FALSE(region->placements.empty());
    for (const MapObjectCore* p : region->placements) {
      ++placements;
      if (p->drawOrder > 0) ++ordered;
      if (p->auxValue != 0) ++hidden;
      if (p->groupA != 0) ++roofs;
    }
  }
  EXPECT_EQ(ordered, placements);
  EXPECT_GE(hidden, 2u);
  EXPECT_EQ(roofs, 16u);
  ASSERT_EQ(map.groups.size(), 3u);
  EXPECT_EQ(map.groups[1].children, std::vector<std::int32_t>{2});

  const struct {
    const char* name;
    std::int32_t shape;
    std::uint16_t flags;
    std::uint8_t kind;
    std::size_t pictures;
  } tiles[] = {
      {"tiles/floor_stone.til", 2, 0, 1, 1}, {"tiles/floor_grass.til", 2, 0, 1, 1},
      {"tiles/wall_x.til", 3, 0, 0, 1},      {"tiles/wall_z.til", 1, 0, 0, 1},
      {"tiles/post.til", 4, 0, 0, 1},        {"tiles/roof.til", 2, 0, 0, 1},
      {"tiles/ladder.til", 1, 0x10, 0, 1},   {"tiles/water.til", 2, 0x02, 1, 4},
      {"tiles/crate.til", 5, 0x20, 0, 1},
  };
  SoftwareTileCache pictures(&map, 0, 0);
  for (const auto& t : tiles) {
    SCOPED_TRACE(t.name);
    std::uint16_t index = 0;
    for (std::uint32_t i = 1; i < map.tileCount(); ++i)
      if (map.tileName(i) == t.name) index = static_cast<std::uint16_t>(i);
    ASSERT_NE(index, 0);
    EXPECT_FALSE(fs::exists(folder_ / "core" / t.name));
    ASSERT_TRUE(map.loadTile(index));
    EXPECT_EQ(map.tileName(index), t.name);
    const Tile* tile = map.tiles[index];
    EXPECT_EQ(tile->shapeClass, t.shape);
    EXPECT_EQ(tile->flags, t.flags);
    EXPECT_EQ(tile->kind, t.kind);
    const TileData* data = pictures.getTile(index);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->images.size(), t.pictures);
    EXPECT_EQ(data->images[0]->width(), tile->width);
    EXPECT_EQ(data->images[0]->height(), tile->height);
    EXPECT_EQ(data->images[0]->palette(), data->palette);
    // Clear round the box, solid where the top face's middle lies.
    EXPECT_EQ(data->images[0]->getPixel(Point(0, 0)).a, 0);
    const Point top(tile->anchorX + 6 * (tile->sizeX - tile->sizeZ) / 2,
                    tile->anchorY - 3 * (tile->sizeX + tile->sizeZ) / 2 - tile->sizeY * 15 / 2);
    EXPECT_GT(data->images[0]->getPixel(top).a, 0) << top.x << "," << top.y;
  }
  for (const char* substitute : {MapManager::noTilePath, MapManager::corruptTilePath}) {
    SCOPED_TRACE(substitute);
    EXPECT_TRUE(fs::exists(folder_ / "core" / substitute));
    map.tileNames.push_back(substitute);
    map.tiles.push_back(nullptr);
    EXPECT_TRUE(map.loadTile(static_cast<std::uint16_t>(map.tiles.size() - 1)));
    EXPECT_FALSE(map.tileHasNoVolume(static_cast<std::uint16_t>(map.tiles.size() - 1)));
  }
  EXPECT_EQ(warnings.count(), 0) << (warnings.count() ? warnings.last() : std::string());
}

// The sprites load by name through the map's sprite table; their pictures
// load at each animation's offset, from the archive (the beacon) and from a
// loose file (the character).
TEST_F(SampleData, SpritesLoadWithTheirRecordsAndLayers) {
  ReportCapture warnings;
  MapManager map;
  const std::uint16_t beacon = map.loadSprite("sprites/beacon.spr");
  const std::uint16_t character = map.loadSprite("Sprites/Characters/TribalMale.spr");
  ASSERT_EQ(beacon, 1);
  ASSERT_EQ(character, 2);
  EXPECT_FALSE(fs::exists(folder_ / "core" / "sprites" / "beacon.spr"));
  EXPECT_TRUE(fs::exists(folder_ / "core" / "sprites" / "characters" / "TribalMale.spr"));
  const Sprite* man = map.spriteAt(character);
  EXPECT_EQ(man->findAnimation("default"), 0);
  EXPECT_GE(man->findAnimation("stand"), 0);
  EXPECT_GE(man->findAnimation("walk"), 0);
  EXPECT_EQ(man->frameCount(man->animationInfo(0).animationIndex), 8);
  EXPECT_GT(man->sizeY, 0);
  SoftwareSpriteCache cache(&map, 0, 0);
  const struct {
    std::uint16_t sprite;
    std::uint16_t animation;
    int layers;
    std::size_t directions;
  } cases[] = {{beacon, 0, 3, 1}, {character, 0, 4, 8}, {character, 1, 4, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sprite << "/" << c.animation);
    SpriteAnimation* animation = cache.getAnimation(c.sprite, c.animation);
    ASSERT_NE(animation, nullptr);
    for (const auto& step : animation->frames) {
      ASSERT_EQ(step.size(), c.directions);
      for (const SpriteFrame& frame : step) {
        EXPECT_GT(frame.right, frame.left);
        for (int l = 0; l < 4; ++l) {
          const ImageZAR* image = frame.layers[l].image;
          ASSERT_EQ(image != nullptr, l < c.layers) << l;
          if (!image) continue;
          EXPECT_EQ(image->palette(), animation->palettes[l]);
          EXPECT_GE(image->palette()->count(), 1u);
        }
      }
    }
  }
  EXPECT_EQ(warnings.count(), 0) << (warnings.count() ? warnings.last() : std::string());
}

TEST_F(SampleData, GameTablesHoldEveryRaceWithoutAWarning) {
  ReportCapture warnings;
  GameData data;
  ASSERT_TRUE(data.create());
  EXPECT_TRUE(warnings.empty()) << (warnings.empty() ? "" : warnings.last());
  // Every trait type has its stat records ("Hand Held Nuke" as a braced
  // key), every physical type its hit locations.
  for (std::int32_t race = 0; race < GameData::raceCount; ++race) {
    SCOPED_TRACE(data.raceTypes[static_cast<std::size_t>(race)].text());
    const RaceStats& stats = data.getRaceBaseStats(race);
    for (std::size_t i = 0; i < Stats::count; ++i) {
      EXPECT_GE(stats.minimum[i], 1);
      EXPECT_LE(stats.minimum[i], stats.starting[i]);
      EXPECT_LE(stats.starting[i], stats.maximum[i]);
    }
    for (std::int32_t location : data.getHitLocationMap(race)) {
      EXPECT_GE(location, 1);
      EXPECT_LE(location, 8);
    }
  }
  // The playable races have their punches and kicks.
  for (const String& race : data.usableRaces) {
    SCOPED_TRACE(race.text());
    GameData::UnarmedQuery query;
    query.race = race;
    query.level = 1;
    EXPECT_GE(data.selectUnarmed(data.punchTable, data.punchEntities, query), 0);
    EXPECT_GE(data.selectUnarmed(data.kickTable, data.kickEntities, query), 0);
  }
  EXPECT_TRUE(warnings.empty()) << (warnings.empty() ? "" : warnings.last());
}

// The sample character is a male of the race "KEZ" without armour: its
// entity file names the sprite file the sprite-set rules give it, and that
// file stands there, letter case included.
TEST_F(SampleData, TheSampleCharacterSpriteIsWhereTheSpriteRulesLookForIt) {
  const String path = characterSpritePath("Male", "KEZ", "None");
  EXPECT_EQ(path, "sprites/characters/TribalMale.spr");
  EXPECT_TRUE(fileManager.exists(path));
  File* file = fileManager.open(path, fileMode::read);
  ASSERT_NE(file, nullptr);
  file->release();

  // The entity file: its header and class name, then its fields' block.
  std::ifstream in(folder_ / "core" / "entities" / "sample_tribal.ent", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::string head = little_endian::ByteBuilder().header("<entity>", 2).string("Actor").bytes();
  ASSERT_EQ(bytes.substr(0, head.size()), head);
  std::string type, sprite;
  for (const auto& record : estream_test::taggedRecords(bytes.substr(head.size()))) {
    if (record.name == "Item Type") type = record.payload.substr(4);
    if (record.name == "Sprite") sprite = record.payload.substr(4);
  }
  EXPECT_EQ(type, "KEZ");
  EXPECT_EQ(sprite, std::string(path.text()));
}

// The character sprite has a sequence for each name an actor plays (its
// posture, then its action), with a release frame where it takes something
// and sound frames where its feet touch the ground.
TEST_F(SampleData, TheCharacterSpriteHasTheSequencesAnActorPlays) {
  File* file = fileManager.open("sprites/characters/TribalMale.spr", fileMode::read);
  ASSERT_NE(file, nullptr);
  Sprite sprite("sprites/characters/TribalMale.spr");
  {
    BIStream in(true, file);
    sprite.read(in);
    ASSERT_FALSE(in.failed());
  }
  file->release();
  const auto steps = [&](const char* name) {
    const std::int32_t index = sprite.findAnimation(name);
    return index < 0 ? std::vector<std::int16_t>()
                     : sprite.animationInfo(static_cast<std::uint16_t>(index)).steps;
  };
  const auto has = [](const std::vector<std::int16_t>& script, std::initializer_list<std::int16_t> codes) {
    for (std::int16_t code : codes)
      if (std::find(script.begin(), script.end(), code) != script.end()) return true;
    return false;
  };
  for (const char* name : {"Stand",
                           "Crouch",
                           "Prone",
                           "StandBreathe",
                           "StandFidget",
                           "StandCrouch",
                           "CrouchStand",
                           "CrouchProne",
                           "ProneCrouch",
                           "StandWalk",
                           "CrouchWalk",
                           "StandRun",
                           "StandPickup",
                           "StandMagichigh",
                           "StandMagiclow",
                           "StandClimbup",
                           "StandClimbdown",
                           "StandClimb",
                           "CrouchRecoil",
                           "ProneRecoil",
                           "DeathExplode",
                           "DeathElectrify",
                           "DeathFire",
                           "DeathMelt",
                           "DeathCutinhalf",
                           "DeathBighole",
                           "DeathRiddled",
                           "StandFallback",
                           "StandFallforward",
                           "StandFallenback",
                           "StandFallenforward",
                           "StandGetupback",
                           "StandGetupforward",
                           "StandDodgeOne",
                           "StandDodgeTwo",
                           "CrouchDodgeOne",
                           "CrouchDodgeTwo",
                           "ProneDodgeOne",
                           "ProneDodgeTwo",
                           "Death"}) {
    SCOPED_TRACE(name);
    const std::vector<std::int16_t> script = steps(name);
    ASSERT_FALSE(script.empty());
    // Every frame it shows is one of its animation's steps.
    const std::int32_t index = sprite.findAnimation(name);
    const SpriteAnimation* animation =
        sprite.animations[sprite.animationInfo(static_cast<std::uint16_t>(index)).animationIndex];
    for (std::size_t i = 0; i < script.size(); ++i) {
      if (script[i] == -3 || script[i] == -2) {
        ++i;
        continue;
      }
      if (script[i] >= 0) {
        EXPECT_LT(static_cast<std::size_t>(script[i]), animation->frames.size());
      }
    }
  }
  // Crouching and lying, the character does what it does standing.
  for (const char* posture : {"Crouch", "Prone"})
    for (const char* action : {"Attack", "Pickup", "Magic", "Fallback", "Fallforward", "Fallenback",
                               "Fallenforward", "Getupback", "Getupforward"}) {
      const std::string name = std::string(posture) + action;
      SCOPED_TRACE(name);
      EXPECT_FALSE(steps(name.c_str()).empty());
    }
  for (const char* name : {"StandPickup", "CrouchPickup", "PronePickup", "CrouchAttack", "ProneAttack"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(has(steps(name), {-43, -42}));
  }
  // A climbing step carries the climber up or down the ladder.
  for (const char* name : {"StandClimbup", "StandClimbdown"}) {
    SCOPED_TRACE(name);
    const std::int32_t index = sprite.findAnimation(name);
    ASSERT_GE(index, 0);
    const std::vector<float>& strides = sprite.animationInfo(static_cast<std::uint16_t>(index)).stepValues;
    EXPECT_TRUE(std::any_of(strides.begin(), strides.end(), [](float stride) { return stride > 0.0f; }));
  }
  EXPECT_TRUE(has(steps("StandWalk"), {-44, -41, -40}));
  EXPECT_TRUE(has(steps("StandRun"), {-44, -41, -40}));
  // The blow, the recoil in each posture and every way of dying each have a
  // sound point.
  for (const char* name : {"StandAttack", "CrouchAttack", "ProneAttack", "StandRecoil", "CrouchRecoil",
                           "ProneRecoil", "Death", "DeathExplode", "DeathElectrify", "DeathFire", "DeathMelt",
                           "DeathCutinhalf", "DeathBighole", "DeathRiddled"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(has(steps(name), {-44}));
  }
}

TEST_F(SampleData, CombatAndReasonTablesHaveEveryKeyTheMessagesLookUp) {
  ReportCapture warnings;
  Dictionary combat;
  Dictionary reasons;
  ASSERT_TRUE(combat.Load("locale/game/combat.txt"));
  ASSERT_TRUE(reasons.Load("locale/game/reason.txt"));
  GameData data;
  ASSERT_TRUE(data.create());
  std::vector<String> keys;
  for (const char* kind : {"Hit", "CriticalHit", "Miss", "CriticalMiss"})
    for (const char* who : {"", "Self", "Target"})
      for (const char* where : {"", "Location"}) {
        if (where[0] != 0 && (std::string(kind) == "Miss" || std::string(kind) == "CriticalMiss")) continue;
        keys.push_back(String("Combat") + kind + who + where);
      }
  for (const char* amount : {"NoDamage", "SingleDamage", "MultipleDamage"})
    keys.push_back(String("CombatAmount") + amount);
  for (const char* effect : {"Multiple", "BypassArmour", "DoubleDamage", "KnockOver", "DropWeapon",
                             "Knockout", "WeaponDamage", "MegaDamage"})
    keys.push_back(String("CriticalHit") + effect);
  for (const char* effect :
       {"Fumble", "LoseAmmo", "DropAmmo", "LoseAP", "DropWeapon", "HitSelf", "WeaponDamage", "CriticalSelf"})
    keys.push_back(String("CriticalMiss") + effect);
  for (const char* gender : {"Male", "Female", "Thing"})
    for (const char* form : {"He", "Him", "Himself", "His", "Other1", "Other2"})
      keys.push_back(String("CombatSex") + gender + form);
  for (const String& type : data.physicalTypes) {
    for (int n = 1; n <= 8; ++n)
      keys.push_back(String("CombatLocation") + type + "0" + std::to_string(n).c_str());
    for (int n = 1; n <= 10; ++n) {
      String key;
      String::format(key, "Extra%s%02d", type.text(), n);
      keys.push_back(key);
    }
    // A dead victim's current action: none (an ordinary death, or one its
    // sprite set cannot show) or the variant of its death.
    for (const char* death : {"", "Explode", "Electrify", "Fire", "Melt", "Cutinhalf", "Riddled", "Bighole"})
      keys.push_back(String("Extra") + type + "Death" + death);
  }
  // The tokens a template may hold.
  const std::vector<std::string> tokens = {"<attacker>",        "<target>",          "<amount_string>",
                                           "<location_string>", "<critical_string>", "<amount>",
                                           "<person>",          "<thing>",           "<user>",
                                           "<sex1_he>",         "<sex1_him>",        "<sex1_himself>",
                                           "<sex1_his>",        "<sex1_other1>",     "<sex1_other2>",
                                           "<sex2_he>",         "<sex2_him>",        "<sex2_himself>",
                                           "<sex2_his>",        "<sex2_other1>",     "<sex2_other2>"};
  const auto onlyKnownTokens = [&tokens](const String& text) {
    std::string rest = text.text();
    for (const std::string& token : tokens)
      for (std::size_t at; (at = rest.find(token)) != std::string::npos;) rest.erase(at, token.size());
    return rest.find('<') == std::string::npos && rest.find('>') == std::string::npos;
  };
  for (const String& key : keys) {
    SCOPED_TRACE(key.text());
    for (float selector : {0.0f, 0.5f, 1.0f, -1.0f}) {
      String text = key;
      findCombatString(combat, text, selector);
      EXPECT_FALSE(text.isEmpty());
      EXPECT_TRUE(onlyKnownTokens(text)) << text.text();
    }
  }
  std::vector<String> reasonKeys = {"CombatFailIsBlocked",   "CombatFailIsDead",   "CombatBadWeapon",
                                    "CombatFailBadAmmo",     "CombatFailBadRange", "CombatFailBadTarget",
                                    "CombatFailBadSequence", "CombatFailBadAP",    "CombatBadStats",
                                    "CombatTooInjured"};
  for (const String& key : reasonKeys) {
    SCOPED_TRACE(key.text());
    String text = key;
    findCombatString(reasons, text, -1.0f);
    EXPECT_FALSE(text.isEmpty());
    EXPECT_TRUE(onlyKnownTokens(text));
  }
  for (const char* key :
       {"doesNothing",      "badItem",          "badAP",             "noAmmoLeft",       "cannotDoThat",
        "invalidTarget",    "badReachRange",    "outOfTime",         "skillOutOfReach",  "gainExperience",
        "weaponFull",       "wrongAmmo",        "badCount",          "encumbered",       "encumberedNot",
        "brokenItem",       "itemOff",          "itemUsedUp",        "geigerOn",         "addicted",
        "overdoseDeath",    "poison",           "poisonDamage",      "radDamage",        "radFeelBetter",
        "isLocked",         "nowLocked",        "nowUnlocked",       "lockpickLocked",   "lockpickUnlocked",
        "needsScience",     "usedScience",      "failedScience",     "brokenScience",    "alarmBroke",
        "repair",           "repairFail",       "repairDoesntNeed",  "sneakRevealed",    "overwatchEnabled",
        "overwatchRequiresAP", "trapAlreadyDisarm", "trapBooby",     "trapCannot",       "trapCannotLay",
        "trapCritical",     "trapDisarm",       "trapFailDisarm",    "trapFailScience",  "trapFailWarning",
        "trapScience",      "NoInfo",           "InfoUploaded",      "AlreadyUploaded",  "lockpickFail",
        "lockpickImpossible", "radAdded1",      "radAdded2",         "geigerClick1",     "geigerClick2",
        "overdoseDamage",   "feelBetter1",      "heal",              "healFull",         "healLocation",
        "healAllCripples",  "healDoesntNeed",   "healBandaged",      "healRequiresFirstAid",
        "healRequiresDoctor", "healFail",       "healCriticalFail",  "tookDamage",       "sneak",
        "cannotSneak",      "failedSneak",      "doorBlocked",       "outOfRange",       "itemNotAllowed",
        "badRequirements",  "leftArmBroken",    "rightArmBroken",    "legBroken",        "invalidSlot",
        "cannotRemove",     "tooHeavy",         "stealCaught"}) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(reasons.Find(String("ent_") + key).isEmpty());
    EXPECT_FALSE(reasons.Find(String("log_") + key).isEmpty());
    EXPECT_TRUE(onlyKnownTokens(reasons.Find(String("log_") + key)));
  }
  EXPECT_FALSE(reasons.Find("log_userGainExperience").isEmpty());
  // The reason bits are set by results that name no thing as well (an
  // order for an item the actor does not hold, a reload with nothing to
  // load), and a skill told out of reach names a target that may be gone:
  // a "<thing>" left in such a text would drop its line with an error in
  // its place.
  std::vector<String> thingless = {"skillOutOfReach"};
  for (std::int32_t bit = 0x004; bit <= 0x100; bit <<= 1) {
    const char* key = ActionResult::keyForFlags(bit);
    ASSERT_NE(key, nullptr);
    thingless.push_back(key);
  }
  for (const String& key : thingless) {
    SCOPED_TRACE(key.text());
    for (const char* prefix : {"ent_", "log_"})
      EXPECT_LT(reasons.Find(String(prefix) + key).find("<thing>"), 0);
  }
  EXPECT_TRUE(warnings.empty()) << (warnings.empty() ? "" : warnings.last());
}

TEST_F(SampleData, TheEndScreensLabelsAreWindowTexts) {
  ReportCapture warnings;
  ASSERT_TRUE(language.load("locale", false));
  for (const char* key : {"misc_victory", "misc_failure", "scoreList_teams", "scoreList_frags", "scoreList_alive",
                          "scoreList_lobbyTeam", "genericGui_close"}) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(textLookup(key).isEmpty());
  }
  EXPECT_TRUE(warnings.empty()) << (warnings.empty() ? "" : warnings.last());
}

// Every key a failure carries has an error text: one without would be
// shown as the bare key.
TEST_F(SampleData, EveryErrorKeyHasAText) {
  ReportCapture warnings;
  ASSERT_TRUE(language.load("locale", false));
  std::vector<std::string> keys = {"gen_Cparams",          "mission_connect",     "mission_spawn",
                                   "mission_spawnpl",      "mission_start",       "world_spawnp_already",
                                   "net_noConnection",     "net_connectFail",     "net_incorrectPassword",
                                   "net_incorrectVersion", "net_connectCancel",   "net_lostSession",
                                   "net_kicked",           "net_badMessage",      "net_noNewPlayers",
                                   "net_playersReady",     "net_getSessions",     "net_lobbyConnect",
                                   "net_createAddress",    "net_initCOM",         "net_initDPlay",
                                   "net_initDPLobby",      "net_initConnection",  "net_initPlayer",
                                   "net_ChasLocalClient",  "net_ChasLocalServer", "net_CinvalidOpServer",
                                   "net_CinvalidSession",  "net_CnoLocalServer",  "net_CnoNetwork",
                                   "net_CnotConnected"};
  for (const char* section : {"Open", "Header", "Manager", "Entities", "Triggers", "Zones", "Players",
                              "Teams", "Timer", "Vars", "Align", "Speech", "Objectives", "SavedState"})
    keys.push_back(std::string("mission_read") + section);
  for (const std::string& key : keys) {
    SCOPED_TRACE(key);
    EXPECT_STRNE(language.errorText(key.c_str()).text(), key.c_str());
  }
  EXPECT_TRUE(warnings.empty()) << (warnings.empty() ? "" : warnings.last());
}

TEST_F(SampleData, TheEndScreensAndTheGroundMarkerLoad) {
  ReportCapture warnings;
  for (const char* path : {"gui/back/winscreen.jpg", "gui/back/losescreen.jpg"}) {
    SCOPED_TRACE(path);
    ImageZAR* picture = imageFormatManager.getImage(path);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width(), 800);
    EXPECT_EQ(picture->height(), 600);
    picture->release();
  }
  MapManager map;
  EXPECT_NE(map.loadSprite("sprites/misc/circle.spr"), 0);
  // The pool a wounded character leaves, a name with a space in it.
  const std::uint16_t pool = map.loadSprite("sprites/impactfx/Blood Pool.spr");
  ASSERT_NE(pool, 0);
  EXPECT_GE(map.spriteAt(pool)->findAnimation("default"), 0);
  // A pool starts at a frame of 3 to 8 and shrinks a frame a think.
  const Sprite& poolSprite = *map.spriteAt(pool);
  ASSERT_FALSE(poolSprite.animations.empty());
  EXPECT_GE(poolSprite.animations[0]->frames.size(), 9u);
  EXPECT_EQ(warnings.count(), 0u);
}

// ---- The weapon lights: every file the weapon light table names holds one
// coloured light.

TEST_F(SampleData, EveryWeaponLightFileOfTheTableHoldsAColouredLight) {
  std::vector<std::string> paths;
  for (const WeaponLight& row : weaponLightTable)
    for (const char* path : {row.muzzleLight, row.projectileLight, row.impactLight})
      if (path[0] != '\0' && std::find(paths.begin(), paths.end(), path) == paths.end())
        paths.emplace_back(path);
  ASSERT_EQ(paths.size(), 31u);
  const std::string head = little_endian::ByteBuilder().header("<entity>", 2).string("Light").bytes();
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    std::ifstream in(folder_ / "core" / path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(bytes.substr(0, head.size()), head);
    std::map<std::string, std::string> stored;
    for (const auto& record : estream_test::taggedRecords(bytes.substr(head.size())))
      stored[record.name] = record.payload;
    // A colour other than the default white.
    ASSERT_TRUE(stored.count("Color1"));
    EXPECT_NE(stored["Color1"], little_endian::ByteBuilder().f32(1.0f).f32(1.0f).f32(1.0f).bytes());
  }
}

// The explosions a combat effect plays at an impact whose sound name holds
// "Explode".
TEST_F(SampleData, TheExplosionSoundsAreShortPcmTones) {
  for (const char* name :
       {"molotovExplode", "grenadeExplode", "plasmaExplode", "empExplode", "tangelExplode", "smokeExplode",
        "chemicalExplode", "flashExplode", "empBigExplode", "rocketExplode"}) {
    SCOPED_TRACE(name);
    expectShortTone(folder_ / "core" / "sound" / (std::string(name) + ".wav"));
  }
}

}  // namespace

namespace {

// A tree that cannot be written whole (here: no file may grow past a few
// kilobytes, then some tens) ends with exit code 1 and the name of the file
// that failed, and that file is not left behind cut short.
TEST(SampleDataWrite, AFileThatCannotBeWrittenWholeIsNotLeftCut) {
  const char* bin = std::getenv("KEZ_BIN_DIR");
  if (bin == nullptr || !fs::exists(fs::path(bin) / "keztool")) GTEST_SKIP() << "KEZ_BIN_DIR has no keztool";
  for (const char* blocks : {"4", "40"}) {
    SCOPED_TRACE(blocks);
    const fs::path folder = process_support::freshTempPath("kez_sample_cut_");
    fs::create_directories(folder);
    const std::string command = "cd " + quoted(folder) + " && trap '' XFSZ && ulimit -f " + blocks + " && " +
                                quoted(fs::path(bin) / "keztool") + " sample-data tree > out 2> err";
    const int raw = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1);
    const std::string err = process_support::readAll(folder / "err");
    const std::string lead = "keztool sample-data: cannot write ";
    ASSERT_EQ(err.rfind(lead, 0), 0u) << err;
    const std::string failed = err.substr(lead.size(), err.find('\n') - lead.size());
    EXPECT_FALSE(fs::exists(folder / failed)) << failed;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder / "tree"))
      EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    fs::remove_all(folder);
  }
}

}  // namespace

namespace {

// A folder of the tree that cannot be made (a file stands in its place)
// ends the run with exit code 1 and a line that names what could not be
// written, never with an abort.
TEST(SampleDataWrite, AFolderThatCannotBeMadeEndsWithTheReason) {
  const char* bin = std::getenv("KEZ_BIN_DIR");
  if (bin == nullptr || !fs::exists(fs::path(bin) / "keztool")) GTEST_SKIP() << "KEZ_BIN_DIR has no keztool";
  for (const char* blocked : {"tables", "entities", "missions", "replays"}) {
    SCOPED_TRACE(blocked);
    const fs::path folder = process_support::freshTempPath("kez_sample_blocked_");
    fs::create_directories(folder / "tree/core");
    std::ofstream(folder / "tree/core" / blocked) << "a file, not a folder";
    const std::string command = "cd " + quoted(folder) + " && " + quoted(fs::path(bin) / "keztool") +
                                " sample-data tree > out 2> err";
    const int raw = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1) << raw;
    const std::string err = process_support::readAll(folder / "err");
    EXPECT_EQ(err.rfind("keztool sample-data: cannot write ", 0), 0u) << err;
    EXPECT_NE(err.find(std::string("tree/core/") + blocked), std::string::npos) << err;
    fs::remove_all(folder);
  }
}

// A run that goes well tells only how many files it wrote (as many as the
// fresh tree holds), on standard output, and nothing on standard error: the worlds it builds to write the
// mission and to record the replay go without reports of entities left
// over.
TEST(SampleDataWrite, AWholeRunReportsOnlyItsFiles) {
  const char* bin = std::getenv("KEZ_BIN_DIR");
  if (bin == nullptr || !fs::exists(fs::path(bin) / "keztool")) GTEST_SKIP() << "KEZ_BIN_DIR has no keztool";
  const fs::path folder = process_support::freshTempPath("kez_sample_quiet_");
  fs::create_directories(folder);
  const std::string command =
      "cd " + quoted(folder) + " && " + quoted(fs::path(bin) / "keztool") + " sample-data tree > out 2> err";
  const int raw = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << raw;
  const std::string out = process_support::readAll(folder / "out");
  std::size_t files = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder / "tree"))
    if (entry.is_regular_file()) ++files;
  EXPECT_EQ(out, "keztool sample-data: " + std::to_string(files) + " files in tree/core\n");
  EXPECT_EQ(process_support::readAll(folder / "err"), "");
  fs::remove_all(folder);
}

// An option where the folder goes, or a folder too many, is a usage error
// (exit code 2) and writes nothing: "-h" is not taken for a folder to fill.
TEST(SampleDataWrite, OptionsAndExtraArgumentsAreUsageErrors) {
  const char* bin = std::getenv("KEZ_BIN_DIR");
  if (bin == nullptr || !fs::exists(fs::path(bin) / "keztool")) GTEST_SKIP() << "KEZ_BIN_DIR has no keztool";
  // An empty folder name (an unset variable in a script) names no folder: the
  // tree would land in the current folder.
  for (const char* arguments : {"", "''", "-h", "--help", "-", "tree other"}) {
    SCOPED_TRACE(arguments);
    const fs::path folder = process_support::freshTempPath("kez_sample_usage_");
    fs::create_directories(folder);
    const std::string command = "cd " + quoted(folder) + " && " + quoted(fs::path(bin) / "keztool") +
                                " sample-data " + arguments + " > out 2> err";
    const int raw = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 2) << raw;
    EXPECT_EQ(process_support::readAll(folder / "err"), "usage: keztool sample-data <folder>\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);  // out and err
    fs::remove_all(folder);
  }
}

// The tree is mounted through the game's search path, which must take the
// folder as the folder it is. It separates its folders with ';' ("a;b"
// would be read and written as the two folders "a" and "b/core"), takes a
// backslash for a folder separator, and mounts no drive ("c:x") or network
// share ("//x"): such a folder is refused before anything is written, here
// or in another tree.
TEST(SampleDataWrite, AFolderTheGameCannotMountIsRefused) {
  const char* bin = std::getenv("KEZ_BIN_DIR");
  if (bin == nullptr || !fs::exists(fs::path(bin) / "keztool")) GTEST_SKIP() << "KEZ_BIN_DIR has no keztool";
  const fs::path folder = process_support::freshTempPath("kez_sample_unmountable_");
  fs::create_directories(folder / "b/core/entities");
  const struct {
    std::string name;
    const char* reason;
  } cases[] = {
      {"a;b", "';'"},
      {"c:x", "a drive or a network share"},
      {"back\\slash", "a folder separator"},
      {"/" + (folder / "share").string(), "a drive or a network share"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string command = "cd " + quoted(folder) + " && " + quoted(fs::path(bin) / "keztool") +
                                " sample-data " + quoted(c.name) + " > out 2> err";
    const int raw = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1) << raw;
    const std::string err = process_support::readAll(folder / "err");
    EXPECT_EQ(err.rfind("keztool sample-data: the folder " + c.name + " ", 0), 0u) << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(folder / c.name));
  }
  EXPECT_FALSE(fs::exists(folder / "share"));
  EXPECT_TRUE(fs::is_empty(folder / "b/core/entities"));
  fs::remove_all(folder);
}

}  // namespace
