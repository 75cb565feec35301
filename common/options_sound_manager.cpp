/*
 * Carries the options' sound settings to the program's soundManager through an adapter, so the
 * code that applies them sees just the abstract target. Each adapter method forwards its arguments
 * and result unchanged.
 */
#include "common/options_sound_manager.h"

#include "engine/sound/sound_manager.h"

std::int32_t SoundManagerTarget::findProvider(const String& name) { return manager_.findProvider(name); }
bool SoundManagerTarget::set3DProvider(std::int32_t index) { return manager_.set3DProvider(index); }
void SoundManagerTarget::setMusicFolder(const String& folder) { manager_.setMusicFolder(folder); }
void SoundManagerTarget::setMusicVolume(std::int32_t volume) { manager_.setMusicVolume(volume); }
void SoundManagerTarget::setSfxVolume(std::int32_t volume) { manager_.setSfxVolume(volume); }
void SoundManagerTarget::setMasterVolume(std::int32_t volume) { manager_.setMasterVolume(volume); }
void SoundManagerTarget::setSpeechVolume(std::int32_t volume) { manager_.setSpeechVolume(volume); }

// The target lives on this stack, so the overload it is passed to must not keep a reference to it.
void Options::applySound() {
  SoundManagerTarget target(soundManager);
  applySound(target);
}

void Options::apply(DisplayTarget& application) {
  applyDisplay(application);
  applySound();
}
