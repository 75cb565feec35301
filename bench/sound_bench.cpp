// The mixer's cost per device buffer with every voice the game uses busy:
// 15 2D samples, 15 3D samples and a music stream decoding MP3, reported as
// the fraction of the buffer's playing time spent mixing it (the audio
// thread must stay far below 1; the target is under 0.05).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/sound/sound_system.h"
#include "platform/sound/sound_test_hooks.h"

namespace {

constexpr int kRate = 44100;
constexpr int kBufferFrames = 1024;

std::string wavImage(int channels, const std::vector<std::int16_t>& samples) {
  std::string out;
  auto put = [&](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  std::uint32_t data = static_cast<std::uint32_t>(samples.size() * 2);
  out += "RIFF";
  put(36 + data, 4);
  out += "WAVEfmt ";
  put(16, 4);
  put(1, 2);
  put(static_cast<std::uint32_t>(channels), 2);
  put(kRate, 4);
  put(static_cast<std::uint32_t>(kRate * channels * 2), 4);
  put(static_cast<std::uint32_t>(channels * 2), 2);
  put(16, 2);
  out += "data";
  put(data, 4);
  for (std::int16_t s : samples) put(static_cast<std::uint16_t>(s), 2);
  return out;
}

std::vector<std::int16_t> tone(int frames, int channels, double frequency) {
  std::vector<std::int16_t> out;
  for (int i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      out.push_back(static_cast<std::int16_t>(3000 * std::sin(2 * M_PI * frequency * (c + 1) * i / kRate)));
    }
  }
  return out;
}

// The sound tests' MP3, found wherever the benchmark is started from.
std::vector<std::uint8_t> musicFile() {
  std::ifstream in(std::filesystem::path(KEZ_SOUND_DATA_DIR) / "tone_stereo.mp3", std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Starts the driver with every voice playing in a loop; false when the
// driver or the music cannot be had.
bool startAllVoices(bool withVoices) {
  plat::resetSoundTestOptions();
  plat::soundTestOptions().driver = "dummy";
  plat::soundTestOptions().manualMixing = true;
  plat::SoundDriver* driver = plat::soundStartup(kRate, 16, 2);
  if (!driver) return false;
  if (!withVoices) return true;
  std::string stereo = wavImage(2, tone(kRate, 2, 220));
  std::string mono = wavImage(1, tone(kRate, 1, 330));
  for (int i = 0; i < 15; ++i) {
    plat::SoundVoice* v = plat::allocateSample(driver);
    if (!v || !plat::setSampleFile(v, ".wav", stereo.data(), static_cast<std::uint32_t>(stereo.size()))) return false;
    plat::setSampleVolume(v, 40 + i * 5);
    plat::setSamplePan(v, i * 9);
    plat::setSampleLoopCount(v, 0);
    plat::startSample(v);
  }
  std::uint32_t cursor = 0;
  plat::SoundProvider* provider = nullptr;
  const char* name = nullptr;
  if (!plat::enumerateProviders(cursor, provider, name) || plat::openProvider(provider) != 0) return false;
  plat::SoundListener* listener = plat::openListener(provider);
  plat::setListenerOrientation(listener, 1, -1, 1, 1, 1, 1);
  plat::closeListener(listener);
  for (int i = 0; i < 15; ++i) {
    plat::SoundVoice* v = plat::allocate3DSample(provider);
    if (!v || !plat::set3DSampleFile(v, mono.data(), static_cast<std::uint32_t>(mono.size()))) return false;
    plat::set3DSampleVolume(v, 100);
    plat::set3DSamplePosition(v, static_cast<float>(i - 7), 2.0f, static_cast<float>(i % 4));
    plat::set3DSampleDistances(v, 50.0f, 3.0f);
    plat::set3DSampleLoopCount(v, 0);
    plat::start3DSample(v);
  }
  plat::SoundStream* music = plat::openStream(driver, musicFile(), "music.mp3");
  if (!music) return false;
  plat::setStreamLoopCount(music, 0);
  plat::startStream(music);
  return true;
}

void mixBuffers(benchmark::State& state, bool withVoices) {
  if (!startAllVoices(withVoices)) {
    state.SkipWithError(plat::soundLastError());
    plat::soundShutdown();
    return;
  }
  std::vector<std::int16_t> buffer(2 * kBufferFrames);
  double seconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    plat::mixSoundForTest(buffer.data(), kBufferFrames);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(buffer.data());
  }
  const double period = static_cast<double>(kBufferFrames) / kRate;
  state.counters["period_fraction"] = seconds / static_cast<double>(state.iterations()) / period;
  plat::soundShutdown();
  plat::resetSoundTestOptions();
}

// 15 2D + 15 3D samples and an MP3 stream (resampled from 24 kHz).
void BM_MixAllVoices(benchmark::State& state) { mixBuffers(state, true); }
// The same buffer with nothing playing: the fixed cost of a callback.
void BM_MixSilence(benchmark::State& state) { mixBuffers(state, false); }

BENCHMARK(BM_MixAllVoices);
BENCHMARK(BM_MixSilence);

}  // namespace
