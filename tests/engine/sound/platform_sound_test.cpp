// The sound library layer: recognising and decoding sound files, the mixer's
// output, voices, providers, the listener, streams and the end events that
// reach the main thread only through the poll.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound/sound_decode.h"
#include "platform/sound/sound_system.h"
#include "platform/sound/sound_test_hooks.h"
#include "tests/engine/sound/sound_test_support.h"
#include "tests/support/largest_allocation.h"

namespace {

using sound_test::fixture;
using sound_test::mix;
using sound_test::sine;
using sound_test::SoundOptionsScope;
using sound_test::wavImaAdpcm;
using sound_test::wavImage;
using sound_test::wavPcm16;
using sound_test::wavPcm8;

std::uint32_t u32(const std::string& s) { return static_cast<std::uint32_t>(s.size()); }

// The dominant frequency of one channel, from its rising zero crossings.
double crossingFrequency(const std::vector<std::int16_t>& samples, int channels, int channel, int rate) {
  int first = -1;
  int last = -1;
  int count = 0;
  std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
  for (std::size_t i = 1; i < frames; ++i) {
    std::int16_t a = samples[(i - 1) * channels + channel];
    std::int16_t b = samples[i * channels + channel];
    if (a < 0 && b >= 0) {
      if (first < 0) first = static_cast<int>(i);
      last = static_cast<int>(i);
      ++count;
    }
  }
  if (count < 2) return 0;
  return (count - 1) * static_cast<double>(rate) / (last - first);
}

TEST(SoundFiles, SniffsTheKindOfFile) {
  std::string pcm = wavPcm16(1, 44100, {1, 2, 3});
  std::string floatWav = wavImage(3, 1, 44100, 32, 4, "", std::string(8, '\0'));
  std::string ima = wavImaAdpcm(22050, sine(100, 1, 22050, 440, 5000), 256, nullptr);
  std::string msAdpcm = wavImage(2, 1, 22050, 4, 256, std::string(34, '\0'), std::string(256, '\0'));
  std::string mp3 = fixture("tone_mono.mp3");
  ASSERT_FALSE(mp3.empty());
  std::string id3 = "ID3" + std::string(20, '\0');
  std::string layer2 = std::string("\xFF\xFD\x90\x00", 4);
  struct Case {
    const char* name;
    std::string data;
    int type;
  } cases[] = {
      {"pcm wav", pcm, plat::soundFileType::pcmWav},
      {"float wav", floatWav, plat::soundFileType::pcmWav},
      {"ima adpcm wav", ima, plat::soundFileType::adpcmWav},
      {"ms adpcm wav", msAdpcm, plat::soundFileType::adpcmWav},
      {"mp3 frame", mp3, plat::soundFileType::mp3},
      {"id3 tag", id3, plat::soundFileType::mp3},
      {"layer II frame", layer2, plat::soundFileType::unknown},
      {"riff only", "RIFF", plat::soundFileType::unknown},
      {"text", "hello, this is no sound", plat::soundFileType::unknown},
      {"empty", "", plat::soundFileType::unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(plat::sniffSoundFile(c.data.data(), u32(c.data)), c.type);
  }
}

TEST(SoundFiles, ReadsTheFormatChunkPastOtherChunks) {
  std::string wav = wavPcm16(2, 22050, {1, 2, 3, 4});
  // A LIST chunk of odd length (padded) in front of the format chunk.
  std::string list = "LIST";
  sound_test::put32(list, 3);
  list += "abc";
  list.push_back('\0');
  std::string moved = wav.substr(0, 12) + list + wav.substr(12);
  for (const std::string& image : {wav, moved}) {
    plat::WavInfo info;
    ASSERT_TRUE(plat::readWavInfo(image.data(), u32(image), info));
    EXPECT_EQ(info.formatTag, 1);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.rate, 22050);
    EXPECT_EQ(info.bits, 16);
  }
  plat::WavInfo info;
  std::string cut = wav.substr(0, 30);  // the format chunk runs past the end
  EXPECT_FALSE(plat::readWavInfo(cut.data(), u32(cut), info));
  std::string mp3 = fixture("tone_stereo.mp3");
  EXPECT_FALSE(plat::readWavInfo(mp3.data(), u32(mp3), info));
}

TEST(SoundFiles, DecodesPcmAtTheOutputRate) {
  std::vector<std::int16_t> stereo = sine(1000, 2, 44100, 300, 12000);
  std::string wav = wavPcm16(2, 44100, stereo);
  plat::PcmSound pcm;
  std::string error;
  ASSERT_TRUE(plat::decodeSoundFile(wav.data(), u32(wav), ".wav", 44100, false, pcm, error)) << error;
  EXPECT_EQ(pcm.channels, 2);
  EXPECT_EQ(pcm.samples, stereo);

  // 8-bit samples are unsigned around 128.
  std::string eight = wavPcm8(1, 44100, {128, 255, 0, 192});
  ASSERT_TRUE(plat::decodeSoundFile(eight.data(), u32(eight), ".wav", 44100, false, pcm, error)) << error;
  EXPECT_EQ(pcm.channels, 1);
  const std::int16_t widened[] = {0, 127 * 256, -128 * 256, 64 * 256};
  ASSERT_EQ(pcm.samples.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(pcm.samples[i], widened[i], 1.0) << i;

  // Another rate is converted: twice the frames, the same pitch.
  std::string low = wavPcm16(1, 22050, sine(2205, 1, 22050, 500, 10000));
  ASSERT_TRUE(plat::decodeSoundFile(low.data(), u32(low), ".wav", 44100, false, pcm, error)) << error;
  EXPECT_NEAR(static_cast<double>(pcm.frames()), 4410.0, 8.0);
  EXPECT_NEAR(crossingFrequency(pcm.samples, 1, 0, 44100), 500.0, 5.0);

  // Mono output mixes the channels down.
  ASSERT_TRUE(plat::decodeSoundFile(wav.data(), u32(wav), ".wav", 44100, true, pcm, error)) << error;
  EXPECT_EQ(pcm.channels, 1);
  EXPECT_EQ(pcm.frames(), 1000u);
}

// The largest magnitude among the last frames of one channel.
int tailPeak(const std::vector<std::int16_t>& samples, int channels, std::size_t lastFrames) {
  std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
  int peak = 0;
  for (std::size_t i = frames - std::min(frames, lastFrames); i < frames; ++i) {
    peak = std::max(peak, std::abs(static_cast<int>(samples[i * static_cast<std::size_t>(channels)])));
  }
  return peak;
}

// Eight frames of the stereo fixture without its leading information frame:
// 8 x 576 = 4,608 frames at 24,000 Hz, with no gap to remove.
std::string eightMp3Frames() { return fixture("tone_stereo.mp3").substr(192, 8 * 192); }

// A sound converted to another rate keeps its whole length and its end,
// also when its length is a whole number of the resampler's own blocks
// (512 frames when it raises the rate, more when it lowers it).
TEST(SoundFiles, ResampledSoundsKeepTheirEnd) {
  struct Case {
    int rate;
    int frames;
  } cases[] = {{22050, 512},  {22050, 1536}, {22050, 1000}, {8000, 1024}, {11025, 4096},
               {32000, 2048}, {48000, 558},  {48000, 1116}, {96000, 1115}};
  for (const Case& c : cases) {
    for (int bits : {8, 16}) {
      SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.frames) + " frames, " +
                   std::to_string(bits) + " bits");
      std::vector<std::int16_t> tone = sine(c.frames, 1, c.rate, 300, 12000);
      std::string wav;
      if (bits == 16) {
        wav = wavPcm16(1, c.rate, tone);
      } else {
        std::vector<std::uint8_t> bytes;
        for (std::int16_t s : tone) bytes.push_back(static_cast<std::uint8_t>(128 + s / 256));
        wav = wavPcm8(1, c.rate, bytes);
      }
      plat::PcmSound pcm;
      std::string error;
      ASSERT_TRUE(plat::decodeSoundFile(wav.data(), u32(wav), ".wav", 44100, false, pcm, error)) << error;
      const double expected = std::ceil(c.frames * 44100.0 / c.rate);
      EXPECT_NEAR(static_cast<double>(pcm.frames()), expected, 8.0);
      // The last 5 ms still hold the tone (a 300 Hz tone of amplitude 12,000
      // peaks above 6,000 within any 2 ms).
      EXPECT_GT(tailPeak(pcm.samples, 1, 220), 6000);
    }
  }
  std::string mp3 = eightMp3Frames();
  plat::PcmSound pcm;
  std::string error;
  ASSERT_TRUE(plat::decodeSoundFile(mp3.data(), u32(mp3), ".mp3", 44100, false, pcm, error)) << error;
  EXPECT_NEAR(static_cast<double>(pcm.frames()), 4608 * 44100.0 / 24000, 8.0);
}

