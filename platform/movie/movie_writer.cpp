// Encodes the caller's pictures and sound into a container held in memory.
// The output is seekable, so that containers which patch their header at
// the end (frame counts, indexes) are written complete.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/movie/movie_library.h"
#include "platform/movie/movie_writer.h"

namespace plat {

namespace {

// The file being built: the caller's vector and a write cursor. The io context keeps a pointer to
// this struct and hands it to the two callbacks below, so it must not move while that context
// lives.
struct Output {
  std::vector<std::uint8_t>* bytes = nullptr;
  std::size_t position = 0;
};

// Writes at the cursor and grows the vector only when the write passes its end, so a header
// patched later leaves the bytes behind it alone. With 100 bytes held and the cursor at 4, a write
// of 8 replaces bytes 4 to 11 and the size stays 100.
int writeOutput(void* opaque, std::uint8_t* buffer, int size) {
  auto* o = static_cast<Output*>(opaque);
  std::size_t end = o->position + static_cast<std::size_t>(size);
  // After a seek beyond the end, this resize also fills the gap with zeros.
  if (end > o->bytes->size()) o->bytes->resize(end);
  std::memcpy(o->bytes->data() + o->position, buffer, static_cast<std::size_t>(size));
  o->position = end;
  return size;
}

std::int64_t seekOutput(void* opaque, std::int64_t offset, int whence) {
  auto* o = static_cast<Output*>(opaque);
  // The force flag may be combined with any whence value, so it is removed before the comparisons.
  whence &= ~AVSEEK_FORCE;
  // A size query must answer without moving the cursor.
  if (whence == AVSEEK_SIZE) return static_cast<std::int64_t>(o->bytes->size());
  std::int64_t base = whence == SEEK_CUR ? static_cast<std::int64_t>(o->position)
                                         : (whence == SEEK_END ? static_cast<std::int64_t>(o->bytes->size()) : 0);
  std::int64_t target = base + offset;
  // A refused seek leaves the cursor where it was. A target past the end is accepted, and the
  // vector grows at the next write.
  if (target < 0) return -1;
  o->position = static_cast<std::size_t>(target);
  return target;
}

// One encoded stream. The stream pointer belongs to the format context, so Job frees only the
// codec context and the frame. done is set once the encoder has been drained, or from the start
// when there is no sound.
struct Encoder {
  AVCodecContext* context = nullptr;
  AVStream* stream = nullptr;
  AVFrame* frame = nullptr;
  std::int64_t next = 0;  // pts of the next frame, in the context's time base
  bool done = false;
};

// Owns every library object of one writeMovie call, so each early return there releases whatever
// had been set up by then.
struct Job {
  AVFormatContext* format = nullptr;
  AVIOContext* io = nullptr;
  Output output;
  Encoder video;
  Encoder audio;
  SwsContext* scaler = nullptr;
  AVPacket* packet = nullptr;
  std::vector<std::uint8_t> bgra;

