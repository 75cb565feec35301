#pragma once
// Helpers of the sound tests: WAV images made in code (16- and 8-bit PCM,
// IMA ADPCM), the MP3 fixtures, and a fixture that starts the sound manager
// on SDL's dummy driver with the mixer run by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/event/event_manager.h"
#include "engine/file/manager/file_manager.h"
#include "engine/sound/sound_manager.h"
#include "platform/sound/sound_system.h"
#include "platform/sound/sound_test_hooks.h"
#include "tests/engine/file/win32/disk_test_support.h"
#include "tests/support/little_endian.h"
#include "tests/support/report_capture.h"

namespace sound_test {

using little_endian::put16;
using little_endian::put32;

// A RIFF WAVE image with a format chunk of the given fields (and any extra
// bytes after the 16 standard ones) and one data chunk.
inline std::string wavImage(int formatTag, int channels, int rate, int bits, int blockAlign,
                            const std::string& extraFormat, const std::string& data) {
  std::string fmt;
  put16(fmt, static_cast<std::uint32_t>(formatTag));
  put16(fmt, static_cast<std::uint32_t>(channels));
  put32(fmt, static_cast<std::uint32_t>(rate));
  const std::int64_t bytesPerSecond =
      formatTag == 0x11 ? std::int64_t{rate} * blockAlign / ((blockAlign - 4 * channels) * 2 + 1)
                        : std::int64_t{rate} * blockAlign;
  put32(fmt, static_cast<std::uint32_t>(bytesPerSecond));
  put16(fmt, static_cast<std::uint32_t>(blockAlign));
  put16(fmt, static_cast<std::uint32_t>(bits));
  fmt += extraFormat;
  std::string out = "RIFF";
  put32(out, static_cast<std::uint32_t>(4 + 8 + fmt.size() + 8 + data.size()));
  out += "WAVE";
  out += "fmt ";
  put32(out, static_cast<std::uint32_t>(fmt.size()));
  out += fmt;
  out += "data";
  put32(out, static_cast<std::uint32_t>(data.size()));
  out += data;
  return out;
}

// 16-bit PCM from interleaved samples.
inline std::string wavPcm16(int channels, int rate, const std::vector<std::int16_t>& samples) {
  std::string data;
  for (std::int16_t s : samples) put16(data, static_cast<std::uint16_t>(s));
  return wavImage(1, channels, rate, 16, channels * 2, "", data);
}

// 8-bit (unsigned) PCM from interleaved bytes.
inline std::string wavPcm8(int channels, int rate, const std::vector<std::uint8_t>& samples) {
  return wavImage(1, channels, rate, 8, channels, "", std::string(samples.begin(), samples.end()));
}

inline std::vector<std::int16_t> sine(int frames, int channels, int rate, double frequency, double amplitude) {
  std::vector<std::int16_t> out;
  out.reserve(static_cast<std::size_t>(frames * channels));
  for (int i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      double f = frequency * (c + 1);
      out.push_back(static_cast<std::int16_t>(std::lround(amplitude * std::sin(2.0 * M_PI * f * i / rate))));
    }
  }
  return out;
}

