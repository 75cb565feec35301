#include "platform/sound/sound_decode.h"

#include <SDL.h>
#include <mpg123.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>

#include "platform/sound/sound_internal.h"

namespace plat {

namespace {

std::uint32_t readLe32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t readLe16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

constexpr int kMinRate = 1000;
constexpr int kMaxRate = 384000;
constexpr int kMaxChannels = 8;

bool extensionIs(const char* extension, const char* wanted) {
  if (!extension) return false;
  if (*extension == '.') ++extension;
  for (; *extension && *wanted; ++extension, ++wanted) {
    char c = *extension;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != *wanted) return false;
  }
  return *extension == 0 && *wanted == 0;
}

// SDL's WAV reader: truncated files are refused rather than played in part,
// so that a damaged file shows up as such.
void configureWavReader() {
  static std::once_flag once;
  std::call_once(once, [] { SDL_SetHint(SDL_HINT_WAVE_TRUNCATION, "strict"); });
}

// The bytes of one frame of silence: unsigned samples rest at their middle.
std::vector<std::uint8_t> silentFrame(SDL_AudioFormat format, int channels) {
  const int sampleBytes = SDL_AUDIO_BITSIZE(format) / 8;
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(sampleBytes) * static_cast<std::size_t>(channels),
                                  0);
  if (!SDL_AUDIO_ISSIGNED(format) && sampleBytes > 0) {
    const int top = SDL_AUDIO_ISBIGENDIAN(format) ? 0 : sampleBytes - 1;
    for (std::size_t i = static_cast<std::size_t>(top); i < frame.size();
         i += static_cast<std::size_t>(sampleBytes)) {
      frame[i] = 0x80;
    }
  }
  return frame;
}

// Converts interleaved audio of any SDL format to signed 16-bit samples at
// outRate with outChannels, appending to out. The size of the result is
// checked against maxDecodedBytes before anything is converted.
bool convertAppend(SDL_AudioFormat format, int channels, int rate, const void* data, std::size_t bytes,
                   int outRate, int outChannels, std::vector<std::int16_t>& out, std::string& error) {
  if (channels < 1 || channels > kMaxChannels) {
    error = "unsupported channel count";
    return false;
  }
  if (rate < kMinRate || rate > kMaxRate) {
    error = "unsupported sample rate";
    return false;
  }
  std::size_t frameBytes = static_cast<std::size_t>(SDL_AUDIO_BITSIZE(format) / 8) * static_cast<std::size_t>(channels);
  if (frameBytes == 0) {
    error = "unsupported sample format";
    return false;
  }
  std::uint64_t inFrames = bytes / frameBytes;
  std::uint64_t outFrames = inFrames * static_cast<std::uint64_t>(outRate) / static_cast<std::uint64_t>(rate) + 64;
  std::uint64_t total = (out.size() + outFrames * static_cast<std::uint64_t>(outChannels)) * 2;
  if (total > maxDecodedBytes || bytes > static_cast<std::size_t>(INT_MAX)) {
    error = "decoded sound too long";
    return false;
  }
  if (inFrames == 0) return true;
  SDL_AudioStream* stream = SDL_NewAudioStream(format, static_cast<Uint8>(channels), rate, AUDIO_S16SYS,
                                               static_cast<Uint8>(outChannels), outRate);
  if (!stream) {
    error = std::string("cannot convert: ") + SDL_GetError();
    return false;
  }
  // SDL's resampler starts every block it is handed (and every block of its
  // own staging buffer, which takes small ones) at a whole output frame,
  // dropping the fraction of a frame the block before ended on: at rates
  // that are not a whole fraction of the output rate, blocks of a few
  // hundred frames make the sound jump back by that fraction every few
  // milliseconds, an audible roughness. A sound goes in one block, with the
  // silence behind it, unless it is longer than about a minute and a half
  // of output: then in blocks of that length, which bound SDL's work buffers.
  bool ok = true;
  const auto* bytesIn = static_cast<const std::uint8_t*>(data);
  const std::uint64_t blockFrames =
      std::max<std::uint64_t>(65536, (std::uint64_t{1} << 22) * static_cast<std::uint64_t>(rate) /
                                         static_cast<std::uint64_t>(outRate));
  const std::size_t chunk = frameBytes * static_cast<std::size_t>(blockFrames);
  const std::size_t totalBytes = static_cast<std::size_t>(inFrames) * frameBytes;
  const std::vector<std::uint8_t> tail = resamplerTail(format, channels, rate, outRate);
  // The output is cut at the sound's own length (within the limit checked
  // above): what comes after it is the silence put behind it.
  const std::size_t wanted = out.size() + static_cast<std::size_t>(resampledFrames(inFrames, rate, outRate)) *
                                              static_cast<std::size_t>(outChannels);
  std::vector<std::int16_t> buffer(8192);
  auto drain = [&]() {
    for (;;) {
      int got = SDL_AudioStreamGet(stream, buffer.data(), static_cast<int>(buffer.size() * 2));
      if (got < 0) return false;
      if (got == 0) return true;
      const std::size_t take =
          std::min(static_cast<std::size_t>(got / 2), wanted - std::min(wanted, out.size()));
      out.insert(out.end(), buffer.data(), buffer.data() + take);
    }
  };
  std::vector<std::uint8_t> last;
  for (std::size_t pos = 0; ok && pos < totalBytes; pos += chunk) {
    const std::size_t n = std::min(chunk, totalBytes - pos);
    const std::uint8_t* block = bytesIn + pos;
    std::size_t blockBytes = n;
    if (pos + n == totalBytes && !tail.empty()) {
      last.assign(block, block + n);
      last.insert(last.end(), tail.begin(), tail.end());
      block = last.data();
      blockBytes = last.size();
    }
    ok = blockBytes <= static_cast<std::size_t>(INT_MAX) &&
         SDL_AudioStreamPut(stream, block, static_cast<int>(blockBytes)) == 0 && drain();
  }
  ok = ok && SDL_AudioStreamFlush(stream) == 0 && drain();
  if (!ok) error = std::string("cannot convert: ") + SDL_GetError();
  SDL_FreeAudioStream(stream);
  return ok;
}

