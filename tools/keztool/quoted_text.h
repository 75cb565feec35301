#pragma once
// Text from a file as one line: printable characters as they are,
// backslashes escaped, every other byte as \xHH, so that no byte of a file
// reaches the terminal raw and no name spreads over two lines.

#include <cstddef>
#include <string>

#include "engine/string/string.h"

// The bytes as one line, without quote marks around them.
std::string escapedText(const char* bytes, std::size_t length);
inline std::string escapedText(const std::string& text) { return escapedText(text.data(), text.size()); }

// A report's text for the terminal: line breaks and tabs as they are, every
// other control byte as \xHH, so that bytes of a file a report quotes (a
// tag, a name) cannot move the cursor, clear the screen or ring the bell.
std::string reportText(const char* text);

// The text between quote marks, quote marks inside escaped as well.
std::string quoted(const String& text);
