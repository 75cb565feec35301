/*
 * Wraps the C library's formatting and scanning, answering -1 where formatted text was cut or
 * failed.
 */
#include "platform/base/format.h"

#include <cstdio>
#include <strings.h>

namespace plat {

int vformat(char* buf, std::size_t size, const char* fmt, va_list args) {
  // With no room even for the zero, size - 1 would wrap round.
  if (size == 0) return -1;
  int wanted = std::vsnprintf(buf, size, fmt, args);
  buf[size - 1] = 0;
  if (wanted < 0) {
    buf[0] = 0;
    return -1;
  }
  // The length leaves out the zero: with size 4, "abcd" gives 4, is cut to "abc" and answers -1.
  if (static_cast<std::size_t>(wanted) >= size) return -1;
  return wanted;
}

int format(char* buf, std::size_t size, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  int result = vformat(buf, size, fmt, args);
  va_end(args);
  return result;
}

int strnicmp(const char* a, const char* b, std::size_t count) {
  return ::strncasecmp(a, b, count);
}

int vscan(const char* text, const char* fmt, va_list args) {
  return std::vsscanf(text, fmt, args);
}

}  // namespace plat
