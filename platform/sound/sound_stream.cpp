// Streams: music files played from the stream's own copy of the file image.
// MP3 data is decoded a little ahead of the mixer on the audio thread, so a
// long track never sits decoded in memory; WAV data is decoded at open.

#include <algorithm>
#include <cstring>

#include "platform/sound/sound_internal.h"

namespace plat {

namespace {

// The most file bytes handed to mpg123 at once. More go in only after the decoder has reported
// that it needs them.
constexpr std::size_t kFeedBytes = 16384;

// Every stream start takes a new number, so that an end event of a closed
// stream can never be taken for one of a later stream at the same address.
std::uint32_t streamSerial = 0;

// Looks the pointer up by value and does not follow it, so a handle that was already closed is
// turned away without touching freed memory. The mixer only reads this list and the main thread
// alone changes it, so no lock is needed for the search.
bool isOpen(SoundDriver* d, SoundStream* stream) {
  if (!d || !stream) return false;
  return std::find(d->streams.begin(), d->streams.end(), stream) != d->streams.end();
}

// Takes a full file name, an extension with its dot or the bare letters, in any case. The tests
// stop at the first mismatch, so a shorter string is not read past its terminator.
bool extensionIsMp3(const char* hint) {
  if (!hint) return false;
  const char* dot = std::strrchr(hint, '.');
  const char* ext = dot ? dot + 1 : hint;
  return (ext[0] == 'm' || ext[0] == 'M') && (ext[1] == 'p' || ext[1] == 'P') && ext[2] == '3' && ext[3] == 0;
}

// The last block is whatever remains: an image of 40000 bytes goes in as 16384, 16384 and 7232.
void feedMore(SoundStream& s) {
  std::size_t n = std::min(kFeedBytes, s.bytes.size() - s.readPosition);
  mpg123_feed(s.decoder, s.bytes.data() + s.readPosition, n);
  s.readPosition += n;
}

// Closing and reopening the feed drops the input mpg123 has buffered, so the file can be fed again
// from byte 0. The converter is left alone, which lets the passes of a loop join without a flush
// between them.
void restartDecoder(SoundStream& s) {
  mpg123_close(s.decoder);
  mpg123_open_feed(s.decoder);
  s.readPosition = 0;
  s.passHadOutput = false;
}

// The end of one pass over the file: play it again while loops remain.
void endOfPass(SoundStream& s) {
  // A pass that gave no samples is not repeated; otherwise an endless loop over such data would
  // keep readStreamFrames decoding for ever on the audio thread. With a loop count of 3,
  // loopsPlayed reaches 1 and 2 and restarts, then reaches 3 and ends.
  if (s.passHadOutput && (s.loopCount == 0 || ++s.loopsPlayed < s.loopCount)) {
    restartDecoder(s);
    return;
  }
  s.inputEnded = true;
  putResamplerTail(s.converter, AUDIO_S16SYS, s.decoderChannels, s.decoderRate, s.outputRate);
  SDL_AudioStreamFlush(s.converter);
}

// Does one read from the decoder and acts on its answer. Samples can arrive together with a status
// such as MPG123_NEED_MORE, so they are queued before the status is looked at.
void decodeStep(SoundStream& s) {
  unsigned char buffer[8192];
  std::size_t done = 0;
  int result = mpg123_read(s.decoder, buffer, sizeof buffer, &done);
  if (done > 0) {
    // SDL's resampler loses data when handed 1024 frames or more at once.
    std::size_t piece = static_cast<std::size_t>(s.decoderChannels) * 2 * 256;
    // A stereo piece is 1024 bytes, so a full buffer goes over in eight puts.
    for (std::size_t pos = 0; pos < done; pos += piece) {
      SDL_AudioStreamPut(s.converter, buffer + pos, static_cast<int>(std::min(piece, done - pos)));
    }
    // Counted in frames at the decoder's rate and over all passes, so the final cut in
    // readStreamFrames covers the loops too.
    s.framesIn += done / (static_cast<std::size_t>(s.decoderChannels) * 2);
    s.passHadOutput = true;
  }
  switch (result) {
    case MPG123_OK:
      return;
    // The format is also announced again after each restart. The same format as before means there
    // is nothing to do but go on reading.
    case MPG123_NEW_FORMAT: {
      long rate = 0;
      int channels = 0;
      int encoding = 0;
      mpg123_getformat(s.decoder, &rate, &channels, &encoding);
      if (rate != s.decoderRate || channels != s.decoderChannels) {
        // A track that changes its format part way is played up to there.
        s.loopCount = 1;
        // With passHadOutput cleared, endOfPass cannot take its restart branch and goes straight
        // to the ending, whatever has been played so far.
        s.loopsPlayed = 0;
        s.passHadOutput = false;
        endOfPass(s);
      }
      return;
    }
    case MPG123_NEED_MORE:
      if (s.readPosition < s.bytes.size()) {
        feedMore(s);
      } else {
        endOfPass(s);
      }
      return;
    // The decoder's own end and its errors both finish the pass. If that pass gave sound and loops
    // remain, the track starts again from the beginning.
    default:
      endOfPass(s);
      return;
  }
}

void rewind(SoundStream& s) {
  // A pushed stream has no start to go back to: it plays what is queued.
  if (s.pushed) return;
  s.loopsPlayed = 0;
  s.inputEnded = false;
  s.pcmPosition = 0;
  if (s.decoder) {
    restartDecoder(s);
    // The converter can still hold the silence that was cut off at the last end. It is emptied
    // together with the frame counts, because those must describe exactly what went through it
    // since the start of play.
    SDL_AudioStreamClear(s.converter);
    s.framesIn = 0;
    s.framesOut = 0;
  }
}

// Decodes the start of an MP3 image until its format is known.
bool openMp3(SoundDriver& d, SoundStream& s, std::string& error) {
  // On failure, whatever has been created stays in the stream, and openStream frees it through
  // destroyStream.
  s.decoder = newMp3Decoder();
  if (!s.decoder) {
    error = "cannot create the MP3 decoder";
    return false;
  }
  if (mpg123_open_feed(s.decoder) != MPG123_OK) {
    error = "cannot open the MP3 decoder";
    return false;
  }
  unsigned char probe[8192];
  for (;;) {
    std::size_t done = 0;
    int result = mpg123_read(s.decoder, probe, sizeof probe, &done);
    if (result == MPG123_NEW_FORMAT) break;
    // Each turn here uses up part of the image, so data without an MP3 frame runs out of bytes and
    // falls through to the error.
    if (result == MPG123_NEED_MORE && s.readPosition < s.bytes.size()) {
      feedMore(s);
      continue;
    }
    if (result == MPG123_OK) continue;
    error = "no MP3 audio found";
    return false;
  }
  long rate = 0;
  int channels = 0;
  int encoding = 0;
  mpg123_getformat(s.decoder, &rate, &channels, &encoding);
  s.decoderRate = static_cast<int>(rate);
  s.decoderChannels = channels;
  s.outputRate = d.rate;
  // The output side has two channels even for a mono track, so every frame taken from the
  // converter is 4 bytes.
  s.converter = SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(channels), static_cast<int>(rate), AUDIO_S16SYS,
                                   2, d.rate);
  if (!s.converter) {
    error = std::string("cannot convert: ") + SDL_GetError();
    return false;
  }
  // The decoder keeps its place after the probe, so the first play goes on from here and needs no
  // rewind.
  return true;
}

// Takes queued frames from the ring; a dry ring plays silence until the
// input has ended.
int readPushedFrames(SoundStream& s, std::int16_t* out, int frames) {
  const std::size_t capacity = s.ring.size() / 2;
  int done = 0;
  while (done < frames && s.ringFill > 0) {
    // A copy stops at the physical end of the ring and the next turn continues at frame 0. With a
    // capacity of 1000, ringRead 900 and ringFill 300, a request for 256 copies 100 frames, then
    // 156, and leaves 44 queued.
    std::size_t take = std::min({static_cast<std::size_t>(frames - done), s.ringFill, capacity - s.ringRead});
    std::memcpy(out + static_cast<std::size_t>(done) * 2, s.ring.data() + s.ringRead * 2,
                sizeof(std::int16_t) * take * 2);
    s.ringRead = (s.ringRead + take) % capacity;
    s.ringFill -= take;
    done += static_cast<int>(take);
  }
  // The mixer takes a short count as the end of the stream, so a late producer must still yield a
  // full count, made up with silence.
  if (done < frames && !s.pushEnded) {
    std::memset(out + static_cast<std::size_t>(done) * 2, 0,
                sizeof(std::int16_t) * static_cast<std::size_t>(frames - done) * 2);
    done = frames;
  }
  return done;
}

}  // namespace

