// The playing side of the sound manager: channel records, the choice of a
// sample for each new sound, and the position update.

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/math/nearer.h"
#include "engine/report/error_record.h"
#include "engine/sound/sound.h"
#include "engine/sound/sound_cache.h"
#include "engine/sound/sound_manager.h"
#include "engine/sound/sound_sample.h"
#include "platform/sound/sound_system.h"

namespace {

// Closer than this a sound has no direction and no distance worth dividing
// by: it plays in the centre at full volume.
constexpr float nearDistance = 1e-4f;

std::int32_t clampLevel(std::int32_t value) { return value < 0 ? 0 : (value > 127 ? 127 : value); }

// Converts a computed level to an integer 0..127; what is not a number gives
// the fallback.
std::int32_t levelFrom(double value, std::int32_t fallback) {
  if (!std::isfinite(value)) return clampLevel(fallback);
  if (value <= 0.0) return 0;
  if (value >= 127.0) return 127;
  return static_cast<std::int32_t>(value);
}

// The offset from b to a and its length, worked out in double: the squares
// of float offsets (and the offsets themselves) may pass the float range
// long before the distance does, which would make a far sound one of no
// measurable distance and direction.
struct Offset {
  double dx, dy, dz, length;
};

Offset offsetBetween(float ax, float ay, float az, float bx, float by, float bz) {
  Offset o;
  o.dx = static_cast<double>(ax) - static_cast<double>(bx);
  o.dy = static_cast<double>(ay) - static_cast<double>(by);
  o.dz = static_cast<double>(az) - static_cast<double>(bz);
  o.length = std::sqrt(o.dx * o.dx + o.dy * o.dy + o.dz * o.dz);
  return o;
}

// Beyond the float range the distance is infinite; no number stays none.
float distanceBetween(float ax, float ay, float az, float bx, float by, float bz) {
  return static_cast<float>(offsetBetween(ax, ay, az, bx, by, bz).length);
}

// The rank of a positioned sound among those of its type: the nearer, the
// higher. A distance that is not a number (a position from a damaged file)
// ranks below every other, so such a sound never takes a sample from a
// sound that has a place, and is the first to give its own up.
float nearnessPriority(float distance) {
  return std::isnan(distance) ? -std::numeric_limits<float>::infinity() : -distance;
}

// The sample of the pool a new sound of the type plays on: the first one
// that is done; else, once three samples of the type are found, the one of
// them with the lowest priority (the first of equals), stopped to make room,
// unless the new sound's priority is lower still or it is channel 0, which
// never takes a sample from another sound. Null when no sample is had;
// refused, when given, tells that it was for priority, which has been
// warned about.
template <typename Priority>
SoundSample* takeSample(const std::vector<SoundSample*>& pool, std::int32_t type, std::int32_t id,
                        float newPriority, Priority priority, bool* refused = nullptr) {
  if (refused) *refused = false;
  SoundSample* lowest = nullptr;
  float lowestPriority = 0;
  std::int32_t sameType = 0;
  for (SoundSample* sample : pool) {
    if (sample->status() == SoundSample::statusDone) return sample;
    if (sample->type != type) continue;
    ++sameType;
    const float p = priority(*sample);
    if (!lowest || p < lowestPriority) {
      lowest = sample;
      lowestPriority = p;
    }
    if (sameType == 3) {
      if (lowestPriority > newPriority || id == 0) {
        reportWarning("sound_manager", __LINE__, "Too many sounds playing and this one has a low priority");
        if (refused) *refused = true;
        return nullptr;
      }
      lowest->stop();
      return lowest;
    }
  }
  return nullptr;
}

// The sample now plays the sound of the type; the record, if any, plays on
// it.
void claimSample(SoundSample* sample, std::int32_t type, ChannelRecord* record, bool twoD) {
  sample->type = type;
  if (!record) return;
  record->playing = 1;
  record->sampleIndex = sample->index;
  record->sample = sample;
  record->on2D = twoD ? 1 : 0;
}

}  // namespace

ChannelRecord* SoundManager::findRecord(std::int32_t id) {
  if (id <= 0) return nullptr;
  for (ChannelRecord& record : records_) {
    if (record.id == id) return &record;
  }
  return nullptr;
}

const ChannelRecord* SoundManager::findRecord(std::int32_t id) const {
  return const_cast<SoundManager*>(this)->findRecord(id);
}

std::int32_t SoundManager::typeVolume(std::int32_t type) const {
  return type == speechSoundType ? speechVolume : sfxVolume;
}

ChannelRecord SoundManager::newRecord(std::int32_t id, const String& path, bool loop, std::int32_t type) const {
  std::int32_t tv = typeVolume(type);
  ChannelRecord record;
  record.id = id;
  record.type = type;
  record.volume = tv;
  record.currentVolume = tv;
  record.pan = 64;
  record.loop = (id != 0 && loop) ? 1 : 0;
  record.name = path;
  return record;
}

