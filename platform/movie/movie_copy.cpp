// Conversion of the current frame into the caller's pixel layout, cut to
// the caller's buffer: nothing is ever written outside the part of the
// buffer the frame covers, whatever the position.

extern "C" {
#include <libavutil/imgutils.h>
}

#include <algorithm>
#include <cstring>

#include "platform/movie/movie_internal.h"

namespace plat {

namespace {

bool layoutFormat(std::uint32_t layout, AVPixelFormat& format, int& bytes) {
  switch (layout) {
    case movieCopy::rgb32:
      // Little-endian 0x00RRGGBB with an opaque top byte.
      format = AV_PIX_FMT_BGRA;
      bytes = 4;
      return true;
    case movieCopy::rgb555:
      format = AV_PIX_FMT_RGB555LE;
      bytes = 2;
      return true;
    case movieCopy::rgb565:
      format = AV_PIX_FMT_RGB565LE;
      bytes = 2;
      return true;
    default:
      return false;
  }
}

// A frame of another size than the movie's (a hostile stream may change
// size part way) is scaled to the movie's size, so the copy always covers
// exactly the movie's area.
bool prepareScaler(Movie& m, const AVFrame* frame, std::uint32_t layout, AVPixelFormat target) {
  if (m.scaler && m.scalerSourceFormat == frame->format && m.scalerSourceWidth == frame->width &&
      m.scalerSourceHeight == frame->height && m.scalerLayout == layout) {
    return true;
  }
  freeMovieScaler(m);
  m.scaler = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), m.width,
                            m.height, target, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!m.scaler) {
    setMovieError("cannot convert the movie's pictures");
    return false;
  }
  m.scalerSourceFormat = frame->format;
  m.scalerSourceWidth = frame->width;
  m.scalerSourceHeight = frame->height;
  m.scalerLayout = layout;
  return true;
}

}  // namespace

void freeMovieScaler(Movie& movie) {
  sws_freeContext(movie.scaler);
  movie.scaler = nullptr;
  movie.scalerSourceFormat = -1;
}

bool copyMovieToBuffer(Movie* movie, void* pixels, std::int32_t pitch, std::int32_t bufferWidth,
                       std::int32_t bufferHeight, std::int32_t x, std::int32_t y, std::uint32_t layout) {
  AVPixelFormat target = AV_PIX_FMT_NONE;
  int bytes = 0;
  if (!movie || !pixels || !layoutFormat(layout, target, bytes)) {
    setMovieError("cannot copy into that buffer");
    return false;
  }
  if (bufferWidth < 0 || bufferHeight < 0 || std::int64_t{pitch} < std::int64_t{bufferWidth} * bytes) {
    setMovieError("the buffer's pitch is too small for its width");
    return false;
  }
  if (!movie->hasShown) {
    setMovieError("no frame decoded yet");
    return false;
  }
  Movie& m = *movie;
  // The part of the buffer the frame covers, in wide arithmetic.
  const std::int64_t left = std::max<std::int64_t>(0, x);
  const std::int64_t top = std::max<std::int64_t>(0, y);
  const std::int64_t right = std::min<std::int64_t>(bufferWidth, std::int64_t{x} + m.width);
  const std::int64_t bottom = std::min<std::int64_t>(bufferHeight, std::int64_t{y} + m.height);
  if (left >= right || top >= bottom) return true;
  if (!prepareScaler(m, m.shown, layout, target)) return false;
  auto* base = static_cast<std::uint8_t*>(pixels);
  // The scaler's vector paths write whole blocks of pixels and may run past
  // a row's end, so it always writes into the movie's own picture, whose
  // rows are padded; only the part over the buffer is then copied.
  const std::size_t rowBytes = (static_cast<std::size_t>(m.width) * static_cast<std::size_t>(bytes) + 127) & ~std::size_t{63};
  m.scratch.resize(rowBytes * (static_cast<std::size_t>(m.height) + 2));
  std::uint8_t* dst[4] = {m.scratch.data(), nullptr, nullptr, nullptr};
  int dstPitch[4] = {static_cast<int>(rowBytes), 0, 0, 0};
  sws_scale(m.scaler, m.shown->data, m.shown->linesize, 0, m.scalerSourceHeight, dst, dstPitch);
  const std::size_t copyBytes = static_cast<std::size_t>(right - left) * static_cast<std::size_t>(bytes);
  for (std::int64_t row = top; row < bottom; ++row) {
    const std::uint8_t* from = m.scratch.data() + static_cast<std::size_t>(row - y) * rowBytes +
                               static_cast<std::size_t>(left - x) * static_cast<std::size_t>(bytes);
    std::memcpy(base + row * pitch + left * bytes, from, copyBytes);
  }
  return true;
}

}  // namespace plat
