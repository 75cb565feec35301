// keztool: the maintainer's tool. `keztool <command> [args]`; `keztool help`
// lists the commands.

#include <cstdio>
#include <cstring>
#include <span>

#include "platform/entry/entry.h"
#include "tools/keztool/command.h"
#include "tools/keztool/game_mount.h"

namespace {

void usage(std::FILE* out) {
  std::fputs("usage: keztool <command> [arguments]\n\ncommands:\n", out);
  for (const KeztoolCommand& command : keztoolCommands())
    std::fprintf(out, "  %-10s %s\n", command.name, command.summary);
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything opens a file: a standard stream the process was started
  // without would otherwise be taken by it, and messages written there.
  plat::ClosedStandardStreams closed;
  plat::openStandardStreams(&closed);
  noteClosedStandardStreams(closed);
  if (argc < 2 || std::strcmp(argv[1], "help") == 0 || std::strcmp(argv[1], "--help") == 0) {
    if (argc < 2) {
      usage(stderr);
      return 2;
    }
    // Asked for, the usage text is the output: one that did not arrive is
    // no success.
    usage(stdout);
    if (!streamDelivered(stdout)) {
      std::fputs("keztool: cannot write standard output\n", stderr);
      return 1;
    }
    return 0;
  }
  for (const KeztoolCommand& command : keztoolCommands()) {
    if (std::strcmp(argv[1], command.name) == 0) return command.run(std::span<char*>(argv + 2, argc - 2));
  }
  std::fprintf(stderr, "keztool: unknown command '%s'\n", argv[1]);
  usage(stderr);
  return 2;
}
