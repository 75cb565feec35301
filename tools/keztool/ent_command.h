#pragma once
// keztool ent dump: an entity file read as the game reads it and printed
// record by record.

#include <span>

int runEnt(std::span<char*> args);
