// Channel records: playing by channel id, the choice of a sample with its
// priority rules, the type distance table and the once-a-second position
// update.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/sound/sound_manager.h"
#include "engine/sound/sound_sample.h"
#include "platform/sound/sound_system.h"
#include "platform/sound/sound_test_hooks.h"
#include "tests/engine/sound/sound_test_support.h"
#include "tests/engine/time/fake_tick.h"

namespace {

using sound_test::mix;
using sound_test::SoundManagerTest;
using sound_test::wavPcm16;

const ChannelRecord* record(std::int32_t id) {
  for (const ChannelRecord& r : soundManager.channelRecords()) {
    if (r.id == id) return &r;
  }
  return nullptr;
}

plat::SoundVoiceState voiceOf(const SoundSample* sample) {
  plat::SoundVoiceState state;
  EXPECT_TRUE(plat::soundVoiceState(sample->handle3D ? sample->handle3D : sample->handle2D, state));
  return state;
}

// The final volume of a sound on a 2D sample: the type volume times the
// record's volume over 127.
std::int32_t finalVolume(std::int32_t typeVolume, std::int32_t recordVolume) {
  return typeVolume * recordVolume / 127;
}

class ChannelTest : public SoundManagerTest {
 protected:
  void SetUp() override {
    SoundManagerTest::SetUp();
    ASSERT_TRUE(start());
    mono = file("mono.wav", wavPcm16(1, 44100, std::vector<std::int16_t>(2000, 1000)));
    stereo = file("stereo.wav", wavPcm16(2, 44100, std::vector<std::int16_t>(4000, 1000)));
  }
  // Delivers the library's end events without running the position update.
  void deliver() { plat::pollSoundEvents(); }
  // Three ambient loops play (ids 10 to 12) and a damaged one (id 20) lies
  // nearer than the farthest; it never plays, and the later updates leave
  // the farthest loop playing on where it was and say nothing more of the
  // damaged file. Answers the damaged file's path.
  String expectADamagedLoopLeavesTheOthersPlaying() {
    std::string good = wavPcm16(1, 44100, std::vector<std::int16_t>(2000, 1000));
    String damaged = file("damaged.wav", good.substr(0, good.size() - 99));
    for (int i = 0; i < 3; ++i) {
      soundManager.play3DSound(10 + i, mono, static_cast<float>(2 * i + 2), 0, 0, 0, 0, 0, 1, 100, true,
                               ambientSoundType);
    }
    soundManager.play3DSound(20, damaged, 3, 0, 0, 0, 0, 0, 1, 100, true, ambientSoundType);
    soundManager.updatePositions(0, 0, 0);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(soundManager.isPlaying(10 + i)) << i;
    EXPECT_FALSE(soundManager.isPlaying(20));
    for (int update = 0; update < 3; ++update) {
      SCOPED_TRACE(update);
      mix(500);
      const ChannelRecord* farthest = record(12);
      if (farthest == nullptr || farthest->sample == nullptr) {
        ADD_FAILURE() << "the farthest loop stopped";
        break;
      }
      SoundSample* sample = farthest->sample;
      const std::uint32_t position = voiceOf(sample).position;
      EXPECT_GT(position, 0u);
      ReportCapture warnings;
      soundManager.updatePositions(0, 0, 0);
      EXPECT_TRUE(warnings.empty());
      for (int i = 0; i < 3; ++i) EXPECT_TRUE(soundManager.isPlaying(10 + i)) << i;
      EXPECT_EQ(record(12)->sample, sample);
      EXPECT_EQ(voiceOf(sample).position, position);
      EXPECT_FALSE(soundManager.isPlaying(20));
    }
    return damaged;
  }

