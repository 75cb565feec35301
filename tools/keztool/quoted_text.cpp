/*
 * Turns raw bytes into text fit for a terminal. One loop, switched by a flag, serves both the bare
 * and the quoted form; reports take a separate loop that stops at the first NUL.
 */
#include "tools/keztool/quoted_text.h"

#include <cstdio>

namespace {

// The byte as \xHH.
void appendHex(std::string& out, unsigned char c) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "\\x%02X", c);
  out += hex;
}

std::string escaped(const char* bytes, std::size_t length, bool quoteMarks) {
  std::string out;
  for (std::size_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == '\\' || (quoteMarks && c == '"')) {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      appendHex(out, c);
    }
  }
  return out;
}

}  // namespace

std::string escapedText(const char* bytes, std::size_t length) { return escaped(bytes, length, false); }

std::string reportText(const char* text) {
  std::string out;
  for (const char* at = text; *at != '\0'; ++at) {
    // Where char is signed, bytes from 0x80 up would be negative without the cast and fall under
    // the c < 0x20 test; with it they pass unchanged, so UTF-8 stays whole.
    const auto c = static_cast<unsigned char>(*at);
    if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) {
      appendHex(out, c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string quoted(const String& text) { return "\"" + escaped(text.text(), text.length(), true) + "\""; }
