#include "main/entry.h"

#include <string>

#include "main/command_line.h"
#include "main/main.h"
#include "main/report_handlers.h"
#include "platform/base/close_request.h"
#include "platform/entry/entry.h"

int winMain(const char* commandLine) {
  programArguments = makeProgramArguments(commandLine);
  installReportHandlers();
  plat::comInitialize();
  int code = gameMain(programArguments);
  plat::comUninitialize();
  programArguments.clear();
  plat::postQuitMessage(0);
  return code;
}

int runProgram(int argc, char** argv) {
  // Ctrl+C and termination signals end the game as closing its window does.
  plat::installCloseRequestSignals();
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return winMain(line.c_str());
}

int argumentMain(int argc, char** argv) {
  programArguments = makeProgramArguments(argc, argv);
  installReportHandlers();
  int code = gameMain(programArguments);
  programArguments.clear();
  return code;
}
