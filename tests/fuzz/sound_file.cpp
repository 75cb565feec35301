// Feeds bytes to the sound file readers as a whole sound file: the sniffer,
// the WAV format reader, whole-file decoding (as WAV and as MP3, for 2D and
// for mono 3D voices), the conversion to a WAV image, and the same bytes
// played on a voice and as a stream through the mixer.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/report/error_record.h"
#include "engine/sound/sound_file_decoder.h"
#include "platform/sound/sound_decode.h"
#include "platform/sound/sound_system.h"
#include "platform/sound/sound_test_hooks.h"
#include "tests/fuzz/fuzz_sound_driver.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using fuzz::quiet;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  warningRecord.handler = quiet;
  if (size > (1u << 20)) return 0;
  auto n = static_cast<std::uint32_t>(size);
  plat::sniffSoundFile(data, n);
  plat::WavInfo info;
  plat::readWavInfo(data, n, info);
  std::string error;
  for (const char* extension : {".wav", ".mp3"}) {
    plat::PcmSound pcm;
    if (plat::decodeSoundFile(data, n, extension, 44100, false, pcm, error)) {
      if (pcm.channels < 1 || pcm.channels > 2 || pcm.samples.size() % static_cast<std::size_t>(pcm.channels) != 0) {
        __builtin_trap();
      }
    }
    plat::decodeSoundFile(data, n, extension, 22050, true, pcm, error);
    std::vector<std::uint8_t> image;
    if (plat::decodeToWavImage(data, n, extension, image, error)) {
      // What comes out must itself read back as a sound (at its own rate;
      // files of more than two channels are handed back as they came).
      auto imageSize = static_cast<std::uint32_t>(image.size());
      plat::WavInfo imageInfo;
      plat::PcmSound back;
      if (!plat::readWavInfo(image.data(), imageSize, imageInfo)) __builtin_trap();
      if (imageInfo.channels <= 2 &&
          !plat::decodeSoundFile(image.data(), imageSize, ".wav", imageInfo.rate, false, back, error)) {
        __builtin_trap();
      }
    }
  }
  std::vector<std::uint8_t> wav;
  decodeSoundData(data, n, String("fuzz.mp3"), wav);

  plat::SoundDriver* d = fuzzSoundDriver();
  if (!d) return 0;
  static std::vector<std::int16_t> out(2 * 4096);
  plat::SoundVoice* voice = plat::allocateSample(d);
  if (voice) {
    if (plat::setSampleFile(voice, ".wav", data, n)) {
      plat::setSampleLoopCount(voice, 2);
      plat::startSample(voice);
      plat::mixSoundForTest(out.data(), 4096);
    }
    plat::releaseSample(voice);
  }
  plat::SoundStream* stream =
      plat::openStream(d, std::vector<std::uint8_t>(data, data + size), "fuzz.mp3");
  if (stream) {
    plat::setStreamLoopCount(stream, 2);
    plat::startStream(stream);
    for (int i = 0; i < 4; ++i) plat::mixSoundForTest(out.data(), 4096);
    plat::closeStream(stream);
  }
  plat::pollSoundEvents();
  return 0;
}
