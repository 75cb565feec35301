// Feeds bytes to the game as its command line: the split into words and the
// switch parser, with fatal reports answered instead of ending the process.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/report/error_record.h"
#include "main/command_line.h"
#include "main/main.h"
#include "main/startup_flags.h"

namespace {

int quiet(const char*) { return 1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fatalErrorRecord.handler = quiet;
  warningRecord.handler = quiet;
  // The line ends at its first zero byte, as a C command line does.
  const std::string line(reinterpret_cast<const char*>(data), size);
  resetStartupFlags();
  const std::vector<String> arguments = makeProgramArguments(line.c_str());
  if (arguments.size() < 2 || arguments.front() != "exeName" || !arguments.back().isEmpty()) std::abort();
  for (std::size_t i = 1; i + 1 < arguments.size(); ++i) {
    const String& word = arguments[i];
    if (word.isEmpty() || word.find(" ") >= 0) std::abort();
  }
  parseCommandLine(arguments);
  return 0;
}
