#pragma once
// Helpers of the movie tests: small movies made with the codec library's
// encoders from known pictures (solid colours, a position gradient), and a
// clock the tests move by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/movie/movie_writer.h"

namespace movie_test {

using Bytes = std::vector<std::uint8_t>;

struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
};

// The gradient picture: red grows 4 per column, green 4 per row, blue fixed,
// so every pixel tells where in the movie it came from.
inline Rgb gradientAt(int x, int y) { return Rgb{(x * 4) & 0xFF, (y * 4) & 0xFF, 96}; }

// A movie whose frame i is a solid colour colours[i % colours.size()].
inline Bytes solidMovie(const std::vector<Rgb>& colours, int frames, int width = 48, int height = 32,
                        const std::string& container = "avi", const std::string& codec = "mpeg4",
                        int fps = 10, const std::string& audioCodec = "",
                        std::int16_t (*sample)(std::int64_t, int) = nullptr, int audioRate = 22050,
                        int audioChannels = 1) {
  plat::MovieWriterOptions o;
  o.container = container;
  o.videoCodec = codec;
  if (codec == "ffv1") o.pixelFormat = "yuv444p";
  o.width = width;
  o.height = height;
  o.frameCount = frames;
  o.framesPerSecond = fps;
  o.picture = [&colours, width, height](int frame, std::vector<std::uint8_t>& bgra) {
    const Rgb c = colours[static_cast<std::size_t>(frame) % colours.size()];
    for (std::size_t i = 0; i + 3 < bgra.size(); i += 4) {
      bgra[i] = static_cast<std::uint8_t>(c.b);
      bgra[i + 1] = static_cast<std::uint8_t>(c.g);
      bgra[i + 2] = static_cast<std::uint8_t>(c.r);
    }
    (void)width;
    (void)height;
  };
  o.audioCodec = audioCodec;
  o.audioRate = audioRate;
  o.audioChannels = audioChannels;
  if (sample) o.sample = sample;
  Bytes out;
  std::string error;
  EXPECT_TRUE(plat::writeMovie(o, out, error)) << error;
  return out;
}

// A lossless movie of the gradient picture.
inline Bytes gradientMovie(int width, int height, int frames = 2) {
  plat::MovieWriterOptions o;
  o.container = "avi";
  o.videoCodec = "ffv1";
  o.pixelFormat = "yuv444p";
  o.width = width;
  o.height = height;
  o.frameCount = frames;
  o.picture = [width, height](int, std::vector<std::uint8_t>& bgra) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        Rgb c = gradientAt(x, y);
        std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
        bgra[i] = static_cast<std::uint8_t>(c.b);
        bgra[i + 1] = static_cast<std::uint8_t>(c.g);
        bgra[i + 2] = static_cast<std::uint8_t>(c.r);
      }
    }
  };
  Bytes out;
  std::string error;
  EXPECT_TRUE(plat::writeMovie(o, out, error)) << error;
  return out;
}

// A movie in the container the game's own movies come in, written by hand
// (the codec library has no encoder for it): frames of all-zero picture
// data, which decode as flat pictures, at 10 frames a second, each frame
// carrying the given bytes as its sound packet of one mono track at
// 22,050 Hz. Sound packets of all-zero data hold silent blocks; each block
// takes 112 bytes after the packet's first four.
inline Bytes handWrittenMovie(const std::vector<Bytes>& sound, int width = 32, int height = 16) {
  const auto put32 = [](Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  const std::size_t pictureBytes = 64;
  const auto frames = static_cast<std::uint32_t>(sound.size());
  std::vector<Bytes> bodies;
  std::uint32_t largest = 0;
  for (const Bytes& packet : sound) {
    Bytes body;
    put32(body, static_cast<std::uint32_t>(packet.size()));
    body.insert(body.end(), packet.begin(), packet.end());
    body.resize(body.size() + pictureBytes, 0);
    largest = std::max(largest, static_cast<std::uint32_t>(body.size()));
    bodies.push_back(std::move(body));
  }
  // Signature, size, frame count, largest frame, frame count again, picture
  // size, rate, flags, one track (its largest packet, rate and flags, id)
  // and the frames' offsets, the first marked as a key frame.
  const std::uint32_t headerBytes = 44 + 12 + 4 * frames;
  std::uint32_t total = headerBytes;
  for (const Bytes& body : bodies) total += static_cast<std::uint32_t>(body.size());
  Bytes out = {'B', 'I', 'K', 'i'};
  for (std::uint32_t v : {total - 8, frames, largest, frames, static_cast<std::uint32_t>(width),
                          static_cast<std::uint32_t>(height), 10u, 1u, 0u, 1u, 4096u, 22050u, 0u})
    put32(out, v);
  std::uint32_t at = headerBytes;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    put32(out, at | (i == 0 ? 1u : 0u));
    at += static_cast<std::uint32_t>(bodies[i].size());
  }
  for (const Bytes& body : bodies) out.insert(out.end(), body.begin(), body.end());
  return out;
}

inline std::string asString(const Bytes& b) { return std::string(b.begin(), b.end()); }

// The clock the movie layer reads, moved by hand.
inline std::uint32_t now = 0;
inline std::uint32_t readNow() { return now; }
struct ClockScope {
  explicit ClockScope(std::uint32_t start) {
    now = start;
    plat::setTickSource(readNow);
  }
  ~ClockScope() { plat::setTickSource(nullptr); }
  ClockScope(const ClockScope&) = delete;
  ClockScope& operator=(const ClockScope&) = delete;
};

// Channel values of the three layouts.
inline Rgb from32(std::uint32_t p) { return Rgb{static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)}; }
// In the layout's own units (5 or 6 bits).
inline Rgb from565(std::uint16_t p) { return Rgb{(p >> 11) & 0x1F, (p >> 5) & 0x3F, p & 0x1F}; }
inline Rgb from555(std::uint16_t p) { return Rgb{(p >> 10) & 0x1F, (p >> 5) & 0x1F, p & 0x1F}; }

inline ::testing::AssertionResult near(Rgb got, Rgb want, int tolerance) {
  if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
      std::abs(got.b - want.b) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << ") want (" << want.r
                                       << ", " << want.g << ", " << want.b << ") within " << tolerance;
}

}  // namespace movie_test
