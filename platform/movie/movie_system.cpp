// Opening, the frame clock and decoding. The container is read through our
// own I/O callbacks over memory or an open file, and the demuxer may not
// open anything else, so a movie can never reach other files or the network.

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <mutex>

#include "platform/clock/clock.h"
#include "platform/movie/movie_internal.h"
#include "platform/movie/movie_library.h"
#include "platform/sound/sound_system.h"

namespace plat {

namespace {

// Sides beyond this are refused: no display is that large, and a hostile
// header must not size buffers of gigabytes.
constexpr int kMaxSide = 8192;
constexpr int kIoBufferSize = 32768;
// Decode errors in a row after which a movie is taken to have ended.
constexpr int kMaxDecodeErrors = 64;

std::string lastError;
SoundDriver* soundSystem = nullptr;

void quietLibraries() {
  static std::once_flag once;
  // Hostile files make the decoders talk; failures reach the caller through
  // movieLastError instead.
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

int readSource(void* opaque, std::uint8_t* buffer, int size) {
  auto* s = static_cast<MovieSource*>(opaque);
  if (size <= 0) return 0;
  if (s->file) {
    std::size_t got = std::fread(buffer, 1, static_cast<std::size_t>(size), s->file);
    return got > 0 ? static_cast<int>(got) : AVERROR_EOF;
  }
  if (s->position >= s->size) return AVERROR_EOF;
  std::size_t take = std::min(static_cast<std::size_t>(size), s->size - s->position);
  std::copy_n(s->data + s->position, take, buffer);
  s->position += take;
  return static_cast<int>(take);
}

std::int64_t seekSource(void* opaque, std::int64_t offset, int whence) {
  auto* s = static_cast<MovieSource*>(opaque);
  whence &= ~AVSEEK_FORCE;
  if (s->file) {
    if (whence == AVSEEK_SIZE) {
      long here = std::ftell(s->file);
      if (here < 0 || std::fseek(s->file, 0, SEEK_END) != 0) return -1;
      long end = std::ftell(s->file);
      std::fseek(s->file, here, SEEK_SET);
      return end;
    }
    int origin = whence == SEEK_CUR ? SEEK_CUR : (whence == SEEK_END ? SEEK_END : SEEK_SET);
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
    if (offset > LONG_MAX || offset < LONG_MIN) return -1;
    if (std::fseek(s->file, static_cast<long>(offset), origin) != 0) return -1;
    return std::ftell(s->file);
  }
  if (whence == AVSEEK_SIZE) return static_cast<std::int64_t>(s->size);
  std::int64_t base = 0;
  if (whence == SEEK_CUR) {
    base = static_cast<std::int64_t>(s->position);
  } else if (whence == SEEK_END) {
    base = static_cast<std::int64_t>(s->size);
  } else if (whence != SEEK_SET) {
    return -1;
  }
  if ((offset > 0 && base > INT64_MAX - offset)) return -1;
  std::int64_t target = base + offset;
  if (target < 0 || target > static_cast<std::int64_t>(s->size)) return -1;
  s->position = static_cast<std::size_t>(target);
  return target;
}

// Containers that refer to other files or addresses (playlists, references)
// are answered with a refusal.
int refuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
  return AVERROR(EPERM);
}

std::string errorText(const char* what, int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return std::string(what) + ": " + text;
}

void freeMovie(Movie* m) {
  if (!m) return;
  closeMovieSound(*m);
  freeMovieScaler(*m);
  av_frame_free(&m->shown);
  av_frame_free(&m->ahead);
  av_packet_free(&m->packet);
  avcodec_free_context(&m->video);
  avformat_close_input(&m->format);
  if (m->io) {
    av_freep(&m->io->buffer);
    avio_context_free(&m->io);
  }
  if (m->source.file) std::fclose(m->source.file);
  delete m;
}

bool validFrame(const Movie& m, const AVFrame* f) {
  (void)m;
  return f->width > 0 && f->height > 0 && f->width <= kMaxSide && f->height <= kMaxSide && f->format >= 0 &&
         f->data[0] != nullptr;
}

// Decodes the next picture into m.ahead; false when the movie has no more.
bool decodeAhead(Movie& m) {
  int errors = 0;
  for (;;) {
    int r = avcodec_receive_frame(m.video, m.ahead);
    if (r == 0) {
      if (validFrame(m, m.ahead)) return true;
      av_frame_unref(m.ahead);
      if (++errors > kMaxDecodeErrors) return false;
      continue;
    }
    if (r == AVERROR_EOF) return false;
    if (r != AVERROR(EAGAIN)) {
      if (++errors > kMaxDecodeErrors) return false;
    }
    if (m.demuxEnded) return false;
    r = av_read_frame(m.format, m.packet);
    if (r < 0) {
      m.demuxEnded = true;
      avcodec_send_packet(m.video, nullptr);
      finishSound(m);
      continue;
    }
    if (m.packet->stream_index == m.videoIndex) {
      if (avcodec_send_packet(m.video, m.packet) < 0 && ++errors > kMaxDecodeErrors) {
        av_packet_unref(m.packet);
        return false;
      }
    } else if (m.packet->stream_index == m.audioIndex) {
      decodeSoundPacket(m, m.packet);
    }
    av_packet_unref(m.packet);
  }
}

// After the last picture only the sound is left to read from the container.
void readRemainingSound(Movie& m) {
  if (!m.audio) return;
  while (!m.demuxEnded) {
    if (av_read_frame(m.format, m.packet) < 0) {
      m.demuxEnded = true;
      break;
    }
    if (m.packet->stream_index == m.audioIndex) decodeSoundPacket(m, m.packet);
    av_packet_unref(m.packet);
  }
  finishSound(m);
}

std::uint32_t elapsed(const Movie& m) {
  std::uint32_t now = m.paused ? m.pauseTick : tickCount();
  return static_cast<std::uint32_t>(now - m.openTick) - m.pausedTotal;
}

void chooseFrameRate(Movie& m, const AVStream* st) {
  AVRational rate = st->avg_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) rate = st->r_frame_rate;
  // A rate outside 1..240 frames a second is not a movie's: play such
  // files at 25.
  if (rate.num <= 0 || rate.den <= 0 || av_q2d(rate) < 1.0 || av_q2d(rate) > 240.0) rate = AVRational{25, 1};
  m.rateNumerator = static_cast<std::uint32_t>(rate.num);
  m.rateDenominator = static_cast<std::uint32_t>(rate.den);
}

std::uint32_t guessFrameCount(const Movie& m, const AVStream* st) {
  if (st->nb_frames > 0) return static_cast<std::uint32_t>(std::min<std::int64_t>(st->nb_frames, UINT32_MAX - 1));
  double seconds = -1.0;
  if (st->duration > 0 && st->time_base.num > 0 && st->time_base.den > 0) {
    seconds = static_cast<double>(st->duration) * av_q2d(st->time_base);
  } else if (m.format->duration > 0) {
    seconds = static_cast<double>(m.format->duration) / AV_TIME_BASE;
  }
  // Without a length the end of the data tells; an estimate that is too
  // high is cut to the frames really there when the data ends.
  if (!(seconds > 0.0)) return UINT32_MAX - 1;
  double frames = std::ceil(seconds * m.rateNumerator / m.rateDenominator) + 1.0;
  return frames >= static_cast<double>(UINT32_MAX - 1) ? UINT32_MAX - 1 : static_cast<std::uint32_t>(frames);
}

bool openVideo(Movie& m) {
  int index = av_find_best_stream(m.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0 || (m.format->streams[index]->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
    setMovieError("no video in the movie");
    return false;
  }
  AVStream* st = m.format->streams[index];
  const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
  if (!codec) {
    setMovieError("no decoder for the movie's video");
    return false;
  }
  int w = st->codecpar->width;
  int h = st->codecpar->height;
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
    setMovieError("the movie's picture size is not usable");
    return false;
  }
  m.video = avcodec_alloc_context3(codec);
  if (!m.video || avcodec_parameters_to_context(m.video, st->codecpar) < 0) {
    setMovieError("cannot set up the video decoder");
    return false;
  }
  m.video->max_pixels = static_cast<std::int64_t>(kMaxSide) * kMaxSide;
  m.video->thread_count = 0;
  m.video->thread_type = FF_THREAD_SLICE;
  int r = avcodec_open2(m.video, codec, nullptr);
  if (r < 0) {
    setMovieError(errorText("cannot open the video decoder", r));
    return false;
  }
  m.videoIndex = index;
  m.width = w;
  m.height = h;
  chooseFrameRate(m, st);
  m.frameCount = guessFrameCount(m, st);
  // Only the streams played are demuxed into packets.
  for (unsigned i = 0; i < m.format->nb_streams; ++i) m.format->streams[i]->discard = AVDISCARD_ALL;
  st->discard = AVDISCARD_DEFAULT;
  return true;
}

Movie* openWithSource(Movie* m) {
  lastError.clear();
  std::string unavailable;
  if (!loadMovieLibraries(unavailable)) {
    // Nothing of the libraries was made yet: only the source is let go.
    setMovieError(unavailable);
    if (m->source.file) std::fclose(m->source.file);
    delete m;
    return nullptr;
  }
  quietLibraries();
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferSize));
  if (buffer) m->io = avio_alloc_context(buffer, kIoBufferSize, 0, &m->source, readSource, nullptr, seekSource);
  if (!m->io) {
    av_free(buffer);
    setMovieError("out of memory");
    freeMovie(m);
    return nullptr;
  }
  m->format = avformat_alloc_context();
  if (!m->format) {
    setMovieError("out of memory");
    freeMovie(m);
    return nullptr;
  }
  m->format->pb = m->io;
  m->format->flags |= AVFMT_FLAG_CUSTOM_IO;
  m->format->io_open = refuseNestedOpen;
  // Some demuxers open what they name without asking io_open: a
  // concatenation list the files it lists, a session description the
  // network streams it describes. The protocol list, which nested contexts
  // inherit, lets them open nothing at all.
  m->format->protocol_whitelist = av_strdup("none");
  if (!m->format->protocol_whitelist) {
    setMovieError("out of memory");
    freeMovie(m);
    return nullptr;
  }
  int r = avformat_open_input(&m->format, nullptr, nullptr, nullptr);
  if (r < 0) {
    // A failed open frees the context.
    m->format = nullptr;
    setMovieError(errorText("not a movie", r));
    freeMovie(m);
    return nullptr;
  }
  r = avformat_find_stream_info(m->format, nullptr);
  if (r < 0) {
    setMovieError(errorText("unreadable movie", r));
    freeMovie(m);
    return nullptr;
  }
  m->packet = av_packet_alloc();
  m->shown = av_frame_alloc();
  m->ahead = av_frame_alloc();
  if (!m->packet || !m->shown || !m->ahead) {
    setMovieError("out of memory");
    freeMovie(m);
    return nullptr;
  }
  if (!openVideo(*m)) {
    freeMovie(m);
    return nullptr;
  }
  openMovieSound(*m, soundSystem);
  // A movie is only taken when its first picture decodes.
  m->hasAhead = decodeAhead(*m);
  if (!m->hasAhead) {
    setMovieError("the movie holds no picture that decodes");
    freeMovie(m);
    return nullptr;
  }
  m->openTick = tickCount();
  return m;
}

}  // namespace

