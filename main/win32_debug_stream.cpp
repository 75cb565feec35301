/*
 * Short log writes are copied to gain a terminating zero; long ones go out without a copy.
 */
#include "main/win32_debug_stream.h"

#include <cstring>

#include "platform/base/std_stream.h"

std::int32_t Win32DebugStream::write(const void* buffer, std::int32_t count) {
  if (count <= 0 || !buffer) return count;
  const char* bytes = static_cast<const char*>(buffer);
  // At most 1023 bytes, which leaves room for the zero.
  if (count < bufferSize) {
    char piece[bufferSize];
    std::memcpy(piece, bytes, static_cast<std::size_t>(count));
    piece[count] = 0;
    plat::debugOutput(piece, std::strlen(piece));
  } else {
    for (std::int32_t i = 0; i < count; ++i) {
      // Skips zeros, yet still sends the text after them.
      if (bytes[i] != 0) plat::debugOutput(bytes + i, 1);
    }
  }
  return count;
}
