#pragma once
// What the sound manager keeps for one channel id in use: the sound it plays,
// the sample it plays on, and for positioned sounds where it is and how far it
// carries.

#include <cstdint>

#include "engine/string/string.h"

class SoundSample;

struct ChannelRecord {
  std::int32_t id = 0;
  std::int32_t sampleIndex = -1;     // index of the sample it plays on, -1 when none
  SoundSample* sample = nullptr;     // the sample it plays on, null when none
  std::uint8_t positional = 0;       // started by play3DSound
  float x = 0, y = 0, z = 0;
  float vx = 0, vy = 0, vz = 0;      // kept, not rendered
  float distance = 0;                // to the listener at the last position update
  float minDistance = 0;             // full volume within, when played on a 2D sample
  float maxDistance = 0;             // a looping positioned sound stops beyond
  std::int32_t type = 0;
  std::int32_t volume = 0;           // the type volume when it was started
  std::int32_t currentVolume = 0;    // 0..127
  float pan = 64;                    // 0..127, 64 the centre
  std::uint8_t loop = 0;
  std::uint8_t playing = 0;
  std::uint8_t stereo = 0;           // stereo sounds always play on 2D samples
  std::uint8_t on2D = 0;             // plays (or would play) on a 2D sample
  String name;                       // the sound's file path

  // Not playing, no sample.
  void markStopped() {
    playing = 0;
    sample = nullptr;
    sampleIndex = -1;
  }
};

// Sound type 1 is speech and plays at the speech volume; every other type at
// the effects volume. Ambient loops are type 5.
constexpr std::int32_t speechSoundType = 1;
constexpr std::int32_t ambientSoundType = 5;
// The channel id of speech.
constexpr std::int32_t speechChannelId = 77777;

// The fixed 3D distances of types 1 to 8, in the order the sample takes them
// (maximum, then minimum). False for any other type.
bool soundTypeDistances(std::int32_t type, float& maximum, float& minimum);