// What a decoder hands on: the samples of one stretch of constant format.
struct NativeAudio {
  SDL_AudioFormat format = AUDIO_S16SYS;
  int channels = 0;
  int rate = 0;
  std::vector<std::uint8_t> bytes;
};

// SDL's reader allocates what a chunk header claims before it reads, so the
// chunk sizes are checked against the file first: every chunk must lie
// inside the file (the pad byte after an odd last chunk excepted), and there
// must be a data chunk whose decoding stays within maxDecodedBytes. Only the
// chunks inside the RIFF chunk count, as for SDL's reader: bytes after it
// (a tag some tools append) are not chunks, whatever they seem to claim. A
// RIFF length of 0 is taken as unknown, running to the end of the file.
bool checkWavChunks(const void* data, std::uint32_t size, std::string& error) {
  WavInfo info;
  if (!readWavInfo(data, size, info)) {
    error = "bad WAV data: no format chunk";
    return false;
  }
  auto* p = static_cast<const std::uint8_t*>(data);
  const std::uint32_t riffLength = readLe32(p + 4);
  const std::uint64_t riffEnd = riffLength == 0 ? size : 8u + static_cast<std::uint64_t>(riffLength);
  std::uint64_t pos = 12;
  std::uint64_t dataLength = 0;
  bool haveData = false;
  // A header that starts inside the RIFF chunk is read even when it ends
  // past it.
  while (pos < riffEnd && pos + 8 <= size) {
    std::uint32_t length = readLe32(p + pos + 4);
    if (pos + 8 + length > size) {
      error = "bad WAV data: truncated chunk";
      return false;
    }
    if (std::memcmp(p + pos, "data", 4) == 0 && !haveData) {
      haveData = true;
      dataLength = length;
    }
    pos += 8 + static_cast<std::uint64_t>(length) + (length & 1u);
  }
  if (!haveData) {
    error = "bad WAV data: no data chunk";
    return false;
  }
  // ADPCM unpacks to four times its size at most; A-law and mu-law bytes
  // each become a 16-bit sample.
  std::uint64_t factor = 1;
  if (info.formatTag == 2 || info.formatTag == 0x11) factor = 4;
  if (info.formatTag == 6 || info.formatTag == 7) factor = 2;
  if (dataLength * factor > maxDecodedBytes) {
    error = "decoded sound too long";
    return false;
  }
  return true;
}