void setMovieError(const std::string& text) { lastError = text; }
const char* movieLastError() { return lastError.c_str(); }

void setMovieSoundSystem(SoundDriver* driver) { soundSystem = driver; }

Movie* openMovieFromMemory(const void* data, std::size_t size) {
  if (!data || size == 0) {
    setMovieError("no movie data");
    return nullptr;
  }
  auto* m = new Movie;
  m->source.data = static_cast<const std::uint8_t*>(data);
  m->source.size = size;
  return openWithSource(m);
}

Movie* openMovieFromBytes(std::vector<std::uint8_t> bytes) {
  if (bytes.empty()) {
    setMovieError("no movie data");
    return nullptr;
  }
  auto* m = new Movie;
  m->source.owned = std::move(bytes);
  m->source.data = m->source.owned.data();
  m->source.size = m->source.owned.size();
  return openWithSource(m);
}

Movie* openMovieFile(const char* path) {
  if (!path || !*path) {
    setMovieError("no movie path");
    return nullptr;
  }
  std::FILE* file = std::fopen(path, "rb");
  if (!file) {
    setMovieError(std::string("cannot open ") + path);
    return nullptr;
  }
  auto* m = new Movie;
  m->source.file = file;
  return openWithSource(m);
}

void closeMovie(Movie* movie) { freeMovie(movie); }

