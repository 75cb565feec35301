/*
 * Adapts a sound manager to the interface the options apply their sound settings through, so the
 * applying code does not depend on the manager's class.
 */
#pragma once
// The options' sound settings applied to a real sound manager.

#include "common/options.h"

class SoundManager;

class SoundManagerTarget : public Options::SoundTarget {
 public:
  explicit SoundManagerTarget(SoundManager& manager) : manager_(manager) {}

  std::int32_t findProvider(const String& name) override;
  bool set3DProvider(std::int32_t index) override;
  void setMusicFolder(const String& folder) override;
  void setMusicVolume(std::int32_t volume) override;
  void setSfxVolume(std::int32_t volume) override;
  void setMasterVolume(std::int32_t volume) override;
  void setSpeechVolume(std::int32_t volume) override;

 private:
  // Borrowed, not owned: the manager must outlive this target.
  SoundManager& manager_;
};