// The tone of a frequency that best fits each window of one channel (least
// squares over sine, cosine and a constant), and how far above the rest of
// the signal it stands, in decibels, in the worst window. The first and
// last frames are left out.
double worstToneSnr(const std::vector<std::int16_t>& samples, int channels, int rate, double frequency,
                    std::size_t window, std::size_t edge) {
  const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
  double worst = 1e9;
  for (std::size_t start = edge; start + window + edge <= frames; start += window) {
    double m[3][3] = {};
    double v[3] = {};
    for (std::size_t i = start; i < start + window; ++i) {
      const double t = 2.0 * M_PI * frequency * static_cast<double>(i) / rate;
      const double basis[3] = {std::sin(t), std::cos(t), 1.0};
      const double y = samples[i * static_cast<std::size_t>(channels)];
      for (int r = 0; r < 3; ++r) {
        v[r] += basis[r] * y;
        for (int c = 0; c < 3; ++c) m[r][c] += basis[r] * basis[c];
      }
    }
    // Solve m x = v by Cramer's rule.
    auto det = [](const double a[3][3]) {
      return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
             a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
             a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    double x[3];
    for (int k = 0; k < 3; ++k) {
      double a[3][3];
      for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) a[r][c] = c == k ? v[r] : m[r][c];
      }
      x[k] = det(a) / det(m);
    }
    double tone = 0;
    double rest = 0;
    for (std::size_t i = start; i < start + window; ++i) {
      const double t = 2.0 * M_PI * frequency * static_cast<double>(i) / rate;
      const double fit = x[0] * std::sin(t) + x[1] * std::cos(t);
      const double y = samples[i * static_cast<std::size_t>(channels)] - x[2];
      tone += fit * fit;
      rest += (y - fit) * (y - fit);
    }
    worst = std::min(worst, 10.0 * std::log10(tone / std::max(rest, 1e-9)));
  }
  return worst;
}

// A sound converted to the output rate is the same tone throughout, not one
// that jumps back by a fraction of a frame every few hundred frames. Rates
// that are not a whole fraction of the output rate show it.
TEST(SoundFiles, ConvertedSoundsStayClean) {
  for (int rate : {48000, 32000, 24000, 8000, 22050}) {
    SCOPED_TRACE(rate);
    std::string wav = wavPcm16(1, rate, sine(rate / 2, 1, rate, 1000, 12000));
    plat::PcmSound pcm;
    std::string error;
    ASSERT_TRUE(plat::decodeSoundFile(wav.data(), u32(wav), ".wav", 44100, false, pcm, error)) << error;
    // 16-bit samples of this level allow about 90 dB; a jitter of a tenth
    // of a frame at 1 kHz leaves less than 30.
    EXPECT_GT(worstToneSnr(pcm.samples, 1, 44100, 1000, 441, 1000), 55.0);
  }
}

