// A movie's sound: decoded as its packets come out of the container,
// resampled to 16-bit stereo at the output rate and pushed to a stream of
// the sound layer. What the stream has no room for waits here, on the main
// thread, and goes at the next frame.

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <algorithm>

#include "platform/movie/movie_internal.h"
#include "platform/sound/sound_system.h"

namespace plat {

namespace {

// The stream buffers two seconds; a badly interleaved file may get up to
// thirty seconds ahead of its pictures before further sound is dropped.
constexpr int kStreamSeconds = 2;
constexpr std::size_t kMaxPendingSeconds = 30;
constexpr int kMaxChannels = 64;
// A track of fewer samples a second is not a movie's sound: resampled to the
// output rate, each of its samples would become up to tens of thousands of
// output frames, so a packet of a few kilobytes would take seconds and
// hundreds of megabytes.
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 768000;

bool usableRate(int rate) { return rate >= kMinRate && rate <= kMaxRate; }

bool sameLayout(const AVChannelLayout& a, const AVChannelLayout& b) { return av_channel_layout_compare(&a, &b) == 0; }

bool prepareResampler(Movie& m, const AVFrame* f) {
  if (!usableRate(f->sample_rate) || f->ch_layout.nb_channels <= 0 ||
      f->ch_layout.nb_channels > kMaxChannels || f->format < 0) {
    return false;
  }
  AVChannelLayout in{};
  if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
    av_channel_layout_default(&in, f->ch_layout.nb_channels);
  } else if (av_channel_layout_copy(&in, &f->ch_layout) < 0) {
    return false;
  }
  if (m.resampler && m.resamplerFormat == f->format && m.resamplerRate == f->sample_rate &&
      sameLayout(m.resamplerLayout, in)) {
    av_channel_layout_uninit(&in);
    return true;
  }
  swr_free(&m.resampler);
  av_channel_layout_uninit(&m.resamplerLayout);
  AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
  int r = swr_alloc_set_opts2(&m.resampler, &out, AV_SAMPLE_FMT_S16, m.outputRate, &in,
                              static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr);
  // A mono track plays at full level on both sides rather than 3 dB down.
  if (r >= 0 && m.resampler && in.nb_channels == 1) {
    const double toBothSides[2] = {1.0, 1.0};
    swr_set_matrix(m.resampler, toBothSides, 1);
  }
  if (r < 0 || !m.resampler || swr_init(m.resampler) < 0) {
    swr_free(&m.resampler);
    av_channel_layout_uninit(&in);
    return false;
  }
  m.resamplerFormat = f->format;
  m.resamplerRate = f->sample_rate;
  m.resamplerLayout = in;
  return true;
}

// Frames the queue can still take.
std::size_t queueRoom(const Movie& m) {
  const std::size_t limit = kMaxPendingSeconds * static_cast<std::size_t>(m.outputRate);
  const std::size_t queued = m.pending.size() / 2 - m.pendingStart;
  return limit > queued ? limit - queued : 0;
}

void queuePcm(Movie& m, const std::int16_t* samples, int frames) {
  if (frames <= 0) return;
  std::size_t take = std::min(static_cast<std::size_t>(frames), queueRoom(m));
  m.pending.insert(m.pending.end(), samples, samples + take * 2);
}

// Converts the input (null drains the resampler) and queues the result, a
// block at a time. Input beyond what the queue has room for is not
// converted at all (the queue would drop it): a packet holding a long
// stretch of sound costs neither a buffer of all of it at the output rate
// nor the time to make one.
void resample(Movie& m, const std::uint8_t** input, int inputFrames) {
  if (!m.resampler) return;
  if (input) {
    // The input frames that fill the room, and a few more for the
    // resampler's filter.
    const std::uint64_t room = queueRoom(m);
    const auto inRate = static_cast<std::uint64_t>(m.resamplerRate);
    const auto outRate = static_cast<std::uint64_t>(m.outputRate);
    const std::uint64_t wanted = (room * inRate + outRate - 1) / outRate + 64;
    if (inputFrames < 0) inputFrames = 0;
    if (static_cast<std::uint64_t>(inputFrames) > wanted) inputFrames = static_cast<int>(wanted);
  }
  constexpr int kBlockFrames = 16384;
  std::vector<std::int16_t> out(static_cast<std::size_t>(kBlockFrames) * 2);
  std::uint8_t* outPlanes[1] = {reinterpret_cast<std::uint8_t*>(out.data())};
  for (;;) {
    // After the first block the rest of the input waits in the resampler
    // and comes out without more being given.
    int got = swr_convert(m.resampler, outPlanes, kBlockFrames, input, inputFrames);
    if (got <= 0) return;
    queuePcm(m, out.data(), got);
    if (got < kBlockFrames) return;
    inputFrames = 0;
  }
}

void receiveSound(Movie& m) {
  for (;;) {
    int r = avcodec_receive_frame(m.audio, m.audioFrame);
    if (r < 0) {
      // A damaged packet: what the decoder kept of it is dropped. Some
      // decoders would otherwise fail on that rest at every call and take
      // no further packet, leaving the rest of the movie silent.
      if (r != AVERROR(EAGAIN) && r != AVERROR_EOF) avcodec_flush_buffers(m.audio);
      return;
    }
    if (prepareResampler(m, m.audioFrame)) {
      resample(m, const_cast<const std::uint8_t**>(m.audioFrame->extended_data), m.audioFrame->nb_samples);
    }
    av_frame_unref(m.audioFrame);
  }
}

}  // namespace

