/*
 * Binds each sample to one library voice, 2D or 3D, and passes playback calls on to whichever
 * handle is set. The voice's user data points back at the sample, which is how the static end
 * callbacks find it and report its pool index to the sound manager. The held sound is reference
 * counted through setSound, which stop and release call with null. Volume and position are also
 * kept in the sample.
 */
#include "engine/sound/sound_sample.h"

#include "engine/sound/sound.h"
#include "engine/sound/sound_manager.h"
#include "platform/sound/sound_system.h"

namespace {

// Volume and pan share this range: -5 becomes 0 and 200 becomes 127.
std::int32_t clampSampleLevel(std::int32_t value) { return value < 0 ? 0 : (value > 127 ? 127 : value); }

}  // namespace

SoundSample* SoundSample::create2D(std::int32_t index, plat::SoundDriver* driver) {
  plat::SoundVoice* voice = plat::allocateSample(driver);
  // Tested before the sample is made, so a failed allocation leaves nothing to free.
  if (!voice) return nullptr;
  auto* sample = new SoundSample(index);
  sample->handle2D = voice;
  plat::initSample(voice);
  plat::setSampleUserData(voice, sample);
  return sample;
}

SoundSample* SoundSample::create3D(std::int32_t index, plat::SoundProvider* provider) {
  plat::SoundVoice* voice = plat::allocate3DSample(provider);
  if (!voice) return nullptr;
  auto* sample = new SoundSample(index);
  sample->handle3D = voice;
  plat::set3DUserData(voice, sample);
  return sample;
}

SoundSample::~SoundSample() { release(); }

void SoundSample::release() {
  // Clearing the user data before giving a voice back makes an end callback that still looks it up
  // find null and return. The handles are nulled too, so the destructor can run after an explicit
  // release without returning a voice twice.
  setSound(nullptr);
  if (handle2D) {
    plat::setSampleUserData(handle2D, nullptr);
    plat::releaseSample(handle2D);
    handle2D = nullptr;
  }
  if (handle3D) {
    plat::set3DUserData(handle3D, nullptr);
    plat::release3DSample(handle3D);
    handle3D = nullptr;
  }
}

void SoundSample::setSound(Sound* newSound) {
  // Retained before the old one is released: setting the same sound again with a count of 1 goes
  // to 2 and back to 1, where the other order would reach 0 first.
  if (newSound) newSound->retain();
  if (sound) sound->release();
  sound = newSound;
}

void SoundSample::start() {
  if (handle3D) {
    plat::start3DSample(handle3D);
    plat::register3DSampleEndCallback(handle3D, onEnd3D);
  } else if (handle2D) {
    plat::registerSampleEndCallback(handle2D, onEnd2D);
    plat::startSample(handle2D);
  }
}

void SoundSample::stop() {
  setSound(nullptr);
  if (handle2D) {
    plat::endSample(handle2D);
  } else if (handle3D) {
    plat::end3DSample(handle3D);
    plat::set3DAutoUpdatePosition(handle3D, false);
  }
}

void SoundSample::setVolume(std::int32_t newVolume) {
  volume = clampSampleLevel(newVolume);
  if (handle3D) {
    plat::set3DSampleVolume(handle3D, volume);
  } else if (handle2D) {
    plat::setSampleVolume(handle2D, volume);
  }
}

void SoundSample::setPan(std::int32_t pan) {
  if (handle2D) plat::setSamplePan(handle2D, clampSampleLevel(pan));
}

void SoundSample::setPosition(float newX, float newY, float newZ, float vx, float vy, float vz) {
  (void)vx;
  (void)vy;
  (void)vz;
  x = newX;
  y = newY;
  z = newZ;
  if (handle3D) plat::set3DSamplePosition(handle3D, x, y, z);
}

int SoundSample::status() const {
  if (handle3D) return plat::sample3DStatus(handle3D);
  if (handle2D) return plat::sampleStatus(handle2D);
  return 0;
}

void SoundSample::onEnd2D(plat::SoundVoice* voice) {
  auto* sample = static_cast<SoundSample*>(plat::sampleUserData(voice));
  if (!sample) return;
  // Marked finished before the manager is told, so the manager already sees -1 in its callback.
  // The sound reference is not dropped here.
  sample->type = -1;
  soundManager.onSampleEnd(sample->index, true);
}

void SoundSample::onEnd3D(plat::SoundVoice* voice) {
  auto* sample = static_cast<SoundSample*>(plat::get3DUserData(voice));
  if (!sample) return;
  sample->type = -1;
  // The flag tells the manager which kind of sample ended, true for 2D and false for 3D.
  soundManager.onSampleEnd(sample->index, false);
  plat::set3DAutoUpdatePosition(voice, false);
}
