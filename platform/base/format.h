#pragma once
// Formatting and text comparison with the results the engine was written
// against: a formatter that says when it had to cut, and a case-insensitive
// comparison of a bounded length.

#include <cstdarg>
#include <cstddef>

namespace plat {

// Formats into buf (size bytes, size > 0). The text always ends in a zero
// byte. Returns the number of characters written, or -1 when the text did not
// fit and was cut (glibc would return the length it wanted).
int vformat(char* buf, std::size_t size, const char* fmt, va_list args);
int format(char* buf, std::size_t size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

// Compares at most count characters, ignoring case in the current locale.
int strnicmp(const char* a, const char* b, std::size_t count);

// scanf-style reading from text: the number of fields assigned, or -1 when the
// text ends before the first conversion.
int vscan(const char* text, const char* fmt, va_list args);

}  // namespace plat
