/*
 * Moves blocks and text through C stdio, with non-positive counts moving nothing and standard
 * error flushed after every write.
 */
#include "platform/base/std_stream.h"

#include <cstdio>

namespace plat {

// A short count can mean end of input or a read error.
int stdRead(void* data, int count) {
  if (count <= 0) return 0;
  return static_cast<int>(std::fread(data, 1, static_cast<std::size_t>(count), stdin));
}

int stdWrite(const void* data, int count) {
  if (count <= 0) return 0;
  return static_cast<int>(std::fwrite(data, 1, static_cast<std::size_t>(count), stdout));
}

int stdFlush() { return std::fflush(stdout) == 0 ? 0 : -1; }

// setvbuf has to come before any other operation on stdout.
void stdUnbuffered() { std::setvbuf(stdout, nullptr, _IONBF, 0); }

void errorOutput(const char* text) {
  if (text == nullptr) return;
  std::fputs(text, stderr);
  std::fflush(stderr);
}

void debugOutput(const char* text, std::size_t length) {
  std::fwrite(text, 1, length, stderr);
  std::fflush(stderr);
}

}  // namespace plat
