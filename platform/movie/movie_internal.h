#pragma once
// The movie layer's own state, shared by its source files.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/movie/movie_system.h"

namespace plat {

// Where the container's bytes come from: a block of memory (the caller's or
// the movie's own) or an open file.
struct MovieSource {
  std::vector<std::uint8_t> owned;
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t position = 0;
  std::FILE* file = nullptr;
};

struct Movie {
  MovieSource source;
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVPacket* packet = nullptr;
  bool demuxEnded = false;

  // Video.
  int videoIndex = -1;
  AVCodecContext* video = nullptr;
  AVFrame* shown = nullptr;  // the current frame
  AVFrame* ahead = nullptr;  // the next frame, decoded one step early
  bool hasShown = false;
  bool hasAhead = false;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint32_t frameCount = 0;
  std::uint32_t current = 0;
  bool advance = true;
  std::uint32_t rateNumerator = 25;
  std::uint32_t rateDenominator = 1;

  // Clock, in milliseconds of plat::tickCount.
  std::uint32_t openTick = 0;
  std::uint32_t pausedTotal = 0;
  std::uint32_t pauseTick = 0;
  bool paused = false;

  // Conversion into the caller's layout.
  SwsContext* scaler = nullptr;
  int scalerSourceFormat = -1;
  int scalerSourceWidth = 0;
  int scalerSourceHeight = 0;
  std::uint32_t scalerLayout = 0;
  std::vector<std::uint8_t> scratch;

  // Sound.
  int audioIndex = -1;
  AVCodecContext* audio = nullptr;
  AVFrame* audioFrame = nullptr;
  SwrContext* resampler = nullptr;
  int resamplerFormat = -1;
  int resamplerRate = 0;
  AVChannelLayout resamplerLayout{};
  SoundStream* stream = nullptr;
  int outputRate = 0;
  std::vector<std::int16_t> pending;  // stereo frames the stream had no room for
  std::size_t pendingStart = 0;       // in frames
  std::uint64_t framesPushed = 0;
  bool audioDrained = false;
  bool inputEnded = false;
  bool soundStarted = false;
};

void setMovieError(const std::string& text);

// Sound: opens the decoder and the pushed stream when the movie has sound
// and a driver was set (a movie without either plays silently).
void openMovieSound(Movie& movie, SoundDriver* driver);
void decodeSoundPacket(Movie& movie, const AVPacket* packet);
// The container has ended: drains the decoder and the resampler.
void finishSound(Movie& movie);
// Hands queued PCM to the stream as far as it has room.
void pushPendingSound(Movie& movie);
void closeMovieSound(Movie& movie);

void freeMovieScaler(Movie& movie);

}  // namespace plat
