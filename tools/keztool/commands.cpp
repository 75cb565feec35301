#include "tools/keztool/command.h"
#include "tools/keztool/fs_command.h"
#include "tools/keztool/pack_command.h"

std::span<const KeztoolCommand> keztoolCommands() {
  static const KeztoolCommand commands[] = {
      {"pack", "compress standard input into a compressed body on standard output", runPack},
      {"unpack", "expand a compressed body from standard input to standard output", runUnpack},
      {"fs", "read through the game's file manager: fs [-path FOLDERS]... cat|which|ls PATH", runFs},
  };
  return commands;
}
