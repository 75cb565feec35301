#pragma once
// Where the process starts: the command line becomes the argument list, the
// report handlers and the log stream are installed, and the game's main
// runs.

// The entry on a whole command-line text. Answers the exit code.
int winMain(const char* commandLine);

// The entry of the process: termination signals become close requests,
// then the game runs as from winMain on the words after the program's
// name, each taken whole as the system handed it over.
int runProgram(int argc, char** argv);

// The entry on a conventional argument array (entry 0 kept as it is), which
// leaves out the component-library calls. The process does not use it.
int argumentMain(int argc, char** argv);