TEST(SoundFiles, DecodesImaAdpcm) {
  std::vector<std::int16_t> padded;
  // Six whole blocks of 505 samples, so that no padding follows the sine.
  std::string wav = wavImaAdpcm(22050, sine(3030, 1, 22050, 400, 9000), 256, &padded);
  ASSERT_EQ(padded.size(), 3030u);
  plat::PcmSound pcm;
  std::string error;
  ASSERT_TRUE(plat::decodeSoundFile(wav.data(), u32(wav), ".wav", 22050, false, pcm, error)) << error;
  ASSERT_EQ(pcm.channels, 1);
  ASSERT_EQ(pcm.samples.size(), padded.size());
  // The 4-bit code follows a smooth sine closely once its step has adapted.
  int worst = 0;
  for (std::size_t i = 32; i < padded.size(); ++i) worst = std::max(worst, std::abs(pcm.samples[i] - padded[i]));
  EXPECT_LT(worst, 600);
}

TEST(SoundFiles, DecodesMp3) {
  struct Case {
    const char* file;
    int channels;
    double left;
    double right;
  } cases[] = {{"tone_mono.mp3", 1, 880, 880}, {"tone_stereo.mp3", 2, 440, 1320}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string mp3 = fixture(c.file);
    plat::PcmSound pcm;
    std::string error;
    ASSERT_TRUE(plat::decodeSoundFile(mp3.data(), u32(mp3), ".mp3", 44100, false, pcm, error)) << error;
    EXPECT_EQ(pcm.channels, c.channels);
    // 0.25 s at 44,100 Hz; the encoder's padding is removed or small.
    EXPECT_NEAR(static_cast<double>(pcm.frames()), 11025.0, 1200.0);
    EXPECT_NEAR(crossingFrequency(pcm.samples, c.channels, 0, 44100), c.left, c.left * 0.02);
    EXPECT_NEAR(crossingFrequency(pcm.samples, c.channels, c.channels - 1, 44100), c.right, c.right * 0.02);
  }
}