bool getMovieSummary(const Movie* movie, MovieSummary& out) {
  if (!movie) return false;
  out.width = movie->width;
  out.height = movie->height;
  out.frameCount = movie->frameCount;
  out.frameRateNumerator = movie->rateNumerator;
  out.frameRateDenominator = movie->rateDenominator;
  out.hasSound = movie->stream != nullptr;
  return true;
}

std::uint32_t movieFrameCount(const Movie* movie) { return movie ? movie->frameCount : 0; }
std::uint32_t movieCurrentFrame(const Movie* movie) { return movie ? movie->current : 0; }

bool movieWait(Movie* movie) {
  if (!movie) return true;
  if (movie->paused || movie->current >= movie->frameCount) return true;
  // Frame current + 1 is due current periods after the start.
  std::uint64_t due = static_cast<std::uint64_t>(movie->current) * 1000u * movie->rateDenominator /
                      movie->rateNumerator;
  return elapsed(*movie) < due;
}

bool doMovieFrame(Movie* movie) {
  if (!movie) return false;
  pushPendingSound(*movie);
  if (!movie->advance || movie->current >= movie->frameCount || !movie->hasAhead) return false;
  av_frame_unref(movie->shown);
  av_frame_move_ref(movie->shown, movie->ahead);
  movie->hasShown = true;
  movie->hasAhead = false;
  ++movie->current;
  movie->advance = false;
  if (!movie->soundStarted && movie->stream) {
    startStream(movie->stream);
    if (movie->paused) pauseStream(movie->stream, true);
    movie->soundStarted = true;
  }
  if (movie->current < movie->frameCount) movie->hasAhead = decodeAhead(*movie);
  // Data that ends early ends the movie at the frame just decoded.
  if (!movie->hasAhead) movie->frameCount = movie->current;
  if (movie->current == movie->frameCount) readRemainingSound(*movie);
  pushPendingSound(*movie);
  return true;
}

void movieNextFrame(Movie* movie) {
  if (movie) movie->advance = true;
}

std::int32_t movieChangedRects(const Movie* movie, std::vector<MovieRect>& out) {
  out.clear();
  if (!movie || !movie->hasShown) return 0;
  // Every decoded frame is taken as changed as a whole.
  out.push_back(MovieRect{0, 0, movie->width, movie->height});
  return 1;
}

void pauseMovie(Movie* movie, bool pause) {
  if (!movie || pause == movie->paused) return;
  if (pause) {
    movie->pauseTick = tickCount();
    movie->paused = true;
  } else {
    movie->pausedTotal += static_cast<std::uint32_t>(tickCount() - movie->pauseTick);
    movie->paused = false;
  }
  if (movie->stream && movie->soundStarted) pauseStream(movie->stream, pause);
}

SoundStream* movieSoundStream(const Movie* movie) { return movie ? movie->stream : nullptr; }
std::uint64_t movieSoundFramesPushed(const Movie* movie) { return movie ? movie->framesPushed : 0; }

}  // namespace plat