  String mono;
  String stereo;
};

TEST_F(ChannelTest, OneRecordPerIdAndNoneForIdZero) {
  soundManager.playSound(7, mono, true, 2);
  ASSERT_NE(record(7), nullptr);
  SoundSample* first = record(7)->sample;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(record(7)->sampleIndex, first->index);
  EXPECT_TRUE(soundManager.isPlaying(7));
  EXPECT_EQ(voiceOf(first).loopCount, 0);

  soundManager.playSound(7, stereo, false, 3);
  EXPECT_EQ(soundManager.channelRecords().size(), 1u);
  EXPECT_EQ(record(7)->type, 3);
  EXPECT_EQ(record(7)->stereo, 1);
  EXPECT_EQ(record(7)->loop, 0);
  // The first sound was stopped, which freed its sample for the second.
  EXPECT_EQ(record(7)->sample, first);
  EXPECT_EQ(voiceOf(first).channels, 2);
  EXPECT_EQ(voiceOf(first).loopCount, 1);

  // Id 0 (and a negative id, "any free channel") keeps no record and never loops.
  for (std::int32_t id : {0, -1}) {
    SCOPED_TRACE(id);
    soundManager.playSound(id, mono, true, 4);
    EXPECT_EQ(soundManager.channelRecords().size(), 1u);
    EXPECT_FALSE(soundManager.isPlaying(id));
  }
  int playingType4 = 0;
  for (SoundSample* s : soundManager.samples2D()) {
    if (s->status() == SoundSample::statusPlaying && s->type == 4) {
      ++playingType4;
      EXPECT_EQ(voiceOf(s).loopCount, 1);
    }
  }
  EXPECT_EQ(playingType4, 2);

  EXPECT_FALSE(soundManager.isPlaying(12345));
  soundManager.playSound(8, String("no/such/sound.wav"), false, 2);
  EXPECT_EQ(record(8), nullptr);
}

TEST_F(ChannelTest, StopReleaseAndChannelSettings) {
  soundManager.playSound(3, mono, false, 2);
  SoundSample* sample = record(3)->sample;
  soundManager.setChannelVolume(3, 40);
  EXPECT_EQ(record(3)->currentVolume, 40);
  EXPECT_EQ(sample->volume, 40);
  EXPECT_EQ(voiceOf(sample).volume, 40);
  soundManager.setChannelVolume(3, 500);
  EXPECT_EQ(voiceOf(sample).volume, 127);
  soundManager.setChannelPan(3, 100.7f);
  EXPECT_EQ(voiceOf(sample).pan, 100);
  soundManager.setChannelPan(3, NAN);
  EXPECT_EQ(voiceOf(sample).pan, 64);

  soundManager.stopChannel(0);
  soundManager.stopChannel(3);
  EXPECT_FALSE(soundManager.isPlaying(3));
  ASSERT_NE(record(3), nullptr);
  EXPECT_EQ(record(3)->sampleIndex, -1);
  EXPECT_EQ(sample->status(), SoundSample::statusDone);
  EXPECT_EQ(sample->sound, nullptr);

  soundManager.restartChannel(3);
  EXPECT_TRUE(soundManager.isPlaying(3));
  soundManager.releaseChannel(3);
  EXPECT_EQ(record(3), nullptr);
  EXPECT_EQ(sample->status(), SoundSample::statusDone);

  soundManager.play3DSound(5, mono, 1, 2, 3, 0, 0, 0, 2, 30, true, 0);
  SoundSample* s3 = record(5)->sample;
  ASSERT_TRUE(s3->is3D());
  soundManager.setChannelPosition(5, 4, 5, 6, 1, 1, 1);
  EXPECT_EQ(voiceOf(s3).x, 4);
  EXPECT_EQ(voiceOf(s3).z, 6);
  soundManager.setChannelDistances(5, 40, 4);
  EXPECT_EQ(voiceOf(s3).maxDistance, 40);
  EXPECT_EQ(voiceOf(s3).minDistance, 4);
  EXPECT_EQ(record(5)->maxDistance, 40);
}

// Three sounds of one type on the first three samples: a fourth of that type
// replaces the quietest when it is at least as loud, else it is dropped even
// though later samples are free.
TEST_F(ChannelTest, TwoDPriorityReplacesTheQuietestOfThreeOfAType) {
  const std::int32_t volumes[3] = {127, 60, 100};
  for (int i = 0; i < 3; ++i) {
    soundManager.setSfxVolume(volumes[i]);
    soundManager.playSound(10 + i, mono, false, 3);
    ASSERT_EQ(record(10 + i)->sampleIndex, i);
  }
  EXPECT_EQ(soundManager.samples2D()[1]->volume, finalVolume(60, 60));

  struct Case {
    const char* name;
    std::int32_t id;
    std::int32_t sfx;
    bool plays;
  } cases[] = {
      {"quieter", 20, 50, false},
      {"id 0 always loses", 0, 127, false},
      {"as loud as the quietest", 21, 60, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    soundManager.setSfxVolume(c.sfx);
    ReportCapture warnings;
    soundManager.playSound(c.id, mono, false, 3);
    if (c.plays) {
      EXPECT_TRUE(warnings.empty());
      ASSERT_TRUE(soundManager.isPlaying(c.id));
      EXPECT_EQ(record(c.id)->sampleIndex, 1);
      EXPECT_FALSE(soundManager.isPlaying(11));
      EXPECT_EQ(record(11)->sampleIndex, -1);
    } else {
      ASSERT_EQ(warnings.count(), 1u);
      EXPECT_NE(warnings.last().find("Too many sounds playing and this one has a low priority"), std::string::npos);
      EXPECT_FALSE(soundManager.isPlaying(c.id));
      for (std::size_t i = 3; i < soundManager.samples2D().size(); ++i) {
        EXPECT_EQ(soundManager.samples2D()[i]->status(), SoundSample::statusDone);
      }
    }
  }
  // Another type is not counted against them.
  soundManager.playSound(30, mono, false, 4);
  EXPECT_EQ(record(30)->sampleIndex, 3);
}

TEST_F(ChannelTest, TwoDPriorityTakesAFreeSampleMetBeforeTheThird) {
  soundManager.playSound(1, mono, false, 8);  // sample 0
  for (int i = 0; i < 3; ++i) soundManager.playSound(10 + i, mono, false, 3);  // samples 1-3
  soundManager.stopChannel(1);
  soundManager.setSfxVolume(10);
  ReportCapture warnings;
  soundManager.playSound(20, mono, false, 3);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(record(20)->sampleIndex, 0);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(soundManager.isPlaying(10 + i));
}

TEST_F(ChannelTest, FullPoolDropsTwoDSoundsSilently) {
  ReportCapture warnings;
  for (int i = 0; i < 15; ++i) soundManager.playSound(100 + i, mono, false, 20 + i);
  soundManager.playSound(200, mono, false, 99);
  EXPECT_FALSE(soundManager.isPlaying(200));
  EXPECT_TRUE(warnings.empty());
  // The record stays, waiting for a restart.
  EXPECT_NE(record(200), nullptr);
}

TEST_F(ChannelTest, ThreeDPriorityReplacesTheFarthest) {
  soundManager.setListenerPosition(0, 0, 0);
  const float distances[3] = {10, 30, 20};
  for (int i = 0; i < 3; ++i) {
    soundManager.play3DSound(10 + i, mono, distances[i], 0, 0, 0, 0, 0, 1, 100, false, 2);
    ASSERT_EQ(record(10 + i)->sampleIndex, i);
    ASSERT_FALSE(record(10 + i)->on2D);
  }
  ReportCapture warnings;
  soundManager.play3DSound(20, mono, 0, 40, 0, 0, 0, 0, 1, 100, false, 2);
  ASSERT_EQ(warnings.count(), 1u);
  EXPECT_NE(warnings.last().find("Too many sounds playing and this one has a low priority"), std::string::npos);
  EXPECT_FALSE(soundManager.isPlaying(20));

  soundManager.play3DSound(21, mono, 0, 0, 25, 0, 0, 0, 1, 100, false, 2);
  ASSERT_TRUE(soundManager.isPlaying(21));
  EXPECT_EQ(record(21)->sampleIndex, 1);
  EXPECT_FALSE(soundManager.isPlaying(11));
  EXPECT_EQ(voiceOf(record(21)->sample).z, 25);
}

// A positioned sound whose distance is not a number (its position from a
// damaged file) ranks below every sound that has a place: it takes no
// sample from three nearer ones, and a sample playing at no place is the
// one a new sound takes.
TEST_F(ChannelTest, ThreeDPriorityRanksASoundAtNoPlaceLast) {
  soundManager.setListenerPosition(0, 0, 0);
  const float distances[3] = {10, 30, 20};
  for (int i = 0; i < 3; ++i) {
    soundManager.play3DSound(10 + i, mono, distances[i], 0, 0, 0, 0, 0, 1, 100, false, 2);
    ASSERT_EQ(record(10 + i)->sampleIndex, i);
  }
  ReportCapture warnings;
  soundManager.play3DSound(20, mono, std::nanf(""), 0, 0, 0, 0, 0, 1, 100, false, 2);
  ASSERT_EQ(warnings.count(), 1u);
  EXPECT_NE(warnings.last().find("Too many sounds playing and this one has a low priority"), std::string::npos);
  EXPECT_FALSE(soundManager.isPlaying(20));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(soundManager.isPlaying(10 + i)) << i;

  // The nearest sound moves to no place; a sound farther than the others
  // takes its sample.
  soundManager.setChannelPosition(10, 0, std::nanf(""), 0, 0, 0, 0);
  warnings.clear();
  soundManager.play3DSound(21, mono, 40, 0, 0, 0, 0, 0, 1, 100, false, 2);
  EXPECT_TRUE(warnings.empty());
  ASSERT_TRUE(soundManager.isPlaying(21));
  EXPECT_EQ(record(21)->sampleIndex, 0);
  EXPECT_FALSE(soundManager.isPlaying(10));
  EXPECT_TRUE(soundManager.isPlaying(11));
  EXPECT_TRUE(soundManager.isPlaying(12));
}

TEST_F(ChannelTest, ThreeDSoundsFallBackToTwoD) {
  // Stereo data always plays on a 2D sample.
  soundManager.play3DSound(1, stereo, 5, 0, 0, 0, 0, 0, 1, 100, true, 2);
  ASSERT_TRUE(soundManager.isPlaying(1));
  EXPECT_TRUE(record(1)->on2D);
  EXPECT_FALSE(record(1)->sample->is3D());

  // No 3D sample left of any kind.
  soundManager.set3DProvider(0);
  soundManager.play3DSound(2, mono, 5, 0, 0, 0, 0, 0, 1, 100, false, 2);
  EXPECT_TRUE(record(2)->on2D);
  EXPECT_TRUE(soundManager.isPlaying(2));

  plat::soundTestOptions().max3DSamples = 2;
  ASSERT_TRUE(soundManager.set3DProvider(1));
  EXPECT_FALSE(soundManager.isPlaying(2));  // changing the provider stops every sound
  soundManager.play3DSound(3, mono, 1, 0, 0, 0, 0, 0, 1, 100, false, 1);
  soundManager.play3DSound(4, mono, 1, 0, 0, 0, 0, 0, 1, 100, false, 2);
  ReportCapture warnings;
  soundManager.play3DSound(5, mono, 1, 0, 0, 0, 0, 0, 1, 100, false, 3);
  ASSERT_EQ(warnings.count(), 1u);
  EXPECT_NE(warnings.last().find("No 3d sound samples available"), std::string::npos);
  ASSERT_TRUE(soundManager.isPlaying(5));
  EXPECT_TRUE(record(5)->on2D);

  // Data a 3D sample cannot take falls back too (after its warning).
  String bad = file("bad.wav", std::string("RIFF\x10\0\0\0WAVEjunkjunk", 20));
  soundManager.stopChannel(3);
  warnings.clear();
  soundManager.play3DSound(6, bad, 1, 0, 0, 0, 0, 0, 1, 100, false, 2);
  EXPECT_FALSE(soundManager.isPlaying(6));
  ASSERT_EQ(warnings.count(), 2u);
  EXPECT_NE(warnings.texts()[0].find("couldn't link 3d sound"), std::string::npos);
  EXPECT_NE(warnings.texts()[0].find("bad.wav"), std::string::npos);
  EXPECT_NE(warnings.texts()[1].find("could not be played"), std::string::npos);
}

TEST_F(ChannelTest, ADamagedSoundDoesNotKeepTakingSamplesFromPlayingSounds) {
  const String damaged = expectADamagedLoopLeavesTheOthersPlaying();

  // Nor does it (once refused), or an empty file, take a sample from three
  // sounds of its type on 2D samples.
  soundManager.playSound(30, damaged, false, 3);
  for (int i = 0; i < 3; ++i) soundManager.playSound(31 + i, mono, false, 3);
  const String empty = file("empty.wav", "");
  for (const String& path : {damaged, empty}) {
    SCOPED_TRACE(path.text());
    ReportCapture warnings;
    soundManager.playSound(30, path, false, 3);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(soundManager.isPlaying(31 + i)) << i;
    EXPECT_FALSE(soundManager.isPlaying(30));
    EXPECT_TRUE(warnings.empty());
  }
}

TEST_F(ChannelTest, ADamagedSoundThatFindsNoTwoDSampleDoesNotKeepTakingThreeDSamples) {
  // Every 2D sample is busy with a sound of another type, so a positioned
  // sound that falls back to 2D finds none there.
  for (int i = 0; i < 15; ++i) soundManager.playSound(100 + i, mono, true, 20 + i);
  expectADamagedLoopLeavesTheOthersPlaying();
}

// The distances each type hands to its 3D sample, as the maximum (second
// argument) and minimum (third).
// An empty sound file loads as a sound without data. A looping positioned
// one in reach is started again by every position update: it says once that
// it cannot play, not once a second for as long as the listener stays.
TEST_F(ChannelTest, AnEmptyLoopSaysOnceThatItCannotPlay) {
  const String empty = file("empty.wav", "");
  ReportCapture warnings;
  soundManager.play3DSound(1, empty, 5, 0, 0, 0, 0, 0, 1, 100, true, ambientSoundType);
  ASSERT_EQ(warnings.count(), 1u);
  EXPECT_NE(warnings.last().find("Couldn't load 3d sound file"), std::string::npos);
  for (int update = 0; update < 3; ++update) soundManager.updatePositions(0, 0, 0);
  EXPECT_EQ(warnings.count(), 1u);
  EXPECT_FALSE(soundManager.isPlaying(1));
  // A good sound of the same channel plays as before.
  soundManager.play3DSound(1, mono, 5, 0, 0, 0, 0, 0, 1, 100, true, ambientSoundType);
  EXPECT_TRUE(soundManager.isPlaying(1));
  EXPECT_EQ(warnings.count(), 1u);
}

TEST_F(ChannelTest, TypeDistanceTable) {
  struct Case {
    std::int32_t type;
    float ownMinimum, ownMaximum;
    float maximum, minimum;
  } cases[] = {
      {1, 3, 9, 7.0f, 20.0f},  {2, 3, 9, 10.0f, 70.0f}, {3, 3, 9, 7.0f, 50.0f}, {4, 3, 9, 7.0f, 50.0f},
      {5, 3, 9, 9.0f, 3.0f},   {5, 0, 9, 0.0f, 0.0f},   {6, 3, 9, 7.0f, 20.0f}, {7, 3, 9, 12.0f, 40.0f},
      {8, 3, 9, 5.0f, 20.0f},  {0, 3, 9, 9.0f, 3.0f},   {0, 3, 0, 0.0f, 0.0f},  {9, 3, 9, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type * 100 + static_cast<int>(c.ownMinimum) * 10 + static_cast<int>(c.ownMaximum));
    soundManager.play3DSound(50, mono, 1, 1, 1, 0, 0, 0, c.ownMinimum, c.ownMaximum, false, c.type);
    ASSERT_TRUE(soundManager.isPlaying(50));
    plat::SoundVoiceState state = voiceOf(record(50)->sample);
    EXPECT_EQ(state.maxDistance, c.maximum);
    EXPECT_EQ(state.minDistance, c.minimum);
    EXPECT_TRUE(state.autoUpdate);
    EXPECT_EQ(state.volume, soundManager.getSfxVolume());
    soundManager.releaseChannel(50);
  }
  float maximum = 0, minimum = 0;
  EXPECT_FALSE(soundTypeDistances(0, maximum, minimum));
  EXPECT_FALSE(soundTypeDistances(9, maximum, minimum));
}

TEST_F(ChannelTest, ThreeDSamplesPlayAtTheTypeVolume) {
  soundManager.setSfxVolume(90);
  soundManager.setSpeechVolume(50);
  soundManager.play3DSound(1, mono, 1, 0, 0, 0, 0, 0, 1, 100, true, 2);
  soundManager.play3DSound(speechChannelId, mono, 1, 0, 0, 0, 0, 0, 1, 100, false, speechSoundType);
  EXPECT_EQ(voiceOf(record(1)->sample).volume, 90);
  EXPECT_EQ(voiceOf(record(1)->sample).loopCount, 0);
  EXPECT_EQ(voiceOf(record(speechChannelId)->sample).volume, 50);
  EXPECT_EQ(voiceOf(record(speechChannelId)->sample).loopCount, 1);
}

TEST_F(ChannelTest, EndOfSampleFreesTheSampleAndTheRecord) {
  soundManager.playSound(1, mono, false, 2);
  soundManager.play3DSound(2, mono, 1, 0, 0, 0, 0, 0, 1, 100, false, 3);
  soundManager.play3DSound(3, mono, 1, 0, 0, 0, 0, 0, 1, 100, true, 5);
  SoundSample* s1 = record(1)->sample;
  SoundSample* s2 = record(2)->sample;
  mix(2100);
  // Not before the poll.
  EXPECT_TRUE(soundManager.isPlaying(1));
  EXPECT_EQ(s1->type, 2);
  deliver();
  EXPECT_FALSE(soundManager.isPlaying(1));
  EXPECT_FALSE(soundManager.isPlaying(2));
  EXPECT_TRUE(soundManager.isPlaying(3));  // looping
  EXPECT_EQ(s1->type, -1);
  EXPECT_EQ(s2->type, -1);
  EXPECT_EQ(record(1)->sampleIndex, -1);
  EXPECT_EQ(voiceOf(s2).autoUpdate, false);
  // The next position update drops the finished one-shot records.
  soundManager.updatePositions(0, 0, 0);
  EXPECT_EQ(record(1), nullptr);
  EXPECT_EQ(record(2), nullptr);
  EXPECT_NE(record(3), nullptr);
}

TEST_F(ChannelTest, ASampleTakenBeforeItsEndIsDeliveredEndsTheOldRecord) {
  // All samples busy with one type, so that the next sound must wait for one
  // to finish.
  soundManager.playSound(1, mono, false, 2);
  for (int i = 1; i < 15; ++i) soundManager.playSound(100 + i, mono, true, 40 + i);
  mix(2100);  // sample 0 finishes; its end is not delivered yet
  soundManager.playSound(2, mono, false, 3);
  EXPECT_EQ(record(2)->sampleIndex, 0);
  EXPECT_FALSE(soundManager.isPlaying(1));
  deliver();  // the stale end must not stop the new sound
  EXPECT_TRUE(soundManager.isPlaying(2));
  EXPECT_EQ(soundManager.samples2D()[0]->type, 3);
}

TEST_F(ChannelTest, OnSampleEndMatchesIndexAndKind) {
  soundManager.playSound(1, mono, true, 2);
  soundManager.play3DSound(2, mono, 1, 0, 0, 0, 0, 0, 1, 100, true, 2);
  ASSERT_EQ(record(1)->sampleIndex, 0);
  ASSERT_EQ(record(2)->sampleIndex, 0);
  soundManager.onSampleEnd(0, false);
  EXPECT_TRUE(soundManager.isPlaying(1));
  EXPECT_FALSE(soundManager.isPlaying(2));
  soundManager.onSampleEnd(0, true);
  EXPECT_FALSE(soundManager.isPlaying(1));
}

TEST_F(ChannelTest, StopAllAndReleaseAllChannels) {
  tree.write("music/song.mp3", sound_test::fixture("tone_mono.mp3"));
  soundManager.playRandomMusic();
  ASSERT_NE(soundManager.musicStream(), nullptr);
  soundManager.playSound(1, mono, true, 2);
  soundManager.play3DSound(2, mono, 1, 0, 0, 0, 0, 0, 1, 100, true, 5);
  soundManager.playSound(0, mono, false, 2);
  soundManager.releaseAllChannels();
  EXPECT_TRUE(soundManager.channelRecords().empty());
  for (SoundSample* s : soundManager.samples2D()) EXPECT_EQ(s->status(), SoundSample::statusDone);
  for (SoundSample* s : soundManager.samples3D()) EXPECT_EQ(s->status(), SoundSample::statusDone);
  EXPECT_EQ(plat::streamStatus(soundManager.musicStream()), plat::soundStatus::playing);

  soundManager.playSound(1, mono, true, 2);
  soundManager.stopAll();
  EXPECT_TRUE(soundManager.channelRecords().empty());
  EXPECT_FALSE(soundManager.isPlaying(1));
  EXPECT_EQ(plat::streamStatus(soundManager.musicStream()), plat::soundStatus::stopped);
}

// Positioned sounds played on 2D samples (no 3D provider, or stereo data)
// are panned and attenuated from the start, and again by the position
// update.
TEST_F(ChannelTest, PositionUpdatePansAndAttenuates) {
  soundManager.setSfxVolume(120);
  const float s = 1.0f / std::sqrt(3.0f);
  struct Case {
    const char* name;
    float x, y, z;
    float minDistance;
    float pan;
    std::int32_t volume;
  } cases[] = {
      {"+x, beyond the minimum", 20, 0, 0, 5, 64 + 32 * s, static_cast<std::int32_t>(5.0f / 20.0f * 120.0f)},
      {"-y", 0, -10, 0, 5, 64 + 32 * s, static_cast<std::int32_t>(5.0f / 10.0f * 120.0f)},
      {"+z", 0, 0, 8, 5, 64 - 32 * s, static_cast<std::int32_t>(5.0f / 8.0f * 120.0f)},
      {"along the axis", 3, -3, -3, 6, 96, 120},
      {"within the minimum", 0, 0, 3, 5, 64 - 32 * s, 120},
      {"at the listener", 0, 0, 0, 5, 64, 120},
      {"at the listener, minimum 0", 0, 0, 0, 0, 64, 120},
      {"minimum 0", 0, 0, 30, 0, 64, 120},
  };
  auto expectPlaced = [](const Case& c) {
    const ChannelRecord* r = record(1);
    EXPECT_NEAR(r->pan, c.pan, 1e-4);
    EXPECT_EQ(r->currentVolume, c.volume);
    plat::SoundVoiceState state = voiceOf(r->sample);
    EXPECT_EQ(state.volume, c.volume);
    EXPECT_EQ(state.pan, static_cast<std::int32_t>(r->pan));  // truncated
    EXPECT_FLOAT_EQ(r->distance, std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z));
  };
  for (const bool stereoData : {false, true}) {
    SCOPED_TRACE(stereoData ? "stereo data, provider open" : "mono data, no provider");
    soundManager.set3DProvider(stereoData ? 1 : 0);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      soundManager.play3DSound(1, stereoData ? stereo : mono, c.x, c.y, c.z, 0, 0, 0, c.minDistance, 100,
                               true, 2);
      ASSERT_TRUE(record(1)->on2D);
      ASSERT_TRUE(soundManager.isPlaying(1));
      {
        SCOPED_TRACE("at the start");
        expectPlaced(c);
      }
      soundManager.updatePositions(0, 0, 0);
      expectPlaced(c);

      // Without a channel there is no record for the update to place: the
      // sound is placed as it starts.
      soundManager.stopAll();
      soundManager.play3DSound(0, stereoData ? stereo : mono, c.x, c.y, c.z, 0, 0, 0, c.minDistance, 100,
                               false, 2);
      int playing = 0;
      for (const SoundSample* sample : soundManager.samples2D()) {
        plat::SoundVoiceState state = voiceOf(sample);
        if (state.status != SoundSample::statusPlaying) continue;
        ++playing;
        EXPECT_EQ(state.volume, c.volume);
        EXPECT_NEAR(state.pan, c.pan, 1.0);
      }
      EXPECT_EQ(playing, 1);
    }
  }
}

