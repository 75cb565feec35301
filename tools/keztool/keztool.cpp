// keztool: the maintainer's tool. `keztool <command> [args]`; `keztool help`
// lists the commands.

#include <cstdio>
#include <cstring>
#include <span>

#include "tools/keztool/command.h"

namespace {

void usage(std::FILE* out) {
  std::fputs("usage: keztool <command> [arguments]\n\ncommands:\n", out);
  for (const KeztoolCommand& command : keztoolCommands())
    std::fprintf(out, "  %-10s %s\n", command.name, command.summary);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "help") == 0 || std::strcmp(argv[1], "--help") == 0) {
    usage(argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  for (const KeztoolCommand& command : keztoolCommands()) {
    if (std::strcmp(argv[1], command.name) == 0) return command.run(std::span<char*>(argv + 2, argc - 2));
  }
  std::fprintf(stderr, "keztool: unknown command '%s'\n", argv[1]);
  usage(stderr);
  return 2;
}
