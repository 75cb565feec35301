#pragma once
// Two Strings kept together: a key and its value, a name and its text.

#include "engine/string/string.h"

struct StringPair {
  StringPair() = default;
  StringPair(const String& first, const String& second) : first(first), second(second) {}

  // Assigns both halves.
  void assign(const String& newFirst, const String& newSecond) {
    first = newFirst;
    second = newSecond;
  }

  bool operator==(const StringPair& other) const = default;

  String first;
  String second;
};
