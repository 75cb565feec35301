#pragma once
// A keztool subcommand: its name, a one-line summary and its entry.

#include <span>

struct KeztoolCommand {
  const char* name;
  const char* summary;
  int (*run)(std::span<char*> args);  // args after the subcommand's name
};

// Every subcommand, in the order the usage text lists them.
std::span<const KeztoolCommand> keztoolCommands();