// Takes no lock, so the audio thread must no longer be able to reach the stream: it has to be out
// of the driver's list, or the device closed.
void destroyStream(SoundStream* stream) {
  if (!stream) return;
  if (stream->decoder) mpg123_delete(stream->decoder);
  if (stream->converter) SDL_FreeAudioStream(stream->converter);
  delete stream;
}

int readStreamFrames(SoundDriver& driver, SoundStream& s, std::int16_t* out, int frames) {
  (void)driver;
  if (s.pushed) return readPushedFrames(s, out, frames);
  if (s.pcm) {
    const PcmSound& pcm = *s.pcm;
    std::uint32_t total = pcm.frames();
    int done = 0;
    while (done < frames && total > 0) {
      // The end is looked at only when more frames are wanted. A sound of 1000 frames read 500 at
      // a time fills two calls and reports its end on the third.
      if (s.pcmPosition >= total) {
        if (s.loopCount == 0 || ++s.loopsPlayed < s.loopCount) {
          s.pcmPosition = 0;
        } else {
          break;
        }
      }
      int take = static_cast<int>(std::min<std::uint32_t>(static_cast<std::uint32_t>(frames - done), total - s.pcmPosition));
      const std::int16_t* src = pcm.samples.data() + static_cast<std::size_t>(s.pcmPosition) * static_cast<std::size_t>(pcm.channels);
      std::int16_t* dst = out + static_cast<std::size_t>(done) * 2;
      if (pcm.channels == 1) {
        for (int i = 0; i < take; ++i) dst[2 * i] = dst[2 * i + 1] = src[i];
      } else {
        // Decoding gives one or two channels, so what is not mono already has the output's layout.
        std::memcpy(dst, src, sizeof(std::int16_t) * static_cast<std::size_t>(take) * 2);
      }
      s.pcmPosition += static_cast<std::uint32_t>(take);
      done += take;
    }
    return done;
  }
  if (!s.decoder || !s.converter) return 0;
  int wanted = frames * 4;
  while (SDL_AudioStreamAvailable(s.converter) < wanted && !s.inputEnded) decodeStep(s);
  // An error from SDL is negative and counts as no frames, which the mixer then takes as the end.
  int got = SDL_AudioStreamGet(s.converter, out, wanted);
  int taken = got > 0 ? got / 4 : 0;
  if (s.inputEnded) {
    // Past the frames the track makes there is only the silence put behind
    // it for the resampler.
    const std::uint64_t total = resampledFrames(s.framesIn, s.decoderRate, s.outputRate);
    // If the track makes 44100 frames and 44000 have been given out, 100 are left: 256 fetched
    // frames are cut to 100, and that short count ends the stream.
    const std::uint64_t left = total > s.framesOut ? total - s.framesOut : 0;
    if (static_cast<std::uint64_t>(taken) > left) taken = static_cast<int>(left);
  }
  s.framesOut += static_cast<std::uint64_t>(taken);
  return taken;
}

