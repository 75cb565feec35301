#pragma once
// Recognising and decoding sound file images held in memory. Pure functions
// over bytes: no device is needed, and any input (truncated, hostile) gives
// an answer of "not a sound" rather than a crash.

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

namespace soundFileType {
constexpr int unknown = 0;
constexpr int pcmWav = 1;    // RIFF WAVE with integer or float PCM
constexpr int adpcmWav = 2;  // RIFF WAVE with Microsoft or IMA ADPCM
constexpr int mp3 = 13;      // MPEG audio layer III (with or without an ID3v2 tag)
}  // namespace soundFileType

// The kind of file the first bytes announce.
int sniffSoundFile(const void* data, std::uint32_t size);

// What a WAV file's format chunk says. False when the data is not a RIFF
// WAVE image with a complete format chunk.
struct WavInfo {
  int formatTag = 0;
  int channels = 0;
  int rate = 0;
  int bits = 0;
};
bool readWavInfo(const void* data, std::uint32_t size, WavInfo& info);

// Decoded sound: interleaved signed 16-bit samples.
struct PcmSound {
  std::vector<std::int16_t> samples;
  int channels = 0;
  int rate = 0;
  std::uint32_t frames() const {
    return channels > 0 ? static_cast<std::uint32_t>(samples.size() / static_cast<std::size_t>(channels)) : 0;
  }
};

// The most decoded sound accepted from one file, in bytes of 16-bit samples:
// guards against small files that claim hours of audio.
constexpr std::uint64_t maxDecodedBytes = 64u * 1024u * 1024u;

// Decodes a whole file image and converts it to the given rate (and to mono
// when mono is set; otherwise one or two channels, more are mixed down to
// two). The extension (".wav", ".mp3", any case) is consulted only when the
// sniffer does not recognise the data. False, with the reason in error, when
// the data cannot be decoded or holds no sound.
bool decodeSoundFile(const void* data, std::uint32_t size, const char* extension, int rate, bool mono,
                     PcmSound& out, std::string& error);

// A whole file image as a 16-bit PCM WAV file image at its own rate and
// channel count: a PCM WAV is returned as it is, ADPCM and MP3 are decoded.
// False for anything else.
bool decodeToWavImage(const void* data, std::uint32_t size, const char* extension,
                      std::vector<std::uint8_t>& out, std::string& error);

}  // namespace plat