void openMovieSound(Movie& m, SoundDriver* driver) {
  m.outputRate = soundOutputRate(driver);
  if (m.outputRate <= 0) return;
  int index = av_find_best_stream(m.format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (index < 0) return;
  AVStream* st = m.format->streams[index];
  // A track that claims a rate no sound has plays as no sound at all (one
  // that names none is judged by its decoded frames).
  if (st->codecpar->sample_rate > 0 && !usableRate(st->codecpar->sample_rate)) return;
  const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
  if (!codec) return;
  // A sound track that cannot be decoded leaves the movie silent rather
  // than unplayable.
  m.audio = avcodec_alloc_context3(codec);
  m.audioFrame = av_frame_alloc();
  if (!m.audio || !m.audioFrame || avcodec_parameters_to_context(m.audio, st->codecpar) < 0 ||
      avcodec_open2(m.audio, codec, nullptr) < 0) {
    closeMovieSound(m);
    return;
  }
  m.stream = openPushedStream(driver, m.outputRate * kStreamSeconds);
  if (!m.stream) {
    closeMovieSound(m);
    return;
  }
  m.audioIndex = index;
  st->discard = AVDISCARD_DEFAULT;
}

void decodeSoundPacket(Movie& m, const AVPacket* packet) {
  if (!m.audio || m.audioDrained) return;
  const int r = avcodec_send_packet(m.audio, packet);
  if (r < 0 && r != AVERROR_EOF) {
    // The decoder still holds a damaged packet, or failed on this one at
    // once: what it holds is dropped and it is given this packet afresh.
    avcodec_flush_buffers(m.audio);
    avcodec_send_packet(m.audio, packet);
  }
  receiveSound(m);
  pushPendingSound(m);
}

void finishSound(Movie& m) {
  if (!m.audio || m.audioDrained) return;
  avcodec_send_packet(m.audio, nullptr);
  receiveSound(m);
  resample(m, nullptr, 0);
  m.audioDrained = true;
  pushPendingSound(m);
}

void pushPendingSound(Movie& m) {
  if (!m.stream) return;
  std::size_t queued = m.pending.size() / 2 - m.pendingStart;
  if (queued > 0) {
    int frames = static_cast<int>(std::min<std::size_t>(queued, 1u << 20));
    int taken = pushStreamFrames(m.stream, m.pending.data() + m.pendingStart * 2, frames);
    m.pendingStart += static_cast<std::size_t>(taken);
    m.framesPushed += static_cast<std::uint64_t>(taken);
    if (m.pendingStart == m.pending.size() / 2) {
      m.pending.clear();
      m.pendingStart = 0;
    } else if (m.pendingStart > m.pending.size() / 4) {
      // Keep the queue from creeping forward through memory.
      m.pending.erase(m.pending.begin(), m.pending.begin() + static_cast<std::ptrdiff_t>(m.pendingStart * 2));
      m.pendingStart = 0;
    }
  }
  if (m.audioDrained && !m.inputEnded && m.pending.empty()) {
    endStreamInput(m.stream);
    m.inputEnded = true;
  }
}

void closeMovieSound(Movie& m) {
  if (m.stream) closeStream(m.stream);
  m.stream = nullptr;
  swr_free(&m.resampler);
  av_channel_layout_uninit(&m.resamplerLayout);
  av_frame_free(&m.audioFrame);
  avcodec_free_context(&m.audio);
  m.audioIndex = -1;
  m.pending.clear();
  m.pendingStart = 0;
}

}  // namespace plat
