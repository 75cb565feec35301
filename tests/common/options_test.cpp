#include "common/options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/language.h"
#include "platform/file/file_faults.h"
#include "platform/file/file_faults.h"
#include "tests/common/language_tree.h"
#include "tests/common/options_golden.h"
#include "tests/support/fuzz_corpus.h"
#include "tests/support/options_round_trip.h"
#include "tests/support/report_capture.h"

namespace {

using disk_test::TempTree;
using language_test::Mount;
using language_test::stdOf;
using language_test::writeLocale;

using options_round_trip::writeOut;
using options_test::golden;

void readFrom(Options& o, const std::string& text) {
  o.workingDictionary().clear();
  o.workingDictionary().parse(String(text.c_str()), "kez.cfg");
  o.setWriting(false);
  o.serialise();
  o.workingDictionary().clear();
}

std::string valueOf(const Dictionary& d, const char* key) { return stdOf(d.Find(key)); }

// The editor switches with what a missing key gives them.
struct Switch {
  const char* key;
  bool Options::Editor::*field;
  bool fallback;
};
const Switch editorSwitches[] = {
    {"editor.viewReveal", &Options::Editor::viewReveal, false},
    {"editor.viewRoofPopping", &Options::Editor::viewRoofPopping, true},
    {"editor.viewGraphic", &Options::Editor::viewGraphic, true},
    {"editor.viewBBox", &Options::Editor::viewBBox, false},
    {"editor.viewPoly", &Options::Editor::viewPoly, false},
    {"editor.viewFlags", &Options::Editor::viewFlags, false},
    {"editor.viewInvisibleEntities", &Options::Editor::viewInvisibleEntities, true},
    {"editor.viewInvisibleTiles", &Options::Editor::viewInvisibleTiles, true},
    {"editor.viewZones", &Options::Editor::viewZones, false},
    {"editor.viewOrigin", &Options::Editor::viewOrigin, true},
    {"editor.viewRegion", &Options::Editor::viewRegion, true},
    {"editor.viewCameraBoundary", &Options::Editor::viewCameraBoundary, true},
    {"editor.viewTileGrid", &Options::Editor::viewTileGrid, true},
    {"editor.viewPlaceHeight", &Options::Editor::viewPlaceHeight, true},
    {"editor.viewLevelGhosting", &Options::Editor::viewLevelGhosting, false},
    {"editor.viewLevelDragGhosting", &Options::Editor::viewLevelDragGhosting, false},
    {"editor.viewLevelHiding", &Options::Editor::viewLevelHiding, false},
    {"editor.viewPlacementBB", &Options::Editor::viewPlacementBB, true},
    {"editor.viewSelectedTileBB", &Options::Editor::viewSelectedTileBB, true},
    {"editor.viewFloorHiding", &Options::Editor::viewFloorHiding, false},
    {"editor.viewTileInfo", &Options::Editor::viewTileInfo, true},
    {"editor.viewOcclusion", &Options::Editor::viewOcclusion, false},
};

TEST(Options, StartsWithTheBuiltInDefaults) {
  Options o;
  EXPECT_EQ(stdOf(o.playerName), "Unnamed");
  EXPECT_EQ(stdOf(o.currentStyle), "gui/def_style.cfg");
  EXPECT_EQ(o.squadEquipSelection, 3);
  EXPECT_EQ(o.runMode, 0);
  EXPECT_EQ(o.formationMode, 0);
  EXPECT_EQ(o.messageFlow, 2);
  EXPECT_TRUE(o.languageFilter);
  EXPECT_EQ(o.networkPort, 47700);
  for (const Switch& s : editorSwitches) EXPECT_FALSE(o.editor.*s.field) << s.key;
  EXPECT_EQ(o.editor.tintHL, (ColorVector{0, 0, 0}));
  EXPECT_EQ(o.editor.alphaHL, 0.0f);
  EXPECT_FALSE(o.editor.editorActive);
  for (bool Options::Render::*f :
       {&Options::Render::aaSprites, &Options::Render::aaTiles, &Options::Render::smoothShade,
        &Options::Render::dynamicLight, &Options::Render::dynamicShadow})
    EXPECT_TRUE(o.render.*f);
  EXPECT_EQ(o.display.width, 800);
  EXPECT_EQ(o.display.height, 600);
  EXPECT_EQ(o.display.bpp, 32);
  EXPECT_EQ(stdOf(o.display.deviceName), "");
  EXPECT_EQ(stdOf(o.display.cursorMode), "hardware");
  EXPECT_EQ(stdOf(o.sound.provider), "miles fast 2d positional audio");
  EXPECT_EQ(o.sound.masterVolume, 100);
  EXPECT_EQ(o.sound.musicVolume, 60);
  EXPECT_EQ(o.sound.sfxVolume, 100);
  EXPECT_EQ(o.sound.speechVolume, 100);
  EXPECT_EQ(stdOf(o.sound.mp3Folder), "music");
  EXPECT_FALSE(o.writing());
  EXPECT_TRUE(o.workingDictionary().isEmpty());
}

TEST(Options, NoFileGivesTheEditorFallbacksAndKeepsEverythingElse) {
  Options o;
  // Values the record holds before the read stay, except where a missing
  // key has a fallback.
  o.playerName = "Kim";
  o.runMode = 2;
  o.gameSettings.bandwidth = 8;
  o.sound.musicVolume = 10;
  o.render.aaTiles = false;
  o.editor.viewReveal = true;
  o.editor.alphaHL = 0.9f;
  readFrom(o, "");
  EXPECT_EQ(stdOf(o.playerName), "Kim");
  EXPECT_EQ(o.runMode, 2);
  EXPECT_EQ(o.gameSettings.bandwidth, 8);
  EXPECT_EQ(o.sound.musicVolume, 10);
  EXPECT_FALSE(o.render.aaTiles);
  for (const Switch& s : editorSwitches) EXPECT_EQ(o.editor.*s.field, s.fallback) << s.key;
  EXPECT_EQ(o.editor.tintHL, (ColorVector{0.2f, 0.2f, 1.0f}));
  EXPECT_EQ(o.editor.alphaHL, 0.3f);
}

TEST(Options, ReadsEveryKindOfValue) {
  Options o;
  readFrom(o,
           "{misc.playerName} = {\"Kim Lee\"}\r\n"
           "misc.currentStyle = gui/other.cfg\r\n"
           "game.runMode = 1, game.formationMode = 0x1; game.messageFlow = 03\r\n"
           "sound.musicVolume = 0x2a; sound.speechVolume = 017\r\n"
           "game.ctbSpeed = 1.5, game.friendlyFire = 1e-1, net.timeOfDay = 1e+001\r\n"
           "game.hardCore = TRUE, net.allowTeamChanges = False, render.aaSprites = yes\r\n"
           "editor.viewReveal = true, editor.viewRoofPopping = FALSE, editor.viewGraphic = maybe\r\n"
           "editor.tintHL = {ColorVector( 0.5, 0.25, 0 )} editor.alphaHL = 0.75\r\n"
           "sound.masterVolume = 99x, sound.sfxVolume = abc, sound.provider = {\"No 3D Sound\"}\r\n");
  EXPECT_EQ(stdOf(o.playerName), "Kim Lee");
  EXPECT_EQ(stdOf(o.currentStyle), "gui/other.cfg");
  EXPECT_EQ(o.runMode, 1);
  EXPECT_EQ(o.formationMode, 1);
  EXPECT_EQ(o.messageFlow, 3);
  EXPECT_EQ(o.sound.musicVolume, 42);
  EXPECT_EQ(o.sound.speechVolume, 15);
  EXPECT_EQ(o.gameSettings.ctbSpeed, 1.5f);
  EXPECT_EQ(o.gameSettings.friendlyFire, 0.1f);
  EXPECT_EQ(o.gameSettings.timeOfDay, 10.0f);
  EXPECT_TRUE(o.gameSettings.hardCore);
  EXPECT_FALSE(o.gameSettings.allowTeamChanges);
  EXPECT_TRUE(o.render.aaSprites);  // another word: unchanged
  EXPECT_TRUE(o.editor.viewReveal);
  EXPECT_FALSE(o.editor.viewRoofPopping);
  EXPECT_FALSE(o.editor.viewGraphic);  // another word: unchanged, no fallback
  EXPECT_EQ(o.editor.tintHL, (ColorVector{0.5f, 0.25f, 0.0f}));
  EXPECT_EQ(o.editor.alphaHL, 0.75f);
  EXPECT_EQ(o.sound.masterVolume, 99);
  EXPECT_EQ(o.sound.sfxVolume, 100);  // unreadable: unchanged
  EXPECT_EQ(stdOf(o.sound.provider), "No 3D Sound");
}

// A text written by hand in another shape than the writer's is read by the
// text stream: a bare word, the first quoted part, and nothing for an empty
// one; white space around the quote marks does not count.
TEST(Options, HandWrittenTextsReadAsTheStreamReadsThem) {
  const struct {
    const char* value;
    const char* name;
  } cases[] = {
      {"{Kim Lee}", "Kim"},     {"{\"\"}", "Unnamed"},      {"{ \"Kim Lee\"\r\n}", "Kim Lee"},
      {"{\"Kim\" Lee}", "Kim"}, {"{\"Kim Lee}", "Kim Lee"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    Options o;
    readFrom(o, std::string("misc.playerName = ") + c.value);
    EXPECT_EQ(stdOf(o.playerName), c.name);
  }
}

// The style file is opened from the search folders only: a name that
// reaches outside them is refused with a warning, and the style read
// before stays.
TEST(Options, StyleFileOutsideTheSearchFoldersIsRefused) {
  const struct {
    const char* value;
    const char* style;
  } cases[] = {
      {"\"gui/other.cfg\"", "gui/other.cfg"},      {"\"mods\\\\style.cfg\"", "mods\\style.cfg"},
      {"\"../style.cfg\"", "gui/def_style.cfg"},   {"\"gui/../../style.cfg\"", "gui/def_style.cfg"},
      {"\"/etc/style.cfg\"", "gui/def_style.cfg"}, {"\"\\\\server\\\\style.cfg\"", "gui/def_style.cfg"},
      {"\"c:style.cfg\"", "gui/def_style.cfg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    Options o;
    ReportCapture warnings;
    readFrom(o, std::string("{misc.currentStyle} = {") + c.value + "}");
    EXPECT_EQ(stdOf(o.currentStyle), c.style);
    if (std::string(c.style) == "gui/def_style.cfg") {
      ASSERT_EQ(warnings.count(), 1u);
      EXPECT_NE(warnings.last().find("warning: Style file outside the data folders refused: kez.cfg: "),
                std::string::npos)
          << warnings.last();
    } else {
      EXPECT_TRUE(warnings.empty()) << warnings.last();
    }
  }
}

TEST(Options, UnreadableEditorValuesTakeTheirFallbacks) {
  Options o;
  o.editor.tintHL = ColorVector{1, 1, 1};
  o.editor.alphaHL = 0.9f;
  readFrom(o, "editor.tintHL = {Colour( 1, 2, 3 )} editor.alphaHL = {}");
  EXPECT_EQ(o.editor.tintHL, (ColorVector{0.2f, 0.2f, 1.0f}));
  EXPECT_EQ(o.editor.alphaHL, 0.3f);
  readFrom(o, "editor.tintHL = {Color( 255, 0, 51 )}");
  EXPECT_EQ(o.editor.tintHL, (ColorVector{1.0f, 0.0f, 51 * ColorVector::byteScale}));
}

// Corrections hold whichever way the record goes: read from the file, or
// written to it (the record itself is corrected too).
TEST(Options, CorrectionsApplyOnReadAndOnWrite) {
  using Written = std::vector<std::pair<const char*, const char*>>;
  struct Case {
    const char* text;
    std::function<void(Options&)> set;
    std::function<std::int32_t(const Options&)> get;
    std::int32_t expected;
    Written written;
  };
  auto width = [](const Options& o) { return o.display.width; };
  auto height = [](const Options& o) { return o.display.height; };
  auto bpp = [](const Options& o) { return o.display.bpp; };
  auto mode = [](std::int32_t w, std::int32_t h, std::int32_t b) {
    return [=](Options& o) {
      o.display.width = w;
      o.display.height = h;
      o.display.bpp = b;
    };
  };
  auto squad = [](const Options& o) { return o.gameSettings.squadSelectTime; };
  auto turnLimit = [](const Options& o) { return o.gameSettings.turnBasedTimeLimit; };
  auto gameLimit = [](const Options& o) { return static_cast<std::int32_t>(o.gameSettings.gameTimeLimit); };
  const Case cases[] = {
      {"display.width 1280 display.height 1024 display.bpp 32", mode(1280, 1024, 32), width, 800,
       Written{{"display.width", "800"}, {"display.height", "600"}, {"display.bpp", "32"}}},
      {"display.width 1280 display.height 1024 display.bpp 32", mode(1280, 1024, 32), height, 600, Written{}},
      {"display.width 1024 display.height 768 display.bpp 16", mode(1024, 768, 16), width, 1024,
       Written{{"display.width", "1024"}, {"display.height", "768"}, {"display.bpp", "16"}}},
      {"display.width 1024 display.height 768 display.bpp 16", mode(1024, 768, 16), bpp, 16, Written{}},
      {"display.width 1024 display.height 768 display.bpp 24", mode(1024, 768, 24), width, 800,
       Written{{"display.bpp", "32"}}},
      {"display.width 800 display.height 768 display.bpp 32", mode(800, 768, 32), height, 600, Written{}},
      {"display.bpp 0", mode(800, 600, 0), bpp, 32, Written{{"display.bpp", "32"}}},
      {"net.squadSelectTime 10", [](Options& o) { o.gameSettings.squadSelectTime = 10; }, squad, 60,
       Written{{"net.squadSelectTime", "60"}}},
      {"net.squadSelectTime 500", [](Options& o) { o.gameSettings.squadSelectTime = 500; }, squad, 300,
       Written{{"net.squadSelectTime", "300"}}},
      {"net.squadSelectTime 61", [](Options& o) { o.gameSettings.squadSelectTime = 61; }, squad, 61,
       Written{}},
      {"net.turnBasedTimeLimit 200", [](Options& o) { o.gameSettings.turnBasedTimeLimit = 200; }, turnLimit,
       120, Written{{"net.turnBasedTimeLimit", "120"}}},
      {"net.turnBasedTimeLimit -3", [](Options& o) { o.gameSettings.turnBasedTimeLimit = -3; }, turnLimit, 0,
       Written{{"net.turnBasedTimeLimit", "0"}}},
      {"net.gameTimeLimit -5", [](Options& o) { o.gameSettings.gameTimeLimit = -5; }, gameLimit, 0,
       Written{{"net.gameTimeLimit", "0"}}},
      {"net.gameTimeLimit 5000", [](Options& o) { o.gameSettings.gameTimeLimit = 5000; }, gameLimit, 1800,
       Written{{"net.gameTimeLimit", "1800"}}},
      {"net.gameTimeLimit 1799.5", [](Options& o) { o.gameSettings.gameTimeLimit = 1799.5f; }, gameLimit,
       1799, Written{{"net.gameTimeLimit", "1799.5"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Options reading;
    readFrom(reading, c.text);
    EXPECT_EQ(c.get(reading), c.expected);

    Options writing;
    c.set(writing);
    const Dictionary written = writeOut(writing);
    EXPECT_EQ(c.get(writing), c.expected);
    for (const auto& [key, value] : c.written) EXPECT_EQ(valueOf(written, key), value) << key;
  }
}

// Every number has the range the game can use; a value outside it, from
// the file or from the record itself, comes out at the nearer end, and a
// value that is not a number (NaN) at the lower end.
TEST(Options, EveryNumberIsClampedToItsRange) {
  // The fields are ints or floats, reached through one of two pointers.
  struct Number {
    const char* key;
    double lowest, highest;
    std::int32_t* (*integer)(Options&);
    float* (*real)(Options&);
  };
  const Number numbers[] = {
      {"game.runMode", 0, 2, [](Options& o) { return &o.runMode; }, nullptr},
      {"game.formationMode", 0, 1, [](Options& o) { return &o.formationMode; }, nullptr},
      {"game.messageFlow", 0, 3, [](Options& o) { return &o.messageFlow; }, nullptr},
      {"game.ctbSpeed", 0.25, 2, nullptr, [](Options& o) { return &o.gameSettings.ctbSpeed; }},
      {"game.difficulty", 0, 4, [](Options& o) { return &o.gameSettings.difficulty; }, nullptr},
      {"game.turnBased", 0, 2, [](Options& o) { return &o.gameSettings.turnBased; }, nullptr},
      {"game.friendlyFire", 0, 1, nullptr, [](Options& o) { return &o.gameSettings.friendlyFire; }},
      {"net.bandwidth", 2, 8, [](Options& o) { return &o.gameSettings.bandwidth; }, nullptr},
      {"net.numTeams", 1, 32, [](Options& o) { return &o.gameSettings.numTeams; }, nullptr},
      {"net.turnBasedTimeLimit", 0, 120, [](Options& o) { return &o.gameSettings.turnBasedTimeLimit; },
       nullptr},
      {"net.lineOfSightType", 0, 2, [](Options& o) { return &o.gameSettings.lineOfSightType; }, nullptr},
      {"net.maxSquadMembers", 1, 6, [](Options& o) { return &o.gameSettings.maxSquadMembers; }, nullptr},
      {"net.gameTimeLimit", 0, 1800, nullptr, [](Options& o) { return &o.gameSettings.gameTimeLimit; }},
      {"net.timeOfDay", 0, 24, nullptr, [](Options& o) { return &o.gameSettings.timeOfDay; }},
      {"net.squadSelectTime", 60, 300, [](Options& o) { return &o.gameSettings.squadSelectTime; }, nullptr},
      {"net.port", 1, 65535, [](Options& o) { return &o.networkPort; }, nullptr},
      {"editor.alphaHL", 0, 1, nullptr, [](Options& o) { return &o.editor.alphaHL; }},
      {"sound.masterVolume", 0, 127, [](Options& o) { return &o.sound.masterVolume; }, nullptr},
      {"sound.musicVolume", 0, 127, [](Options& o) { return &o.sound.musicVolume; }, nullptr},
      {"sound.sfxVolume", 0, 127, [](Options& o) { return &o.sound.sfxVolume; }, nullptr},
      {"sound.speechVolume", 0, 127, [](Options& o) { return &o.sound.speechVolume; }, nullptr},
  };
  auto get = [](const Number& n, Options& o) -> double {
    return n.integer ? static_cast<double>(*n.integer(o)) : static_cast<double>(*n.real(o));
  };
  auto set = [](const Number& n, Options& o, double v) {
    if (n.integer) {
      *n.integer(o) = static_cast<std::int32_t>(v);
    } else {
      *n.real(o) = static_cast<float>(v);
    }
  };
  for (const Number& n : numbers) {
    SCOPED_TRACE(n.key);
    struct Value {
      const char* text;  // as the file holds it
      double held;       // as the record holds it before a write
      double expected;
    };
    const double middle = n.integer ? std::floor((n.lowest + n.highest) / 2) : (n.lowest + n.highest) / 2;
    const std::string middleText =
        n.integer ? std::to_string(static_cast<long long>(middle)) : std::to_string(middle);
    const Value values[] = {
        {"-500", -500, n.lowest},
        {"99999999999", 2147483647.0, n.highest},
        {"-99999999999", -2147483648.0, n.lowest},
        {middleText.c_str(), middle, middle},
    };
    for (const Value& v : values) {
      SCOPED_TRACE(v.text);
      Options reading;
      readFrom(reading, std::string(n.key) + " = " + v.text);
      EXPECT_EQ(get(n, reading), v.expected);

      Options writing;
      set(n, writing, v.held);
      const Dictionary written = writeOut(writing);
      EXPECT_EQ(get(n, writing), v.expected);
      Options back;
      readFrom(back, std::string(n.key) + " = " + valueOf(written, n.key));
      EXPECT_EQ(get(n, back), v.expected) << valueOf(written, n.key);
    }
    if (n.real) {
      // The file cannot spell a NaN, but the record can hold one.
      Options writing;
      set(n, writing, std::nan(""));
      const Dictionary written = writeOut(writing);
      EXPECT_EQ(get(n, writing), n.lowest);
    }
  }

  // The highlight colour's channels lie between 0 and 1.
  Options o;
  readFrom(o, "editor.tintHL = {ColorVector( -3, 0.5, 40 )}");
  EXPECT_EQ(o.editor.tintHL, (ColorVector{0.0f, 0.5f, 1.0f}));
  o.editor.tintHL = ColorVector{2.0f, -1.0f, 0.25f};
  EXPECT_EQ(valueOf(writeOut(o), "editor.tintHL"), "ColorVector( 1, 0, 0.25 )");
}

TEST(Options, UnstoredValuesAreCorrectedButNeverWritten) {
  Options o;
  o.gameSettings.reserved = -7;
  o.editor.editorActive = true;
  o.squadEquipSelection = 5;
  readFrom(o, "");
  EXPECT_EQ(o.gameSettings.reserved, 0);
  EXPECT_FALSE(o.editor.editorActive);
  o.gameSettings.reserved = -1;
  o.gameSettings.randomSeed = 77;
  o.editor.editorActive = true;
  const Dictionary written = writeOut(o);
  EXPECT_EQ(o.gameSettings.reserved, 0);
  EXPECT_EQ(o.gameSettings.randomSeed, 77);
  EXPECT_FALSE(o.editor.editorActive);
  EXPECT_EQ(o.squadEquipSelection, 5);
  EXPECT_EQ(written.size(), 61u);
}

TEST(Options, LanguageFilterSetsOrRemovesTheSubstitutions) {
  const Dictionary* filtered[] = {&language.guiTable,   &language.reasonTable, &language.combatTable,
                                  &language.rulesTable, &language.itemTable,   &language.characterTable,
                                  &language.tauntTable};
  const Dictionary* unfiltered[] = {&language.helpTable, &language.ammoTable, &language.weaponTable};
  Options o;
  readFrom(o, "game.languageFilter = false");
  EXPECT_FALSE(o.languageFilter);
  for (const Dictionary* table : filtered) EXPECT_EQ(table->substitutions(), nullptr);
  readFrom(o, "game.languageFilter = true");
  EXPECT_TRUE(o.languageFilter);
  for (const Dictionary* table : filtered) EXPECT_EQ(table->substitutions(), &language.badWordTable);
  for (const Dictionary* table : unfiltered) EXPECT_EQ(table->substitutions(), nullptr);
  // Writing applies the filter as it stands too.
  o.languageFilter = false;
  const Dictionary written = writeOut(o);
  EXPECT_EQ(valueOf(written, "game.languageFilter"), "false");
  for (const Dictionary* table : filtered) EXPECT_EQ(table->substitutions(), nullptr);
  o.languageFilter = true;
  writeOut(o);
  for (const Dictionary* table : filtered) EXPECT_EQ(table->substitutions(), &language.badWordTable);
}

TEST(Options, WritesEveryKindOfValue) {
  Options o;
  o.playerName = "Kim Lee";
  o.gameSettings.ctbSpeed = 1.0f;
  o.gameSettings.friendlyFire = 0.25f;
  o.gameSettings.timeOfDay = 13.5f;
  o.gameSettings.gameTimeLimit = 900.0f;
  o.editor.tintHL = ColorVector{0.5f, 0.125f, 1.0f / 3.0f};
  o.editor.alphaHL = 1e-7f;
  o.gameSettings.hardCore = true;
  o.runMode = 2;
  const Dictionary d = writeOut(o);
  EXPECT_EQ(valueOf(d, "misc.playerName"), "\"Kim Lee\"");
  EXPECT_EQ(valueOf(d, "game.ctbSpeed"), "1");
  EXPECT_EQ(valueOf(d, "game.friendlyFire"), "0.25");
  EXPECT_EQ(valueOf(d, "net.timeOfDay"), "13.5");
  EXPECT_EQ(valueOf(d, "net.gameTimeLimit"), "900");
  EXPECT_EQ(valueOf(d, "editor.tintHL"), "ColorVector( 0.5, 0.125, 0.333333 )");
  EXPECT_EQ(valueOf(d, "editor.alphaHL"), "1e-07");
  EXPECT_EQ(valueOf(d, "game.hardCore"), "true");
  EXPECT_EQ(valueOf(d, "game.runMode"), "2");
  EXPECT_EQ(valueOf(d, "display.deviceName"), "\"\"");
}

class OptionsFile : public testing::Test {
 protected:
  void SetUp() override { writeLocale(tree, "locale"); }
  std::string saved() const { return tree.read("kez.cfg"); }

  TempTree tree;
  Mount mount{tree};
};

TEST_F(OptionsFile, SaveAfterAStartWithoutAFileIsTheGoldenFile) {
  Options o;
  ReportCapture warnings;
  ASSERT_TRUE(o.loadConfig());
  EXPECT_TRUE(o.workingDictionary().isEmpty());
  EXPECT_TRUE(o.saveConfig());
  EXPECT_TRUE(o.workingDictionary().isEmpty());
  EXPECT_FALSE(o.writing());
  EXPECT_EQ(saved(), golden());
  EXPECT_TRUE(warnings.empty());

  // Depth 0 (a window on the desktop) is no mode to store: the written
  // file is the same.
  o.display.bpp = 0;
  EXPECT_TRUE(o.saveConfig());
  EXPECT_EQ(saved(), golden());

  // And it reads back to the same file.
  Options again;
  ASSERT_TRUE(again.loadConfig());
  EXPECT_TRUE(again.saveConfig());
  EXPECT_EQ(saved(), golden());
}

// The options_read fuzz target starts from the file a first run writes:
// the seed is that file, so that mutations start from every key read
// whole (a seed the parser gives up on at its second line reaches none).
TEST(Options, TheFuzzSeedOfTheDefaultsIsTheFileAFirstRunWrites) {
  const std::pair<std::string, std::string> seeds[] = {{"defaults.cfg", golden()}};
  fuzz_corpus::expectStoredSeeds("options_read", seeds);
}

TEST_F(OptionsFile, LoadReadsTheFileAndTheLanguageTables) {
  tree.write("kez.cfg",
             "{display.height} = {768}\r\n{display.width} = {1024}\r\n{misc.playerName} = {\"Ann\"}\r\n"
             "{game.languageFilter} = {false}\r\n");
  tree.write("locale/game/badwords.txt", "Kez = K*z");
  Options o;
  ASSERT_TRUE(o.loadConfig());
  EXPECT_EQ(o.display.width, 1024);
  EXPECT_EQ(o.display.height, 768);
  EXPECT_EQ(stdOf(o.playerName), "Ann");
  EXPECT_EQ(stdOf(language.guiTable.Find("title")), "gui/gui_text.txt");
  EXPECT_EQ(stdOf(language.badWordTable.Find("Kez")), "K*z");
  EXPECT_EQ(language.guiTable.substitutions(), nullptr);
  tree.write("kez.cfg", "game.languageFilter = true");
  ASSERT_TRUE(o.loadConfig());
  EXPECT_EQ(language.guiTable.substitutions(), &language.badWordTable);
}

// The file is written anew at exit, so a broken one (a typo in a file
// edited by hand) is kept as it was beside it first: the settings after
// the fault are not lost. Where it cannot be kept, it is not written over.
TEST_F(OptionsFile, BrokenFileKeepsWhatWasReadBeforeTheBreak) {
  const std::string broken =
      "{display.width} = {1024}\r\n{display.height} = {768}\r\n{display.bpp} = {16}\r\n"
      "net.bandwidth = \"7\r\n{sound.musicVolume} = {5}\r\n";
  tree.write("kez.cfg", broken);
  Options o;
  ReportCapture warnings;
  ASSERT_TRUE(o.loadConfig());
  ASSERT_EQ(warnings.count(), 2u);
  EXPECT_EQ(warnings.reports()[1].source, "options");
  EXPECT_NE(
      warnings.last().find("kez.cfg did not read whole: its settings after the fault are not used, and the "
                           "file as it was is kept as kez.cfg.bad"),
      std::string::npos)
      << warnings.last();
  EXPECT_EQ(o.display.width, 1024);
  EXPECT_EQ(o.display.bpp, 16);
  EXPECT_EQ(o.gameSettings.bandwidth, 4);
  EXPECT_EQ(o.sound.musicVolume, 60);
  EXPECT_EQ(tree.read("kez.cfg.bad"), broken);
  EXPECT_TRUE(o.saveConfig());
  EXPECT_NE(saved(), broken);
  EXPECT_EQ(tree.read("kez.cfg.bad"), broken);

  // A folder where the copy would go: the file stays as it was.
  tree.write("kez.cfg", broken);
  std::filesystem::remove(tree.root() / "kez.cfg.bad");
  tree.mkdir("kez.cfg.bad");
  Options unkept;
  ReportCapture more;
  ASSERT_TRUE(unkept.loadConfig());
  EXPECT_NE(
      more.last().find("kez.cfg did not read whole and could not be kept as kez.cfg.bad: it is not written "
                       "over at exit"),
      std::string::npos)
      << more.last();
  EXPECT_FALSE(unkept.saveConfig());
  EXPECT_NE(more.last().find("Not saved: kez.cfg did not read whole at start-up"), std::string::npos);
  EXPECT_EQ(saved(), broken);

  // A file mended before the next start reads whole and is saved again.
  tree.write("kez.cfg", "{sound.musicVolume} = {5}\r\n");
  ASSERT_TRUE(unkept.loadConfig());
  EXPECT_TRUE(unkept.saveConfig());
  EXPECT_EQ(unkept.sound.musicVolume, 5);
}

// Texts that read without a failed parse and still stop short of their
// end: a block whose closing brace was forgotten takes every setting after
// it into its value, a comment left open hides them, and a zero byte ends
// the text. They are kept as well.
TEST_F(OptionsFile, FileReadShortOfItsEndIsKeptToo) {
  using namespace std::string_literals;
  const std::string texts[] = {
      "{display.bpp} = {16\r\n{display.cursorMode} = {\"software\"}\r\n{sound.musicVolume} = {5}\r\n",
      "{display.bpp} = {16}\r\n\0{sound.musicVolume} = {5}\r\n"s,
      "{display.bpp} = {16}\r\n/* {display.cursorMode} = {\"software\"}\r\n{sound.musicVolume} = {5}\r\n",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(testing::PrintToString(text));
    tree.write("kez.cfg", text);
    std::filesystem::remove(tree.root() / "kez.cfg.bad");
    Options o;
    ReportCapture warnings;
    ASSERT_TRUE(o.loadConfig());
    EXPECT_EQ(o.display.bpp, 16);
    EXPECT_EQ(o.sound.musicVolume, 60);
    EXPECT_EQ(warnings.countContaining("kez.cfg did not read whole"), 1u);
    EXPECT_EQ(tree.read("kez.cfg.bad"), text);
    EXPECT_TRUE(o.saveConfig());
    EXPECT_EQ(tree.read("kez.cfg.bad"), text);
  }
}

// The settings of a file that kez.cfg includes are written into kez.cfg at
// exit, and the include with them: an include that breaks off takes the
// settings after its fault with it, so kez.cfg is kept as it was too.
TEST_F(OptionsFile, IncludeThatBreaksOffKeepsTheFile) {
  const std::string settings = "#include extra.cfg\r\n{display.bpp} = {16}\r\n";
  tree.write("kez.cfg", settings);
  tree.write("extra.cfg",
             "{sound.musicVolume} = {5}\r\n{net.bandwidth} = \"7\r\n{sound.sfxVolume} = {9}\r\n");
  Options o;
  ReportCapture warnings;
  ASSERT_TRUE(o.loadConfig());
  EXPECT_EQ(o.display.bpp, 16);
  EXPECT_EQ(o.sound.musicVolume, 5);
  EXPECT_EQ(warnings.countContaining("kez.cfg did not read whole"), 1u);
  EXPECT_EQ(tree.read("kez.cfg.bad"), settings);
}

// A file that is there but cannot be read (the disk fails to give it up,
// or it does not open: no permission to read it) is not written over with
// the defaults. With a search folder before the one holding the core file,
// as -path gives, the first folder's file is the one that would be written
// over: the later folder's file is not read in its place.
TEST_F(OptionsFile, AFileThatCannotBeReadIsNotWrittenOver) {
  const struct {
    const char* name;
    int failReads;
    int failOpens;
    bool firstFolderBefore;
  } cases[] = {
      {"a read that fails", 1, 0, false},
      {"an open that fails", 0, 1, false},
      {"an open that fails in the first search folder", 0, 1, true},
  };
  const std::string settings = "{sound.musicVolume} = {5}\r\n";
  const String searchPath = fileManager.searchPath();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string unread = "kez.cfg";
    if (c.firstFolderBefore) {
      unread = "first/kez.cfg";
      tree.write("kez.cfg", "{sound.musicVolume} = {9}\r\n");
      fileManager.setSearchPath(String((tree.path("first") + ";" + tree.path()).c_str()));
    }
    tree.write(unread, settings);
    Options o;
    ReportCapture warnings;
    plat::fileFaults().failReads = c.failReads;
    plat::fileFaults().failOpens = c.failOpens;
    ASSERT_TRUE(o.loadConfig());
    plat::fileFaults().failReads = 0;
    plat::fileFaults().failOpens = 0;
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_NE(warnings.last().find("warning: kez.cfg could not be read: it is not written over at exit"),
              std::string::npos)
        << warnings.last();
    EXPECT_EQ(o.sound.musicVolume, 60);
    EXPECT_FALSE(o.saveConfig());
    EXPECT_EQ(tree.read(unread), settings);
    fileManager.setSearchPath(searchPath);
  }
}

TEST_F(OptionsFile, MissingLanguageTableFailsTheLoad) {
  std::filesystem::remove(tree.root() / "locale/game/items.txt");
  Options o;
  ReportCapture fatal(fatalErrorRecord, 1);
  EXPECT_FALSE(o.loadConfig());
  ASSERT_EQ(fatal.count(), 1u);
  EXPECT_EQ(fatal.last(), "language(119): **fatal error**: Failed to parse: game/items.txt\n");
  EXPECT_TRUE(o.workingDictionary().isEmpty());
}

// Free texts such as the player's name survive any character: the file
// escapes what its own syntax would take for itself, and the quote marks
// around a text are the first and the last of its value, so that one
// inside it does not end it.
TEST_F(OptionsFile, FreeTextsRoundTrip) {
  const char* const names[] = {
      "a}b",
      "back\\slash\\",
      "{braced}",
      "line\nfeed",
      "tab\there",
      "cr\rhere",
      "  spaced  ",
      "semi;colon,comma = x",
      "//not a comment",
      "/* nor this */",
      "#include kez.cfg",
      "}}}{{{\\",
      "The \"Boss\"",
      "\"",
      "\"\"",
      "\" spaced \"",
      "ends\"",
      "\"starts",
  };
  for (const char* name : names) {
    SCOPED_TRACE(name);
    Options o;
    o.playerName = name;
    o.display.deviceName = name;
    o.sound.mp3Folder = name;
    o.gameSettings.bandwidth = 7;
    o.sound.speechVolume = 33;
    ReportCapture warnings;
    ASSERT_TRUE(o.saveConfig());
    Options back;
    ASSERT_TRUE(back.loadConfig());
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(stdOf(back.playerName), name);
    EXPECT_EQ(stdOf(back.display.deviceName), name);
    EXPECT_EQ(stdOf(back.sound.mp3Folder), name);
    // Keys sorted after the texts still read right.
    EXPECT_EQ(back.gameSettings.bandwidth, 7);
    EXPECT_EQ(back.sound.speechVolume, 33);
    EXPECT_EQ(stdOf(back.sound.provider), "miles fast 2d positional audio");
  }
}

// The kez.cfg that was read comes from the first search folder, which
// cannot take the new file: written to a later folder, it would never be
// read, and the changes would be lost at the next start though the save
// said it was done. The save fails and says so.
TEST_F(OptionsFile, ASaveTheNextStartWouldNotReadFails) {
  tree.write("first/kez.cfg", "{sound.musicVolume} = {5}\r\n");
  fileManager.setSearchPath(String((tree.path("first") + ";" + tree.path()).c_str()));
  Options o;
  ASSERT_TRUE(o.loadConfig());
  ASSERT_EQ(o.sound.musicVolume, 5);
  o.sound.musicVolume = 9;
  ReportCapture warnings;
  plat::fileFaults().failAsides = 1;
  EXPECT_FALSE(o.saveConfig());
  plat::fileFaults().failAsides = 0;
  EXPECT_NE(warnings.last().find("warning: Failed to save: kez.cfg"), std::string::npos) << warnings.last();
  EXPECT_FALSE(tree.exists("kez.cfg"));
}

// A kez.cfg saved by an editor that puts a UTF-8 byte-order mark first
// keeps every setting: the mark made the first line unreadable, and with it
// the whole file, so every setting went back to its default.
TEST_F(OptionsFile, FileWithAByteOrderMarkKeepsItsSettings) {
  tree.write(
      "kez.cfg",
      "\xEF\xBB\xBF{display.height} = {768}\r\n{display.width} = {1024}\r\n{sound.musicVolume} = {5}\r\n");
  Options o;
  ReportCapture warnings;
  ASSERT_TRUE(o.loadConfig());
  EXPECT_TRUE(warnings.empty()) << warnings.last();
  EXPECT_EQ(o.display.width, 1024);
  EXPECT_EQ(o.display.height, 768);
  EXPECT_EQ(o.sound.musicVolume, 5);
  EXPECT_FALSE(tree.exists("kez.cfg.bad"));
}

// A save that fails says where it was going and what stood in the way: a
// player who finds the settings gone at the next start knows which folder
// to look at.
TEST_F(OptionsFile, FailedSaveWarns) {
  const struct {
    const char* name;
    bool folderInItsPlace;
    bool failAside;
    bool failWrite;
    bool firstFolderBefore;  // an empty folder searched before the one holding kez.cfg
    const char* why;
    const char* writtenIn;
  } cases[] = {
      // A folder where the file should be: it cannot be opened for writing,
      // whoever runs the test.
      {"a folder in its place", true, false, false, false, "a folder stands in its place", "kez.cfg"},
      {"a folder that takes no new file", false, true, false, false, "no new file could be put there",
       "kez.cfg"},
      {"a full disk", false, false, true, false, "the new file could not be written whole", "kez.cfg"},
      // The new file goes to the first folder, which is named, not the one
      // whose file was read and stays.
      {"a full disk in the first folder", false, false, true, true, "the new file could not be written whole",
       "first/kez.cfg"},
  };
  const String searchPath = fileManager.searchPath();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.folderInItsPlace) tree.mkdir("kez.cfg");
    if (c.firstFolderBefore) {
      tree.write("kez.cfg", "{sound.musicVolume} = {5}\r\n");
      tree.mkdir("first");
      fileManager.setSearchPath(String((tree.path("first") + ";" + tree.path()).c_str()));
    }
    Options o;
    ReportCapture warnings;
    plat::fileFaults().failAsides = c.failAside ? 1 : 0;
    plat::fileFaults().failWrites = c.failWrite ? 1 : 0;
    EXPECT_FALSE(o.saveConfig());
    plat::fileFaults().failAsides = 0;
    plat::fileFaults().failWrites = 0;
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_EQ(warnings.reports()[0].source, "options");
    EXPECT_NE(warnings.last().find("warning: Failed to save: kez.cfg (" + tree.path(c.writtenIn) +
                                   "): " + c.why + "; the settings of this run are not kept"),
              std::string::npos)
        << warnings.last();
    EXPECT_TRUE(o.workingDictionary().isEmpty());
    EXPECT_FALSE(o.writing());
    if (c.firstFolderBefore) {
      EXPECT_EQ(tree.read("kez.cfg"), "{sound.musicVolume} = {5}\r\n");
      EXPECT_FALSE(tree.exists("first/kez.cfg"));
      fileManager.setSearchPath(searchPath);
    } else if (c.folderInItsPlace) {
      std::filesystem::remove(tree.path("kez.cfg"));
    } else {
      EXPECT_FALSE(tree.exists("kez.cfg"));
    }
  }
}

}  // namespace
