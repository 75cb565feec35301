// The command line: splitting into words, the argument list, the long and
// short switches, and the usage text for a letter that does not exist.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/command_line.h"
#include "main/main.h"
#include "main/startup_flags.h"
#include "tests/support/report_capture.h"

namespace {

using Strings = std::vector<std::string>;

Strings toStd(const std::vector<String>& strings) {
  Strings out;
  for (const String& s : strings) out.emplace_back(s.text(), s.length());
  return out;
}

TEST(CommandLine, SplitsAtSpacesOnly) {
  const struct {
    const char* line;
    Strings words;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"-w", {"-w"}},
      {"-w  -path  data", {"-w", "-path", "data"}},
      {"  leading and trailing  ", {"leading", "and", "trailing"}},
      {"tab\tinside -p", {"tab\tinside", "-p"}},
      {"\"quoted folder\" -s", {"\"quoted", "folder\"", "-s"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(toStd(splitCommandLine(c.line)), c.words);
  }
}

TEST(CommandLine, ArgumentListStartsWithExeNameAndEndsEmpty) {
  const struct {
    const char* line;
    Strings arguments;
  } cases[] = {
      {"", {"exeName", ""}},
      {"-w -p", {"exeName", "-w", "-p", ""}},
      {"-path  a", {"exeName", "-path", "a", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(toStd(makeProgramArguments(c.line)), c.arguments);
  }
  char program[] = "/usr/games/kez";
  char word[] = "two words";
  char* argv[] = {program, word};
  EXPECT_EQ(toStd(makeProgramArguments(2, argv)), (Strings{"/usr/games/kez", "two words", ""}));
}

// The process's words arrive split already: each stays whole, so a folder
// with a space in its name is one folder, and an empty word is the folder
// "-path" takes rather than the switch after it.
TEST(CommandLine, ProcessWordsStayWhole) {
  char program[] = "/usr/games/kez";
  char path[] = "-path";
  char folder[] = "my mods";
  char empty[] = "";
  char window[] = "-w";
  char* argv[] = {program, path, folder, path, empty, window};
  const std::vector<String> arguments = makeProcessArguments(6, argv);
  EXPECT_EQ(toStd(arguments), (Strings{"exeName", "-path", "my mods", "-path", "", "-w", ""}));
  resetStartupFlags();
  parseCommandLine(arguments);
  EXPECT_EQ(std::string(searchPathSwitch.text()), "my mods;");
  EXPECT_FALSE(fullscreen);
  resetStartupFlags();
}

struct Flags {
  bool useGdi, musicEnabled, profileSwitch, soundEnabled, fullscreen;
  const char* searchPath;
};

bool operator==(const Flags& a, const Flags& b) {
  return a.useGdi == b.useGdi && a.musicEnabled == b.musicEnabled && a.profileSwitch == b.profileSwitch &&
         a.soundEnabled == b.soundEnabled && a.fullscreen == b.fullscreen && std::string(a.searchPath) == b.searchPath;
}

void PrintTo(const Flags& f, std::ostream* out) {
  *out << "gdi=" << f.useGdi << " music=" << f.musicEnabled << " profile=" << f.profileSwitch
       << " sound=" << f.soundEnabled << " fullscreen=" << f.fullscreen << " path='" << f.searchPath << "'";
}

Flags current() { return {useGdi, musicEnabled, profileSwitch, soundEnabled, fullscreen, searchPathSwitch.text()}; }

TEST(CommandLine, Switches) {
  const Flags start = {false, true, false, true, true, ""};
  const struct {
    const char* line;
    Flags expected;
  } cases[] = {
      {"", start},
      {"-gdi -nomusic -nosound", {true, false, false, false, true, ""}},
      {"-g -m -s", {true, false, false, false, true, ""}},
      {"-gms", {true, false, false, false, true, ""}},
      {"-window", {false, true, false, true, false, ""}},
      {"-window -fullscreen", start},
      {"-fw", {false, true, false, true, false, ""}},
      {"-wf", start},
      {"-profile", {false, true, true, true, true, ""}},
      {"-p", {false, true, true, true, true, ""}},
      {"-p -p", start},
      {"-pp", start},
      {"-profile -p", start},
      {"-path a", {false, true, false, true, true, "a"}},
      {"-path a -path b", {false, true, false, true, true, "a;b"}},
      // A last "-path" takes the empty entry that ends the list.
      {"-path", start},
      {"-path a -path", {false, true, false, true, true, "a;"}},
      // "-path" takes the next word whatever it is.
      {"-path -w", {false, true, false, true, true, "-w"}},
      // Words without '-' are ignored, long switches compare whole.
      {"window w gdi", start},
      {"-", start},
      // A tab ends a run of letters; another '-' after it starts a new one.
      {"-w\t-f", start},
      {"-s\tx", {false, true, false, false, true, ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    resetStartupFlags();
    parseCommandLine(makeProgramArguments(c.line));
    EXPECT_EQ(current(), c.expected);
  }
  resetStartupFlags();
}

TEST(CommandLine, UnknownLetterReportsTheUsageText) {
  const std::string usage =
      "\n\nVorlane: Wardens of Kelm\nCommand Line Options\n\n-m -nomusic\t: Music off\n"
      "-s -nosound\t: Sound off\n-p -profile\t\t: Turn profiling on\n-g -gdi\t\t: Use Windows GDI\n"
      "-w -window\t: Windowed mode\n-f -fullscreen\t: Fullscreen mode\n-path [path]\t: Path to game/mod files\n";
  EXPECT_EQ(usageText, usage);
  const struct {
    const char* line;
    std::size_t reports;
  } cases[] = {{"-x", 1}, {"-gx", 1}, {"-w -x", 1}, {"-xy", 2}, {"--w", 1}, {"-W", 1}, {"-w", 0}, {"x", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    resetStartupFlags();
    ReportCapture fatals(fatalErrorRecord, 1);
    parseCommandLine(makeProgramArguments(c.line));
    ASSERT_EQ(fatals.count(), c.reports);
    for (const std::string& text : fatals.texts()) EXPECT_EQ(text, "main(302): **fatal error**: " + usage + "\n");
  }
  resetStartupFlags();
}

}  // namespace
