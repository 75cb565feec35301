#include "main/entry.h"

#include <utility>
#include <vector>

#include "main/command_line.h"
#include "main/main.h"
#include "main/report_handlers.h"
#include "platform/base/close_request.h"
#include "platform/entry/entry.h"

namespace {

int runGame(std::vector<String> arguments) {
  programArguments = std::move(arguments);
  installReportHandlers();
  plat::comInitialize();
  int code = gameMain(programArguments);
  plat::comUninitialize();
  programArguments.clear();
  plat::postQuitMessage(0);
  return code;
}

}  // namespace

int winMain(const char* commandLine) { return runGame(makeProgramArguments(commandLine)); }

int runProgram(int argc, char** argv) {
  // Before anything opens a file: one the process was started without would
  // otherwise be taken by it, and the log on standard error written there.
  plat::openStandardStreams();
  // Ctrl+C and termination signals end the game as closing its window does;
  // a reader of its output that is gone does not end it at all.
  plat::installCloseRequestSignals();
  plat::ignoreBrokenPipes();
  return runGame(makeProcessArguments(argc, argv));
}

int argumentMain(int argc, char** argv) {
  programArguments = makeProgramArguments(argc, argv);
  installReportHandlers();
  int code = gameMain(programArguments);
  programArguments.clear();
  return code;
}