bool decodeWav(const void* data, std::uint32_t size, NativeAudio& out, std::string& error) {
  configureWavReader();
  if (size > static_cast<std::uint32_t>(INT_MAX)) {
    error = "file too large";
    return false;
  }
  if (!checkWavChunks(data, size, error)) return false;
  SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
  if (!rw) {
    error = SDL_GetError();
    return false;
  }
  SDL_AudioSpec wav;
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  if (!SDL_LoadWAV_RW(rw, 1, &wav, &buffer, &length)) {
    error = std::string("bad WAV data: ") + SDL_GetError();
    return false;
  }
  out.format = wav.format;
  out.channels = wav.channels;
  out.rate = wav.freq;
  out.bytes.assign(buffer, buffer + length);
  SDL_FreeWAV(buffer);
  return true;
}

// Decodes a whole MP3 image. Every stretch whose format differs from the one
// before is handed to sink separately.
template <typename Sink>
bool decodeMp3(const void* data, std::uint32_t size, Sink&& sink, std::string& error) {
  mpg123_handle* handle = newMp3Decoder();
  if (!handle) {
    error = "cannot create the MP3 decoder";
    return false;
  }
  bool ok = mpg123_open_feed(handle) == MPG123_OK &&
            mpg123_feed(handle, static_cast<const unsigned char*>(data), size) == MPG123_OK;
  NativeAudio current;
  current.format = AUDIO_S16SYS;
  bool any = false;
  std::uint64_t decodedBytes = 0;
  std::vector<unsigned char> buffer(16384);
  while (ok) {
    std::size_t done = 0;
    int result = mpg123_read(handle, buffer.data(), buffer.size(), &done);
    if (done > 0 && current.channels > 0) {
      decodedBytes += done;
      if (decodedBytes > maxDecodedBytes) {
        error = "decoded sound too long";
        ok = false;
        break;
      }
      current.bytes.insert(current.bytes.end(), buffer.data(), buffer.data() + done);
      any = true;
    }
    if (result == MPG123_NEW_FORMAT) {
      long rate = 0;
      int channels = 0;
      int encoding = 0;
      mpg123_getformat(handle, &rate, &channels, &encoding);
      if (rate != current.rate || channels != current.channels) {
        if (!current.bytes.empty() && !sink(current)) {
          ok = false;
          break;
        }
        current.bytes.clear();
        current.rate = static_cast<int>(rate);
        current.channels = channels;
      }
      continue;
    }
    if (result == MPG123_OK) continue;
    // The fed data is used up (or the stream says it ended): what was
    // decoded so far is the sound. A decoding error ends it the same way.
    break;
  }
  mpg123_delete(handle);
  if (!ok) {
    if (error.empty()) error = "bad MP3 data";
    return false;
  }
  if (!current.bytes.empty() && !sink(current)) return false;
  if (!any) {
    error = "no MP3 audio found";
    return false;
  }
  return true;
}

void writeWavHeader(std::vector<std::uint8_t>& out, int channels, int rate, std::uint32_t dataBytes) {
  auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto put16 = [&](std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
  tag("RIFF");
  put32(36 + dataBytes);
  tag("WAVE");
  tag("fmt ");
  put32(16);
  put16(1);
  put16(static_cast<std::uint32_t>(channels));
  put32(static_cast<std::uint32_t>(rate));
  put32(static_cast<std::uint32_t>(rate * channels * 2));
  put16(static_cast<std::uint32_t>(channels * 2));
  put16(16);
  tag("data");
  put32(dataBytes);
}

}  // namespace

