// The sound manager's start-up and shutdown, 3D providers, volumes and music.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/event/event_manager.h"
#include "engine/sound/sound_manager.h"
#include "engine/sound/sound_file_decoder.h"
#include "engine/sound/sound_sample.h"
#include "platform/sound/sound_system.h"
#include "platform/sound/sound_test_hooks.h"
#include "tests/engine/sound/sound_test_support.h"

namespace {

using sound_test::fixture;
using sound_test::mix;
using sound_test::sine;
using sound_test::SoundManagerTest;
using sound_test::wavPcm16;

// Matches by substring, so a caller need not know the prefix a report carries. With no captured
// report the loop never runs and the answer is false, even for an empty text.
bool hasText(const ReportCapture& capture, const std::string& text) {
  for (const std::string& t : capture.texts()) {
    if (t.find(text) != std::string::npos) return true;
  }
  return false;
}

// Looks for the address of the global sound manager in the event manager's device list. The
// start-up test calls it on both sides of shutdown(), so a registration left behind would show up.
bool registeredWithEventManager() {
  std::vector<Object*> devices;
  eventManager.getDevices(devices);
  return std::find(devices.begin(), devices.end(), &soundManager) != devices.end();
}

// Turns engine strings into standard ones, so that a whole list can be compared in a single
// expectation and its order counts too.
std::vector<std::string> names(const std::vector<String>& list) {
  std::vector<std::string> out;
  for (const String& s : list) out.emplace_back(s.text());
  return out;
}

// Follows a full life cycle with default options. The capture is made before start() so that a
// warning raised while the driver opens would be seen.
TEST_F(SoundManagerTest, StartsOnTheDefaultProviderAndShutsDown) {
  ReportCapture warnings;
  ASSERT_TRUE(start());
  EXPECT_TRUE(warnings.empty());
  EXPECT_TRUE(soundManager.hasDriver());
  EXPECT_NE(soundManager.getDigitalDriver(), nullptr);
  EXPECT_EQ(soundManager.samples2D().size(), 15u);
  EXPECT_EQ(soundManager.samples3D().size(), 15u);
  for (std::size_t i = 0; i < 15; ++i) {
    // Each voice's index must match its place in the pool, and a voice that has played nothing yet
    // carries type -1.
    EXPECT_EQ(soundManager.samples2D()[i]->index, static_cast<std::int32_t>(i));
    EXPECT_EQ(soundManager.samples2D()[i]->type, -1);
  }
  // "No 3D Sound" takes position 0, so the real providers begin at 1. That is why the default
  // provider is expected as 1 in the two checks below.
  EXPECT_EQ(names(soundManager.getProviderNames()),
            (std::vector<std::string>{"No 3D Sound", "miles fast 2d positional audio", "stereo speakers 3d audio"}));
  EXPECT_EQ(soundManager.openProviderIndex(), 1);
  EXPECT_EQ(soundManager.getProviderListIndex(), 1);
  EXPECT_TRUE(registeredWithEventManager());

  // Shutdown has to undo the whole start: the driver goes, both pools empty, the event manager no
  // longer lists the device, and the platform layer holds no driver either.
  soundManager.shutdown();
  EXPECT_FALSE(soundManager.hasDriver());
  EXPECT_TRUE(soundManager.samples2D().empty());
  EXPECT_TRUE(soundManager.samples3D().empty());
  EXPECT_FALSE(registeredWithEventManager());
  EXPECT_EQ(plat::soundDriver(), nullptr);
}

TEST_F(SoundManagerTest, PoolsStopAtTheFirstVoiceThatCannotBeHad) {
  // The limits are set before start(), which fills the pools. They lie below the usual 15 and
  // differ from each other, so the result also shows that the 2D and 3D pools are filled
  // independently.
  plat::soundTestOptions().max2DSamples = 4;
  plat::soundTestOptions().max3DSamples = 7;
  ASSERT_TRUE(start());
  EXPECT_EQ(soundManager.samples2D().size(), 4u);
  EXPECT_EQ(soundManager.samples3D().size(), 7u);
}

// Runs three ways a start can go wrong. Only the missing device makes start() return false;
// without a usable 3D provider the manager still starts, but with provider 0 and an empty 3D pool.
TEST_F(SoundManagerTest, StartFailuresAndMissingProvider) {
  struct Case {
    const char* name;
    int failStartups;
    std::uint32_t failingProviders;
    int max3D;
    bool started;
    // Fragments of the expected reports, in the order they are raised. Their number must match
    // exactly, so an extra warning fails the case as well.
    std::vector<std::string> warnings;
    std::int32_t provider;
  } cases[] = {
      // The cause follows, for the player who wonders why the game is silent.
      {"no device",
       1,
       0,
       32,
       false,
       {"Sound Init Failed", "No sound: the audio device could not be opened; the game plays on silent"},
       0},
      {"default provider fails to open", 0, 1, 32, true, {"Could not find miles on startup"}, 0},
      {"no 3D voices", 0, 0, 0, true, {"no 3d samples allocated", "Could not find miles on startup"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::soundTestOptions().failStartups = c.failStartups;
    plat::soundTestOptions().failingProviders = c.failingProviders;
    plat::soundTestOptions().max3DSamples = c.max3D;
    ReportCapture warnings;
    EXPECT_EQ(start(), c.started);
    // This check is fatal because the loop below indexes the captured texts by the expected count;
    // with fewer reports it would read past the end.
    ASSERT_EQ(warnings.count(), c.warnings.size());
    for (std::size_t i = 0; i < c.warnings.size(); ++i) {
      EXPECT_NE(warnings.texts()[i].find(c.warnings[i]), std::string::npos) << warnings.texts()[i];
      EXPECT_NE(warnings.texts()[i].find("sound_manager("), std::string::npos);
    }
    EXPECT_EQ(soundManager.hasDriver(), c.started);
    EXPECT_EQ(soundManager.openProviderIndex(), c.provider);
    EXPECT_TRUE(soundManager.samples3D().empty());
    // Shutdown runs even after a failed start, so the next case begins from a closed manager.
    soundManager.shutdown();
    // The reset drops the settings of this case, and with them the driver and mixing choices, so
    // the dummy driver and manual mixing are put back before the next start.
    plat::resetSoundTestOptions();
    plat::soundTestOptions().driver = "dummy";
    plat::soundTestOptions().manualMixing = true;
  }
}

TEST_F(SoundManagerTest, WithoutSoundNothingPlaysButVolumesAreKept) {
  // Switching sound off beforehand makes start() return false without a warning, unlike a device
  // that fails to open: silence by choice is not an error.
  soundManager.setSoundEnabled(false);
  ReportCapture warnings;
  EXPECT_FALSE(start());
  EXPECT_TRUE(warnings.empty());
  EXPECT_FALSE(soundManager.hasDriver());
  EXPECT_EQ(plat::soundDriver(), nullptr);
  String path = file("a.wav", wavPcm16(1, 44100, {1, 2, 3}));
  // With no driver open, play requests must leave no trace: neither channel counts as playing and
  // no channel record is kept.
  soundManager.playSound(5, path, true, 2);
  soundManager.play3DSound(6, path, 1, 2, 3, 0, 0, 0, 1, 10, true, 2);
  EXPECT_FALSE(soundManager.isPlaying(5));
  EXPECT_FALSE(soundManager.isPlaying(6));
  EXPECT_TRUE(soundManager.channelRecords().empty());
  soundManager.playRandomMusic();
  EXPECT_EQ(soundManager.musicStream(), nullptr);
  // Volumes are clamped and stored without a driver too: 300 becomes 127 and -4 becomes 0.
  soundManager.setSfxVolume(300);
  soundManager.setMusicVolume(-4);
  EXPECT_EQ(soundManager.getSfxVolume(), 127);
  EXPECT_EQ(soundManager.getMusicVolume(), 0);
  soundManager.setListenerPosition(4, 5, 6);
  EXPECT_FALSE(soundManager.processEvents());
}

TEST_F(SoundManagerTest, FindsProvidersByNameIgnoringCase) {
  ASSERT_TRUE(start());
  EXPECT_EQ(soundManager.findProvider(String("MILES FAST 2D POSITIONAL AUDIO")), 1);
  EXPECT_EQ(soundManager.findProvider(String("Stereo Speakers 3D Audio")), 2);
  EXPECT_EQ(soundManager.findProvider(String("no 3d sound")), 0);
  // An unknown name gives -1, which stays distinct from 0, the number of "No 3D Sound".
  EXPECT_EQ(soundManager.findProvider(String("surround")), -1);

  EXPECT_TRUE(soundManager.set3DProvider(2));
  EXPECT_EQ(soundManager.openProviderIndex(), 2);
  EXPECT_EQ(soundManager.getProviderListIndex(), 2);
  EXPECT_EQ(soundManager.samples3D().size(), 15u);

  ReportCapture warnings;
  // A number beyond the list gives one warning and leaves provider 0 open, so the provider 2
  // opened above is not kept.
  EXPECT_FALSE(soundManager.set3DProvider(40));
  EXPECT_EQ(warnings.count(), 1u);
  EXPECT_EQ(soundManager.openProviderIndex(), 0);
  // Choosing 0 also returns false, although it is a valid choice: the result tells whether a 3D
  // provider is open afterwards. The 3D voices go with the provider.
  EXPECT_FALSE(soundManager.set3DProvider(0));
  EXPECT_TRUE(soundManager.samples3D().empty());
  EXPECT_EQ(soundManager.getProviderListIndex(), 0);

  // A provider that stops opening warns with the library's text.
  plat::soundTestOptions().failingProviders = 2;
  // Drops the report from number 40, so that the count below covers only the provider that fails
  // to open.
  warnings.clear();
  EXPECT_FALSE(soundManager.set3DProvider(2));
  ASSERT_EQ(warnings.count(), 1u);
  EXPECT_NE(warnings.last().find("stereo speakers 3d audio"), std::string::npos);
}

// Separates the two ways of counting providers. With the first one failing, "stereo speakers 3d
// audio" is at position 1 of the names, yet findProvider() still returns its number 2.
TEST_F(SoundManagerTest, ProvidersThatDoNotOpenAreNotListed) {
  plat::soundTestOptions().failingProviders = 1;
  ReportCapture warnings;
  ASSERT_TRUE(start());
  EXPECT_EQ(names(soundManager.getProviderNames()),
            (std::vector<std::string>{"No 3D Sound", "stereo speakers 3d audio"}));
  EXPECT_EQ(soundManager.findProvider(String("stereo speakers 3d audio")), 2);
  // The default provider's name is looked up as unknown once it has failed to open.
  EXPECT_EQ(soundManager.findProvider(String(SoundManager::defaultProviderName)), -1);
}

// Feeds the same values to the four setters, covering both sides of the limits: 128 and 200 end at
// 127, -5 ends at 0, and the limits themselves pass unchanged.
TEST_F(SoundManagerTest, EveryVolumeSetterClamps) {
  struct Case {
    std::int32_t given;
    std::int32_t stored;
  } cases[] = {{200, 127}, {128, 127}, {127, 127}, {64, 64}, {1, 1}, {0, 0}, {-5, 0}};
  ASSERT_TRUE(start());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    soundManager.setSfxVolume(c.given);
    soundManager.setSpeechVolume(c.given);
    soundManager.setMusicVolume(c.given);
    soundManager.setMasterVolume(c.given);
    EXPECT_EQ(soundManager.getSfxVolume(), c.stored);
    EXPECT_EQ(soundManager.getSpeechVolume(), c.stored);
    EXPECT_EQ(soundManager.getMusicVolume(), c.stored);
    EXPECT_EQ(soundManager.getMasterVolume(), c.stored);
    // The library must receive the clamped master volume, not the value given.
    EXPECT_EQ(plat::soundMasterVolumeForTest(), c.stored);
  }
}

// The master volume is kept while no driver is open; a driver opened later
// (the first, or one after a restart) plays at the volume kept, not at full.
TEST_F(SoundManagerTest, ADriverOpenedLaterPlaysAtTheMasterVolumeKept) {
  // Set before the first start, so the value has to be stored by the manager and handed over when
  // the driver opens. The second half repeats this across a shutdown with 90.
  soundManager.setMasterVolume(40);
  ASSERT_TRUE(start());
  EXPECT_EQ(plat::soundMasterVolumeForTest(), 40);
  soundManager.setMasterVolume(90);
  soundManager.shutdown();
  ASSERT_TRUE(start());
  EXPECT_EQ(soundManager.getMasterVolume(), 90);
  EXPECT_EQ(plat::soundMasterVolumeForTest(), 90);
}

// Adds an mp3 track to the common fixture. Tests write its bytes under whatever names they need,
// so tracks differ by path and not by content.
class MusicTest : public SoundManagerTest {
 protected:
  void SetUp() override {
    SoundManagerTest::SetUp();
    mp3 = fixture("tone_mono.mp3");
    // A fatal failure in SetUp() keeps the test body from running, so no test goes on with an
    // empty track.
    ASSERT_FALSE(mp3.empty());
  }
  // Asks the manager for its stream on each call, so the answer follows a change of track instead
  // of staying with an old stream.
  int streamStatus() { return plat::streamStatus(soundManager.musicStream()); }
  plat::SoundStreamState streamState() {
    plat::SoundStreamState state;
    plat::soundStreamState(soundManager.musicStream(), state);
    return state;
  }
  std::string mp3;
};

// The pick of the random music: the generator seeded with the time in
// seconds, stepped twice, its high bits modulo the file count, taken in the
// order the file manager lists the folder.
std::string expectedPick(std::uint32_t seconds) {
  FileList list;
  EXPECT_TRUE(fileManager.list(String("music"), list));
  std::vector<std::string> files;
  for (std::size_t i = 0; i < list.names.size(); ++i) {
    // Entries with bit 0 set in their flags are left out of the count. At least one other entry
    // must remain, since the count is the divisor below.
    if (!(list.infos[i].flags & 1)) files.emplace_back(list.names[i].text());
  }
  // Unsigned 32-bit arithmetic wraps, which the generator relies on. Seed 1000 gives 8221 from the
  // high bits after two steps; with five tracks 8221 % 5 is 1, the second file listed.
  std::uint32_t x = seconds;
  x = x * 214013u + 2531011u;
  x = x * 214013u + 2531011u;
  return "music/" + files[((x >> 16) & 0x7fffu) % static_cast<std::uint16_t>(files.size())];
}

TEST_F(MusicTest, PicksTracksFromTheSeededGeneratorAndChainsThem) {
  const char* tracks[] = {"a.mp3", "b.mp3", "c.mp3", "d.mp3", "e.mp3"};
  for (const char* t : tracks) tree.write(std::string("music/") + t, mp3);
  ASSERT_TRUE(start());
  std::uint32_t seeds[] = {1000, 1001, 77777, 123456789};
  for (std::uint32_t seed : seeds) {
    SCOPED_TRACE(seed);
    // The clock is fixed before the call because the pick is seeded from the time when the music
    // is asked for.
    sound_test::fixedSeconds = seed;
    soundManager.playRandomMusic();
    ASSERT_NE(soundManager.musicStream(), nullptr);
    EXPECT_EQ(std::string(soundManager.musicPath().text()), expectedPick(seed));
    EXPECT_EQ(streamStatus(), plat::soundStatus::playing);
    // A random track plays once. It has to reach its end for the next one to be chosen.
    EXPECT_EQ(streamState().loopCount, 1);
  }

  // The end of a track is handed over at the next poll, which picks the next.
  sound_test::fixedSeconds = 4242;
  // Kept for comparison: a finished stream stays in place until processEvents() runs, so mixing
  // alone must not replace it.
  plat::SoundStream* first = soundManager.musicStream();
  mix(20000);
  EXPECT_EQ(streamStatus(), plat::soundStatus::done);
  EXPECT_EQ(soundManager.musicStream(), first);
  soundManager.processEvents();
  EXPECT_EQ(std::string(soundManager.musicPath().text()), expectedPick(4242));
  EXPECT_EQ(streamStatus(), plat::soundStatus::playing);
  // One open stream means that the finished track was closed when its successor started.
  EXPECT_EQ(plat::openStreamCountForTest(), 1);
}

TEST_F(MusicTest, PlaysTheMp3FileOfAFolderAndNothingWithoutFiles) {
  tree.write("music/notes.txt", "liner notes");
  tree.write("music/song.mp3", mp3);
  tree.mkdir("music/more");
  // The folder "empty" holds just a subfolder, so it can be listed and adopted but offers no file
  // to play.
  tree.mkdir("empty/sub");
  ASSERT_TRUE(start());
  // Several seeds are tried because the text file is also in the folder; whatever the generator
  // gives, the mp3 must be the one played.
  for (std::uint32_t seed = 0; seed < 8; ++seed) {
    sound_test::fixedSeconds = seed;
    soundManager.playRandomMusic();
    EXPECT_EQ(std::string(soundManager.musicPath().text()), "music/song.mp3");
  }
  soundManager.setMusicFolder(String("empty"));
  EXPECT_TRUE(soundManager.getMusicFolder() == "empty");
  // The song from the earlier folder is still the current music here. Finding no file must close
  // it, not leave it playing.
  soundManager.playRandomMusic();
  EXPECT_EQ(soundManager.musicStream(), nullptr);
  EXPECT_EQ(plat::openStreamCountForTest(), 0);

  // A folder that cannot be listed is not adopted.
  soundManager.setMusicFolder(String("no-such-folder"));
  EXPECT_TRUE(soundManager.getMusicFolder() == "empty");
}

// A name listed from the disk may hold a backslash, which a path reads as a
// separator: such a file is no track of the folder, and is never taken for
// the file it would name (one outside the folder among them).
TEST_F(MusicTest, NamesHoldingASeparatorAreNoTracks) {
  tree.write("music/song.mp3", mp3);
  tree.write("music/..\\up.mp3", mp3);
  tree.write("music/more\\song.mp3", mp3);
  // This file and the one in music/more are what the two backslash names would lead to if read as
  // paths. They exist so that a wrong reading would find a playable track and be noticed.
  tree.write("up.mp3", mp3);
  tree.write("music/more/song.mp3", mp3);
  ASSERT_TRUE(start());
  for (std::uint32_t seed = 0; seed < 16; ++seed) {
    SCOPED_TRACE(seed);
    sound_test::fixedSeconds = seed;
    soundManager.playRandomMusic();
    EXPECT_EQ(std::string(soundManager.musicPath().text()), "music/song.mp3");
  }
}

TEST_F(MusicTest, WithoutMp3FilesTheLastFileIsTriedAndRefusedWithAWarning) {
  tree.write("music/a.txt", "not music");
  tree.write("music/b.txt", "not music either");
  ASSERT_TRUE(start());
  FileList list;
  ASSERT_TRUE(fileManager.list(String("music"), list));
  // The expected name comes from the file manager's own listing, since the order of a folder need
  // not be alphabetical.
  std::string last = list.names.back().text();
  ReportCapture warnings;
  soundManager.playRandomMusic();
  EXPECT_EQ(soundManager.musicStream(), nullptr);
  EXPECT_TRUE(hasText(warnings, "Music file music/" + last + " could not be played"));
}

TEST_F(MusicTest, NoMusicSwitchOpensNoStream) {
  tree.write("music/song.mp3", mp3);
  // The switch is set before start() and must hold for both ways in: the random pick and a track
  // named directly.
  soundManager.setMusicEnabled(false);
  ASSERT_TRUE(start());
  soundManager.playRandomMusic();
  soundManager.playMusic(String("music/song.mp3"));
  EXPECT_EQ(soundManager.musicStream(), nullptr);
  // Effects still play.
  String path = file("fx.wav", wavPcm16(1, 44100, std::vector<std::int16_t>(100, 5)));
  soundManager.playSound(3, path, false, 2);
  EXPECT_TRUE(soundManager.isPlaying(3));
}

TEST_F(MusicTest, MusicVolumeZeroPausesAndAFurtherValueResumes) {
  tree.write("music/song.mp3", mp3);
  ASSERT_TRUE(start());
  soundManager.setMusicVolume(60);
  soundManager.playRandomMusic();
  EXPECT_EQ(streamState().volume, 60);
  // The clamp comes before the pause decision, so -5 acts as 0 and stops the stream without
  // closing it.
  soundManager.setMusicVolume(-5);
  EXPECT_EQ(soundManager.getMusicVolume(), 0);
  EXPECT_EQ(streamStatus(), plat::soundStatus::stopped);
  soundManager.setMusicVolume(50);
  EXPECT_EQ(streamStatus(), plat::soundStatus::playing);
  EXPECT_EQ(streamState().volume, 50);
  // Resumed music loops (as resumeMusic always does).
  EXPECT_EQ(streamState().loopCount, 0);
  // Paused by request while the volume is 50. Only a change from 0 resumes music, so setting 40
  // must not override the pause.
  soundManager.pauseMusic();
  soundManager.setMusicVolume(40);  // not after a 0: stays paused
  EXPECT_EQ(streamStatus(), plat::soundStatus::stopped);
  soundManager.resumeMusic();
  EXPECT_EQ(streamStatus(), plat::soundStatus::playing);
}

TEST_F(MusicTest, MasterVolumeZeroStopsEverythingAndAFurtherValueResumesMusic) {
  tree.write("music/song.mp3", mp3);
  ASSERT_TRUE(start());
  soundManager.playRandomMusic();
  String path = file("fx.wav", wavPcm16(1, 44100, std::vector<std::int16_t>(1000, 5)));
  // Both effects loop, so they cannot end by themselves; if they are gone later, the master volume
  // stopped them.
  soundManager.playSound(3, path, true, 2);
  soundManager.play3DSound(4, path, 1, 0, 0, 0, 0, 0, 1, 10, true, 2);
  ASSERT_EQ(soundManager.channelRecords().size(), 2u);
  // Effects lose their records and their voices, whereas the music stream is kept and only
  // stopped. That is why 80 can bring the music back.
  soundManager.setMasterVolume(0);
  EXPECT_TRUE(soundManager.channelRecords().empty());
  EXPECT_FALSE(soundManager.isPlaying(3));
  for (SoundSample* s : soundManager.samples2D()) EXPECT_EQ(s->status(), SoundSample::statusDone);
  for (SoundSample* s : soundManager.samples3D()) EXPECT_EQ(s->status(), SoundSample::statusDone);
  EXPECT_EQ(streamStatus(), plat::soundStatus::stopped);
  EXPECT_EQ(plat::soundMasterVolumeForTest(), 0);
  soundManager.setMasterVolume(80);
  EXPECT_EQ(streamStatus(), plat::soundStatus::playing);
  EXPECT_EQ(plat::soundMasterVolumeForTest(), 80);
}

// The options' sound settings are applied in the order provider, music
// folder, music, effects, master, speech; a saved master volume of 0 must
// leave the music paused even though the music volume came first.
TEST_F(MusicTest, TheOptionsOrderOfApplyingVolumes) {
  tree.write("tunes/song.mp3", mp3);
  ASSERT_TRUE(start());
  // There is no "music" folder in this test, so nothing plays until "tunes" is set.
  soundManager.playRandomMusic();  // nothing yet: the folder is still "music"
  EXPECT_EQ(soundManager.musicStream(), nullptr);
  struct Case {
    std::int32_t music, sfx, master, speech;
    int musicStatus;
  } cases[] = {
      {60, 100, 100, 100, plat::soundStatus::playing},
      {60, 100, 0, 100, plat::soundStatus::stopped},
      {0, 100, 100, 100, plat::soundStatus::stopped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.master);
    soundManager.set3DProvider(soundManager.findProvider(String(SoundManager::defaultProviderName)));
    soundManager.setMusicFolder(String("tunes"));
    soundManager.playRandomMusic();
    ASSERT_NE(soundManager.musicStream(), nullptr);
    soundManager.setMusicVolume(c.music);
    soundManager.setSfxVolume(c.sfx);
    soundManager.setMasterVolume(c.master);
    soundManager.setSpeechVolume(c.speech);
    EXPECT_EQ(streamStatus(), c.musicStatus);
    EXPECT_EQ(plat::soundMasterVolumeForTest(), c.master);
    // Both volumes go back to full so that the next case does not begin with music held at 0.
    soundManager.setMasterVolume(127);
    soundManager.setMusicVolume(127);
  }
}

// Sounds come out at the type volume times the channel volume over 127, and
// the master volume applies on top in the mixer.
TEST_F(SoundManagerTest, EffectAndSpeechVolumesReachTheMixedOutput) {
  ASSERT_TRUE(start());
  std::vector<std::int16_t> input(400, 20000);
  String path = file("level.wav", wavPcm16(1, 44100, input));
  struct Case {
    std::int32_t type;
    std::int32_t sfx, speech, master;
  } cases[] = {{2, 127, 30, 127}, {2, 100, 30, 127}, {1, 30, 90, 127}, {3, 127, 127, 64}, {2, 50, 50, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type * 1000 + c.sfx);
    soundManager.setSfxVolume(c.sfx);
    soundManager.setSpeechVolume(c.speech);
    soundManager.setMasterVolume(c.master);
    soundManager.playSound(9, path, false, c.type);
    // Type 1 takes the speech volume, the others here the effects volume. Each case but the full
    // ones sets the two apart or lowers them, so a wrong choice or factor shows.
    std::int32_t tv = c.type == 1 ? c.speech : c.sfx;
    // The channel volume is expected to equal the type volume, hence the square, and the division
    // drops the fraction. For 100 it is 10000 / 127 = 78; for speech at 90 it is 63.
    const std::int32_t finalVolume = tv * tv / 127;
    ASSERT_TRUE(soundManager.isPlaying(9));
    EXPECT_EQ(soundManager.channelRecords()[0].sample->volume, finalVolume);
    std::vector<std::int16_t> out = mix(100);
    // The master volume enters only here and not in the voice's volume. Case four keeps 127 on the
    // voice, while the output is 20000 * 64 / 127, about 10079.
    double expected = 20000.0 * finalVolume / 127.0 * c.master / 127.0;
    // The first two output values are the left and right sides of one frame; a mono sound must
    // reach both equally.
    EXPECT_NEAR(out[0], expected, 1.5);
    EXPECT_NEAR(out[1], expected, 1.5);
    // Frees the channel so that record 0 in the next round belongs to the next sound.
    soundManager.releaseAllChannels();
  }
}

// Through SDL's "disk" driver: what the audio thread mixed, as written out.
TEST_F(SoundManagerTest, PlayedSoundsComeOutOfTheDiskDriver) {
  std::vector<std::int16_t> input;
  for (int i = 0; i < 2205; ++i) {
    // Left values run from 3000 to 11999 and right values from -2000 to -10999. None is zero, so
    // the sound can be told from silence, and the opposite signs reveal swapped sides.
    input.push_back(static_cast<std::int16_t>(3000 + (i * 13) % 9000));
    input.push_back(static_cast<std::int16_t>(-2000 - (i * 7) % 9000));
  }
  String path = file("known.wav", wavPcm16(2, 44100, input));
  struct Case {
    std::int32_t sfx;
    bool exact;
  } cases[] = {{127, true}, {90, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sfx);
    std::string raw = tree.path("out" + std::to_string(c.sfx) + ".raw");
    // These options are set before start(), which opens the device. Manual mixing is off so that
    // the real audio thread does the work.
    plat::soundTestOptions().manualMixing = false;
    plat::soundTestOptions().driver = "disk";
    plat::soundTestOptions().diskFile = raw;
    plat::soundTestOptions().bufferFrames = 512;
    ASSERT_TRUE(start());
    soundManager.setSfxVolume(c.sfx);
    soundManager.playSound(21, path, false, 2);
    ASSERT_TRUE(soundManager.isPlaying(21));
    // The sound lasts 2205 frames, a twentieth of a second at 44100. The five-second limit keeps a
    // sound that never ends from hanging the test.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (soundManager.isPlaying(21) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      soundManager.processEvents();
    }
    EXPECT_FALSE(soundManager.isPlaying(21));
    // The driver is closed before the file is read, so the audio thread is no longer writing to
    // it.
    soundManager.shutdown();
    std::string bytes = tree.read("out" + std::to_string(c.sfx) + ".raw");
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    // Skips the silence written before the sound began. Since the input has no zeros, even after
    // scaling, the first non-zero value is the first left sample.
    auto first = std::find_if(samples.begin(), samples.end(), [](std::int16_t s) { return s != 0; });
    ASSERT_NE(first, samples.end());
    auto start = static_cast<std::size_t>(first - samples.begin());
    // Must be fatal: the comparison below reads as many values as the input holds, starting at
    // this offset.
    ASSERT_GE(samples.size() - start, input.size());
    // At 127 the factor is 127 / 127 and samples must come out unchanged. At 90 it is 8100 / 127 =
    // 63, so the first sample, 3000, becomes about 1488.
    const std::int32_t finalVolume = c.sfx * c.sfx / 127;
    for (std::size_t i = 0; i < input.size(); ++i) {
      if (c.exact) {
        ASSERT_EQ(samples[start + i], input[i]) << i;
      } else {
        ASSERT_NEAR(samples[start + i], input[i] * finalVolume / 127.0, 1.5) << i;
      }
    }
  }
}

}  // namespace

