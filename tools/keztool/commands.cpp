/*
 * Gathers the tool's subcommands into one table, each row tying the name typed on the command line
 * to its summary and to the function that runs it. A new subcommand needs its header included here
 * and a row of its own. Row order matters, because callers get the rows as they stand.
 */
#include "tools/keztool/command.h"
#include "tools/keztool/dict_command.h"
#include "tools/keztool/ent_command.h"
#include "tools/keztool/fs_command.h"
#include "tools/keztool/img_command.h"
#include "tools/keztool/map_command.h"
#include "tools/keztool/mission_command.h"
#include "tools/keztool/pack_command.h"
#include "tools/keztool/replay_command.h"
#include "tools/keztool/sample_data_command.h"

std::span<const KeztoolCommand> keztoolCommands() {
  // Static, because the returned span only points at the array: a plain local would be gone by the
  // time the caller read it. The span takes its length from the array.
  static const KeztoolCommand commands[] = {
      {"pack", "compress standard input into a compressed body on standard output", runPack},
      {"unpack", "expand a compressed body from standard input to standard output", runUnpack},
      {"sample-data", "write the sample data tree the game runs on into <folder>/core", runSampleData},
      {"fs", "read through the game's file manager: fs [-path FOLDERS]... cat|which|ls PATH", runFs},
      {"dict",
       "parse a dictionary file as the game would and write it back: dict [-path FOLDERS]... dump FILE",
       runDict},
      {"img", "pictures through the game's image format manager: img info FILE | img convert [-q Q] IN OUT",
       runImg},
      {"map",
       "map files through the map's own readers: map [-path FOLDERS]... dump FILE | render MAPFILE OUT.bmp",
       runMap},
      {"ent", "print an entity file's header, class and records: ent [-path FOLDERS]... dump FILE", runEnt},
      {"mission", "print a mission or saved game's header and sections: mission [-path FOLDERS]... dump FILE",
       runMission},
      {"replay", "print a replay's blocks and frames as the game reads them: replay [-path FOLDERS]... dump FILE", runReplay},
  };
  return commands;
}