// A level whose formula comes out whole is that whole number, not one step
// below it: the type volume times 127 over 127 is the type volume, and a
// positioned sound at 41 units with a minimum distance of 1 plays at 1/41 of
// an effects volume of 41, which is 1.
TEST_F(ChannelTest, WholeLevelsAreNotCutAStepShort) {
  for (const std::int32_t volume : {9, 13, 52, 104, 127}) {
    SCOPED_TRACE(volume);
    soundManager.setSfxVolume(volume);
    soundManager.playSound(0, mono, false, 2);
    int playing = 0;
    for (const SoundSample* sample : soundManager.samples2D()) {
      if (sample->status() != SoundSample::statusPlaying) continue;
      ++playing;
      EXPECT_EQ(voiceOf(sample).volume, volume);
    }
    EXPECT_EQ(playing, 1);
    soundManager.stopAll();
  }

  soundManager.set3DProvider(0);
  struct Case {
    float distance;
    float minDistance;
    std::int32_t sfx;
    std::int32_t volume;  // minimum / distance x effects volume, worked by hand
  } cases[] = {{41, 1, 41, 1}, {47, 1, 94, 2}, {55, 1, 110, 2}, {20, 5, 120, 30}, {10, 7, 120, 84}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    soundManager.setSfxVolume(c.sfx);
    soundManager.play3DSound(1, mono, c.distance, 0, 0, 0, 0, 0, c.minDistance, 1000, true, 2);
    ASSERT_TRUE(soundManager.isPlaying(1));
    EXPECT_EQ(record(1)->currentVolume, c.volume);
    soundManager.updatePositions(0, 0, 0);
    EXPECT_EQ(record(1)->currentVolume, c.volume);
    EXPECT_EQ(voiceOf(record(1)->sample).volume, c.volume);
  }
}

