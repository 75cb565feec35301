// Feeds bytes to the game as its command line: the split into words and the
// switch parser, with fatal reports answered instead of ending the process.
// The same bytes cut at their zero bytes are the words a process is started
// with, each kept whole.

#include "main/command_line.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/report/error_record.h"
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

  std::vector<std::string> words;
  std::string all(reinterpret_cast<const char*>(data), size);
  for (std::size_t start = 0; start <= all.size();) {
    const std::size_t end = std::min(all.find('\0', start), all.size());
    words.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  std::vector<char*> argv{const_cast<char*>("kez")};
  for (std::string& word : words) argv.push_back(word.data());
  const std::vector<String> process = makeProcessArguments(static_cast<int>(argv.size()), argv.data());
  if (process.size() != words.size() + 2 || process.front() != "exeName" || !process.back().isEmpty())
    std::abort();
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (std::string(process[i + 1].text(), process[i + 1].length()) != words[i]) std::abort();
  }
  resetStartupFlags();
  parseCommandLine(process);
  return 0;
}
