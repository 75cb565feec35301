/*
 * Turns a sound file, or its bytes in memory, into a WAV image through the platform decoder,
 * warning on failure.
 */
#include "engine/sound/sound_file_decoder.h"

#include <string>

#include "engine/file/manager/file_path.h"
#include "engine/report/error_record.h"
#include "engine/sound/sound.h"
#include "platform/sound/sound_decode.h"

bool decodeSoundData(const void* data, std::uint32_t size, const String& name, std::vector<std::uint8_t>& out) {
  String extension;
  splitPath(name, nullptr, nullptr, &extension);
  std::string error;
  if (plat::decodeToWavImage(data, size, extension.text(), out, error)) return true;
  reportWarning("sound_file_decoder", __LINE__, "Sound file %s could not be decoded: %s", name.text(), error.c_str());
  return false;
}

bool decodeSoundFile(const String& path, std::vector<std::uint8_t>& out) {
  // Emptied first, so that a failed read leaves no earlier result behind.
  out.clear();
  // A local Sound bypasses the sound cache; its destructor frees the file's bytes once decoding
  // has returned.
  Sound sound;
  if (!sound.load(path)) {
    reportWarning("sound_file_decoder", __LINE__, "Sound file %s could not be read", path.text());
    return false;
  }
  return decodeSoundData(sound.data, static_cast<std::uint32_t>(sound.size), path, out);
}