std::vector<std::uint8_t> resamplerTail(SDL_AudioFormat format, int channels, int rate, int outRate) {
  std::vector<std::uint8_t> tail;
  if (rate == outRate || rate <= 0 || outRate <= 0) return tail;
  // What SDL holds back, twice over.
  constexpr std::int64_t kHeldFrames = 512;
  const std::int64_t held = rate > outRate ? (kHeldFrames * rate + outRate - 1) / outRate : kHeldFrames;
  const std::vector<std::uint8_t> frame = silentFrame(format, channels);
  tail.reserve(static_cast<std::size_t>(2 * held) * frame.size());
  for (std::int64_t i = 0; i < 2 * held; ++i) tail.insert(tail.end(), frame.begin(), frame.end());
  return tail;
}

bool putResamplerTail(SDL_AudioStream* stream, SDL_AudioFormat format, int channels, int rate, int outRate) {
  const std::vector<std::uint8_t> tail = resamplerTail(format, channels, rate, outRate);
  return tail.empty() || SDL_AudioStreamPut(stream, tail.data(), static_cast<int>(tail.size())) == 0;
}

std::uint64_t resampledFrames(std::uint64_t inputFrames, int rate, int outRate) {
  if (rate <= 0 || outRate <= 0 || rate == outRate) return inputFrames;
  const auto in = static_cast<std::uint64_t>(rate);
  return (inputFrames * static_cast<std::uint64_t>(outRate) + in - 1) / in;
}

mpg123_handle* newMp3Decoder() {
  static std::once_flag once;
  std::call_once(once, [] { mpg123_init(); });
  int err = MPG123_OK;
  mpg123_handle* handle = mpg123_new(nullptr, &err);
  if (!handle) return nullptr;
  // The tags are of no use here, and skipping them keeps the decoder from
  // reserving whatever size an ID3v2 header claims (up to 256 MiB) before
  // it has seen a byte of the tag.
  mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_SKIP_ID3V2, 0);
  mpg123_format_none(handle);
  const long* rates = nullptr;
  std::size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (std::size_t i = 0; i < rateCount; ++i) {
    mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  }
  return handle;
}

bool readWavInfo(const void* data, std::uint32_t size, WavInfo& info) {
  auto* p = static_cast<const std::uint8_t*>(data);
  if (!p || size < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0) return false;
  std::uint64_t pos = 12;
  while (pos + 8 <= size) {
    std::uint32_t length = readLe32(p + pos + 4);
    if (std::memcmp(p + pos, "fmt ", 4) == 0) {
      if (length < 16 || pos + 8 + length > size) return false;
      const std::uint8_t* f = p + pos + 8;
      info.formatTag = readLe16(f);
      info.channels = readLe16(f + 2);
      info.rate = static_cast<int>(std::min<std::uint32_t>(readLe32(f + 4), INT_MAX));
      info.bits = readLe16(f + 14);
      // The extensible form names its real format in its sub-format GUID.
      if (info.formatTag == 0xFFFE && length >= 40) info.formatTag = readLe16(f + 24);
      return true;
    }
    pos += 8 + static_cast<std::uint64_t>(length) + (length & 1u);
  }
  return false;
}

int sniffSoundFile(const void* data, std::uint32_t size) {
  auto* p = static_cast<const std::uint8_t*>(data);
  if (!p) return soundFileType::unknown;
  WavInfo info;
  if (readWavInfo(data, size, info)) {
    switch (info.formatTag) {
      case 1:     // integer PCM
      case 3:     // float PCM
      case 6:     // A-law
      case 7:     // mu-law
        return soundFileType::pcmWav;
      case 2:     // Microsoft ADPCM
      case 0x11:  // IMA ADPCM
        return soundFileType::adpcmWav;
      default:
        return soundFileType::unknown;
    }
  }
  if (size >= 10 && std::memcmp(p, "ID3", 3) == 0) return soundFileType::mp3;
  if (size >= 4 && p[0] == 0xFF && (p[1] & 0xE0) == 0xE0) {
    int version = (p[1] >> 3) & 3;
    int layer = (p[1] >> 1) & 3;
    int bitrate = p[2] >> 4;
    int rate = (p[2] >> 2) & 3;
    if (version != 1 && layer == 1 && bitrate != 15 && rate != 3) return soundFileType::mp3;
  }
  return soundFileType::unknown;
}

