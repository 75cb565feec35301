// The game as a process: the usage text and exit code of a bad switch, the
// start-up lines and clean end of the run command on the sample data, a
// failed start-up (no tables, no desktop, no data folder), and the crash log
// after an exception escapes the loop. A fatal error's text is printed
// once, followed by the game's own closing line.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/file/manager/file_manager.h"
#include "engine/text/dictionary.h"
#include "tests/support/game_folder_test.h"
#include "tests/support/process_support.h"

namespace {

namespace fs = std::filesystem;
using process_support::quoted;
using process_support::readAll;

const char* const usage =
    "\n\nVorlane: Wardens of Kelm\nCommand Line Options\n\n-m -nomusic\t: Music off\n"
    "-s -nosound\t: Sound off\n-p -profile\t\t: Turn profiling on\n-g -gdi\t\t: Use Windows GDI\n"
    "-w -window\t: Windowed mode\n-f -fullscreen\t: Fullscreen mode\n-path [path]\t: Path to game/mod files\n";

const std::vector<std::string> doneLines = {
    "Done: fileManager.create()",       "Done: fileManager.setSearchPath()",
    "Done: options.loadConfig()",       "Done: eventManager.create()",
    "Done: timeManager.create()",       "Done: displayManager.create()",
    "Done: imageFormatManager.create()", "Done: renderManager.create()",
    "Done: styleManager.create()",      "Done: gameCursors.create()",
    "Done: gameData.create()",          "Done: displayManager.createDisplay()",
    "Done: display->setMode()",         "Done: renderManager.createRender()",
    "Done: new WWindowManager()",
};

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

class GameProcess : public GameFolderTest {
 protected:
  // Runs a program of the build in the game folder, with no desktop and the
  // crash log in the test's folder; standard output and error together. The
  // environment's words go to env after the desktop is taken away: SDL's
  // window-less video driver unless they say otherwise. The prefix goes
  // before the program (a command that runs it).
  int run(const char* program, const std::string& arguments,
          const std::string& environment = "SDL_VIDEODRIVER=dummy", const std::string& prefix = std::string()) {
    std::string command = "cd " + quoted(folder_ / "game") +
                          " && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + environment +
                          " KEZ_LOG_DIR=" + quoted(folder_ / "logs") + " " + prefix + quoted(bin_ / program) + " " +
                          arguments + " > " + quoted(folder_ / "output") + " 2>&1";
    int status = std::system(command.c_str());
    output_ = readAll(folder_ / "output");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string output_;
};

TEST_F(GameProcess, UnknownSwitchPrintsTheUsageAndEndsWithCode3) {
  for (const char* arguments : {"-x", "-gx", "-w -path data -q"}) {
    SCOPED_TRACE(arguments);
    EXPECT_EQ(run("kez", arguments), 3);
    const std::string report = std::string("main(302): **fatal error**: ") + usage + "\n";
    // The text once (no box can be shown), then the game's closing line.
    EXPECT_EQ(output_, report + "The game has stopped after a fatal error.\n");
  }
}

std::vector<std::string> startUpLines(const std::string& output) {
  std::vector<std::string> done;
  for (const std::string& line : lines(output)) {
    if (line.rfind("Done: ", 0) == 0) done.push_back(line);
  }
  return done;
}

TEST_F(GameProcess, RunCommandStartsInOrderAndEndsCleanly) {
  makeSampleData();
  // Whether the machine has sound decides only what the sound manager
  // reports after the start-up lines.
  EXPECT_EQ(run("kez", ""), 0);
  EXPECT_EQ(startUpLines(output_), doneLines);
  // Windowed, without sound, and with a folder searched before "core":
  // nothing but the start-up lines, and an empty crash log.
  fs::create_directories(folder_ / "game" / "mods");
  EXPECT_EQ(run("kez", "-w -nosound -path mods"), 0);
  EXPECT_EQ(lines(output_), doneLines);
  EXPECT_EQ(crashLog(), "");
  // A folder given that is not there (a mistyped name) is told; the run
  // goes on without it. One there in another letter case is found.
  EXPECT_EQ(run("kez", "-w -nosound -path MODS -path mods/typo"), 0);
  std::vector<std::string> got = lines(output_);
  ASSERT_EQ(got.size(), doneLines.size() + 1) << output_;
  const std::string looked = (fs::canonical(folder_ / "game") / "mods" / "typo").string();
  EXPECT_EQ(got[2].rfind("options_seam(", 0), 0u) << got[2];
  EXPECT_NE(
      got[2].find("): warning: The folder mods/typo given with -path was not found: the game looked for " +
                  looked + "; no file is read from it"),
      std::string::npos)
      << got[2];
  got.erase(got.begin() + 2);
  EXPECT_EQ(got, doneLines);
}

// Whatever follows -path, the game starts and ends as usual; a folder it
// cannot search is told once, by what stands in its way, and the run goes
// on without it.
TEST_F(GameProcess, PathSwitchValuesAreSearchedOrTold) {
  makeSampleData();
  fs::create_directories(folder_ / "game" / "mods");
  std::ofstream(folder_ / "game" / "mods.txt") << "not a folder";
  const std::string game = fs::canonical(folder_ / "game").string();
  const std::string absolute = game + "/mods";
  const std::string odd = "\xff\xfe mods";
  const std::string longName(3000, 'a');
  const struct {
    const char* name;
    std::string arguments;
    std::string warning;  // empty: none
  } cases[] = {
      {"a last -path takes the empty entry", "-path", ""},
      {"an empty folder name adds nothing", "-path '' -path mods", ""},
      {"an absolute folder", "-path " + quoted(absolute), ""},
      {"the same folder twice", "-path mods -path mods", ""},
      {"a file in place of the folder", "-path mods.txt",
       "The folder mods.txt given with -path is not a folder: the game found a file at " + game +
           "/mods.txt; no file is read from it"},
      {"a name that is not text", "-path " + quoted(odd),
       "The folder " + odd + " given with -path was not found: the game looked for " + game + "/" + odd +
           "; no file is read from it"},
      // A report holds at most 999 characters: the rest of the name is cut.
      {"a very long name", "-path " + longName, "The folder " + longName.substr(0, 900)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run("kez", "-w -nosound " + c.arguments), 0);
    std::vector<std::string> got = lines(output_);
    if (c.warning.empty()) {
      EXPECT_EQ(got, doneLines) << output_;
      continue;
    }
    ASSERT_EQ(got.size(), doneLines.size() + 1) << output_;
    EXPECT_EQ(got[2].rfind("options_seam(", 0), 0u) << got[2];
    EXPECT_NE(got[2].find("): warning: " + c.warning), std::string::npos) << got[2];
    got.erase(got.begin() + 2);
    EXPECT_EQ(got, doneLines);
  }
}

// The shell hands a folder whose name holds a space over as one word: it
// is that folder that is searched first, and that takes the settings.
TEST_F(GameProcess, FolderWithASpaceInItsNameIsOneFolder) {
  makeSampleData();
  fs::create_directories(folder_ / "game" / "my mods");
  fs::create_directories(folder_ / "game" / "my");
  EXPECT_EQ(run("kez", "-w -nosound -path 'my mods'"), 0);
  EXPECT_EQ(lines(output_), doneLines);
  EXPECT_TRUE(fs::exists(folder_ / "game" / "my mods" / "kez.cfg"));
  EXPECT_FALSE(fs::exists(folder_ / "game" / "my" / "kez.cfg"));
}

// Started with its output going to a reader that is gone (a launcher that
// has ended, a pager closed), the game runs on and ends as usual: what it
// writes there is lost, not the game and its settings.
TEST_F(GameProcess, OutputToAReaderThatIsGoneDoesNotEndTheGame) {
  makeSampleData();
  const fs::path config = folder_ / "game" / "core" / "kez.cfg";
  fs::remove(config);
  const fs::path status = folder_ / "status";
  {
    // The reader ends at once; the game starts when it is surely gone.
    std::ofstream script(folder_ / "closed_pipe.sh");
    script << "cd " << quoted(folder_ / "game") << "\n"
           << "(sleep 1; env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy KEZ_LOG_DIR="
           << quoted(folder_ / "logs") << " " << quoted(bin_ / "kez")
           << " -w -nosound -path missing; echo $? > " << quoted(status) << ") 2>&1 | true\n";
  }
  ASSERT_EQ(std::system(("sh " + quoted(folder_ / "closed_pipe.sh")).c_str()), 0);
  EXPECT_EQ(readAll(status), "0\n");
  EXPECT_TRUE(fs::exists(config));
  // The warning of the run still reaches the crash log.
  EXPECT_NE(crashLog().find("given with -path was not found"), std::string::npos) << crashLog();
}

// Without the sample mission the menu root shows its scene, which reads
// the sample map section on its first frame; a cut section is told.
TEST_F(GameProcess, TheFirstFrameReadsTheSampleMap) {
  makeSampleData();
  fs::remove(folder_ / "game" / "core" / "missions" / "sample.mission");
  const fs::path section = folder_ / "game" / "core" / "maps" / "sample.map";
  const std::string whole = readAll(section);
  ASSERT_GT(whole.size(), 1000u);
  {
    std::ofstream cut(section, std::ios::binary | std::ios::trunc);
    cut << whole.substr(0, 600);
  }
  EXPECT_EQ(run("kez", "-w -nosound"), 0);
  std::vector<std::string> got = lines(output_);
  // The reader may warn first about the record it was cut in.
  ASSERT_GT(got.size(), doneLines.size()) << output_;
  EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 15), doneLines);
  EXPECT_NE(got.back().find("warning: The sample map maps/sample.map could not be read"), std::string::npos)
      << got.back();
}

