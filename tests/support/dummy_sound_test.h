#pragma once
// A fixture with the sound layer started on SDL's dummy driver (44100 Hz,
// 16-bit stereo) and its mixer run by hand; the layer's test options are
// put back afterwards.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/sound/sound_system.h"
#include "platform/sound/sound_test_hooks.h"

class DummySoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::resetSoundTestOptions();
    plat::soundTestOptions().driver = "dummy";
    plat::soundTestOptions().manualMixing = true;
    driver = plat::soundStartup(44100, 16, 2);
    ASSERT_NE(driver, nullptr) << plat::soundLastError();
  }
  void TearDown() override {
    plat::soundShutdown();
    plat::resetSoundTestOptions();
  }

  // Mixes the frames by hand: two samples each.
  std::vector<std::int16_t> mix(int frames) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2, 0);
    plat::mixSoundForTest(out.data(), frames);
    return out;
  }

  plat::SoundDriver* driver = nullptr;
};