Sound* SoundManager::keepRecord(ChannelRecord& record) {
  Sound* sound = soundCache.get(record.name);
  if (!sound) return nullptr;
  if (sound->stereo) record.stereo = 1;
  if (record.id != 0) {
    if (ChannelRecord* existing = findRecord(record.id)) {
      if (existing->playing && existing->sample) existing->sample->stop();
      existing->markStopped();
      *existing = record;
    } else {
      records_.push_back(record);
    }
  }
  return sound;
}

void SoundManager::playSound(std::int32_t id, const String& path, bool loop, std::int32_t type) {
  if (!driver_) return;
  // Callers that mean "any free channel" pass -1; such a sound keeps no record.
  if (id < 0) id = 0;
  ChannelRecord record = newRecord(id, path, loop, type);
  record.on2D = 1;
  Sound* sound = keepRecord(record);
  if (!sound) return;
  startOn2D(id, sound, loop, type);
  sound->release();
}

void SoundManager::play3DSound(std::int32_t id, const String& path, float x, float y, float z, float vx, float vy,
                               float vz, float minDistance, float maxDistance, bool loop, std::int32_t type) {
  if (!driver_) return;
  if (id < 0) id = 0;
  ChannelRecord record = newRecord(id, path, loop, type);
  record.positional = 1;
  record.x = x;
  record.y = y;
  record.z = z;
  record.vx = vx;
  record.vy = vy;
  record.vz = vz;
  record.minDistance = minDistance;
  record.maxDistance = maxDistance;
  record.on2D = 0;
  Sound* sound = keepRecord(record);
  if (!sound) return;
  SoundSample* started =
      record.stereo ? startOn2D(id, sound, loop, type)
                    : startOn3D(id, sound, x, y, z, vx, vy, vz, minDistance, maxDistance, loop, type);
  // Without a channel there is no record for the position update to place,
  // so the sound is placed once, as it starts.
  if (id == 0 && started && !started->is3D()) {
    record.sample = started;
    measure(record, listenerX, listenerY, listenerZ);
    attenuateOn2D(record);
  }
  sound->release();
}

void SoundManager::releaseClaims(const SoundSample* sample) {
  for (ChannelRecord& record : records_) {
    if (record.sample == sample || (record.sampleIndex == sample->index && record.on2D == (sample->is3D() ? 0 : 1))) {
      record.markStopped();
    }
  }
}

SoundSample* SoundManager::startOn2D(std::int32_t id, Sound* sound, bool loop, std::int32_t type) {
  ChannelRecord* record = findRecord(id);
  if (record && (record->playing || record->sampleIndex != -1)) return nullptr;
  // A sound without data, or whose damaged data was refused (and reported)
  // before, takes no sample from another sound.
  if (sound->unplayable || !sound->data || sound->size <= 0) return nullptr;
  if (id == 0) loop = false;
  // Both levels are 0..127, so the product is exact in integers and a
  // whole result stays whole (in float, 104 x 1/127 x 127 falls just short
  // of 104 and would be cut to 103).
  std::int32_t tv = clampLevel(typeVolume(type));
  std::int32_t base = record ? clampLevel(record->currentVolume) : 127;
  std::int32_t finalVolume = tv * base / 127;

  // The quietest sample of the type gives way to a louder sound.
  SoundSample* chosen =
      takeSample(pool2D_, type, id, static_cast<float>(finalVolume),
                 [](const SoundSample& sample) { return static_cast<float>(sample.volume); });
  if (!chosen) return nullptr;

  releaseClaims(chosen);
  plat::initSample(chosen->handle2D);
  chosen->setSound(sound);
  if (!plat::setSampleFile(chosen->handle2D, sound->extension.text(), sound->data,
                           static_cast<std::uint32_t>(sound->size))) {
    reportWarning("sound_manager", __LINE__, "Sound %s could not be played: %s", sound->path.text(),
                  plat::soundLastError());
    sound->unplayable = 1;
    return nullptr;
  }
  claimSample(chosen, type, record, true);
  chosen->setVolume(finalVolume);
  // A positioned sound starts where it is, not at full level in the centre
  // until the next position update: a short one would be over by then.
  if (record && record->positional) {
    measure(*record, listenerX, listenerY, listenerZ);
    attenuateOn2D(*record);
  }
  if (loop) plat::setSampleLoopCount(chosen->handle2D, 0);
  chosen->start();
  return chosen;
}