TEST_F(GameProcess, MissingTablesEndStartUpWithCode1) {
  // The language tables are there (start-up would end at their check
  // before), the game tables are not.
  makeSampleData();
  fs::remove_all(folder_ / "game" / "core" / "tables");
  EXPECT_EQ(run("kez", ""), 1);
  std::vector<std::string> got = lines(output_);
  ASSERT_EQ(got.size(), 11u);
  EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 10),
            std::vector<std::string>(doneLines.begin(), doneLines.begin() + 10));
  EXPECT_NE(got[10].find("warning: Couldnt find file aitables.txt"), std::string::npos);
  EXPECT_EQ(crashLog(), "\"" + got[10] + "\"\r\n");
}

TEST_F(GameProcess, NoWindowIsSaidOnceAndEndsStartUpWithCode1) {
  // Without a desktop the game used to run one frame in a window nobody
  // sees and end with 0, saying nothing.
  makeSampleData();
  const struct {
    const char* environment;
    const char* why;
  } cases[] = {
      {"", "neither DISPLAY nor WAYLAND_DISPLAY is set, so there is no desktop to open it on"},
      {"DISPLAY=:77", "the X display \":77\" (DISPLAY) cannot be reached"},
      // An empty SDL_VIDEODRIVER asks for nothing: the desktop named is
      // still the one tried, not a window only in memory that nobody sees.
      {"SDL_VIDEODRIVER= DISPLAY=:77", "the X display \":77\" (DISPLAY) cannot be reached"},
  };
  for (const auto& c : cases) {
    for (const char* switches : {"-s", "-gs"}) {
      SCOPED_TRACE(std::string(c.environment) + " " + switches);
      EXPECT_EQ(run("kez", switches, c.environment), 1);
      std::vector<std::string> got = lines(output_);
      ASSERT_EQ(got.size(), 6u) << output_;
      EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 5),
                std::vector<std::string>(doneLines.begin(), doneLines.begin() + 5));
      EXPECT_EQ(got[5].rfind("display_manager(", 0), 0u) << got[5];
      EXPECT_NE(got[5].find(std::string("): warning: No window could be opened: ") + c.why),
                std::string::npos)
          << got[5];
      EXPECT_EQ(crashLog(), "\"" + got[5] + "\"\r\n");
    }
  }
}

