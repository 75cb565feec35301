#include "tools/keztool/sample_data_command.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/file/native_path.h"
#include "tools/keztool/game_mount.h"
#include "tools/keztool/sample_archive.h"
#include "tools/keztool/sample_art.h"
#include "tools/keztool/sample_capture.h"
#include "tools/keztool/sample_combat_texts.h"
#include "tools/keztool/sample_entities.h"
#include "tools/keztool/sample_font.h"
#include "tools/keztool/sample_hazards.h"
#include "tools/keztool/sample_locale.h"
#include "tools/keztool/sample_map.h"
#include "tools/keztool/sample_mission.h"
#include "tools/keztool/sample_periphery.h"
#include "tools/keztool/sample_replay.h"
#include "tools/keztool/sample_sounds.h"
#include "tools/keztool/sample_sprites.h"
#include "tools/keztool/sample_tiles.h"
#include "tools/keztool/sample_traps.h"
#include "tools/keztool/whole_file.h"

namespace {

namespace fs = std::filesystem;

// Text files of the data tree use CR LF line ends, like the files the game
// writes itself.
std::string crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The AI table: the natures, the game events and the ten demeanours the
// brains bind by name, the desire each demeanour starts at, and the two
// reaction tables (one row per nature or event, one cell per demeanour, in
// tenths). A nature's row says how strongly it answers each demeanour (a
// coward flees, a looter eats corpses, a repair robot mends, a dummy does
// nothing); an event's row says which demeanours it raises.
std::string aiTable() {
  return crlf({
      "// Sample AI table made by keztool sample-data.",
      "natures = { Default Coward Looter RepairBot Dummy }",
      "events = { seeTarget seeCorpse tookDamage hearCombat caughtThief ovverideFlee seeTrap }",
      "demeanours = { Attack MoveFlee MoveCover MoveWander MiscAssistHeal MiscEatCorpse MiscLayTrap "
      "MiscDisarmTrap MiscTriggerAlarm MiscInvestigate }",
      "starting_demeanours = { 1 0 0 2 0 0 0 0 0 0 }",
      "demeanours_versus_natures = {",
      "  { 6 3 5 3 2 0 1 2 3 5 }",
      "  { 2 9 7 3 1 0 0 1 5 3 }",
      "  { 4 4 4 4 1 8 1 2 1 6 }",
      "  { 0 5 3 3 9 0 0 6 0 2 }",
      "  { 0 0 0 0 0 0 0 0 0 0 }",
      "}",
      "demeanours_versus_events = {",
      "  { 8 2 4 0 0 0 1 0 4 2 }",
      "  { 0 1 0 0 2 7 0 0 2 5 }",
      "  { 7 5 6 0 0 0 0 0 3 2 }",
      "  { 5 1 4 0 0 0 0 0 3 7 }",
      "  { 6 0 0 0 0 0 0 0 2 3 }",
      "  { 0 10 2 0 0 0 0 0 0 0 }",
      "  { 0 0 0 0 0 0 0 8 0 1 }",
      "}",
  });
}

// The race table: for each trait type three stat records (minimum,
// starting values, maximum: strength, perception, endurance, charisma,
// intelligence, agility, luck), for each physical type its eight
// hit-location indexes, the races a player may choose, and the unarmed
// attacks (race index, entity index, minimum level, unarmed skill, strength,
// agility).
std::string raceTable() {
  const char* traitTypes[] = {"Human",   "Grevan",         "Mutant", "Skarnel", "Critter",
                              "Skimrod", "Hand Held Nuke", "Dog",    "Object"};
  std::vector<std::string> lines = {"// Sample race table made by keztool sample-data."};
  for (const char* trait : traitTypes) {
    lines.push_back(std::string("{statbase_") + trait +
                    "} = { {1,1,1,1,1,1,1}, {5,5,5,5,5,5,5}, {10,10,10,10,10,10,10} }");
  }
  for (const std::string& physical : samplePhysicalTypes()) {
    // Head, eyes, torso and groin on the left; the arms and legs on the
    // right (indexes of the hit-location table; 0 is no location).
    lines.push_back("{locmap_" + physical + "} = { 2,3,1,6,4,5,7,8 }");
  }
  lines.push_back("usable_races = { KEZ Tribal Mutant }");
  lines.push_back("punch_entities = { sample_jab sample_hook }");
  lines.push_back(
      "punch_table = { { 0 0 1 0 0 0 } { 0 1 3 40 5 5 } { 2 0 1 0 0 0 } { 2 1 3 40 5 5 } { 9 0 1 0 0 0 } }");
  lines.push_back("kick_entities = { sample_kick }");
  lines.push_back("kick_table = { { 0 0 1 0 0 0 } { 2 0 1 0 0 0 } { 9 0 1 0 0 0 } }");
  return crlf(lines);
}

// The window style: every font key names one of the two sample font
// pictures, the cursors name the sample cursor pictures (found in the
// archive), and the colours are the style's own.
std::string styleFile() {
  return crlf({
      "// Sample window style made by keztool sample-data.",
      "font_normal = gui/font/kez_small.tga",
      "font_console = gui/font/kez_small.tga",
      "font_consoleOutline = gui/font/kez_small.tga",
      "font_lite = gui/font/kez_small.tga",
      "font_tallThin = gui/font/kez_small.tga",
      "font_medium = gui/font/kez_large.tga",
      "font_large = gui/font/kez_large.tga",
      "font_consoleLarge = gui/font/kez_large.tga",
      "cursor_normal = {Cursor( gui/misc/cursor_arrow.zar, Point( 0, 0 ) )}",
      "cursor_caret = {Cursor( gui/misc/cursor_caret.zar, Point( 3, 8 ) )}",
      "cursor_wait = {Cursor( gui/misc/cursor_wait.zar, Point( 6, 8 ) )}",
      "color_windowText = {ColorVector( 0.77, 0.77, 0.77 )}",
      "color_buttonText = {ColorVector( 0.24, 0.97, 0.0 )}",
      "color_kezText = {ColorVector( 0.9, 0.78, 0.29 )}",
      "color_panelFace = {ColorVector( 0.25, 0.25, 0.25 )}",
      "color_windowFill = {ColorVector( 0.0, 0.0, 0.0 )}",
  });
}

// The game's cursor table: every key of it, on the four sample pictures.
std::string cursorTable() {
  std::vector<std::string> lines = {"// Sample cursor table made by keztool sample-data."};
  const char* const arrow = "{Cursor( gui/misc/cursor_arrow.zar, Point( 0, 0 ) )}";
  const char* const cross = "{Cursor( gui/misc/cursor_cross.zar, Point( 7, 7 ) )}";
  const char* const wait = "{Cursor( gui/misc/cursor_wait.zar, Point( 6, 8 ) )}";
  const struct {
    const char* key;
    const char* value;
  } keys[] = {
      {"cursor_hand", arrow},   {"cursor_skill", cross},     {"cursor_use", arrow},
      {"cursor_attack", cross}, {"cursor_attackFriendly", cross}, {"cursor_move", arrow},
      {"cursor_run", arrow},    {"cursor_moveBad", wait},    {"cursor_cancelUse", wait},
      {"cursor_select", arrow}, {"cursor_speech", arrow},    {"cursor_drag", arrow},
      {"cursor_climbUp", arrow}, {"cursor_climbDown", arrow},
  };
  for (const auto& key : keys) lines.push_back(std::string(key.key) + " = " + key.value);
  for (int direction = 0; direction < 8; ++direction)
    lines.push_back("cursor_scroll" + std::to_string(direction) + " = " + arrow);
  return crlf(lines);
}

// Written aside and put in place only when whole: a file that cannot be
// written (a full disk) is not left behind cut short.
bool writeFile(const fs::path& path, const std::string& text) {
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  if (error) return false;
  return writeWholeFile(path.string(), text.data(), text.size());
}

// Why the game's search path would not mount the folder as the folder it
// is, or null when it would: ';' separates its folders (a folder named with
// one would be mounted as others, and written there), a backslash is a folder
// separator to it, and a name like a drive or a network share ("c:x",
// "//x") is not mounted on this system.
const char* unmountableFolder(const std::string& folder) {
  if (folder.find(';') != std::string::npos) return "holds ';', which separates the game's search folders";
  if (folder.find('\\') != std::string::npos)
    return "holds '\\', which the game takes for a folder separator";
  if (plat::isDrivePath(folder) || plat::isNetworkPath(folder))
    return "is named like a drive or a network share, which the game does not mount here";
  return nullptr;
}

// Every file of the tree but the archive, the entity files, the mission and
// the replay, made in memory: the loose files, the files the archive holds
// and the mission's map section. A writer that refuses one throws
// SampleRefused.
void makeSampleFiles(std::vector<SampleFile>& files, std::vector<SampleFile>& archived,
                     std::string& missionMap) {
  files = {
      {"tables/aitable.txt", aiTable()},
      {"tables/races.txt", raceTable()},
  };
  // The language tables: start-up ends unless the checked ones are there.
  for (SampleFile& file : sampleLocaleFiles()) files.push_back(std::move(file));
  // The turn-based combat cues and the sample character's sounds.
  for (SampleFile& file : sampleSoundFiles()) files.push_back(std::move(file));
  // The style and its fonts stay loose files.
  files.push_back({"gui/def_style.cfg", styleFile()});
  files.push_back(sampleFontFile("gui/font/kez_small.tga", 1));
  files.push_back(sampleFontFile("gui/font/kez_large.tga", 2));
  // The map's tiles and sprites. The two substitute tiles, the character
  // and the map section stay loose files; the other tiles, the beacon, the
  // cursors and the cursor table go into one archive, which the game
  // mounts beside the loose files of "core".
  std::vector<SampleTile> tiles = sampleTiles();
  for (const SampleTile& tile : tiles) (tile.loose ? files : archived).push_back({tile.path, tile.bytes});
  files.push_back(sampleMapSection(tiles));
  missionMap = sampleMissionMapSection(tiles);
  releaseSampleTiles(tiles);
  for (SampleFile& file : sampleMissionTexts()) files.push_back(std::move(file));
  files.push_back(sampleCharacterSprite());
  files.push_back(sampleLeatherCharacterSprite());
  files.push_back(sampleItemSprite(samplePistolSprite, Color32::rgb(70, 72, 78), 16, 8));
  files.push_back(sampleItemSprite(sampleGrenadeSprite, Color32::rgb(64, 92, 48), 8, 8));
  files.push_back(sampleItemSprite(sampleAmmoSprite, Color32::rgb(180, 150, 60), 10, 8));
  files.push_back(sampleItemSprite(sampleArmourSprite, Color32::rgb(110, 70, 38), 18, 10));
  // The capture flags: a tall pennant in each side's colour.
  files.push_back(sampleItemSprite(sampleWardenFlagSprite, Color32::rgb(60, 90, 200), 6, 18));
  files.push_back(sampleItemSprite(sampleRaiderFlagSprite, Color32::rgb(200, 50, 40), 6, 18));
  files.push_back(sampleCircleSprite());
  files.push_back(sampleBloodPoolSprite());
  for (SampleFile& file : sampleEffectSprites()) files.push_back(std::move(file));
  files.push_back(sampleDoorSprite(sampleDoorSpritePath, Color32::rgb(130, 90, 50), 4, 12, 1));
  files.push_back(sampleDoorSprite(sampleRotatingDoorSpritePath, Color32::rgb(110, 115, 125), 4, 12, 1));
  files.push_back(sampleSwitchSprite());
  files.push_back(sampleScienceSwitchSprite());
  files.push_back(sampleAlarmSprite());
  for (SampleFile& file : sampleTrapSprites()) files.push_back(std::move(file));
  files.push_back(sampleContainerSprite(sampleMetalChestSpritePath, Color32::rgb(120, 125, 135)));
  files.push_back(sampleContainerSprite(sampleWoodenChestSpritePath, Color32::rgb(140, 95, 55)));
  for (SampleFile& file : sampleHazardSprites()) files.push_back(std::move(file));
  // The mission's decoration: its sprites and sounds.
  for (SampleFile& file : samplePeripheryFiles()) files.push_back(std::move(file));
  for (SampleFile& file : sampleEndScreenPictures()) files.push_back(std::move(file));
  archived.push_back(sampleBeaconSprite());
  for (SampleFile& file : sampleCursorFiles()) archived.push_back(std::move(file));
}

}  // namespace