  // The free functions accept null, which covers a job that is only partly set up. The custom io
  // context is not freed with the format context, and its buffer has to be freed separately,
  // through io->buffer because the library may have replaced the block it was given.
  ~Job() {
    sws_freeContext(scaler);
    av_packet_free(&packet);
    for (Encoder* e : {&video, &audio}) {
      av_frame_free(&e->frame);
      avcodec_free_context(&e->context);
    }
    avformat_free_context(format);
    if (io) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
  }
};

// Returns false so that callers can report and leave in one statement. Only a negative code adds
// the library's own text.
bool fail(std::string& error, const std::string& what, int code = 0) {
  error = what;
  if (code < 0) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    error += std::string(": ") + text;
  }
  return false;
}

// Sends a frame (null drains) and writes every packet that comes out.
bool encode(Job& job, Encoder& e, AVFrame* frame, std::string& error) {
  // The loop below reads until the encoder has nothing more to give, so the next send finds room
  // for its frame. After a null frame no further frame may be sent.
  int r = avcodec_send_frame(e.context, frame);
  if (r < 0) return fail(error, "the encoder refused a frame", r);
  for (;;) {
    r = avcodec_receive_packet(e.context, job.packet);
    // Either the encoder wants more input or it is fully drained; both end this call successfully.
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
    if (r < 0) return fail(error, "the encoder failed", r);
    // Writing the header may change the stream's time base, so times are converted for each
    // packet: pts 3 in tenths of a second becomes 300 in a stream counting milliseconds.
    av_packet_rescale_ts(job.packet, e.context->time_base, e.stream->time_base);
    job.packet->stream_index = e.stream->index;
    // This call takes over the packet's data and leaves the packet blank, ready for the next
    // receive.
    r = av_interleaved_write_frame(job.format, job.packet);
    if (r < 0) return fail(error, "the container refused a packet", r);
  }
}

// Expects e.context to be filled in already, since opening fixes its settings. The frame it
// allocates has no buffers yet; the caller sets its format and size and then allocates them.
bool openEncoder(Job& job, Encoder& e, const AVCodec* codec, std::string& error) {
  // Such containers store the codec's headers once in their own header. The encoder has to know
  // before it is opened, and the parameters copied below then carry them.
  if (job.format->oformat->flags & AVFMT_GLOBALHEADER) e.context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  int r = avcodec_open2(e.context, codec, nullptr);
  if (r < 0) return fail(error, std::string("cannot open the encoder ") + codec->name, r);
  e.stream = avformat_new_stream(job.format, nullptr);
  if (!e.stream) return fail(error, "cannot add a stream");
  e.stream->time_base = e.context->time_base;
  r = avcodec_parameters_from_context(e.stream->codecpar, e.context);
  if (r < 0) return fail(error, "cannot describe the stream", r);
  e.frame = av_frame_alloc();
  if (!e.frame) return fail(error, "out of memory");
  return true;
}

bool setUpVideo(Job& job, const MovieWriterOptions& o, std::string& error) {
  const AVCodec* codec = avcodec_find_encoder_by_name(o.videoCodec.c_str());
  if (!codec || codec->type != AVMEDIA_TYPE_VIDEO) return fail(error, "no video encoder " + o.videoCodec);
  Encoder& e = job.video;
  e.context = avcodec_alloc_context3(codec);
  if (!e.context) return fail(error, "out of memory");
  e.context->width = o.width;
  e.context->height = o.height;
  // One tick per picture, so a frame's pts is simply its number.
  e.context->time_base = AVRational{1, o.framesPerSecond};
  e.context->framerate = AVRational{o.framesPerSecond, 1};
  e.context->gop_size = 12;
  // Without B-frames, packets leave the encoder in display order.
  e.context->max_b_frames = 0;
  AVPixelFormat format = AV_PIX_FMT_NONE;
  if (!o.pixelFormat.empty()) {
    format = av_get_pix_fmt(o.pixelFormat.c_str());
  } else if (codec->pix_fmts) {
    format = codec->pix_fmts[0];
  }
  // Also catches a pixel format name the library does not know.
  if (format == AV_PIX_FMT_NONE) return fail(error, "no pixel format for " + o.videoCodec);
  e.context->pix_fmt = format;
  if (codec->id == AV_CODEC_ID_MJPEG) e.context->color_range = AVCOL_RANGE_JPEG;
  // Asks for constant quality instead of a bit rate. The library counts it in lambda units, 118 to
  // a quantiser step, so quality 2 becomes 236.
  e.context->flags |= AV_CODEC_FLAG_QSCALE;
  e.context->global_quality = FF_QP2LAMBDA * o.quality;
  if (!openEncoder(job, e, codec, error)) return false;
  e.frame->format = format;
  e.frame->width = o.width;
  e.frame->height = o.height;
  if (av_frame_get_buffer(e.frame, 0) < 0) return fail(error, "out of memory");
  // Both sides have the same size, so the scaler only changes the pixel format.
  job.scaler = sws_getContext(o.width, o.height, AV_PIX_FMT_BGRA, o.width, o.height, format,
                              SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr);
  if (!job.scaler) return fail(error, "cannot convert pictures for " + o.videoCodec);
  return true;
}

bool setUpAudio(Job& job, const MovieWriterOptions& o, std::string& error) {
  const AVCodec* codec = avcodec_find_encoder_by_name(o.audioCodec.c_str());
  if (!codec || codec->type != AVMEDIA_TYPE_AUDIO) return fail(error, "no sound encoder " + o.audioCodec);
  Encoder& e = job.audio;
  e.context = avcodec_alloc_context3(codec);
  if (!e.context) return fail(error, "out of memory");
  // Only the first format the encoder lists is considered; writeAudioFrame can fill 16-bit
  // samples, interleaved or planar, and nothing else.
  AVSampleFormat format = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
  if (format != AV_SAMPLE_FMT_S16 && format != AV_SAMPLE_FMT_S16P) {
    return fail(error, "the sound encoder " + o.audioCodec + " does not take 16-bit samples");
  }
  e.context->sample_fmt = format;
  e.context->sample_rate = o.audioRate;
  av_channel_layout_default(&e.context->ch_layout, o.audioChannels);
  // One tick per sample, so pts counts samples per channel.
  e.context->time_base = AVRational{1, o.audioRate};
  e.context->bit_rate = 128000;
  if (!openEncoder(job, e, codec, error)) return false;
  e.frame->format = format;
  e.frame->sample_rate = o.audioRate;
  av_channel_layout_copy(&e.frame->ch_layout, &e.context->ch_layout);
  // The encoder sets frame_size while opening, so this has to follow openEncoder. Zero means it
  // takes any number; otherwise audioFrameSamples is ignored.
  if (e.context->frame_size > 0) {
    e.frame->nb_samples = e.context->frame_size;
  } else {
    e.frame->nb_samples = o.audioFrameSamples > 0 ? o.audioFrameSamples : 1024;
  }
  if (av_frame_get_buffer(e.frame, 0) < 0) return fail(error, "out of memory");
  return true;
}

// Encodes one picture per call. The call after the last picture drains the encoder and marks the
// stream done.
bool writeVideoFrame(Job& job, const MovieWriterOptions& o, std::string& error) {
  Encoder& e = job.video;
  if (e.next >= o.frameCount) {
    e.done = true;
    return encode(job, e, nullptr, error);
  }
  // Reset for every frame, so the callback starts from opaque black and not from the previous
  // picture. It must leave at least width × height × 4 bytes, because the scaler reads that many.
  job.bgra.assign(static_cast<std::size_t>(o.width) * static_cast<std::size_t>(o.height) * 4, 0);
  for (std::size_t i = 3; i < job.bgra.size(); i += 4) job.bgra[i] = 255;
  if (o.picture) o.picture(static_cast<int>(e.next), job.bgra);
  // The encoder may still hold a reference to the last picture's buffer; this gives the frame a
  // fresh one in that case.
  if (av_frame_make_writable(e.frame) < 0) return fail(error, "out of memory");
  const std::uint8_t* src[4] = {job.bgra.data(), nullptr, nullptr, nullptr};
  int srcPitch[4] = {o.width * 4, 0, 0, 0};
  sws_scale(job.scaler, src, srcPitch, 0, o.height, e.frame->data, e.frame->linesize);
  e.frame->pts = e.next++;
  return encode(job, e, e.frame, error);
}

bool writeAudioFrame(Job& job, const MovieWriterOptions& o, std::string& error) {
  Encoder& e = job.audio;
  // Sound lasts as long as the pictures: 3 frames at 10 per second and 22050 Hz make 6615 samples
  // per channel.
  const std::int64_t total = static_cast<std::int64_t>(o.frameCount) * o.audioRate / o.framesPerSecond;
  if (e.next >= total) {
    e.done = true;
    return encode(job, e, nullptr, error);
  }
  if (av_frame_make_writable(e.frame) < 0) return fail(error, "out of memory");
  const int channels = o.audioChannels;
  const int count = e.frame->nb_samples;
  const bool planar = e.context->sample_fmt == AV_SAMPLE_FMT_S16P;
  for (int i = 0; i < count; ++i) {
    for (int c = 0; c < channels; ++c) {
      // The last frame is padded with silence to its full size. For 6615 samples in frames of
      // 1024, seven frames carry 7168, and the final 553 are zero.
      std::int16_t v = (o.sample && e.next + i < total) ? o.sample(e.next + i, c) : 0;
      if (planar) {
        reinterpret_cast<std::int16_t*>(e.frame->data[c])[i] = v;
      } else {
        // Interleaved channels share one plane: in stereo, sample 5 of channel 1 lands at index
        // 11.
        reinterpret_cast<std::int16_t*>(e.frame->data[0])[i * channels + c] = v;
      }
    }
  }
  e.frame->pts = e.next;
  e.next += count;
  return encode(job, e, e.frame, error);
}

}  // namespace