// Mono IMA ADPCM (the standard 4-bit step-table code) in whole blocks; the
// input is padded with silence to a whole block, and the padded input is
// handed back.
inline std::string wavImaAdpcm(int rate, std::vector<std::int16_t> samples, int blockAlign,
                               std::vector<std::int16_t>* padded) {
  static const int steps[89] = {
      7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
      31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
      130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
      544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
      2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
      9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
  static const int indexSteps[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
  const int perBlock = (blockAlign - 4) * 2 + 1;
  while (samples.size() % static_cast<std::size_t>(perBlock) != 0) samples.push_back(0);
  if (padded) *padded = samples;
  std::string data;
  int index = 0;
  for (std::size_t start = 0; start < samples.size(); start += static_cast<std::size_t>(perBlock)) {
    int predictor = samples[start];
    put16(data, static_cast<std::uint16_t>(static_cast<std::int16_t>(predictor)));
    data.push_back(static_cast<char>(index));
    data.push_back(0);
    std::uint8_t pending = 0;
    bool low = true;
    for (int i = 1; i < perBlock; ++i) {
      int diff = samples[start + static_cast<std::size_t>(i)] - predictor;
      int code = 0;
      if (diff < 0) {
        code = 8;
        diff = -diff;
      }
      int step = steps[index];
      int delta = step >> 3;
      if (diff >= step) {
        code |= 4;
        diff -= step;
        delta += step;
      }
      step >>= 1;
      if (diff >= step) {
        code |= 2;
        diff -= step;
        delta += step;
      }
      step >>= 1;
      if (diff >= step) {
        code |= 1;
        delta += step;
      }
      predictor += (code & 8) ? -delta : delta;
      if (predictor > 32767) predictor = 32767;
      if (predictor < -32768) predictor = -32768;
      index += indexSteps[code];
      if (index < 0) index = 0;
      if (index > 88) index = 88;
      if (low) {
        pending = static_cast<std::uint8_t>(code);
      } else {
        data.push_back(static_cast<char>(pending | (code << 4)));
      }
      low = !low;
    }
  }
  std::string extra;
  put16(extra, 2);
  put16(extra, static_cast<std::uint32_t>(perBlock));
  return wavImage(0x11, 1, rate, 4, blockAlign, extra, data);
}

// A file of tests/data/sound.
inline std::string fixture(const std::string& name) {
  const char* root = std::getenv("KEZ_SOURCE_DIR");
  std::string base = root ? std::string(root) : std::string(KEZ_TEST_SOURCE_DIR);
  std::ifstream in(base + "/tests/data/sound/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<std::int16_t> mix(int frames) {
  std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2, 0);
  plat::mixSoundForTest(out.data(), frames);
  return out;
}

// Puts the layer's test options back at the end of a scope.
struct SoundOptionsScope {
  SoundOptionsScope() { plat::resetSoundTestOptions(); }
  ~SoundOptionsScope() { plat::resetSoundTestOptions(); }
  SoundOptionsScope(const SoundOptionsScope&) = delete;
  SoundOptionsScope& operator=(const SoundOptionsScope&) = delete;
};

inline std::uint32_t fixedSeconds = 1000;
inline std::uint32_t readFixedSeconds() { return fixedSeconds; }

// The global sound manager over the dummy driver, mixed by hand, with the
// file manager mounted on a fresh temporary folder (which holds an empty
// "music" folder). Tests name files by absolute path, so that the global
// sound cache never mixes up two tests' files.
class SoundManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::resetSoundTestOptions();
    plat::soundTestOptions().driver = "dummy";
    plat::soundTestOptions().manualMixing = true;
    tree.mkdir("music");
    fileManager.setSearchPath(tree.deviceRoot());
    soundManager.setSoundEnabled(true);
    soundManager.setMusicEnabled(true);
    soundManager.setSecondsSource(readFixedSeconds);
    soundManager.setMusicVolume(127);
    soundManager.setSfxVolume(127);
    soundManager.setSpeechVolume(127);
    soundManager.setMasterVolume(127);
    soundManager.setListenerPosition(0, 0, 0);
    soundManager.setMusicFolder(String("music"));
  }
  void TearDown() override {
    soundManager.shutdown();
    soundManager.setSecondsSource(nullptr);
    plat::resetSoundTestOptions();
  }

  bool start() { return soundManager.init(); }

  // Writes a file below the temporary folder and answers its absolute path.
  String file(const std::string& name, const std::string& content) {
    tree.write(name, content);
    return String(tree.path(name).c_str());
  }

  // Runs the manager's poll, which delivers the library's end events.
  void poll() { soundManager.processEvents(); }

  disk_test::TempTree tree;
};

}  // namespace sound_test