TEST_F(GameProcess, StartedOutsideADataFolderItSaysWhereItLooked) {
  // The game folder holds no "core" folder: the first language table fails,
  // as a fatal error, after a warning that names the folder looked for, or
  // the file found in its place.
  const std::string looked = (fs::canonical(folder_ / "game") / "core").string();
  const struct {
    const char* name;
    bool fileInItsPlace;
    std::string warning;
  } cases[] = {
      {"no core", false,
       "The data folder core/ was not found: the game looked for " + looked +
           "/ (start the game in the folder that holds core/)"},
      {"a file named core", true,
       "The data folder core/ is not a folder: the game found a file at " + looked +
           " (start the game in the folder that holds core/)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.fileInItsPlace) std::ofstream(folder_ / "game" / "core") << "not a folder";
    EXPECT_EQ(run("kez", "-s"), 3);
    const std::vector<std::string> got = lines(output_);
    ASSERT_EQ(got.size(), 5u) << output_;
    EXPECT_EQ(got[0], doneLines[0]);
    EXPECT_EQ(got[1], doneLines[1]);
    EXPECT_EQ(got[2].rfind("options_seam(", 0), 0u) << got[2];
    EXPECT_NE(got[2].find("): warning: " + c.warning), std::string::npos) << got[2];
    EXPECT_EQ(got[3], "language(119): **fatal error**: Failed to parse: gui/gui_text.txt");
    EXPECT_EQ(got[4], "The game has stopped after a fatal error.");
    // The crash log tells the same, not what an earlier run left there.
    EXPECT_EQ(crashLog(), "\"" + got[2] + "\"\r\n\"" + got[3] + "\"\r\n");
  }
}

TEST_F(GameProcess, ExceptionEscapingTheLoopLeavesTheCrashLog) {
  if (!fs::exists(bin_ / "kez_throwing_loop")) GTEST_SKIP() << "no kez_throwing_loop";
  makeSampleData();
  EXPECT_EQ(run("kez_throwing_loop", "-nosound"), 3);
  EXPECT_EQ(crashLog(),
            "\"main(486): warning: escaped the loop at 100%s\"\r\n"
            "\"main(488): **fatal error**: escaped the loop at 100%s\"\r\n");
  std::vector<std::string> got = lines(output_);
  ASSERT_GE(got.size(), 17u);
  EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 15), doneLines);
  EXPECT_EQ(got[15], "main(486): warning: escaped the loop at 100%s");
  EXPECT_EQ(got[16], "main(488): **fatal error**: escaped the loop at 100%s");
  EXPECT_EQ(got.size(), 18u) << output_;
  EXPECT_EQ(got.back(), "The game has stopped after a fatal error.");
}

