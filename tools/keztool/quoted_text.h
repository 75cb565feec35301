#pragma once
// Text from a file as one quoted line: printable characters as they are,
// quote marks and backslashes escaped, every other byte as \xHH, so that no
// byte of a file reaches the terminal raw.

#include <string>

#include "engine/string/string.h"

std::string quoted(const String& text);
