#pragma once
// Writes small movies with the codec library's encoders: pictures and sound
// made by the caller, in any container and codecs the library can encode.
// The tests and benchmarks make their movies with it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plat {

struct MovieWriterOptions {
  // The container's short name ("avi", "nut", "matroska") and the video
  // encoder's ("mpeg4", "mjpeg", "ffv1"). An empty pixel format takes the
  // encoder's first.
  std::string container = "avi";
  std::string videoCodec = "mpeg4";
  std::string pixelFormat;
  int width = 64;
  int height = 48;
  int framesPerSecond = 10;
  int frameCount = 3;
  // Quantiser of the lossy encoders; lower is better.
  int quality = 2;
  // The picture of frame i (from 0) as width × height pixels of four bytes
  // blue, green, red, alpha, rows packed. Without it the frames are black.
  std::function<void(int frame, std::vector<std::uint8_t>& bgra)> picture;
  // The sound encoder's short name ("pcm_s16le", "mp2"); empty: no sound.
  std::string audioCodec;
  int audioRate = 22050;
  int audioChannels = 1;
  // Samples in each sound packet, for encoders that take any number (raw
  // PCM); 0 takes the encoder's own size, or 1024.
  int audioFrameSamples = 0;
  // Sample (frame index, channel) of the sound; without it, silence.
  std::function<std::int16_t(std::int64_t frame, int channel)> sample;
};

// The whole movie file in out. False, with a reason in error, when an
// encoder or the container refuses the options.
bool writeMovie(const MovieWriterOptions& options, std::vector<std::uint8_t>& out, std::string& error);

}  // namespace plat
