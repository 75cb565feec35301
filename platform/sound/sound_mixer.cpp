// The mixer: runs on the audio thread (or on the test's thread through
// mixSoundForTest) with the device lock held. It reads only the layer's own
// decoded buffers and voice settings, and hands every end of a sample or a
// stream to the main thread through the pending queue.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/sound/sound_internal.h"

namespace plat {

namespace {

// Gains are 16.16 fixed point: 65536 passes a sample unchanged, so a voice at
// full volume, centre pan and full master volume mixes bit for bit.
struct Gains {
  std::int32_t left = 0;
  std::int32_t right = 0;
};

std::int32_t toFixed(double gain) {
  if (!(gain > 0.0)) return 0;
  if (gain >= 1.0) return 65536;
  return static_cast<std::int32_t>(std::lround(gain * 65536.0));
}

// Pan 0 is hard left, 127 hard right, 64 the centre, where both sides play
// at full level.
void panLevels(int pan, double& left, double& right) {
  left = pan <= 64 ? 1.0 : (127 - pan) / 63.0;
  right = pan >= 64 ? 1.0 : pan / 64.0;
}

Gains gains2D(const SoundVoice& v, int master) {
  double level = v.volume / 127.0 * (master / 127.0);
  double left = 0, right = 0;
  panLevels(v.pan, left, right);
  return {toFixed(level * left), toFixed(level * right)};
}

Gains gains3D(const SoundDriver& d, const SoundVoice& v, int master) {
  double dx = static_cast<double>(v.x) - d.listener[0];
  double dy = static_cast<double>(v.y) - d.listener[1];
  double dz = static_cast<double>(v.z) - d.listener[2];
  double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  double attenuation = 1.0;
  // A position that is not a number (a damaged file) is out of reach, as an
  // endless distance is.
  if (v.minDistance > 0 && !(distance <= v.minDistance)) {
    const bool outOfReach = std::isnan(distance) || (v.maxDistance > 0 && distance > v.maxDistance);
    attenuation = outOfReach ? 0.0 : v.minDistance / distance;
  }
  // A sound at the listener has no direction and plays in the centre.
  double side = 0.0;
  if (distance > 1e-6) side = (dx * d.right[0] + dy * d.right[1] + dz * d.right[2]) / distance;
  side = std::clamp(side, -1.0, 1.0);
  double level = v.volume / 127.0 * (master / 127.0) * attenuation;
  return {toFixed(level * std::min(1.0, 1.0 - side)), toFixed(level * std::min(1.0, 1.0 + side))};
}

void mixVoice(SoundDriver& d, SoundVoice& v, std::int32_t* acc, int frames, Gains g) {
  const PcmSound& pcm = *v.pcm;
  std::uint32_t total = pcm.frames();
  int channels = pcm.channels;
  int done = 0;
  while (done < frames) {
    if (v.position >= total) {
      v.status = soundStatus::done;
      d.pending.push_back({&v, nullptr, v.generation});
      return;
    }
    int take = static_cast<int>(std::min<std::uint32_t>(static_cast<std::uint32_t>(frames - done), total - v.position));
    const std::int16_t* src = pcm.samples.data() + static_cast<std::size_t>(v.position) * static_cast<std::size_t>(channels);
    std::int32_t* dst = acc + static_cast<std::size_t>(done) * 2;
    if (channels == 1) {
      for (int i = 0; i < take; ++i) {
        std::int32_t s = src[i];
        dst[2 * i] += (s * g.left) >> 16;
        dst[2 * i + 1] += (s * g.right) >> 16;
      }
    } else {
      for (int i = 0; i < take; ++i) {
        dst[2 * i] += (static_cast<std::int32_t>(src[2 * i]) * g.left) >> 16;
        dst[2 * i + 1] += (static_cast<std::int32_t>(src[2 * i + 1]) * g.right) >> 16;
      }
    }
    v.position += static_cast<std::uint32_t>(take);
    done += take;
    if (v.position >= total && (v.loopCount == 0 || ++v.loopsPlayed < v.loopCount)) v.position = 0;
  }
  // Finishing exactly at the end of the buffer is noticed now rather than a
  // buffer later.
  if (v.position >= total) {
    v.status = soundStatus::done;
    d.pending.push_back({&v, nullptr, v.generation});
  }
}

void mixChunk(SoundDriver& d, std::int16_t* out, int frames) {
  std::int32_t* acc = d.accumulator.data();
  std::memset(acc, 0, sizeof(std::int32_t) * static_cast<std::size_t>(frames) * 2);
  int master = d.masterVolume;
  for (SoundVoice& v : d.voices) {
    if (!v.allocated || v.status != soundStatus::playing || !v.pcm) continue;
    Gains g = v.is3D ? gains3D(d, v, master) : gains2D(v, master);
    mixVoice(d, v, acc, frames, g);
  }
  for (SoundStream* s : d.streams) {
    if (s->status != soundStatus::playing) continue;
    std::int16_t* scratch = d.scratch.data();
    int got = readStreamFrames(d, *s, scratch, frames);
    s->framesMixed += static_cast<std::uint32_t>(got);
    std::int32_t g = toFixed(s->volume / 127.0 * (master / 127.0));
    for (int i = 0; i < got * 2; ++i) acc[i] += (static_cast<std::int32_t>(scratch[i]) * g) >> 16;
    if (got < frames) {
      s->status = soundStatus::done;
      d.pending.push_back({nullptr, s, s->generation});
    }
  }
  for (int i = 0; i < frames * 2; ++i) {
    out[i] = static_cast<std::int16_t>(std::clamp<std::int32_t>(acc[i], -32768, 32767));
  }
}

}  // namespace

void mixOutput(SoundDriver& driver, std::int16_t* out, int frames) {
  while (frames > 0) {
    int n = std::min(frames, kMixChunkFrames);
    mixChunk(driver, out, n);
    out += static_cast<std::size_t>(n) * 2;
    frames -= n;
  }
}

}  // namespace plat
