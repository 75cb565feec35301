// The sample data tree that keztool writes, read back through the game's
// own file manager, archive device, dictionary reader, picture formats and
// font cutting: the archive is a valid zip (checked by the standard unzip
// too), every font key of the style gives a font with a glyph per character
// from the space to Z, the cursor pictures and table load from the archive,
// and the tiles and sprite layers are ZAR pictures with palettes and
// transparent surroundings. Nothing warns.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/language.h"
#include "engine/file/manager/file_manager.h"
#include "engine/font/anti_font.h"
#include "engine/font/font_list.h"
#include "engine/format/image_format_manager.h"
#include "engine/image/image_zar.h"
#include "engine/text/dictionary.h"
#include "game/core/combat_text.h"
#include "game/core/game_data.h"
#include "tests/support/process_support.h"
#include "tests/support/report_capture.h"

namespace {

namespace fs = std::filesystem;

using process_support::quoted;

class SampleData : public testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("KEZ_BIN_DIR");
    if (bin == nullptr || !fs::exists(fs::path(bin) / "keztool")) GTEST_SKIP() << "KEZ_BIN_DIR has no keztool";
    folder_ = process_support::freshTempPath("kez_sample_");
    fs::create_directories(folder_);
    std::string command = quoted(fs::path(bin) / "keztool") + " sample-data " + quoted(folder_) + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    savedPath_ = fileManager.searchPath();
    fileManager.created = true;
    fileManager.setSearchPath((folder_.string() + "/core/").c_str());
    imageFormatManager.created = true;
    imageFormatManager.create();
  }
  void TearDown() override {
    if (folder_.empty()) return;
    clearFontList();
    fileManager.setSearchPath(savedPath_);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  fs::path folder_;
  String savedPath_;
};

TEST_F(SampleData, ArchiveIsAZipTheStandardToolAccepts) {
  if (std::system("command -v unzip > /dev/null 2>&1") != 0) GTEST_SKIP() << "no unzip";
  std::string command = "unzip -tq " + quoted(folder_ / "core" / "sample.kez") + " > /dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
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

TEST_F(SampleData, TilesAndSpriteLayersAreZarPicturesWithPalettes) {
  ReportCapture warnings;
  const struct {
    const char* path;
    std::int32_t width, height;
    Point clear, solid;
  } pictures[] = {
      {"art/tiles/grass.zar", 64, 32, Point(0, 0), Point(32, 16)},
      {"art/tiles/paving.zar", 64, 32, Point(63, 31), Point(10, 16)},
      {"art/tiles/water.zar", 64, 32, Point(0, 31), Point(50, 16)},
      {"art/tiles/sand.zar", 64, 32, Point(63, 0), Point(32, 2)},
      {"art/sprites/beacon_shadow.zar", 40, 16, Point(0, 0), Point(20, 8)},
      {"art/sprites/beacon_post.zar", 16, 48, Point(-1, -1), Point(8, 24)},
      {"art/sprites/beacon_light.zar", 24, 24, Point(0, 0), Point(12, 12)},
  };
  for (const auto& p : pictures) {
    SCOPED_TRACE(p.path);
    // Stored in the archive, not as loose files.
    EXPECT_FALSE(fs::exists(folder_ / "core" / p.path));
    ImageZAR* picture = imageFormatManager.getImage(p.path);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width(), p.width);
    EXPECT_EQ(picture->height(), p.height);
    ASSERT_NE(picture->palette(), nullptr);
    if (p.clear.x >= 0) {
      EXPECT_EQ(picture->getPixel(p.clear).a, 0);
    }
    EXPECT_GT(picture->getPixel(p.solid).a, 0);
    picture->release();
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
    keys.push_back(String("Extra") + type + "DeathStand");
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
       {"doesNothing", "badItem", "badAP", "noAmmoLeft", "cannotDoThat", "invalidTarget", "badReachRange"}) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(reasons.Find(String("ent_") + key).isEmpty());
    EXPECT_FALSE(reasons.Find(String("log_") + key).isEmpty());
    EXPECT_TRUE(onlyKnownTokens(reasons.Find(String("log_") + key)));
  }
  EXPECT_FALSE(reasons.Find("log_userGainExperience").isEmpty());
  EXPECT_TRUE(warnings.empty()) << (warnings.empty() ? "" : warnings.last());
}

}  // namespace