int runSampleData(std::span<char*> args) {
  // An option in the folder's place ("-h", "--help") is no folder to fill:
  // a folder whose name starts with '-' is named "./-name". Nor is an empty
  // name (an unset variable in a script), which would put the tree in the
  // current folder; that folder is named ".".
  if (args.size() != 1 || args[0][0] == '-' || args[0][0] == '\0') {
    std::fputs("usage: keztool sample-data <folder>\n", stderr);
    return 2;
  }
  // The entity, mission and replay writers mount the tree through the
  // game's search path: a folder it cannot mount as itself is refused
  // before anything is written.
  if (const char* reason = unmountableFolder(args[0])) {
    std::fprintf(stderr, "keztool sample-data: the folder %s %s; choose another name\n", args[0], reason);
    return 1;
  }
  const fs::path core = fs::path(args[0]) / "core";
  std::vector<SampleFile> files, archived;
  std::string missionMap;
  if (!madeInMemory(core, [&] { makeSampleFiles(files, archived, missionMap); })) return 1;
  std::string archive;
  if (!packArchive(archived, {{"gui/cursors.cfg", cursorTable()}}, archive)) {
    std::fputs("keztool sample-data: cannot pack the sample archive\n", stderr);
    return 1;
  }
  files.push_back({"sample.kez", std::move(archive)});
  for (const auto& file : files) {
    if (!writeFile(core / file.path, file.text)) {
      std::fprintf(stderr, "keztool sample-data: cannot write %s\n", (core / file.path).string().c_str());
      return 1;
    }
  }
  // The entity files last: the character's sprite is in place by then.
  if (!writeSampleEntities(core)) {
    std::fprintf(stderr, "keztool sample-data: cannot write the sample entity files in %s\n",
                 (core / "entities").string().c_str());
    return 1;
  }
  // The mission over the map, the players and the speech.
  if (!writeSampleMission(core, missionMap)) {
    std::fprintf(stderr, "keztool sample-data: cannot write the sample mission in %s\n",
                 (core / "missions").string().c_str());
    return 1;
  }
  // The replay of a scripted game of that mission.
  if (!writeSampleReplay(core)) {
    std::fprintf(stderr, "keztool sample-data: cannot write %s\n", (core / sampleReplayPath).string().c_str());
    return 1;
  }
  std::printf("keztool sample-data: %zu files in %s\n", files.size() + sampleEntityFileCount + 2,
              core.string().c_str());
  if (!streamDelivered(stdout)) {
    std::fputs("keztool sample-data: cannot write standard output\n", stderr);
    return 1;
  }
  return 0;
}
