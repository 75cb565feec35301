#pragma once
// keztool sample-data <folder>: writes the data tree the game runs on into
// <folder>/core, made entirely from this program's own tables.

#include <span>

int runSampleData(std::span<char*> args);
