#pragma once
// One sound file held whole in memory, shared through the sound cache and
// held by every sample that plays it.

#include <cstdint>

#include "engine/object/object.h"
#include "engine/string/string.h"

class Sound : public Object {
 public:
  // Sound files larger than this are refused: no effect or speech file comes
  // near it, and a damaged size must not claim the memory.
  static constexpr std::int32_t maxFileSize = 64 * 1024 * 1024;

  Sound() = default;
  ~Sound() override;

  // The file's size in bytes.
  std::uint32_t memoryUsage() const override { return static_cast<std::uint32_t>(size); }

  // Reads the whole file through the file manager. False, leaving the sound
  // empty, when it cannot be opened or read in full.
  bool load(const String& path);
  // Frees the data and forgets the flags, the size and the extension.
  void clear();

  std::uint8_t* data = nullptr;  // the file's bytes, null when not loaded
  String path;                   // the path it was loaded from
  std::uint8_t stereo = 0;       // 1 when the file is a WAV with two channels
  std::int32_t size = 0;         // bytes in data
  String extension;              // "." and the file's extension, such as ".wav"
  // The sound library refused the data (a damaged file), or a 3D start found
  // none: the sound is not offered to a sample again, so that it never stops
  // another sound to make room for itself nor says so again.
  std::uint8_t unplayable = 0;
  // A 3D sample refused the data (which it reads without the extension): the
  // sound goes straight to a 2D sample from then on, and never again stops
  // a sound on a 3D sample to make room for itself.
  std::uint8_t unplayableIn3D = 0;
};
