#pragma once
// Test hooks of the sound layer: the output driver to use, failures to
// inject, mixing by hand instead of on the audio thread, and a view of the
// voices, streams and listener.

#include <cstdint>
#include <string>

namespace plat {

struct SoundDriver;
struct SoundVoice;
struct SoundStream;

struct SoundTestOptions {
  // SDL's audio driver for the next start-up ("dummy", "disk"); empty leaves
  // the choice to SDL and the environment.
  std::string driver;
  // The file the "disk" driver writes the mixed output to.
  std::string diskFile;
  // Start-up opens the device but never lets the audio thread mix; the test
  // mixes with mixSoundForTest instead, so that samples end when it says.
  bool manualMixing = false;
  // The next start-ups fail as if no device could be opened.
  int failStartups = 0;
  // The number of 2D and 3D voices that can be allocated at once.
  int max2DSamples = 32;
  int max3DSamples = 32;
  // Bit i set: the provider at enumeration position i fails to open.
  std::uint32_t failingProviders = 0;
  // Frames of one device buffer.
  int bufferFrames = 1024;
};

// The process-wide options; they are read at start-up (the voice limits and
// provider failures also later).
SoundTestOptions& soundTestOptions();
// Puts every option back to its default.
void resetSoundTestOptions();

// Mixes frames of stereo output into out (2 × frames samples) on the calling
// thread, exactly as the audio thread would. Does nothing without a driver.
void mixSoundForTest(std::int16_t* out, int frames);

struct SoundVoiceState {
  bool allocated = false;
  bool is3D = false;
  int status = 0;
  int volume = 0;
  int pan = 0;
  int loopCount = 0;
  float x = 0, y = 0, z = 0;
  float maxDistance = 0, minDistance = 0;
  bool autoUpdate = false;
  int channels = 0;             // of the decoded data; 0 without data
  std::uint32_t frames = 0;     // of the decoded data
  std::uint32_t position = 0;   // next frame to mix
};
bool soundVoiceState(const SoundVoice* voice, SoundVoiceState& out);

struct SoundStreamState {
  int status = 0;
  int volume = 0;
  int loopCount = 0;
  std::uint32_t framesMixed = 0;  // since the stream was opened
};
bool soundStreamState(const SoundStream* stream, SoundStreamState& out);

// The master volume of the open driver (0 without one), the number of open
// streams, and the listener as last set.
int soundMasterVolumeForTest();
int openStreamCountForTest();
void soundListenerForTest(float position[3], float face[3], float up[3]);

}  // namespace plat
