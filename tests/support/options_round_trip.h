#pragma once
// The options record through its dictionary, as "kez.cfg" is read and
// written: what the record writes, and the record read from a dictionary.

#include "common/options.h"
#include "engine/text/dictionary.h"

namespace options_round_trip {

// The dictionary the record writes; the record is left reading, its working
// dictionary empty.
inline Dictionary writeOut(Options& o) {
  o.setWriting(true);
  o.workingDictionary().clear();
  o.serialise();
  Dictionary written = o.workingDictionary();
  o.workingDictionary().clear();
  o.setWriting(false);
  return written;
}

// Reads the record from the dictionary, as from a loaded file.
inline void readIn(Options& o, const Dictionary& file) {
  o.workingDictionary() = file;
  o.setWriting(false);
  o.serialise();
  o.workingDictionary().clear();
}

}  // namespace options_round_trip
