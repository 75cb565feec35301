#pragma once
// keztool pack / unpack: standard input through the compressed-body file
// classes to standard output.

#include <span>

int runPack(std::span<char*> args);
int runUnpack(std::span<char*> args);