TEST_F(ChannelTest, LoopsOutOfRangeStopAndComeBack) {
  soundManager.play3DSound(1, mono, 50, 0, 0, 0, 0, 0, 1, 20, true, 2);   // looping
  soundManager.play3DSound(2, mono, 0, 50, 0, 0, 0, 0, 1, 20, false, 2);  // one-shot
  soundManager.updatePositions(0, 0, 0);
  EXPECT_FALSE(soundManager.isPlaying(1));
  EXPECT_TRUE(soundManager.isPlaying(2));  // a one-shot plays on
  soundManager.updatePositions(45, 0, 0);
  EXPECT_TRUE(soundManager.isPlaying(1));
  EXPECT_EQ(voiceOf(record(1)->sample).loopCount, 0);
}

TEST_F(ChannelTest, OnlyTheThreeNearestAmbientLoopsPlay) {
  // The fourth and fifth are farther than the three playing: refused at once.
  ReportCapture warnings;
  for (int i = 0; i < 5; ++i) {
    soundManager.play3DSound(10 + i, mono, static_cast<float>(i + 1), 0, 0, 0, 0, 0, 1, 100, true,
                             ambientSoundType);
  }
  EXPECT_EQ(warnings.count(), 2u);
  // Nearest first after the update; ids 13 and 14 are the two farthest.
  soundManager.updatePositions(0, 0, 0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(soundManager.isPlaying(10 + i), i < 3) << i;
  EXPECT_EQ(soundManager.channelRecords()[0].id, 10);
  EXPECT_EQ(soundManager.channelRecords().size(), 5u);  // waiting ambient records stay

  // Move next to the farthest: after the next update it and its neighbours
  // play, the others wait. (The update run by the move itself still ranks
  // the samples from where the listener was.)
  soundManager.setListenerPosition(5, 0, 0);
  soundManager.updatePositions(5, 0, 0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(soundManager.isPlaying(10 + i), i >= 2) << i;
  EXPECT_EQ(soundManager.channelRecords()[0].id, 14);
}

TEST_F(ChannelTest, ALoopAtNoNumberedPositionSortsLastAndTheNearestPlayOn) {
  // Ids 10 and 11 start far away and give their samples to the three near
  // loops; 11 then moves to a position that is not a number (a damaged
  // file), so its distance is none.
  const float position[] = {50, 60, 1, 2, 3};
  for (int i = 0; i < 5; ++i) {
    soundManager.play3DSound(10 + i, mono, position[i], 0, 0, 0, 0, 0, 1, 100, true, ambientSoundType);
  }
  for (int i = 0; i < 5; ++i) ASSERT_EQ(soundManager.isPlaying(10 + i), i >= 2) << i;
  soundManager.setChannelPosition(11, std::nanf(""), 0, 0, 0, 0, 0);
  ReportCapture warnings;
  soundManager.updatePositions(0, 0, 0);
  // Nearest first, the one without a distance last; the three nearest play
  // on and the far waiting loop does not try to take a sample from them.
  const std::vector<ChannelRecord>& records = soundManager.channelRecords();
  ASSERT_EQ(records.size(), 5u);
  const std::int32_t order[] = {12, 13, 14, 10, 11};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(records[i].id, order[i]) << i;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(soundManager.isPlaying(10 + i), i >= 2) << i;
  EXPECT_TRUE(warnings.empty());
}

// A sound whose position is not a number (a damaged file) is out of reach,
// as one beyond its maximum distance is: on a 2D sample it plays silent, and
// a loop stops instead of playing on at full level in the centre.
TEST_F(ChannelTest, ASoundAtNoPlaceIsSilentAndItsLoopStops) {
  soundManager.set3DProvider(0);
  soundManager.setSfxVolume(120);
  soundManager.play3DSound(1, mono, std::nanf(""), 0, 0, 0, 0, 0, 5, 100, false, 2);
  soundManager.play3DSound(2, mono, 10, 0, 0, 0, 0, 0, 5, 100, true, 2);
  ASSERT_TRUE(record(1)->on2D);
  soundManager.setChannelPosition(2, 0, std::nanf(""), 0, 0, 0, 0);
  soundManager.updatePositions(0, 0, 0);
  ASSERT_TRUE(soundManager.isPlaying(1));  // a one-shot plays on
  EXPECT_EQ(record(1)->currentVolume, 0);
  EXPECT_EQ(voiceOf(record(1)->sample).volume, 0);
  EXPECT_FALSE(soundManager.isPlaying(2));
}

// Far but finite places: the squares of their offsets pass the float range,
// yet their distances do not, so they are measured, panned, attenuated and
// ranked as nearer ones are.
TEST_F(ChannelTest, FarSoundsAreMeasuredWithoutOverflow) {
  const float s = 1.0f / std::sqrt(3.0f);
  {
    SCOPED_TRACE("on a 2D sample");
    soundManager.set3DProvider(0);
    soundManager.setSfxVolume(120);
    soundManager.play3DSound(1, mono, 2e19f, 0, 0, 0, 0, 0, 1e19f, 1e30f, true, 2);
    soundManager.updatePositions(0, 0, 0);
    ASSERT_TRUE(soundManager.isPlaying(1));  // well within its maximum distance
    const ChannelRecord* r = record(1);
    EXPECT_FLOAT_EQ(r->distance, 2e19f);
    EXPECT_NEAR(r->pan, 64 + 32 * s, 1e-4);
    EXPECT_EQ(r->currentVolume, 60);  // 1e19 / 2e19 * 120
    EXPECT_EQ(voiceOf(r->sample).volume, 60);
    soundManager.stopAll();
  }
  {
    SCOPED_TRACE("on 3D samples");
    ASSERT_TRUE(soundManager.set3DProvider(1));
    const float distances[3] = {1e19f, 3e19f, 2e19f};
    for (int i = 0; i < 3; ++i) {
      soundManager.play3DSound(10 + i, mono, distances[i], 0, 0, 0, 0, 0, 1, 1e30f, false, 2);
      ASSERT_EQ(record(10 + i)->sampleIndex, i);
      ASSERT_FALSE(record(10 + i)->on2D);
    }
    // Farther than the three: refused.
    ReportCapture warnings;
    soundManager.play3DSound(20, mono, 0, 4e19f, 0, 0, 0, 0, 1, 1e30f, false, 2);
    EXPECT_EQ(warnings.count(), 1u);
    EXPECT_FALSE(soundManager.isPlaying(20));
    // Nearer than the farthest: takes its sample.
    soundManager.play3DSound(21, mono, 0, 0, 2.5e19f, 0, 0, 0, 1, 1e30f, false, 2);
    ASSERT_TRUE(soundManager.isPlaying(21));
    EXPECT_EQ(record(21)->sampleIndex, 1);
    EXPECT_TRUE(soundManager.isPlaying(10));
    EXPECT_FALSE(soundManager.isPlaying(11));
    EXPECT_TRUE(soundManager.isPlaying(12));
  }
}

TEST_F(ChannelTest, ThePollUpdatesPositionsOnceASecond) {
  time_test::FakeTicks ticks(5000);
  soundManager.play3DSound(1, mono, 50, 0, 0, 0, 0, 0, 1, 20, true, 2);
  EXPECT_EQ(soundManager.nextPositionUpdate(), 0);
  soundManager.processEvents();  // the clock has not passed 0 yet
  EXPECT_TRUE(soundManager.isPlaying(1));
  time_test::fakeTick = 5001;
  soundManager.processEvents();
  EXPECT_FALSE(soundManager.isPlaying(1));
  EXPECT_EQ(soundManager.nextPositionUpdate(), 1001);
  soundManager.play3DSound(1, mono, 50, 0, 0, 0, 0, 0, 1, 20, true, 2);
  time_test::fakeTick = 5000 + 1001;
  soundManager.processEvents();
  EXPECT_TRUE(soundManager.isPlaying(1));  // not yet: the clock must pass the time
  time_test::fakeTick = 5000 + 1002;
  soundManager.processEvents();
  EXPECT_FALSE(soundManager.isPlaying(1));
  EXPECT_EQ(soundManager.nextPositionUpdate(), 2002);
}

TEST_F(ChannelTest, ListenerPositionReachesTheLibraryAndRunsTheUpdate) {
  soundManager.play3DSound(1, mono, 50, 0, 0, 0, 0, 0, 1, 20, true, 2);
  soundManager.setListenerPosition(3, 4, 5);
  float position[3], face[3], up[3];
  plat::soundListenerForTest(position, face, up);
  EXPECT_EQ(position[0], 3);
  EXPECT_EQ(position[1], 4);
  EXPECT_EQ(position[2], 5);
  EXPECT_EQ(face[0], 1);
  EXPECT_EQ(face[1], -1);
  EXPECT_EQ(face[2], 1);
  EXPECT_EQ(up[1], 1);
  EXPECT_FALSE(soundManager.isPlaying(1));
  EXPECT_NEAR(record(1)->distance, std::sqrt(47.0f * 47.0f + 16.0f + 25.0f), 1e-3);
}

// The listener looks into the map along (1, -1, 1), so the screen's right
// lies along +x and -z. A positioned sound is heard on the same side whether
// it plays on a 3D sample (placed by the library against the listener) or on
// a 2D one (panned by the position update along the axis (1, -1, -1) / sqrt 3).
TEST_F(ChannelTest, APositionedSoundIsHeardOnTheSameSideOnBothKindsOfSample) {
  const float s = 1.0f / std::sqrt(3.0f);
  struct Case {
    const char* name;
    float x, y, z;
  } cases[] = {
      {"+x, screen right", 15, 0, 0},      {"+z, screen left", 0, 0, 15},
      {"+x -z, screen right", 10, 0, -10}, {"-x +z, screen left", -10, 0, 10},
      {"-z, screen right", 0, 0, -15},     {"-x, screen left", -15, 0, 0},
  };
  // Summed level of each channel over a stretch of the mix.
  auto heard = [](double& left, double& right) {
    const std::vector<std::int16_t> out = mix(200);
    left = right = 0;
    for (std::size_t i = 0; i + 1 < out.size(); i += 2) {
      left += std::abs(out[i]);
      right += std::abs(out[i + 1]);
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The side the position update's pan gives: above 64 is the right.
    const bool onTheRight = s * c.x - s * c.y - s * c.z > 0.0f;
    for (const bool threeD : {true, false}) {
      SCOPED_TRACE(threeD ? "3D sample" : "2D sample");
      if (threeD) {
        ASSERT_TRUE(soundManager.set3DProvider(1));
      } else {
        soundManager.set3DProvider(0);
      }
      soundManager.setListenerPosition(0, 0, 0);
      soundManager.play3DSound(1, mono, c.x, c.y, c.z, 0, 0, 0, 30, 100, true, 0);
      ASSERT_TRUE(soundManager.isPlaying(1));
      ASSERT_EQ(record(1)->on2D != 0, !threeD);
      soundManager.updatePositions(0, 0, 0);
      double left = 0, right = 0;
      heard(left, right);
      EXPECT_GT(left + right, 0.0);
      EXPECT_EQ(right > left, onTheRight) << "left " << left << ", right " << right;
      soundManager.stopAll();
    }
  }
}

}  // namespace

namespace {

// What world objects rely on: an object's index (up to 65535) is its
// channel, so its next positioned sound replaces the last; channel 0 plays
// without a record and never loops; a stopped channel keeps its record and
// a released one loses it; without a driver nothing happens at all.
TEST_F(ChannelTest, TheWorldObjectsPositionedSoundContract) {
  for (std::int32_t id : {3, 65535}) {
    SCOPED_TRACE(id);
    soundManager.play3DSound(id, mono, 1, 0, 1, 0, 0, 0, 0, 0, false, 6);
    soundManager.play3DSound(id, stereo, 2, 0, 2, 0, 0, 0, 0, 0, false, 6);
    std::size_t records = 0;
    for (const ChannelRecord& r : soundManager.channelRecords()) records += r.id == id ? 1 : 0;
    EXPECT_EQ(records, 1u);
    ASSERT_NE(record(id), nullptr);
    EXPECT_EQ(record(id)->name, stereo);
    EXPECT_EQ(record(id)->x, 2);
    EXPECT_TRUE(soundManager.isPlaying(id));
    soundManager.stopChannel(id);
    EXPECT_FALSE(soundManager.isPlaying(id));
    EXPECT_NE(record(id), nullptr);
    soundManager.releaseChannel(id);
    EXPECT_EQ(record(id), nullptr);
  }
  const std::size_t before = soundManager.channelRecords().size();
  soundManager.play3DSound(0, mono, 1, 0, 1, 0, 0, 0, 0, 0, true, 6);
  EXPECT_EQ(soundManager.channelRecords().size(), before);
  EXPECT_EQ(record(0), nullptr);
  bool found = false;
  for (SoundSample* s : soundManager.samples3D())
    if (s->status() == SoundSample::statusPlaying && s->type == 6) {
      found = true;
      EXPECT_EQ(voiceOf(s).loopCount, 1);
    }
  EXPECT_TRUE(found);

  soundManager.shutdown();
  soundManager.play3DSound(4, mono, 1, 0, 1, 0, 0, 0, 0, 0, false, 6);
  soundManager.playSound(5, mono, false, 6);
  soundManager.stopChannel(4);
  soundManager.releaseChannel(4);
  EXPECT_TRUE(soundManager.channelRecords().empty());
  EXPECT_FALSE(soundManager.isPlaying(4));
}

}  // namespace