bool decodeSoundFile(const void* data, std::uint32_t size, const char* extension, int rate, bool mono,
                     PcmSound& out, std::string& error) {
  out.samples.clear();
  out.channels = 0;
  out.rate = rate;
  error.clear();
  if (!data || size == 0) {
    error = "empty sound file";
    return false;
  }
  int type = sniffSoundFile(data, size);
  if (type == soundFileType::unknown) {
    if (extensionIs(extension, "mp3")) {
      type = soundFileType::mp3;
    } else if (extensionIs(extension, "wav")) {
      type = soundFileType::pcmWav;  // SDL's reader decides
    } else {
      error = "unrecognised sound data";
      return false;
    }
  }
  bool ok = false;
  if (type == soundFileType::mp3) {
    int channels = 0;
    ok = decodeMp3(
        data, size,
        [&](const NativeAudio& part) {
          if (channels == 0) channels = mono ? 1 : std::min(part.channels, 2);
          return convertAppend(part.format, part.channels, part.rate, part.bytes.data(), part.bytes.size(), rate,
                               channels, out.samples, error);
        },
        error);
    out.channels = channels;
  } else {
    NativeAudio native;
    ok = decodeWav(data, size, native, error);
    if (ok) {
      out.channels = mono ? 1 : std::min(native.channels, 2);
      ok = convertAppend(native.format, native.channels, native.rate, native.bytes.data(), native.bytes.size(),
                         rate, out.channels, out.samples, error);
    }
  }
  if (ok && (out.channels < 1 || out.samples.size() < static_cast<std::size_t>(out.channels))) {
    error = "no sound in file";
    ok = false;
  }
  if (!ok) {
    out.samples.clear();
    out.channels = 0;
  }
  return ok;
}

bool decodeToWavImage(const void* data, std::uint32_t size, const char* extension,
                      std::vector<std::uint8_t>& out, std::string& error) {
  out.clear();
  error.clear();
  if (!data || size == 0) {
    error = "empty sound file";
    return false;
  }
  int type = sniffSoundFile(data, size);
  if (type == soundFileType::unknown && extensionIs(extension, "mp3")) type = soundFileType::mp3;
  std::vector<std::int16_t> samples;
  int channels = 0;
  int rate = 0;
  if (type == soundFileType::pcmWav || type == soundFileType::adpcmWav) {
    NativeAudio native;
    if (!decodeWav(data, size, native, error)) return false;
    if (native.channels < 1 || native.channels > kMaxChannels || native.rate < kMinRate || native.rate > kMaxRate) {
      error = "unsupported channel count or sample rate";
      return false;
    }
    std::size_t frameBytes =
        static_cast<std::size_t>(SDL_AUDIO_BITSIZE(native.format) / 8) * static_cast<std::size_t>(native.channels);
    if (frameBytes == 0 || native.bytes.size() < frameBytes) {
      error = "no sound in file";
      return false;
    }
    if (type == soundFileType::pcmWav) {
      // Readable PCM goes back as it came.
      auto* p = static_cast<const std::uint8_t*>(data);
      out.assign(p, p + size);
      return true;
    }
    channels = native.channels;
    rate = native.rate;
    if (!convertAppend(native.format, native.channels, native.rate, native.bytes.data(), native.bytes.size(), rate,
                       channels, samples, error)) {
      return false;
    }
  } else if (type == soundFileType::mp3) {
    bool ok = decodeMp3(
        data, size,
        [&](const NativeAudio& part) {
          if (channels == 0) {
            channels = part.channels;
            rate = part.rate;
          }
          return convertAppend(part.format, part.channels, part.rate, part.bytes.data(), part.bytes.size(), rate,
                               channels, samples, error);
        },
        error);
    if (!ok) return false;
  } else {
    error = "unrecognised sound data";
    return false;
  }
  if (channels < 1 || samples.empty()) {
    error = "no sound in file";
    return false;
  }
  auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  out.reserve(44 + dataBytes);
  writeWavHeader(out, channels, rate, dataBytes);
  for (std::int16_t s : samples) {
    auto v = static_cast<std::uint16_t>(s);
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  return true;
}

}  // namespace plat