// A FIFO in the configuration file's place neither holds start-up nor the
// writing back at the end: it is refused with a warning, and the run goes on
// with the defaults.
TEST_F(GameProcess, FifoInTheConfigurationsPlaceIsRefused) {
  makeSampleData();
  const fs::path config = folder_ / "game" / "core" / "kez.cfg";
  fs::remove(config);
  ASSERT_EQ(std::system(("mkfifo " + quoted(config)).c_str()), 0);
  EXPECT_EQ(run("kez", "-nosound", "SDL_VIDEODRIVER=dummy", "timeout 60 "), 0);
  EXPECT_EQ(startUpLines(output_), doneLines);
  EXPECT_NE(output_.find("core/kez.cfg is not a regular file"), std::string::npos) << output_;
  EXPECT_EQ(fs::status(config).type(), fs::file_type::fifo);
}

// The tables of the sample data hold every key the game tables read, with
// rows as long as the lists they belong to.
TEST_F(GameProcess, SampleTablesHoldTheGameTables) {
  makeSampleData();
  String savedPath = fileManager.searchPath();
  fileManager.setSearchPath((folder_.string() + "/game/core/").c_str());
  Dictionary ai;
  ASSERT_TRUE(ai.Load("tables/aitable.txt"));
  auto count = [](const Dictionary& table, const char* key) {
    std::vector<String> tokens;
    return Dictionary::splitTokens(table.Find(key), tokens);
  };
  auto rows = [](const Dictionary& table, const char* key) {
    std::vector<String> rowTokens;
    Dictionary::splitTokens(table.Find(key), rowTokens);
    std::vector<std::uint32_t> cells;
    for (const String& row : rowTokens) {
      std::vector<String> cellTokens;
      cells.push_back(Dictionary::splitTokens(row, cellTokens));
    }
    return cells;
  };
  const std::uint32_t natures = count(ai, "natures");
  const std::uint32_t events = count(ai, "events");
  const std::uint32_t demeanours = count(ai, "demeanours");
  EXPECT_GT(natures, 0u);
  EXPECT_GT(events, 0u);
  EXPECT_GT(demeanours, 0u);
  EXPECT_EQ(count(ai, "starting_demeanours"), demeanours);
  EXPECT_EQ(rows(ai, "demeanours_versus_natures"), std::vector<std::uint32_t>(natures, demeanours));
  EXPECT_EQ(rows(ai, "demeanours_versus_events"), std::vector<std::uint32_t>(events, demeanours));
  // The brains bind these names exactly.
  const auto names = [&ai](const char* key) {
    std::vector<String> tokens;
    Dictionary::splitTokens(ai.Find(key), tokens);
    std::vector<std::string> out;
    for (const String& token : tokens) out.emplace_back(token.text());
    return out;
  };
  EXPECT_EQ(names("demeanours"),
            (std::vector<std::string>{"Attack", "MoveFlee", "MoveCover", "MoveWander", "MiscAssistHeal",
                                      "MiscEatCorpse", "MiscLayTrap", "MiscDisarmTrap", "MiscTriggerAlarm",
                                      "MiscInvestigate"}));
  EXPECT_EQ(names("natures"),
            (std::vector<std::string>{"Default", "Coward", "Looter", "RepairBot", "Dummy"}));
  EXPECT_EQ(names("events"), (std::vector<std::string>{"seeTarget", "seeCorpse", "tookDamage", "hearCombat",
                                                       "caughtThief", "ovverideFlee", "seeTrap"}));

  Dictionary races;
  ASSERT_TRUE(races.Load("tables/races.txt"));
  for (const char* trait : {"Human", "Grevan", "Mutant", "Skarnel", "Critter", "Skimrod", "Hand Held Nuke", "Dog",
                            "Object"}) {
    SCOPED_TRACE(trait);
    EXPECT_EQ(count(races, (std::string("statbase_") + trait).c_str()), 3u);
  }
  for (const char* physical : {"Humanoid", "Skarnel", "Cockroach", "Skimrod", "Hand Held Nuke", "Dog", "Wasp",
                               "Vexback", "GiantRat", "Oxlow", "Komodo", "GunTurret01", "Tank", "Trekker",
                               "Scouter", "APC", "DuneBuggy", "Object"}) {
    SCOPED_TRACE(physical);
    EXPECT_EQ(count(races, (std::string("locmap_") + physical).c_str()), 8u);
  }
  EXPECT_GT(count(races, "usable_races"), 0u);
  const std::uint32_t punches = count(races, "punch_entities");
  const std::uint32_t kicks = count(races, "kick_entities");
  EXPECT_GT(punches, 0u);
  EXPECT_GT(kicks, 0u);
  for (std::uint32_t cells : rows(races, "punch_table")) EXPECT_EQ(cells, 6u);
  for (std::uint32_t cells : rows(races, "kick_table")) EXPECT_EQ(cells, 6u);
  fileManager.setSearchPath(savedPath);
}

}  // namespace
