#include "main/main.h"

#include <exception>

#include "engine/file/file.h"
#include "engine/profile/profile.h"
#include "engine/report/debug_log.h"
#include "engine/report/error_record.h"
#include "engine/report/exception.h"
#include "main/crash_log.h"
#include "main/game_application.h"
#include "main/startup_flags.h"
#include "platform/base/process.h"

std::vector<String> programArguments;

const char* const usageText =
    "\n\nVorlane: Wardens of Kelm\n"
    "Command Line Options\n\n"
    "-m -nomusic\t: Music off\n"
    "-s -nosound\t: Sound off\n"
    "-p -profile\t\t: Turn profiling on\n"
    "-g -gdi\t\t: Use Windows GDI\n"
    "-w -window\t: Windowed mode\n"
    "-f -fullscreen\t: Fullscreen mode\n"
    "-path [path]\t: Path to game/mod files\n";

namespace {

bool isWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

void parseCommandLine(const std::vector<String>& arguments) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const String& argument = arguments[i];
    if (argument == "-gdi") {
      useGdi = true;
    } else if (argument == "-nomusic") {
      musicEnabled = false;
    } else if (argument == "-profile") {
      profileSwitch = !profileSwitch;
    } else if (argument == "-nosound") {
      soundEnabled = false;
    } else if (argument == "-window") {
      fullscreen = false;
    } else if (argument == "-fullscreen") {
      fullscreen = true;
    } else if (argument == "-path") {
      // The list always ends in an empty entry, so a last "-path" takes it.
      if (i + 1 >= arguments.size()) break;
      const String& folder = arguments[++i];
      if (searchPathSwitch.isEmpty()) {
        searchPathSwitch = folder;
      } else {
        searchPathSwitch.append(";");
        searchPathSwitch.append(folder);
      }
    } else {
      parseShortSwitches(argument.text());
    }
  }
}

void parseShortSwitches(const char* text) {
  const char* p = text;
  while (*p == '-') {
    ++p;
    for (; *p != 0 && !isWhiteSpace(*p); ++p) {
      switch (*p) {
        case 'f':
          fullscreen = true;
          break;
        case 'g':
          useGdi = true;
          break;
        case 'm':
          musicEnabled = false;
          break;
        case 'p':
          profileSwitch = !profileSwitch;
          break;
        case 's':
          soundEnabled = false;
          break;
        case 'w':
          fullscreen = false;
          break;
        default:
          reportFatal("main", 302, "%s", usageText);
          break;
      }
    }
    while (isWhiteSpace(*p)) ++p;
  }
}

namespace {

// What an exception escaping the application leaves: the warning, the crash
// log, then the same text as a fatal error. The text is the report's text as
// it is: it may hold '%'.
int endAfterEscape(const char* text) {
  reportWarning("main", 486, "%s", text);
  dumpLog();
  reportFatal("main", 488, "%s", text);
  return plat::exitFatal;
}

}  // namespace

int gameMain(const std::vector<String>& arguments) {
  bool started = false;
  try {
    {
      GameApplication application;
      parseCommandLine(arguments);
      if (profileSwitch) enableProfiling();
      started = application.init();
      if (started) application.run();
      application.uninit();
      if (profileSwitch) {
        if (File* log = DebugLog::stream()) printProfileReport(*log);
      }
    }
    dumpLog();
  } catch (const Exception& escaped) {
    const String text = escaped.message();
    return endAfterEscape(text.text());
  } catch (const std::exception& escaped) {
    // The engine refuses an allocation it cannot make with std::bad_alloc;
    // left to std::terminate it would end the game with no crash log.
    return endAfterEscape(escaped.what());
  }
  // A failed start-up must not look like success to whoever started us.
  return started ? plat::exitOk : plat::exitStartupFailed;
}