namespace {

// Damaged sound files are read (the cache holds bytes), then refused when
// they are to be played: a warning, nothing plays, nothing breaks.
TEST_F(SoundManagerTest, DamagedSoundFilesAreRefusedWithAWarning) {
  ASSERT_TRUE(start());
  std::string good = wavPcm16(1, 44100, sine(500, 1, 44100, 440, 8000));
  std::string lying = good;
  // The chunk's size follows its four-letter tag as four bytes, lowest first. Offset 7 is
  // therefore the highest byte, and 0x7f there claims at least 2130706432 bytes.
  lying[lying.find("data") + 7] = '\x7f';  // claims about 2 GB of samples
  std::string mp3 = fixture("tone_mono.mp3");
  struct Case {
    const char* name;
    std::string content;
  } cases[] = {
      {"cut.wav", good.substr(0, good.size() - 99)},
      {"header.wav", good.substr(0, 20)},
      {"lying.wav", lying},
      {"cut.mp3", mp3.substr(0, 50)},
      {"noise.mp3", std::string(3000, '\x33')},
      {"empty.wav", ""},
      {"text.ogg", "this is not a sound"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    String path = file(c.name, c.content);
    ReportCapture warnings;
    soundManager.playSound(1, path, false, 2);
    soundManager.play3DSound(2, path, 1, 0, 0, 0, 0, 0, 1, 100, false, 2);
    // Channel 0 is not asked about below; the check over the 2D voices covers it, as a sound
    // started there would leave a voice not done.
    soundManager.playSound(0, path, false, 2);
    EXPECT_FALSE(soundManager.isPlaying(1));
    EXPECT_FALSE(soundManager.isPlaying(2));
    for (SoundSample* s : soundManager.samples2D()) EXPECT_EQ(s->status(), SoundSample::statusDone);
    EXPECT_FALSE(warnings.empty());
    std::vector<std::uint8_t> decoded;
    // The decoder is also called directly: it must report failure and leave the output empty, with
    // no partly decoded data.
    EXPECT_FALSE(decodeSoundFile(path, decoded));
    EXPECT_TRUE(decoded.empty());
    // Mixing and polling after the refusal show that no half-started voice is left for the mixer
    // to stumble over.
    mix(1000);
    soundManager.processEvents();
  }
  // The good file decodes to itself.
  std::vector<std::uint8_t> decoded;
  ASSERT_TRUE(decodeSoundFile(file("good.wav", good), decoded));
  // A PCM wav file comes back byte for byte, header included, so the refusals above are due to the
  // damage and not to the format.
  EXPECT_EQ(std::string(decoded.begin(), decoded.end()), good);
}

}  // namespace