SoundStream* openStream(SoundDriver* driver, std::vector<std::uint8_t> bytes, const char* nameHint) {
  if (!driver || driver != currentDriver()) {
    setSoundError("no sound driver");
    return nullptr;
  }
  // The upper limit keeps the size within the 32 bits that the sniffer and the decoder accept.
  if (bytes.empty() || bytes.size() > 0x7fffffffu) {
    setSoundError("empty or oversized stream file");
    return nullptr;
  }
  auto* s = new SoundStream;
  s->bytes = std::move(bytes);
  std::string error;
  auto size = static_cast<std::uint32_t>(s->bytes.size());
  int type = sniffSoundFile(s->bytes.data(), size);
  bool ok = false;
  if (type == soundFileType::pcmWav || type == soundFileType::adpcmWav) {
    auto pcm = std::make_shared<PcmSound>();
    ok = decodeSoundFile(s->bytes.data(), size, nameHint, driver->rate, false, *pcm, error);
    if (ok) {
      s->pcm = std::move(pcm);
      // The samples replace the file image for WAV data. An MP3 stream must keep its image, since
      // every pass is fed from it.
      s->bytes.clear();
      s->bytes.shrink_to_fit();
    }
  } else if (type == soundFileType::mp3 || extensionIsMp3(nameHint)) {
    ok = openMp3(*driver, *s, error);
  } else {
    error = "unrecognised stream data";
  }
  if (!ok) {
    setSoundError(error);
    destroyStream(s);
    return nullptr;
  }
  s->generation = ++streamSerial;
  // Decoding is finished before the lock is taken, so the audio thread does not wait for it. Once
  // listed, the stream is visible to the mixer, which passes over it until its status becomes
  // playing.
  DeviceLock lock(driver);
  driver->streams.push_back(s);
  return s;
}

void closeStream(SoundStream* stream) {
  SoundDriver* d = currentDriver();
  if (!isOpen(d, stream)) return;
  {
    // Both the list and the queued ends hold bare pointers to the stream, so both must let go of
    // it before it is freed. Afterwards the mixer cannot reach it, and the freeing is done without
    // the lock.
    DeviceLock lock(d);
    d->streams.erase(std::find(d->streams.begin(), d->streams.end(), stream));
    d->pending.erase(std::remove_if(d->pending.begin(), d->pending.end(),
                                    [&](const PendingEnd& e) { return e.stream == stream; }),
                     d->pending.end());
  }
  destroyStream(stream);
}