bool writeMovie(const MovieWriterOptions& o, std::vector<std::uint8_t>& out, std::string& error) {
  out.clear();
  if (!loadMovieLibraries(error)) return false;
  // This setting applies to the whole process, not just to this job.
  av_log_set_level(AV_LOG_QUIET);
  // The sound options are checked even for a silent movie. Eight channels is also the number of
  // plane pointers in a frame's data array, which planar sound indexes by channel.
  if (o.width <= 0 || o.height <= 0 || o.framesPerSecond <= 0 || o.frameCount < 0 || o.audioRate <= 0 ||
      o.audioChannels <= 0 || o.audioChannels > 8 || o.audioFrameSamples < 0) {
    return fail(error, "unusable movie options");
  }
  Job job;
  job.output.bytes = &out;
  if (avformat_alloc_output_context2(&job.format, nullptr, o.container.c_str(), nullptr) < 0 || !job.format) {
    return fail(error, "no container " + o.container);
  }
  constexpr int kBufferSize = 32768;
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(kBufferSize));
  job.io = buffer ? avio_alloc_context(buffer, kBufferSize, 1, &job.output, nullptr, writeOutput, seekOutput)
                  : nullptr;
  // Until the io context exists, Job knows nothing of the buffer, so it is freed here.
  if (!job.io) {
    av_free(buffer);
    return fail(error, "out of memory");
  }
  job.format->pb = job.io;
  job.format->flags |= AVFMT_FLAG_CUSTOM_IO;
  job.packet = av_packet_alloc();
  if (!job.packet) return fail(error, "out of memory");
  if (!setUpVideo(job, o, error)) return false;
  if (!o.audioCodec.empty() && !setUpAudio(job, o, error)) return false;
  // Marking absent sound as done keeps the loop below from ever touching its null context.
  job.audio.done = o.audioCodec.empty();
  int r = avformat_write_header(job.format, nullptr);
  if (r < 0) return fail(error, "the container refused its header", r);
  // Pictures and sound go in time order, so the container interleaves them
  // as a real movie would.
  while (!job.video.done || !job.audio.done) {
    // The stream whose next frame starts earlier goes first, and pictures win ties. Picture 1 at
    // 10 per second starts at 0.1 s, so sound at sample 2048 of 22050 Hz, about 0.093 s, is
    // written before it.
    bool videoFirst = job.audio.done ||
                      (!job.video.done && av_compare_ts(job.video.next, job.video.context->time_base, job.audio.next,
                                                        job.audio.context->time_base) <= 0);
    if (!(videoFirst ? writeVideoFrame(job, o, error) : writeAudioFrame(job, o, error))) return false;
  }
  // Writes out packets still queued for interleaving, then lets the container seek back and
  // complete its header.
  r = av_write_trailer(job.format);
  if (r < 0) return fail(error, "the container could not be finished", r);
  // Bytes still in the io buffer must reach out before Job's destructor frees that buffer.
  avio_flush(job.io);
  return true;
}

}  // namespace plat
