#pragma once
// Copies a range of Strings onto successive Strings from a destination
// position, assigning each, and answers the position after the last one
// written. The destination must hold room for the whole range.

#include "engine/string/string.h"

template <typename SourceIterator, typename DestinationIterator>
DestinationIterator copyStringRange(SourceIterator first, SourceIterator last, DestinationIterator destination) {
  for (; first != last; ++first, ++destination) {
    const String& value = *first;
    *destination = value;
  }
  return destination;
}