TEST(SoundFiles, RefusesHostileAndTruncatedFiles) {
  std::string good = wavPcm16(1, 44100, sine(400, 1, 44100, 440, 8000));
  std::string mp3 = fixture("tone_mono.mp3");
  std::string noChannels = wavImage(1, 0, 44100, 16, 2, "", std::string(64, '\1'));
  std::string noRate = wavImage(1, 1, 0, 16, 2, "", std::string(64, '\1'));
  std::string tinyRate = wavImage(1, 1, 1, 16, 2, "", std::string(1 << 16, '\1'));
  std::string oddBits = wavImage(1, 1, 44100, 12, 2, "", std::string(64, '\1'));
  std::string hugeBlock = wavImage(0x11, 1, 44100, 4, 65535, std::string("\x02\x00\xf9\xff", 4), std::string(100, '\1'));
  // Claims far more data than the file holds.
  std::string lying = good;
  std::size_t dataSize = lying.find("data") + 4;
  lying[dataSize + 3] = '\x7f';
  struct Case {
    const char* name;
    std::string data;
    const char* extension;
  } cases[] = {
      {"empty", "", ".wav"},
      {"riff header only", good.substr(0, 12), ".wav"},
      {"format chunk cut", good.substr(0, 30), ".wav"},
      {"data chunk cut", good.substr(0, good.size() - 101), ".wav"},
      {"data size lies", lying, ".wav"},
      {"no channels", noChannels, ".wav"},
      {"rate 0", noRate, ".wav"},
      {"rate 1 Hz (hours at 44.1 kHz)", tinyRate, ".wav"},
      {"12-bit samples", oddBits, ".wav"},
      {"adpcm block larger than the data", hugeBlock, ".wav"},
      {"garbage named wav", std::string(500, '\x55'), ".wav"},
      {"garbage named mp3", std::string(5000, '\x55'), ".mp3"},
      {"mp3 cut inside its first frame", mp3.substr(0, 60), ".mp3"},
      {"mp3 frame header only", mp3.substr(0, 4), ".mp3"},
      {"no extension", "some bytes", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::PcmSound pcm;
    std::string error;
    EXPECT_FALSE(plat::decodeSoundFile(c.data.data(), u32(c.data), c.extension, 44100, false, pcm, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(pcm.samples.empty());
    std::vector<std::uint8_t> image;
    EXPECT_FALSE(plat::decodeToWavImage(c.data.data(), u32(c.data), c.extension, image, error));
  }
}

// Bytes after the RIFF chunk are not part of the sound: some tools append a
// tag there. They are not read as chunks, so whatever length they seem to
// claim does not make a good file unreadable.
TEST(SoundFiles, IgnoresBytesAfterTheRiffChunk) {
  const std::vector<std::int16_t> samples = sine(500, 1, 44100, 440, 8000);
  const std::string wav = wavPcm16(1, 44100, samples);
  std::string tag = "TAG" + std::string("A title of thirty letters.....") + std::string(95, '\0');
  std::string claim = "junk";
  sound_test::put32(claim, 0x7fffffff);
  struct Case {
    const char* name;
    std::string trailer;
  } cases[] = {
      {"an ID3v1 tag", tag},
      {"a chunk header claiming 2 GiB", claim},
      {"zero bytes", std::string(16, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string image = wav + c.trailer;
    plat::PcmSound pcm;
    std::string error;
    ASSERT_TRUE(plat::decodeSoundFile(image.data(), u32(image), ".wav", 44100, false, pcm, error)) << error;
    EXPECT_EQ(pcm.channels, 1);
    EXPECT_EQ(pcm.samples, samples);
  }
}

TEST(SoundFiles, DecodesToWavImages) {
  std::string pcm = wavPcm16(2, 22050, sine(500, 2, 22050, 300, 7000));
  std::vector<std::uint8_t> image;
  std::string error;
  ASSERT_TRUE(plat::decodeToWavImage(pcm.data(), u32(pcm), ".wav", image, error)) << error;
  EXPECT_EQ(std::string(image.begin(), image.end()), pcm);

  std::vector<std::int16_t> padded;
  std::string ima = wavImaAdpcm(11025, sine(1000, 1, 11025, 300, 7000), 128, &padded);
  ASSERT_TRUE(plat::decodeToWavImage(ima.data(), u32(ima), ".wav", image, error)) << error;
  plat::WavInfo info;
  ASSERT_TRUE(plat::readWavInfo(image.data(), static_cast<std::uint32_t>(image.size()), info));
  EXPECT_EQ(info.formatTag, 1);
  EXPECT_EQ(info.channels, 1);
  EXPECT_EQ(info.rate, 11025);
  EXPECT_EQ(info.bits, 16);
  EXPECT_EQ(image.size(), 44 + padded.size() * 2);

  std::string mp3 = fixture("tone_stereo.mp3");
  ASSERT_TRUE(plat::decodeToWavImage(mp3.data(), u32(mp3), "x.mp3", image, error)) << error;
  ASSERT_TRUE(plat::readWavInfo(image.data(), static_cast<std::uint32_t>(image.size()), info));
  EXPECT_EQ(info.channels, 2);
  EXPECT_EQ(info.rate, 24000);  // the file's own rate
}

// The layer over the dummy driver, mixed by hand.
class SoundLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::soundTestOptions().driver = "dummy";
    plat::soundTestOptions().manualMixing = true;
    driver = plat::soundStartup(44100, 16, 2);
    ASSERT_NE(driver, nullptr) << plat::soundLastError();
  }
  void TearDown() override { plat::soundShutdown(); }

  SoundOptionsScope options;
  plat::SoundDriver* driver = nullptr;
};

// A ramp that is never zero on either side.
std::vector<std::int16_t> ramp(int frames) {
  std::vector<std::int16_t> out;
  for (int i = 0; i < frames; ++i) {
    out.push_back(static_cast<std::int16_t>(1000 + (i * 37) % 20000));
    out.push_back(static_cast<std::int16_t>(-500 - (i * 11) % 15000));
  }
  return out;
}

TEST_F(SoundLayer, MixesAVoiceAtItsVolumePanAndMasterVolume) {
  std::vector<std::int16_t> input = ramp(600);
  std::string wav = wavPcm16(2, 44100, input);
  plat::SoundVoice* voice = plat::allocateSample(driver);
  ASSERT_NE(voice, nullptr);
  struct Case {
    const char* name;
    int volume;
    int pan;
    int master;
    double left;
    double right;
  } cases[] = {
      {"full", 127, 64, 127, 1.0, 1.0},
      {"volume 64", 64, 64, 127, 64 / 127.0, 64 / 127.0},
      {"master 100", 127, 64, 100, 100 / 127.0, 100 / 127.0},
      {"both", 90, 64, 50, 90 / 127.0 * 50 / 127.0, 90 / 127.0 * 50 / 127.0},
      {"hard left", 127, 0, 127, 1.0, 0.0},
      {"hard right", 127, 127, 127, 0.0, 1.0},
      {"silent", 0, 64, 127, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::initSample(voice);
    ASSERT_TRUE(plat::setSampleFile(voice, ".wav", wav.data(), u32(wav)));
    plat::setSampleVolume(voice, c.volume);
    plat::setSamplePan(voice, c.pan);
    plat::setSoundMasterVolume(driver, c.master);
    plat::startSample(voice);
    std::vector<std::int16_t> out = mix(600);
    for (std::size_t i = 0; i < input.size(); i += 2) {
      double l = input[i] * c.left;
      double r = input[i + 1] * c.right;
      if (c.left == 1.0) {
        ASSERT_EQ(out[i], input[i]) << i;
      } else {
        ASSERT_NEAR(out[i], l, 1.5) << i;
      }
      if (c.right == 1.0) {
        ASSERT_EQ(out[i + 1], input[i + 1]) << i;
      } else {
        ASSERT_NEAR(out[i + 1], r, 1.5) << i;
      }
    }
  }
}

TEST_F(SoundLayer, AddsVoicesAndClipsTheSum) {
  std::string loud = wavPcm16(1, 44100, std::vector<std::int16_t>(100, 30000));
  std::string quiet = wavPcm16(1, 44100, std::vector<std::int16_t>(100, -1000));
  plat::SoundVoice* a = plat::allocateSample(driver);
  plat::SoundVoice* b = plat::allocateSample(driver);
  plat::SoundVoice* c = plat::allocateSample(driver);
  ASSERT_TRUE(plat::setSampleFile(a, ".wav", loud.data(), u32(loud)));
  ASSERT_TRUE(plat::setSampleFile(b, ".wav", loud.data(), u32(loud)));
  ASSERT_TRUE(plat::setSampleFile(c, ".wav", quiet.data(), u32(quiet)));
  plat::startSample(c);
  std::vector<std::int16_t> out = mix(10);
  EXPECT_EQ(out[0], -1000);
  EXPECT_EQ(out[1], -1000);
  plat::startSample(a);
  plat::startSample(b);
  out = mix(10);
  EXPECT_EQ(out[0], 32767);  // 30000 + 30000 - 1000, clipped
}

int endCalls = 0;
plat::SoundVoice* lastEnded = nullptr;
std::thread::id lastEndThread;
void countEnd(plat::SoundVoice* voice) {
  ++endCalls;
  lastEnded = voice;
  lastEndThread = std::this_thread::get_id();
}

TEST_F(SoundLayer, EndOfSampleReachesTheCallbackOnlyAtThePoll) {
  std::string wav = wavPcm16(1, 44100, std::vector<std::int16_t>(1000, 500));
  plat::SoundVoice* voice = plat::allocateSample(driver);
  ASSERT_TRUE(plat::setSampleFile(voice, ".wav", wav.data(), u32(wav)));
  plat::registerSampleEndCallback(voice, countEnd);
  endCalls = 0;
  plat::startSample(voice);
  EXPECT_EQ(plat::sampleStatus(voice), plat::soundStatus::playing);
  mix(999);
  EXPECT_EQ(plat::sampleStatus(voice), plat::soundStatus::playing);
  mix(100);
  // Finished: free for the next sound at once, but nobody was called yet.
  EXPECT_EQ(plat::sampleStatus(voice), plat::soundStatus::done);
  EXPECT_EQ(endCalls, 0);
  plat::pollSoundEvents();
  EXPECT_EQ(endCalls, 1);
  EXPECT_EQ(lastEnded, voice);
  plat::pollSoundEvents();
  EXPECT_EQ(endCalls, 1);

  // An end that was overtaken by a new start is not delivered.
  plat::startSample(voice);
  mix(1000);
  plat::startSample(voice);
  plat::pollSoundEvents();
  EXPECT_EQ(endCalls, 1);
  EXPECT_EQ(plat::sampleStatus(voice), plat::soundStatus::playing);

  // Ending a sample by hand reports nothing.
  plat::endSample(voice);
  mix(2000);
  plat::pollSoundEvents();
  EXPECT_EQ(endCalls, 1);
  EXPECT_EQ(plat::sampleStatus(voice), plat::soundStatus::done);
}

TEST_F(SoundLayer, LoopCounts) {
  std::string wav = wavPcm16(1, 44100, std::vector<std::int16_t>(100, 700));
  plat::SoundVoice* voice = plat::allocateSample(driver);
  struct Case {
    int loops;
    int framesBeforeEnd;  // 0: never ends
  } cases[] = {{1, 100}, {2, 200}, {3, 300}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loops);
    plat::initSample(voice);
    ASSERT_TRUE(plat::setSampleFile(voice, ".wav", wav.data(), u32(wav)));
    plat::setSampleLoopCount(voice, c.loops);
    plat::startSample(voice);
    std::vector<std::int16_t> out = mix(1000);
    int played = 0;
    while (played < 1000 && out[static_cast<std::size_t>(played) * 2] == 700) ++played;
    if (c.framesBeforeEnd == 0) {
      EXPECT_EQ(played, 1000);
      EXPECT_EQ(plat::sampleStatus(voice), plat::soundStatus::playing);
    } else {
      EXPECT_EQ(played, c.framesBeforeEnd);
      EXPECT_EQ(plat::sampleStatus(voice), plat::soundStatus::done);
    }
  }
}

TEST_F(SoundLayer, VoiceLimitsAndProviders) {
  plat::soundTestOptions().max2DSamples = 3;
  plat::SoundVoice* voices[3];
  for (auto& v : voices) {
    v = plat::allocateSample(driver);
    ASSERT_NE(v, nullptr);
  }
  EXPECT_EQ(plat::allocateSample(driver), nullptr);
  plat::releaseSample(voices[1]);
  EXPECT_NE(plat::allocateSample(driver), nullptr);

  std::vector<std::string> names;
  std::vector<plat::SoundProvider*> handles;
  std::uint32_t cursor = 0;
  plat::SoundProvider* provider = nullptr;
  const char* name = nullptr;
  while (plat::enumerateProviders(cursor, provider, name)) {
    names.emplace_back(name);
    handles.push_back(provider);
  }
  ASSERT_GE(names.size(), 1u);
  EXPECT_EQ(names[0], "miles fast 2d positional audio");

  // No 3D voice before the provider opens.
  EXPECT_EQ(plat::allocate3DSample(handles[0]), nullptr);
  plat::soundTestOptions().failingProviders = 1;
  EXPECT_NE(plat::openProvider(handles[0]), 0);
  EXPECT_NE(std::string(plat::soundLastError()).find("miles fast 2d positional audio"), std::string::npos);
  plat::soundTestOptions().failingProviders = 0;
  ASSERT_EQ(plat::openProvider(handles[0]), 0);
  plat::soundTestOptions().max3DSamples = 2;
  plat::SoundVoice* a = plat::allocate3DSample(handles[0]);
  plat::SoundVoice* b = plat::allocate3DSample(handles[0]);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(plat::allocate3DSample(handles[0]), nullptr);
  // Closing the provider takes its voices back.
  plat::closeProvider(handles[0]);
  plat::SoundVoiceState state;
  ASSERT_TRUE(plat::soundVoiceState(a, state));
  EXPECT_FALSE(state.allocated);
}

TEST_F(SoundLayer, PositionsThreeDVoicesAgainstTheListener) {
  std::uint32_t cursor = 0;
  plat::SoundProvider* provider = nullptr;
  const char* name = nullptr;
  ASSERT_TRUE(plat::enumerateProviders(cursor, provider, name));
  ASSERT_EQ(plat::openProvider(provider), 0);
  plat::SoundListener* listener = plat::openListener(provider);
  ASSERT_NE(listener, nullptr);
  // Facing +z with +y up, the listener's right hand points along +x: the
  // library's space is left-handed.
  plat::setListenerPosition(listener, 0, 0, 0);
  plat::setListenerOrientation(listener, 0, 0, 1, 0, 1, 0);
  plat::closeListener(listener);

  std::string wav = wavPcm16(1, 44100, std::vector<std::int16_t>(200, 10000));
  plat::SoundVoice* voice = plat::allocate3DSample(provider);
  ASSERT_NE(voice, nullptr);
  struct Case {
    const char* name;
    float x, y, z;
    float maximum, minimum;
    double left, right;
  } cases[] = {
      {"at the listener", 0, 0, 0, 100, 10, 1.0, 1.0},
      {"ahead within the minimum", 0, 0, 5, 100, 10, 1.0, 1.0},
      {"ahead at twice the minimum", 0, 0, 20, 100, 10, 0.5, 0.5},
      {"beyond the maximum", 0, 0, 150, 100, 10, 0.0, 0.0},
      {"no fall-off without a minimum", 0, 0, 150, 100, 0, 1.0, 1.0},
      {"right", 5, 0, 0, 100, 10, 0.0, 1.0},
      {"left", -5, 0, 0, 100, 10, 1.0, 0.0},
      // A position that is not a number (a damaged file) is no place: out of
      // reach, as an endless distance is, not at full level in the centre.
      {"at no place", std::nanf(""), 0, 0, 100, 10, 0.0, 0.0},
      {"at no place, no maximum", 0, std::nanf(""), 0, 0, 10, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(plat::set3DSampleFile(voice, wav.data(), u32(wav)));
    plat::set3DSampleVolume(voice, 127);
    plat::set3DSamplePosition(voice, c.x, c.y, c.z);
    plat::set3DSampleDistances(voice, c.maximum, c.minimum);
    plat::start3DSample(voice);
    std::vector<std::int16_t> out = mix(10);
    EXPECT_NEAR(out[0], 10000 * c.left, 1.0);
    EXPECT_NEAR(out[1], 10000 * c.right, 1.0);
  }
  // Stereo data plays mono on a 3D voice.
  std::string stereo = wavPcm16(2, 44100, {1000, 3000, 1000, 3000});
  ASSERT_TRUE(plat::set3DSampleFile(voice, stereo.data(), u32(stereo)));
  plat::SoundVoiceState state;
  ASSERT_TRUE(plat::soundVoiceState(voice, state));
  EXPECT_EQ(state.channels, 1);
  EXPECT_EQ(state.loopCount, 1);
}

int streamEnds = 0;
void countStreamEnd(plat::SoundStream*) { ++streamEnds; }

std::vector<std::uint8_t> bytesOf(const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }

TEST_F(SoundLayer, StreamsPlayPauseLoopAndEnd) {
  struct Case {
    const char* name;
    std::string data;
    const char* hint;
    double frames;
    double tolerance;
  } cases[] = {
      {"wav", wavPcm16(1, 22050, sine(2205, 1, 22050, 300, 5000)), "a.wav", 4410, 8},
      {"mp3", fixture("tone_stereo.mp3"), "b.mp3", 11025, 1200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::SoundStream* stream = plat::openStream(driver, bytesOf(c.data), c.hint);
    ASSERT_NE(stream, nullptr) << plat::soundLastError();
    plat::registerStreamEndCallback(stream, countStreamEnd);
    streamEnds = 0;
    EXPECT_EQ(plat::streamStatus(stream), plat::soundStatus::stopped);
    mix(1000);
    plat::SoundStreamState state;
    ASSERT_TRUE(plat::soundStreamState(stream, state));
    EXPECT_EQ(state.framesMixed, 0u);

    plat::startStream(stream);
    mix(1000);
    plat::pauseStream(stream, true);
    EXPECT_EQ(plat::streamStatus(stream), plat::soundStatus::stopped);
    mix(1000);
    ASSERT_TRUE(plat::soundStreamState(stream, state));
    EXPECT_EQ(state.framesMixed, 1000u);
    plat::pauseStream(stream, false);
    mix(30000);
    EXPECT_EQ(plat::streamStatus(stream), plat::soundStatus::done);
    ASSERT_TRUE(plat::soundStreamState(stream, state));
    EXPECT_NEAR(state.framesMixed, c.frames, c.tolerance);
    EXPECT_EQ(streamEnds, 0);
    plat::pollSoundEvents();
    EXPECT_EQ(streamEnds, 1);

    // Endless: still playing after several lengths.
    plat::setStreamLoopCount(stream, 0);
    plat::startStream(stream);
    mix(50000);
    EXPECT_EQ(plat::streamStatus(stream), plat::soundStatus::playing);
    // A closed stream's pending end is never delivered.
    plat::setStreamLoopCount(stream, 1);
    mix(60000);
    EXPECT_EQ(plat::streamStatus(stream), plat::soundStatus::done);
    plat::closeStream(stream);
    plat::pollSoundEvents();
    EXPECT_EQ(streamEnds, 1);
    EXPECT_EQ(plat::openStreamCountForTest(), 0);
  }
}

// A streamed track converted to the output rate plays to its end, also when
// its length is a whole number of the resampler's blocks, and no further.
TEST_F(SoundLayer, ResampledStreamsPlayToTheirEnd) {
  plat::SoundStream* stream = plat::openStream(driver, bytesOf(eightMp3Frames()), "c.mp3");
  ASSERT_NE(stream, nullptr) << plat::soundLastError();
  for (int loops : {1, 2}) {
    SCOPED_TRACE(loops);
    plat::setStreamLoopCount(stream, loops);
    plat::SoundStreamState before;
    ASSERT_TRUE(plat::soundStreamState(stream, before));
    plat::startStream(stream);
    mix(30000);
    EXPECT_EQ(plat::streamStatus(stream), plat::soundStatus::done);
    plat::SoundStreamState after;
    ASSERT_TRUE(plat::soundStreamState(stream, after));
    EXPECT_NEAR(static_cast<double>(after.framesMixed - before.framesMixed), loops * 4608 * 44100.0 / 24000,
                8.0);
  }
  plat::closeStream(stream);
}

TEST_F(SoundLayer, RefusesStreamsItCannotPlay) {
  std::string text = "just some text in a file named like music";
  EXPECT_EQ(plat::openStream(driver, bytesOf(text), "x.txt"), nullptr);
  EXPECT_EQ(plat::openStream(driver, bytesOf(text), "x.mp3"), nullptr);
  EXPECT_EQ(plat::openStream(driver, {}, "x.mp3"), nullptr);
  std::string mp3 = fixture("tone_mono.mp3");
  EXPECT_EQ(plat::openStream(driver, bytesOf(mp3.substr(0, 50)), "x.mp3"), nullptr);
  EXPECT_EQ(plat::openStreamCountForTest(), 0);
}

// An ID3v2 tag header: its size is in four bytes of seven bits each.
std::string id3Header(std::uint32_t tagBytes) {
  std::string out = "ID3";
  out += std::string("\x03\x00\x00", 3);
  for (int shift = 21; shift >= 0; shift -= 7) out.push_back(static_cast<char>((tagBytes >> shift) & 0x7f));
  return out;
}

// The tag before the audio is passed over: the same sound comes out.
TEST(SoundFiles, SkipsAnId3Tag) {
  const std::string mp3 = fixture("tone_mono.mp3");
  plat::PcmSound plain;
  plat::PcmSound tagged;
  std::string error;
  ASSERT_TRUE(plat::decodeSoundFile(mp3.data(), u32(mp3), ".mp3", 44100, false, plain, error)) << error;
  const std::string withTag = id3Header(40) + std::string(40, '\0') + mp3;
  ASSERT_TRUE(plat::decodeSoundFile(withTag.data(), u32(withTag), ".mp3", 44100, false, tagged, error))
      << error;
  EXPECT_EQ(tagged.samples, plain.samples);
}

// A tag header claims up to 256 MiB, which a damaged or hostile file need not
// hold. What it claims is never reserved: such a file is no sound and costs
// no more memory than its own bytes.
TEST_F(SoundLayer, ReservesNothingAnId3HeaderOnlyClaims) {
  allocation_test::LargestAllocation largest;
  if (!largest.watching()) GTEST_SKIP() << "allocations are seen only under the address sanitizer";
  const std::string mp3 = fixture("tone_mono.mp3");
  struct Case {
    const char* name;
    std::string data;
  } cases[] = {
      {"a header alone", id3Header(0x0fffffff)},
      {"a header claiming 128 MiB, then audio", id3Header(128u << 20) + mp3},
  };
  constexpr std::size_t limit = 8u << 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::PcmSound pcm;
    std::string error;
    largest.reset();
    EXPECT_FALSE(plat::decodeSoundFile(c.data.data(), u32(c.data), ".mp3", 44100, false, pcm, error));
    EXPECT_LT(largest.bytes(), limit);
    std::vector<std::uint8_t> image;
    largest.reset();
    EXPECT_FALSE(plat::decodeToWavImage(c.data.data(), u32(c.data), ".mp3", image, error));
    EXPECT_LT(largest.bytes(), limit);
    largest.reset();
    EXPECT_EQ(plat::openStream(driver, bytesOf(c.data), "music.mp3"), nullptr);
    EXPECT_LT(largest.bytes(), limit);
  }
}

// A-law and mu-law bytes decode to 16-bit samples, twice their size: a
// sound whose bytes are within the limit but whose samples are not is
// refused before anything is decoded, never after its samples were made.
TEST(SoundFiles, RefusesACompandedSoundTooLongBeforeDecodingIt) {
  allocation_test::LargestAllocation largest;
  if (!largest.watching()) GTEST_SKIP() << "allocations are seen only under the address sanitizer";
  const std::string samples(plat::maxDecodedBytes / 2 + 65536, '\x55');
  for (const int formatTag : {6, 7}) {
    SCOPED_TRACE(formatTag);
    const std::string wav = wavImage(formatTag, 1, 8000, 8, 1, "", samples);
    plat::PcmSound pcm;
    std::string error;
    largest.reset();
    EXPECT_FALSE(plat::decodeSoundFile(wav.data(), u32(wav), ".wav", 8000, true, pcm, error));
    EXPECT_EQ(error, "decoded sound too long");
    EXPECT_LT(largest.bytes(), plat::maxDecodedBytes);
    std::vector<std::uint8_t> image;
    largest.reset();
    EXPECT_FALSE(plat::decodeToWavImage(wav.data(), u32(wav), ".wav", image, error));
    EXPECT_LT(largest.bytes(), plat::maxDecodedBytes);
  }
}

TEST(SoundStartup, FailureAndFormat) {
  SoundOptionsScope options;
  plat::soundTestOptions().driver = "dummy";
  plat::soundTestOptions().manualMixing = true;
  plat::soundTestOptions().failStartups = 1;
  EXPECT_EQ(plat::soundStartup(44100, 16, 2), nullptr);
  EXPECT_STRNE(plat::soundLastError(), "");
  EXPECT_EQ(plat::soundDriver(), nullptr);
  EXPECT_EQ(plat::soundStartup(44100, 8, 2), nullptr);
  plat::SoundDriver* driver = plat::soundStartup(44100, 16, 2);
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(plat::soundStartup(44100, 16, 2), driver);
  plat::soundShutdown();
  EXPECT_EQ(plat::soundDriver(), nullptr);
  // Without a driver everything is quiet and safe.
  plat::pollSoundEvents();
  EXPECT_EQ(plat::allocateSample(nullptr), nullptr);
}

// The audio thread mixes while the main thread starts, changes, ends and lets
// go of what it plays: an end reaches the main thread only for a voice or a
// stream still held, however the two threads meet. Run under the sanitizers,
// this is where a buffer freed under the mixer or a field changed without the
// device lock shows.
std::set<const void*> heldForEnds;
int endsOfReleased = 0;
void checkVoiceEnd(plat::SoundVoice* voice) { endsOfReleased += heldForEnds.count(voice) == 0 ? 1 : 0; }
void checkStreamEnd(plat::SoundStream* stream) { endsOfReleased += heldForEnds.count(stream) == 0 ? 1 : 0; }

TEST(SoundOutput, AudioThreadMixesWhileTheMainThreadChangesWhatItPlays) {
  SoundOptionsScope options;
  plat::soundTestOptions().driver = "dummy";
  plat::soundTestOptions().bufferFrames = 64;
  const std::string shortSound = wavPcm16(1, 22050, sine(40, 1, 22050, 440, 8000));
  const std::string track = wavPcm16(2, 22050, ramp(300));
  const std::vector<std::int16_t> block = ramp(100);
  heldForEnds.clear();
  endsOfReleased = 0;
  for (int start = 0; start < 2; ++start) {
    plat::SoundDriver* driver = plat::soundStartup(22050, 16, 2);
    ASSERT_NE(driver, nullptr) << plat::soundLastError();
    std::uint32_t cursor = 0;
    plat::SoundProvider* provider = nullptr;
    const char* name = nullptr;
    ASSERT_TRUE(plat::enumerateProviders(cursor, provider, name));
    ASSERT_EQ(plat::openProvider(provider), 0);
    plat::SoundListener* listener = plat::openListener(provider);
    for (int i = 0; i < 300; ++i) {
      plat::SoundVoice* voice = plat::allocateSample(driver);
      plat::SoundVoice* voice3D = plat::allocate3DSample(provider);
      plat::SoundStream* stream = plat::openStream(driver, bytesOf(track), "t.wav");
      plat::SoundStream* pushed = plat::openPushedStream(driver, 150);
      ASSERT_TRUE(voice && voice3D && stream && pushed);
      heldForEnds.insert({voice, voice3D, stream, pushed});
      plat::registerSampleEndCallback(voice, checkVoiceEnd);
      plat::register3DSampleEndCallback(voice3D, checkVoiceEnd);
      plat::registerStreamEndCallback(stream, checkStreamEnd);
      plat::registerStreamEndCallback(pushed, checkStreamEnd);
      plat::setSampleFile(voice, ".wav", shortSound.data(), u32(shortSound));
      plat::set3DSampleFile(voice3D, shortSound.data(), u32(shortSound));
      plat::set3DSampleDistances(voice3D, 50, 1);
      plat::startSample(voice);
      plat::start3DSample(voice3D);
      plat::startStream(stream);
      plat::startStream(pushed);
      plat::pushStreamFrames(pushed, block.data(), 100);
      if (i % 3 == 0) plat::endStreamInput(pushed);
      plat::setSampleVolume(voice, i % 128);
      plat::setSamplePan(voice, (i * 7) % 128);
      plat::setSoundMasterVolume(driver, 127 - i % 100);
      plat::set3DSamplePosition(voice3D, static_cast<float>(i % 40), 0, 2);
      plat::setListenerPosition(listener, 0, static_cast<float>(i % 5), 0);
      plat::setListenerOrientation(listener, 0, 0, 1, 0, 1, 0);
      plat::setStreamLoopCount(stream, i % 2);
      plat::pauseStream(stream, true);
      plat::pauseStream(stream, false);
      std::this_thread::yield();
      plat::pollSoundEvents();
      // Let go in a different order each round; what is let go leaves the
      // held set first, so that an end delivered for it is counted.
      heldForEnds.erase(voice);
      if (i % 2) plat::endSample(voice);
      plat::releaseSample(voice);
      heldForEnds.erase(pushed);
      plat::closeStream(pushed);
      if (i % 4 != 0) {
        heldForEnds.erase(stream);
        plat::closeStream(stream);
      }
      if (i % 5 == 0) {
        heldForEnds.erase(voice3D);
        plat::closeProvider(provider);
        ASSERT_EQ(plat::openProvider(provider), 0);
        listener = plat::openListener(provider);
      } else {
        heldForEnds.erase(voice3D);
        plat::release3DSample(voice3D);
      }
      plat::pollSoundEvents();
    }
    plat::soundShutdown();
    heldForEnds.clear();
  }
  EXPECT_EQ(endsOfReleased, 0);
}

// The "disk" driver writes what the audio thread mixed to a file; a known
// sound played at full volume must come out sample for sample.
TEST(SoundOutput, DiskDriverWritesTheMixedSamples) {
  SoundOptionsScope options;
  disk_test::TempTree tree;
  std::string out = tree.path("mixed.raw");
  plat::soundTestOptions().driver = "disk";
  plat::soundTestOptions().diskFile = out;
  plat::soundTestOptions().bufferFrames = 512;
  plat::SoundDriver* driver = plat::soundStartup(44100, 16, 2);
  ASSERT_NE(driver, nullptr) << plat::soundLastError();
  std::vector<std::int16_t> input = ramp(2205);
  std::string wav = wavPcm16(2, 44100, input);
  plat::SoundVoice* voice = plat::allocateSample(driver);
  ASSERT_TRUE(plat::setSampleFile(voice, ".wav", wav.data(), u32(wav)));
  plat::registerSampleEndCallback(voice, countEnd);
  endCalls = 0;
  plat::startSample(voice);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (endCalls == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    plat::pollSoundEvents();
  }
  EXPECT_EQ(endCalls, 1);
  // The sample ended on the audio thread; its callback ran on this one.
  EXPECT_EQ(lastEndThread, std::this_thread::get_id());
  plat::soundShutdown();
  std::string raw = tree.read("mixed.raw");
  std::vector<std::int16_t> samples(raw.size() / 2);
  std::memcpy(samples.data(), raw.data(), samples.size() * 2);
  auto first = std::find_if(samples.begin(), samples.end(), [](std::int16_t s) { return s != 0; });
  ASSERT_NE(first, samples.end());
  std::size_t start = static_cast<std::size_t>(first - samples.begin());
  ASSERT_EQ(start % 2, 0u);
  ASSERT_GE(samples.size() - start, input.size());
  for (std::size_t i = 0; i < input.size(); ++i) ASSERT_EQ(samples[start + i], input[i]) << i;
  // Silence after the sound.
  for (std::size_t i = start + input.size(); i < samples.size(); ++i) ASSERT_EQ(samples[i], 0) << i;
}

}  // namespace
