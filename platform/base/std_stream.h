#pragma once
// The process's standard streams, as the debug log and the debugger stream use
// them.

#include <cstddef>

namespace plat {

// One block read from standard input / written to standard output; the number
// of bytes moved, 0 at the end of input.
int stdRead(void* data, int count);
int stdWrite(const void* data, int count);
// Writes out what standard output holds; -1 when it cannot, else 0.
int stdFlush();
// Standard output without buffering, so nothing is lost when the process ends
// at once.
void stdUnbuffered();
// Text for the person at the terminal, on standard error at once.
void errorOutput(const char* text);

// The debugger's output stream. There is no debugger channel here: the text
// goes to standard error.
void debugOutput(const char* text, std::size_t length);

}  // namespace plat