SoundSample* SoundManager::startOn3D(std::int32_t id, Sound* sound, float x, float y, float z, float vx,
                                     float vy, float vz, float minDistance, float maxDistance, bool loop,
                                     std::int32_t type) {
  (void)vx;
  (void)vy;
  (void)vz;
  ChannelRecord* record = findRecord(id);
  if (record && (record->playing || record->sampleIndex != -1)) return nullptr;
  if (sound->unplayable) return nullptr;
  if (id == 0) loop = false;
  if (!provider_ || sound->unplayableIn3D) {
    if (record) record->on2D = 1;
    return startOn2D(id, sound, loop, type);
  }

  if (!sound->data || sound->size <= 0) {
    // A looping record in reach is started again by every position update:
    // the sound is marked so that it says this once while it is cached.
    reportWarning("sound_manager", __LINE__, "Couldn't load 3d sound file");
    sound->unplayable = 1;
    return nullptr;
  }

  // The farthest sample of the type gives way to a nearer sound.
  bool refused = false;
  SoundSample* chosen = takeSample(
      pool3D_, type, id, nearnessPriority(distanceBetween(x, y, z, listenerX, listenerY, listenerZ)),
      [this](const SoundSample& sample) {
        return nearnessPriority(distanceBetween(sample.x, sample.y, sample.z, listenerX, listenerY, listenerZ));
      },
      &refused);
  if (refused) return nullptr;
  if (!chosen) {
    reportWarning("sound_manager", __LINE__, "No 3d sound samples available");
    if (record) record->on2D = 1;
    return startOn2D(id, sound, loop, type);
  }

  releaseClaims(chosen);
  chosen->setSound(sound);
  if (!plat::set3DSampleFile(chosen->handle3D, sound->data, static_cast<std::uint32_t>(sound->size))) {
    reportWarning("sound_manager", __LINE__, "couldn't link 3d sound %s to 3d sample", sound->path.text());
    sound->unplayableIn3D = 1;
    if (record) record->on2D = 1;
    return startOn2D(id, sound, loop, type);
  }
  claimSample(chosen, type, record, false);
  chosen->setVolume(typeVolume(type));
  float maximum = 0;
  float minimum = 0;
  if (soundTypeDistances(type, maximum, minimum)) {
    plat::set3DSampleDistances(chosen->handle3D, maximum, minimum);
  }
  // The record's own distances (the ones it was started or restarted with).
  if ((type == 0 || type == ambientSoundType) && record && minDistance != 0 && maxDistance != 0) {
    plat::set3DSampleDistances(chosen->handle3D, maxDistance, minDistance);
  }
  chosen->setPosition(x, y, z, 0, 0, 0);
  plat::set3DSampleVelocity(chosen->handle3D, 0, 0, 0);
  plat::set3DAutoUpdatePosition(chosen->handle3D, true);
  if (loop) plat::set3DSampleLoopCount(chosen->handle3D, 0);
  chosen->start();
  return chosen;
}

void SoundManager::stopChannel(std::int32_t id) {
  if (!driver_) return;
  ChannelRecord* record = findRecord(id);
  if (!record || !record->playing) return;
  if (record->sample) record->sample->stop();
  record->markStopped();
}

void SoundManager::releaseChannel(std::int32_t id) {
  if (!driver_) return;
  ChannelRecord* record = findRecord(id);
  if (!record) return;
  if (record->playing && record->sample) record->sample->stop();
  records_.erase(records_.begin() + (record - records_.data()));
}

bool SoundManager::isPlaying(std::int32_t id) const {
  if (!driver_) return false;
  const ChannelRecord* record = findRecord(id);
  return record && record->playing;
}

void SoundManager::setChannelVolume(std::int32_t id, std::int32_t volume) {
  if (!driver_) return;
  ChannelRecord* record = findRecord(id);
  if (!record) return;
  record->currentVolume = clampLevel(volume);
  if (record->playing && record->sample) record->sample->setVolume(record->currentVolume);
}

void SoundManager::setChannelPan(std::int32_t id, float pan) {
  if (!driver_) return;
  ChannelRecord* record = findRecord(id);
  if (!record) return;
  record->pan = pan;
  if (record->playing && record->sample) record->sample->setPan(levelFrom(pan, 64));
}

void SoundManager::setChannelPosition(std::int32_t id, float x, float y, float z, float vx, float vy, float vz) {
  if (!driver_) return;
  ChannelRecord* record = findRecord(id);
  if (!record) return;
  record->x = x;
  record->y = y;
  record->z = z;
  record->vx = vx;
  record->vy = vy;
  record->vz = vz;
  if (record->playing && record->sample) record->sample->setPosition(x, y, z, vx, vy, vz);
}

