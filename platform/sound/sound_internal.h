#pragma once
// The sound layer's own state, shared by its source files. Everything the
// audio thread reads is here and is changed only under the device lock.

#include <SDL.h>
#include <mpg123.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/sound/sound_decode.h"
#include "platform/sound/sound_system.h"

namespace plat {

using PcmRef = std::shared_ptr<const PcmSound>;

struct SoundVoice {
  bool allocated = false;
  bool is3D = false;
  SoundProvider* provider = nullptr;
  void* userData = nullptr;
  int status = soundStatus::free;
  PcmRef pcm;
  std::uint32_t position = 0;
  int loopCount = 1;
  int loopsPlayed = 0;
  int volume = 127;
  int pan = 64;
  float x = 0, y = 0, z = 0;
  float maxDistance = 0, minDistance = 0;
  bool autoUpdate = false;
  SoundVoiceCallback endCallback = nullptr;
  // Changed by every main-thread operation that ends or replaces what the
  // voice plays; an end event carries the value it was queued with.
  std::uint32_t generation = 0;
};

struct SoundStream {
  std::vector<std::uint8_t> bytes;  // the whole file image
  std::size_t readPosition = 0;     // of the MP3 bytes fed to the decoder
  mpg123_handle* decoder = nullptr; // MP3 streams
  SDL_AudioStream* converter = nullptr;
  int decoderRate = 0;
  int decoderChannels = 0;
  int outputRate = 0;
  // Frames put into and taken from the converter since the start of play;
  // the end of a track is cut at the frames its input makes.
  std::uint64_t framesIn = 0;
  std::uint64_t framesOut = 0;
  bool inputEnded = false;
  bool passHadOutput = false;
  PcmRef pcm;                       // WAV streams, decoded at open
  std::uint32_t pcmPosition = 0;
  int status = soundStatus::stopped;
  int loopCount = 1;
  int loopsPlayed = 0;
  int volume = 127;
  std::uint32_t framesMixed = 0;
  SoundStreamCallback callback = nullptr;
  std::uint32_t generation = 0;
  // Pushed streams: a ring of stereo frames filled by the main thread.
  bool pushed = false;
  bool pushEnded = false;
  std::vector<std::int16_t> ring;  // capacity × 2 samples, allocated at open
  std::size_t ringRead = 0;        // frame index of the next frame to mix
  std::size_t ringFill = 0;        // frames queued
};

struct SoundProvider {
  const char* name;
  bool open = false;
};

struct SoundListener {
  bool open = false;
};

struct PendingEnd {
  SoundVoice* voice = nullptr;
  SoundStream* stream = nullptr;
  std::uint32_t generation = 0;
};

constexpr int kMaxVoices = 64;
constexpr int kMixChunkFrames = 4096;

struct SoundDriver {
  SDL_AudioDeviceID device = 0;
  int rate = 44100;
  bool manual = false;
  std::array<SoundVoice, kMaxVoices> voices;
  std::vector<SoundStream*> streams;
  int masterVolume = 127;
  float listener[3] = {0, 0, 0};
  float face[3] = {0, 0, 1};
  float up[3] = {0, 1, 0};
  float right[3] = {1, 0, 0};  // derived from face and up
  std::vector<PendingEnd> pending;
  std::vector<std::int32_t> accumulator;  // kMixChunkFrames stereo frames
  std::vector<std::int16_t> scratch;      // kMixChunkFrames stereo frames
};

// The open driver, or null. Main thread only (the audio thread is handed the
// driver as its callback argument).
SoundDriver* currentDriver();

// Locks out the audio thread while alive.
class DeviceLock {
 public:
  explicit DeviceLock(SoundDriver* driver) : device_(driver ? driver->device : 0) {
    if (device_) SDL_LockAudioDevice(device_);
  }
  ~DeviceLock() {
    if (device_) SDL_UnlockAudioDevice(device_);
  }
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;

 private:
  SDL_AudioDeviceID device_;
};

void setSoundError(const std::string& text);

// Mixes frames of stereo output; the caller holds the device lock.
void mixOutput(SoundDriver& driver, std::int16_t* out, int frames);

// Stream work done by the mixer: fills out with up to frames stereo frames at
// the driver's rate and answers how many it gave; fewer than asked means the
// stream has ended.
int readStreamFrames(SoundDriver& driver, SoundStream& stream, std::int16_t* out, int frames);
// SDL's resampler holds back the end of its input for its filter (512
// frames when it raises the rate, more when it lowers it) and lets it out
// when flushed, except when the input ended exactly on one of its own
// blocks: then the flush lets out nothing and that end is lost (a sound of
// exactly 512 frames comes out empty). Silence put behind the sound before
// the flush is what gets lost instead; the caller then cuts the output back
// to resampledFrames. Nothing is put when the rates are the same.
std::vector<std::uint8_t> resamplerTail(SDL_AudioFormat format, int channels, int rate, int outRate);
bool putResamplerTail(SDL_AudioStream* stream, SDL_AudioFormat format, int channels, int rate, int outRate);
// The frames that inputFrames at rate become at outRate.
std::uint64_t resampledFrames(std::uint64_t inputFrames, int rate, int outRate);

// A new MP3 decoder that gives signed 16-bit mono or stereo output at any
// rate it knows; null when none can be made.
mpg123_handle* newMp3Decoder();

// Frees a stream's decoder state and the stream.
void destroyStream(SoundStream* stream);

}  // namespace plat
