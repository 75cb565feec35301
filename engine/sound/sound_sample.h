#pragma once
// One playback slot of the sound manager's pools: a 2D or a 3D sample voice
// of the sound library, the sound it plays and what was last set on it. The
// manager creates the samples, owns them and deletes them after release.

#include <cstdint>

namespace plat {
struct SoundDriver;
struct SoundVoice;
struct SoundProvider;
}  // namespace plat

class Sound;

class SoundSample {
 public:
  // The library's status of a sample that has finished or never played: such
  // a sample is free for the next sound.
  static constexpr int statusDone = 2;
  static constexpr int statusPlaying = 4;

  // A new sample over a new 2D (or 3D) voice, or null when the library has no
  // voice left.
  static SoundSample* create2D(std::int32_t index, plat::SoundDriver* driver);
  static SoundSample* create3D(std::int32_t index, plat::SoundProvider* provider);

  SoundSample(const SoundSample&) = delete;
  SoundSample& operator=(const SoundSample&) = delete;
  ~SoundSample();

  // Lets go of the sound and hands the voice back to the library.
  void release();
  // Holds the sound (one added reference) in place of the one held before.
  void setSound(Sound* newSound);
  void start();
  // Stops the voice and lets go of the sound.
  void stop();
  void setVolume(std::int32_t newVolume);
  // 0..127, 64 the centre; 3D samples take their pan from their position.
  void setPan(std::int32_t pan);
  // The velocity is taken for completeness; nothing renders it.
  void setPosition(float newX, float newY, float newZ, float vx, float vy, float vz);
  // The library's status (statusDone, statusPlaying), 0 without a voice.
  int status() const;
  bool is3D() const { return handle3D != nullptr; }

  // The voices' end-of-sample callbacks, run on the main thread by the
  // library's poll.
  static void onEnd2D(plat::SoundVoice* voice);
  static void onEnd3D(plat::SoundVoice* voice);

  std::int32_t index;            // position in its pool
  std::int32_t type = -1;        // sound type of what it plays; -1 when finished or never played
  std::int32_t volume = 0;       // last set, 0..127
  float x = 0, y = 0, z = 0;     // position last set
  Sound* sound = nullptr;        // held, or null
  plat::SoundVoice* handle2D = nullptr;
  plat::SoundVoice* handle3D = nullptr;

 private:
  explicit SoundSample(std::int32_t sampleIndex) : index(sampleIndex) {}
};
