#pragma once
// Whole-file decoding of sound files into plain PCM, for tools and for code
// that wants the samples themselves rather than playing them.

#include <cstdint>
#include <vector>

#include "engine/string/string.h"

// The sound file at the path (read through the file manager) as a 16-bit PCM
// WAV file image: a PCM WAV file comes back as it was read, an ADPCM WAV or an
// MP3 file decoded. False, with a warning, for anything else and for a file
// that cannot be read in full.
bool decodeSoundFile(const String& path, std::vector<std::uint8_t>& out);

// The same over a file image in memory; name gives the extension hint and the
// name in the warning.
bool decodeSoundData(const void* data, std::uint32_t size, const String& name, std::vector<std::uint8_t>& out);