void startStream(SoundStream* stream) {
  SoundDriver* d = currentDriver();
  if (!isOpen(d, stream)) return;
  DeviceLock lock(d);
  // The new number makes pollSoundEvents drop an end that was queued for the previous play but not
  // yet delivered.
  stream->generation = ++streamSerial;
  // Only a finished stream goes back to its start; a paused one continues where it stopped.
  if (stream->status == soundStatus::done) rewind(*stream);
  stream->status = soundStatus::playing;
}

// Moves only between playing and stopped, so lifting the pause does not revive a finished stream.
// One that was opened but not yet started does begin to play.
void pauseStream(SoundStream* stream, bool pause) {
  SoundDriver* d = currentDriver();
  if (!isOpen(d, stream)) return;
  DeviceLock lock(d);
  if (pause && stream->status == soundStatus::playing) stream->status = soundStatus::stopped;
  if (!pause && stream->status == soundStatus::stopped) stream->status = soundStatus::playing;
}

void setStreamLoopCount(SoundStream* stream, int count) {
  SoundDriver* d = currentDriver();
  if (!isOpen(d, stream)) return;
  DeviceLock lock(d);
  // Zero loops without end. The count is compared at the end of a pass, so lowering it to 1 during
  // the third pass ends the stream after that pass.
  stream->loopCount = count < 0 ? 1 : count;
}

void setStreamVolume(SoundStream* stream, int volume) {
  SoundDriver* d = currentDriver();
  if (!isOpen(d, stream)) return;
  DeviceLock lock(d);
  stream->volume = volume < 0 ? 0 : (volume > 127 ? 127 : volume);
}

int streamStatus(SoundStream* stream) {
  SoundDriver* d = currentDriver();
  if (!isOpen(d, stream)) return 0;
  DeviceLock lock(d);
  return stream->status;
}

void registerStreamEndCallback(SoundStream* stream, SoundStreamCallback callback) {
  SoundDriver* d = currentDriver();
  if (!isOpen(d, stream)) return;
  // No lock is needed: the mixer does not read the callback, only pollSoundEvents does.
  stream->callback = callback;
}

SoundStream* openPushedStream(SoundDriver* driver, int capacityFrames) {
  if (!driver || driver != currentDriver()) {
    setSoundError("no sound driver");
    return nullptr;
  }
  // At least one frame is needed because ring positions are taken modulo the capacity. The upper
  // limit is a minute of sound, 2646000 frames at 44100.
  if (capacityFrames < 1 || capacityFrames > driver->rate * 60) {
    setSoundError("unsupported pushed stream capacity");
    return nullptr;
  }
  auto* s = new SoundStream;
  s->pushed = true;
  s->ring.assign(static_cast<std::size_t>(capacityFrames) * 2, 0);
  s->generation = ++streamSerial;
  DeviceLock lock(driver);
  driver->streams.push_back(s);
  return s;
}

int pushStreamFrames(SoundStream* stream, const std::int16_t* samples, int frames) {
  SoundDriver* d = currentDriver();
  if (!isOpen(d, stream) || !stream->pushed || !samples || frames <= 0) return 0;
  DeviceLock lock(d);
  if (stream->pushEnded) return 0;
  const std::size_t capacity = stream->ring.size() / 2;
  // Only what fits is taken, and the answer tells the caller how much to offer again later.
  std::size_t wanted = std::min(static_cast<std::size_t>(frames), capacity - stream->ringFill);
  std::size_t done = 0;
  while (done < wanted) {
    // The free space begins behind the queued frames. With a capacity of 1000, ringRead 900 and
    // ringFill 50, a push of 200 writes 50 frames at 950 and 150 at 0.
    std::size_t write = (stream->ringRead + stream->ringFill) % capacity;
    std::size_t take = std::min(wanted - done, capacity - write);
    std::memcpy(stream->ring.data() + write * 2, samples + done * 2, sizeof(std::int16_t) * take * 2);
    stream->ringFill += take;
    done += take;
  }
  return static_cast<int>(done);
}

int streamQueuedFrames(SoundStream* stream) {
  SoundDriver* d = currentDriver();
  if (!isOpen(d, stream) || !stream->pushed) return 0;
  DeviceLock lock(d);
  return static_cast<int>(stream->ringFill);
}

void endStreamInput(SoundStream* stream) {
  SoundDriver* d = currentDriver();
  if (!isOpen(d, stream) || !stream->pushed) return;
  DeviceLock lock(d);
  // What is queued still plays, and the stream ends when the ring runs dry. Later pushes are
  // refused.
  stream->pushEnded = true;
}

int soundOutputRate(SoundDriver* driver) {
  if (!driver || driver != currentDriver()) return 0;
  // Pushed frames are mixed without conversion, so their producer has to deliver them at this
  // rate.
  return driver->rate;
}

}  // namespace plat
