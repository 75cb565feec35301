// Pushed streams of the sound layer: PCM handed over piece by piece by the
// main thread (a movie's sound), mixed from the stream's own ring buffer.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/sound/sound_system.h"
#include "platform/sound/sound_test_hooks.h"
#include "tests/support/dummy_sound_test.h"

namespace {

using PushedStream = DummySoundTest;

// Checks that PCM pushed into a stream comes out of the mixer unchanged, in order and only while
// the stream plays. Test input is interleaved stereo that counts up on the left and holds the
// negated value on the right, so a lost, repeated or swapped sample shows up as a wrong number.
// Each test opens a stream, pushes frames, starts it and pulls output with mix, which drains the
// queue. End callbacks arrive only through pollSoundEvents, so the tests poll before they look at
// the counter.
std::vector<std::int16_t> frames(int count, int start) {
  std::vector<std::int16_t> out;
  for (int i = 0; i < count; ++i) {
    out.push_back(static_cast<std::int16_t>(start + i));
    out.push_back(static_cast<std::int16_t>(-start - i));
  }
  return out;
}

// Shared by the whole file because the callback is a plain function that carries no test state; a
// test that reads it must zero it first.
int ends = 0;
void countEnd(plat::SoundStream*) { ++ends; }

TEST_F(PushedStream, PlaysPushedFramesInOrderAcrossTheRingsEnd) {
  plat::SoundStream* s = plat::openPushedStream(driver, 100);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(plat::soundOutputRate(driver), 44100);
  EXPECT_EQ(plat::streamStatus(s), plat::soundStatus::stopped);
  plat::startStream(s);
  // Pushes and mixes of uneven sizes walk the ring round several times.
  int next = 1;
  int expected = 1;
  // With a capacity of 100, the second push covers frames 70 to 139, so it has to cross the ring's
  // end. Twelve rounds move 840 frames.
  for (int round = 0; round < 12; ++round) {
    auto in = frames(70, next);
    ASSERT_EQ(plat::pushStreamFrames(s, in.data(), 70), 70);
    next += 70;
    EXPECT_EQ(plat::streamQueuedFrames(s), 70);
    auto out = mix(70);
    for (int i = 0; i < 70; ++i, ++expected) {
      ASSERT_EQ(out[static_cast<std::size_t>(i) * 2], expected) << round;
      ASSERT_EQ(out[static_cast<std::size_t>(i) * 2 + 1], -expected) << round;
    }
  }
  plat::closeStream(s);
  EXPECT_EQ(plat::openStreamCountForTest(), 0);
}

TEST_F(PushedStream, FullRingTakesOnlyWhatFitsAndDryRingPlaysSilence) {
  plat::SoundStream* s = plat::openPushedStream(driver, 100);
  ASSERT_NE(s, nullptr);
  auto in = frames(150, 1000);
  EXPECT_EQ(plat::pushStreamFrames(s, in.data(), 150), 100);
  EXPECT_EQ(plat::pushStreamFrames(s, in.data(), 10), 0);
  // Nothing is mixed before the start.
  auto out = mix(50);
  for (std::int16_t v : out) EXPECT_EQ(v, 0);
  plat::startStream(s);
  // Asks for more than is queued: the 100 accepted frames come first, ending at 1000 + 99 = 1099,
  // then 50 frames of silence. Doubling the index picks the left sample of a frame.
  out = mix(150);
  EXPECT_EQ(out[0], 1000);
  EXPECT_EQ(out[99 * 2], 1099);
  for (int i = 100; i < 150; ++i) EXPECT_EQ(out[static_cast<std::size_t>(i) * 2], 0);
  // Running dry is not an end.
  plat::pollSoundEvents();
  EXPECT_EQ(plat::streamStatus(s), plat::soundStatus::playing);
  EXPECT_EQ(plat::pushStreamFrames(s, in.data(), 10), 10);
  out = mix(10);
  EXPECT_EQ(out[0], 1000);
  plat::closeStream(s);
}

TEST_F(PushedStream, EndsOnceTheInputHasEndedAndDrained) {
  ends = 0;
  plat::SoundStream* s = plat::openPushedStream(driver, 1000);
  ASSERT_NE(s, nullptr);
  plat::registerStreamEndCallback(s, countEnd);
  auto in = frames(300, 5);
  ASSERT_EQ(plat::pushStreamFrames(s, in.data(), 300), 300);
  plat::endStreamInput(s);
  // Refused because the input has ended, not for lack of room: 300 of 1000 frames are in use.
  EXPECT_EQ(plat::pushStreamFrames(s, in.data(), 10), 0);
  plat::startStream(s);
  // Leaves 100 of the 300 frames queued, so the ended input alone must not report the end.
  mix(200);
  plat::pollSoundEvents();
  EXPECT_EQ(ends, 0);
  auto out = mix(200);
  EXPECT_EQ(out[99 * 2], 5 + 299);
  EXPECT_EQ(out[100 * 2], 0);
  // The mix itself sets the status to done, before the poll delivers the callback.
  EXPECT_EQ(plat::streamStatus(s), plat::soundStatus::done);
  plat::pollSoundEvents();
  EXPECT_EQ(ends, 1);
  plat::closeStream(s);
}

TEST_F(PushedStream, PauseVolumeAndRefusals) {
  plat::SoundStream* s = plat::openPushedStream(driver, 100);
  ASSERT_NE(s, nullptr);
  auto in = frames(40, 1000);
  plat::pushStreamFrames(s, in.data(), 40);
  plat::startStream(s);
  plat::pauseStream(s, true);
  auto out = mix(20);
  for (std::int16_t v : out) EXPECT_EQ(v, 0);
  EXPECT_EQ(plat::streamQueuedFrames(s), 40);
  plat::pauseStream(s, false);
  plat::setStreamVolume(s, 0);
  out = mix(20);
  for (std::int16_t v : out) EXPECT_EQ(v, 0);
  // Unlike a pause, zero volume still consumes frames: 40 - 20 = 20.
  EXPECT_EQ(plat::streamQueuedFrames(s), 20);
  // Refusals: capacities out of range, a stream that is not pushed, no
  // driver.
  EXPECT_EQ(plat::openPushedStream(driver, 0), nullptr);
  EXPECT_EQ(plat::openPushedStream(driver, 44100 * 61), nullptr);
  EXPECT_EQ(plat::openPushedStream(nullptr, 100), nullptr);
  EXPECT_EQ(plat::pushStreamFrames(nullptr, in.data(), 10), 0);
  EXPECT_EQ(plat::pushStreamFrames(s, nullptr, 10), 0);
  EXPECT_EQ(plat::pushStreamFrames(s, in.data(), -3), 0);
  plat::closeStream(s);
  EXPECT_EQ(plat::pushStreamFrames(s, in.data(), 10), 0);
  EXPECT_EQ(plat::soundOutputRate(nullptr), 0);
}

}  // namespace
