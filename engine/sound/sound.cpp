/*
 * Reads a sound file into one heap block and notes whether it is a two-channel WAV. A load starts
 * by clearing the sound, and each failure leaves it cleared, so data and size agree.
 */
#include "engine/sound/sound.h"

#include <cstdlib>

#include "engine/file/file.h"
#include "engine/file/manager/file_manager.h"
#include "engine/report/error_record.h"
#include "platform/sound/sound_decode.h"

Sound::~Sound() { clear(); }

void Sound::clear() {
  std::free(data);
  data = nullptr;
  stereo = 0;
  unplayable = 0;
  unplayableIn3D = 0;
  size = 0;
  extension = String();
}

bool Sound::load(const String& filePath) {
  clear();
  File* file = fileManager.open(filePath, fileMode::read);
  if (!file) return false;
  std::int32_t length = file->size();
  if (length < 0 || length > maxFileSize) {
    if (length > maxFileSize) reportWarning("sound", __LINE__, "Sound file %s is too large", filePath.text());
    file->release();
    return false;
  }
  String ext;
  splitPath(filePath, nullptr, nullptr, &ext);
  extension = String(".") + ext;
  // One byte more than needed, so that an empty file still has a buffer.
  data = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(length) + 1));
  if (!data) {
    file->release();
    clear();
    return false;
  }
  size = length;
  std::int32_t got = 0;
  // A read may return fewer bytes than asked for, so reading goes on from where it stopped. Zero
  // or a negative count ends the loop, and the short total then fails the load.
  while (got < length) {
    std::int32_t n = file->read(data + got, length - got);
    if (n <= 0) break;
    got += n;
  }
  file->release();
  if (got < length) {
    clear();
    return false;
  }
  plat::WavInfo info;
  if (plat::readWavInfo(data, static_cast<std::uint32_t>(size), info) && info.channels == 2) stereo = 1;
  // Set only on success: clear does not touch the path, so a failed load leaves the earlier one.
  path = filePath;
  return true;
}
