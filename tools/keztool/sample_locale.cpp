/*
 * Builds the text files of the language tables in memory and hands each back as a path paired with
 * its finished text; nothing is written to disk here. Lines pass through up to two stages: one
 * wraps a list between a heading and a closing sentinel, the other joins the lines into a single
 * string with Windows line ends. Tables that need no sentinel skip the first stage. The taunt
 * lines are generated from two small lists, while the other lines are spelled out in place or
 * fetched from functions that return them. No state is kept between calls, so the order of calls
 * does not matter.
 */
#include "tools/keztool/sample_locale.h"

#include "tools/keztool/sample_combat_texts.h"

namespace {

// Every line gets its ending, the last one too, so {"a", "b"} becomes the six bytes "a\r\nb\r\n"
// and an empty list gives an empty string. Lines go in as they are, with no quoting or escaping.
// The helper of the same name in sample_mission.cpp does not clash, as both sit in unnamed
// namespaces.
std::string crlf(const std::vector<std::string>& lines) {
  std::string text;
  // The carriage return is spelled out, so the result has to be saved in binary mode: a Windows
  // text-mode stream would turn each "\r\n" into "\r\r\n".
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// A table the game checks: its texts, then the sentinel as the last entry,
// so that a file cut short fails the check.
// The taunt sets of the race table's taunt column, a line for each of the
// eleven kinds ("None" is silent and has none).
std::vector<std::string> sampleTaunts() {
  // Each name is the front half of a key, so one more name here adds eleven lines to the table.
  static const char* const sets[] = {"Generic", "Grevan", "Mutant", "Skarnel", "Skimrod", "Tribal", "Wimpy"};
  static const struct {
    // Carries its own underscore, since the set name and the suffix are joined with nothing
    // between them.
    const char* suffix;
    // Put between double quotes unescaped, so a text with a double quote in it would end its value
    // early. Apostrophes do no harm.
    const char* line;
  } kinds[] = {{"_Advance", "Move in!"},       {"_Attack", "Take this!"}, {"_Missed", "Hold still!"},
               {"_Flee", "Fall back!"},        {"_Damage", "That hurt!"}, {"_Torso", "Right in the gut!"},
               {"_Head", "My head!"},          {"_Eyes", "I can't see!"}, {"_Arm", "My arm!"},
               {"_Groin", "Ooh, that's low!"}, {"_Leg", "My leg!"}};
  // A key outside the pattern of set and kind, placed ahead of the generated ones. With 7 sets of
  // 11 kinds the list comes to 1 + 77 = 78 lines.
  std::vector<std::string> lines = {"taunt_1 = \"Is that all?\""};
  // Sets run outside and kinds inside, so a set's lines stay together: Generic_Advance to
  // Generic_Leg, then Grevan_Advance, and Wimpy_Leg last. All sets share the same eleven texts.
  for (const char* set : sets)
    for (const auto& kind : kinds)
      lines.push_back(std::string(set) + kind.suffix + " = \"" + kind.line + "\"");
  return lines;
}

// Takes the list by value, so the two added lines never reach the caller's own copy. An empty list
// still gives a heading and a sentinel.
std::string checkedTable(const char* what, std::vector<std::string> lines) {
  // The heading is a comment line of the table. The description must stay on one line, because
  // whatever followed a line break in it would lose the leading slashes and stand as an entry.
  lines.insert(lines.begin(), std::string("// ") + what + ", sample data made by keztool sample-data.");
  // Has to stay the last line added: an entry appended after it would take the sentinel from the
  // end, where a shortened file is sure to lose it.
  lines.push_back("sentinel = \"!\"");
  return crlf(lines);
}

}  // namespace

// Builds the whole list anew on each call, and the caller owns the result. Paths are relative to
// the data folder, with forward slashes.
std::vector<SampleFile> sampleLocaleFiles() {
  return {
      {"locale/gui/gui_text.txt", checkedTable("Window texts, buttons and messages",
                                               {
                                                   "title = \"Vorlane: Wardens of Kelm\"",
                                                   "copyright = \"Sample data: no rights reserved\"",
                                                   "ok = Ok",
                                                   "cancel = Cancel",
                                                   "yes = Yes",
                                                   "no = No",
                                                   "menu_single = \"Single Player\"",
                                                   "menu_multi = \"Multiplayer\"",
                                                   "menu_options = \"Options\"",
                                                   "menu_quit = \"Quit\"",
                                                   // The end screen of a network game.
                                                   "misc_victory = \"Victory\"",
                                                   "misc_failure = \"Defeat\"",
                                                   "scoreList_teams = \"Team\"",
                                                   "scoreList_frags = \"Kills\"",
                                                   "scoreList_alive = \"Alive\"",
                                                   "scoreList_lobbyTeam = \"No team\"",
                                                   "genericGui_close = \"Close\"",
                                               })},
      {"locale/gui/help_text.txt", checkedTable("Tooltips", {"useskill = \"Use a skill on a target\""})},
      {"locale/game/reason.txt", checkedTable("Why an action cannot be done", sampleReasonTexts())},
      {"locale/game/combat.txt", checkedTable("Combat messages", sampleCombatTexts())},
      {"locale/game/characters.txt",
       checkedTable(
           "Character names and descriptions",
           {"name_sample_scout = \"Scout\"", "desc_sample_scout = \"A light-footed scout of the Wardens\""})},
      {"locale/game/items.txt",
       checkedTable("Item names and descriptions",
                    {"name_sample_canteen = \"Canteen\"", "desc_sample_canteen = \"Holds a day's water\""})},
      {"locale/game/ammo.txt", checkedTable("Ammunition names", {"name_sample_pellets = \"Pellets\""})},
      {"locale/game/weapon.txt", checkedTable("Weapon names", {"name_sample_sling = \"Sling\""})},
      {"locale/game/taunts.txt", checkedTable("Taunts", sampleTaunts())},
      {"locale/game/stat.txt", crlf({"name_str = \"Strength\"", "short_str = \"STR\""})},
      {"locale/game/skill.txt", crlf({"name_sneak = \"Sneak\""})},
      {"locale/game/misc.txt",
       crlf({"name_mm_skirmish = \"Skirmish\"", "desc_mm_skirmish = \"Every squad for itself\""})},
      {"locale/game/badwords.txt", crlf({"// word = replacement", "darn = dang"})},
      // The texts of the keys that failures carry.
      {"locale/errors/generic.txt", crlf({"generic_error = \"Something went wrong.\"",
                                          "gen_Cparams = \"The network settings are not valid.\""})},
      {"locale/errors/network.txt",
       crlf({"net_noConnection = \"No network connection.\"",
             "net_connectFail = \"Could not connect to the game.\"",
             "net_incorrectPassword = \"The password is not right.\"",
             "net_incorrectVersion = \"The host runs another version of the game.\"",
             "net_connectCancel = \"Joining the game was called off.\"",
             "net_lostSession = \"The connection to the game was lost.\"",
             "net_kicked = \"The host has removed you from the game.\"",
             "net_badMessage = \"The host sent a message that could not be read.\"",
             "net_noNewPlayers = \"The game takes no more players.\"",
             "net_playersReady = \"Not every player is ready.\"",
             "net_getSessions = \"The list of games could not be fetched.\"",
             "net_lobbyConnect = \"The lobby could not be reached.\"",
             "net_createAddress = \"The network address could not be made.\"",
             "net_initCOM = \"The network could not be started.\"",
             "net_initDPlay = \"The network could not be started.\"",
             "net_initDPLobby = \"The network lobby could not be started.\"",
             "net_initConnection = \"The network connection could not be started.\"",
             "net_initPlayer = \"The player could not join the network game.\"",
             "net_ChasLocalClient = \"This machine is in a game already.\"",
             "net_ChasLocalServer = \"This machine hosts a game already.\"",
             "net_CinvalidOpServer = \"The host cannot do that.\"",
             "net_CinvalidSession = \"That game is not open.\"",
             "net_CnoLocalServer = \"No game is hosted on this machine.\"",
             "net_CnoNetwork = \"No network has been chosen.\"",
             "net_CnotConnected = \"Not connected to a game.\""})},
      {"locale/errors/game.txt",
       crlf({"mission_read = \"The mission file could not be read.\"",
             "mission_readOpen = \"The mission file <file> could not be opened.\"",
             "mission_readHeader = \"<file> is not a mission file this game can read.\"",
             "mission_readManager = \"The map of <file> is damaged.\"",
             "mission_readEntities = \"The entities of <file> are damaged.\"",
             "mission_readTriggers = \"The triggers of <file> are damaged.\"",
             "mission_readZones = \"The zones of <file> are damaged.\"",
             "mission_readPlayers = \"Player <num> of <file> is damaged.\"",
             "mission_readTeams = \"Team <num> of <file> is damaged.\"",
             "mission_readTimer = \"The timers of <file> are damaged.\"",
             "mission_readVars = \"The variables of <file> are damaged.\"",
             "mission_readAlign = \"The alignment of <file> is damaged.\"",
             "mission_readSpeech = \"The speech of <file> is damaged.\"",
             "mission_readObjectives = \"The objectives of <file> are damaged.\"",
             "mission_readSavedState = \"The saved game <file> cannot be restored.\"",
             "mission_connect = \"Could not join the mission.\"",
             "mission_start = \"The mission could not start.\"",
             "mission_spawn = \"The squad could not be placed.\"",
             "mission_spawnpl = \"A player's squad could not be placed.\"",
             "world_spawnp_already = \"That player is in the game already.\""})},
  };
}
