#pragma once
// The sound layer for fuzz targets: started once on SDL's dummy driver with
// the mixer run by hand; null where it cannot start.

#include "platform/sound/sound_system.h"
#include "platform/sound/sound_test_hooks.h"

inline plat::SoundDriver* fuzzSoundDriver() {
  static plat::SoundDriver* driver = [] {
    plat::soundTestOptions().driver = "dummy";
    plat::soundTestOptions().manualMixing = true;
    return plat::soundStartup(44100, 16, 2);
  }();
  return driver;
}
