#pragma once
// The movie library the movie player plays through: a movie opened from
// memory or from a file, decoded frame by frame on a clock, converted into
// the caller's pixel buffer in one of three layouts, with its sound handed
// to the sound layer as a pushed stream.
//
// Frame numbers count from 1. A newly opened movie shows no frame yet
// (current frame 0); doMovieFrame decodes the next frame and makes it the
// current one, and the last frame has been decoded when the current frame
// equals the frame count. A movie whose data ends early ends there: its
// frame count drops to the frames it really holds.
//
// Everything here is for the main thread. Decoding happens inside the calls;
// the audio thread only ever reads the sound layer's own buffers.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat {

struct Movie;
struct SoundDriver;

// Layouts of copyMovieToBuffer.
namespace movieCopy {
constexpr std::uint32_t rgb32 = 3;   // 32 bits, red 0xFF0000, green 0xFF00, blue 0xFF
constexpr std::uint32_t rgb555 = 9;  // 16 bits, 0x7C00, 0x3E0, 0x1F
constexpr std::uint32_t rgb565 = 10; // 16 bits, 0xF800, 0x7E0, 0x1F
}  // namespace movieCopy

struct MovieSummary {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint32_t frameCount = 0;
  // Frames per second as a fraction.
  std::uint32_t frameRateNumerator = 0;
  std::uint32_t frameRateDenominator = 1;
  bool hasSound = false;
};

// A changed area of the last decoded frame, in movie pixels.
struct MovieRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// The sound driver that the sound of movies opened from now on plays
// through (null: movies play silently).
void setMovieSoundSystem(SoundDriver* driver);

// Opens a movie from bytes the caller keeps alive and unchanged until the
// movie is closed. Null, with movieLastError set, for data that holds no
// playable video (including data whose first frame cannot be decoded).
Movie* openMovieFromMemory(const void* data, std::size_t size);
// The same over bytes the movie keeps itself.
Movie* openMovieFromBytes(std::vector<std::uint8_t> bytes);
// Opens a movie file by its path in this system's file system. The file is
// read directly; nothing it names (other files, network addresses) is ever
// opened.
Movie* openMovieFile(const char* path);
// Stops the movie's sound and frees everything it holds. Null is ignored.
void closeMovie(Movie* movie);
// The text of the last failure of this layer ("" when none).
const char* movieLastError();

bool getMovieSummary(const Movie* movie, MovieSummary& out);
std::uint32_t movieFrameCount(const Movie* movie);
std::uint32_t movieCurrentFrame(const Movie* movie);

// True when the next frame is not due yet: frame n is due (n - 1) frame
// periods after the movie was opened, not counting time spent paused. A
// paused movie always waits.
bool movieWait(Movie* movie);
// Decodes the next frame into the movie's own picture (nothing after the
// last frame, or before movieNextFrame was called for the current one), and
// starts the sound with the first frame. False when no new frame was
// decoded.
bool doMovieFrame(Movie* movie);
// Lets the next doMovieFrame move on to the following frame.
void movieNextFrame(Movie* movie);
// Converts the current frame into a buffer of bufferWidth × bufferHeight
// pixels with rows pitch bytes apart, the frame's top-left corner at (x, y)
// of the buffer. Whatever part of the frame lies outside the buffer is cut
// off (x and y may be negative, the frame may be larger than the buffer);
// nothing is written outside it. False for an unknown layout, a pitch too
// small for the width, or no frame decoded yet.
bool copyMovieToBuffer(Movie* movie, void* pixels, std::int32_t pitch, std::int32_t bufferWidth,
                       std::int32_t bufferHeight, std::int32_t x, std::int32_t y, std::uint32_t layout);
// Replaces out with the changed areas of the last decoded frame and answers
// their number.
std::int32_t movieChangedRects(const Movie* movie, std::vector<MovieRect>& out);
// Stops (true) or resumes (false) the clock and the sound.
void pauseMovie(Movie* movie, bool pause);

// Test view of the movie's sound: the pushed stream (null without sound) and
// the frames handed to it so far.
struct SoundStream;
SoundStream* movieSoundStream(const Movie* movie);
std::uint64_t movieSoundFramesPushed(const Movie* movie);

}  // namespace plat
