// Feeds bytes to the movie layer as a whole movie file held in memory: the
// container reader, the decoders, the conversion into each pixel layout at
// positions partly off a small buffer, and the sound pushed to a stream.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/movie/movie_system.h"
#include "platform/sound/sound_system.h"
#include "platform/sound/sound_test_hooks.h"
#include "tests/fuzz/fuzz_sound_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  plat::setMovieSoundSystem(fuzzSoundDriver());
  plat::Movie* movie = plat::openMovieFromMemory(data, size);
  if (!movie) return 0;
  plat::MovieSummary summary;
  plat::getMovieSummary(movie, summary);
  // A small buffer with its rows further apart than its width, so that a
  // copy past a row's end or the last row would land on guard bytes.
  constexpr int kWidth = 24, kHeight = 16, kPitch = kWidth * 4 + 12;
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(kPitch) * kHeight);
  const std::uint32_t layouts[] = {plat::movieCopy::rgb32, plat::movieCopy::rgb565, plat::movieCopy::rgb555};
  std::vector<plat::MovieRect> rects;
  std::vector<std::int16_t> mixed(2 * 512);
  for (int frame = 0; frame < 8 && plat::doMovieFrame(movie); ++frame) {
    const std::int32_t x = (kWidth - summary.width) / 2 + (frame % 3) - 1;
    const std::int32_t y = (kHeight - summary.height) / 2 - (frame % 2);
    plat::copyMovieToBuffer(movie, buffer.data(), kPitch, kWidth, kHeight, x, y, layouts[frame % 3]);
    plat::movieChangedRects(movie, rects);
    plat::mixSoundForTest(mixed.data(), 512);
    plat::movieNextFrame(movie);
  }
  plat::closeMovie(movie);
  plat::pollSoundEvents();
  return 0;
}