void SoundManager::setChannelDistances(std::int32_t id, float maximum, float minimum) {
  if (!driver_) return;
  ChannelRecord* record = findRecord(id);
  if (!record) return;
  record->maxDistance = maximum;
  record->minDistance = minimum;
  if (!record->on2D && record->sample && record->sample->handle3D) {
    plat::set3DSampleDistances(record->sample->handle3D, maximum, minimum);
  }
}

void SoundManager::restartChannel(std::int32_t id) {
  if (!driver_) return;
  if (ChannelRecord* record = findRecord(id)) restart(*record);
}

void SoundManager::onSampleEnd(std::int32_t sampleIndex, bool is2D) {
  for (ChannelRecord& record : records_) {
    if (record.sampleIndex == sampleIndex && (record.on2D != 0) == is2D) record.markStopped();
  }
}

void SoundManager::restart(ChannelRecord& record) {
  if (record.playing || record.sample) return;
  Sound* sound = soundCache.get(record.name);
  if (!sound) return;
  // The record may move when the start changes the list; copy what is needed.
  std::int32_t id = record.id;
  if (record.stereo) {
    startOn2D(id, sound, record.loop != 0, record.type);
  } else {
    startOn3D(id, sound, record.x, record.y, record.z, 0, 0, 0, record.minDistance, record.maxDistance,
              record.loop != 0, record.type);
  }
  sound->release();
}

void SoundManager::measure(ChannelRecord& r, float lx, float ly, float lz) {
  if (!panAxisSet_) {
    float s = 1.0f / std::sqrt(3.0f);
    panAxis_[0] = s;
    panAxis_[1] = -s;
    panAxis_[2] = -s;
    panAxisSet_ = true;
  }
  const Offset o = offsetBetween(r.x, r.y, r.z, lx, ly, lz);
  r.distance = static_cast<float>(o.length);
  if (o.length < nearDistance || !(r.minDistance > 0.0f) || !std::isfinite(o.length)) {
    // No direction (at the listener or at no place), or no distance model
    // (no minimum distance): the centre.
    r.pan = 64.0f;
  } else {
    const double side = (panAxis_[0] * o.dx + panAxis_[1] * o.dy + panAxis_[2] * o.dz) / o.length;
    r.pan = std::clamp(64.0f + 32.0f * static_cast<float>(side), 0.0f, 127.0f);
  }
}

void SoundManager::attenuateOn2D(ChannelRecord& r) {
  std::int32_t volume = sfxVolume;
  if (std::isnan(r.distance) && r.minDistance > 0.0f) {
    volume = 0;  // out of reach
  } else if (r.distance >= nearDistance && r.minDistance > 0.0f && r.distance >= r.minDistance) {
    // Multiplied before dividing, in double: a level that comes out whole
    // (1 / 41 x 41) must not fall a hair short of it and be cut a step.
    volume = levelFrom(static_cast<double>(r.minDistance) * sfxVolume / r.distance, sfxVolume);
  }
  r.currentVolume = clampLevel(volume);
  if (r.sample) {
    r.sample->setVolume(r.currentVolume);
    r.sample->setPan(levelFrom(r.pan, 64));
  }
}

void SoundManager::updatePositions(float lx, float ly, float lz) {
  if (records_.empty()) return;

  for (std::size_t i = 0; i < records_.size();) {
    ChannelRecord& r = records_[i];
    measure(r, lx, ly, lz);
    // A distance that is not a number is out of reach, as one past the
    // maximum is.
    if (r.playing && r.positional && !(r.distance <= r.maxDistance) && r.loop) {
      if (r.sample) r.sample->stop();
      r.markStopped();
    }
    if (!r.loop && r.type != ambientSoundType && !r.playing) {
      records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }

  // A record whose distance is not a number (its position or the listener's
  // is none, from a damaged file) sorts after every other, so the order stays
  // consistent and such a record never ranks among the nearest.
  std::stable_sort(records_.begin(), records_.end(), [](const ChannelRecord& a, const ChannelRecord& b) {
    return nearerThan(a.distance, b.distance);
  });

  std::int32_t ambientPlaying = 0;
  for (std::size_t i = 0; i < records_.size(); ++i) {
    if (!records_[i].playing && records_[i].positional && records_[i].loop &&
        records_[i].distance < records_[i].maxDistance && ambientPlaying < 3) {
      restart(records_[i]);
    }
    ChannelRecord& r = records_[i];
    if (r.playing && r.type == ambientSoundType) {
      ++ambientPlaying;
      if (ambientPlaying > 3) {
        if (r.sample) r.sample->stop();
        r.markStopped();
      }
    }
  }

  // Measured again: a loop restarted above was placed against the stored
  // listener, which may not be this one.
  for (ChannelRecord& r : records_) {
    if (!r.playing || !r.positional || !r.on2D) continue;
    measure(r, lx, ly, lz);
    attenuateOn2D(r);
  }
}
