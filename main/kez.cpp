// The game.

#include "main/entry.h"

int main(int argc, char** argv) { return runProgram(argc, argv); }
