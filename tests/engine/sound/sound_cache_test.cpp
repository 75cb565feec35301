// Sounds loaded through the file manager and shared by the sound cache.

#include <gtest/gtest.h>

#include <string>

#include "engine/file/file_device.h"
#include "engine/file/manager/file_manager.h"
#include "engine/sound/sound.h"
#include "engine/sound/sound_cache.h"
#include "tests/engine/sound/sound_test_support.h"

namespace {

using sound_test::fixture;
using sound_test::sine;
using sound_test::wavPcm16;

// A file whose size says more than it can deliver, as when the file shrinks
// between the size query and the read.
class ShrinkingFile : public File {
 public:
  ShrinkingFile(std::int32_t claimed, std::int32_t real) : claimed_(claimed), real_(real) {}
  std::int32_t read(void* buffer, std::int32_t count) override {
    std::int32_t n = std::min(count, real_ - position_);
    if (n <= 0) return 0;
    std::memset(buffer, 'x', static_cast<std::size_t>(n));
    position_ += n;
    return n;
  }
  std::int32_t write(const void*, std::int32_t) override { return -1; }
  std::int32_t size() override { return claimed_; }
  std::int32_t tell() override { return position_; }

 private:
  std::int32_t claimed_;
  std::int32_t real_;
  std::int32_t position_ = 0;
};

class ShrinkingDevice : public FileDevice {
 public:
  File* open(const String& path, std::uint32_t mode) override {
    (void)mode;
    if (path == "shrinking.wav") return new ShrinkingFile(1000, 500);
    if (path == "huge.wav") return new ShrinkingFile(Sound::maxFileSize + 1, Sound::maxFileSize + 1);
    return nullptr;
  }
};

class SoundCacheFiles : public ::testing::Test {
 protected:
  void SetUp() override { fileManager.setSearchPath(tree.deviceRoot()); }

  String write(const std::string& name, const std::string& content) {
    tree.write(name, content);
    return String(tree.path(name).c_str());
  }

  disk_test::TempTree tree;
};

TEST_F(SoundCacheFiles, LoadsTheWholeFileAndItsChannelCount) {
  std::string stereo = wavPcm16(2, 22050, sine(100, 2, 22050, 200, 3000));
  std::string mono = wavPcm16(1, 22050, sine(100, 1, 22050, 200, 3000));
  std::string mp3 = fixture("tone_stereo.mp3");
  struct Case {
    const char* name;
    const std::string* content;
    std::uint8_t stereo;
    const char* extension;
  } cases[] = {
      {"stereo.wav", &stereo, 1, ".wav"},
      {"mono.wav", &mono, 0, ".wav"},
      {"music.mp3", &mp3, 0, ".mp3"},  // only WAV files say how many channels they have
      {"NOEXT", &mono, 0, "."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    String path = write(c.name, *c.content);
    Sound sound;
    ASSERT_TRUE(sound.load(path));
    EXPECT_EQ(sound.stereo, c.stereo);
    EXPECT_EQ(sound.size, static_cast<std::int32_t>(c.content->size()));
    EXPECT_EQ(sound.memoryUsage(), c.content->size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sound.data), c.content->size()), *c.content);
    EXPECT_TRUE(sound.extension == c.extension) << sound.extension.text();
    EXPECT_TRUE(sound.path == path);
    sound.clear();
    EXPECT_EQ(sound.data, nullptr);
    EXPECT_EQ(sound.size, 0);
    EXPECT_EQ(sound.stereo, 0);
  }
}

TEST_F(SoundCacheFiles, RefusesMissingShortAndOversizedFiles) {
  auto* device = new ShrinkingDevice;
  fileManager.addDevice(device);
  device->release();
  ReportCapture warnings;
  Sound sound;
  EXPECT_FALSE(sound.load(String("no/such/file.wav")));
  EXPECT_FALSE(sound.load(String("shrinking.wav")));
  EXPECT_EQ(sound.data, nullptr);
  EXPECT_EQ(sound.size, 0);
  EXPECT_TRUE(warnings.empty());
  EXPECT_FALSE(sound.load(String("huge.wav")));
  ASSERT_EQ(warnings.count(), 1u);
  EXPECT_NE(warnings.last().find("Sound file huge.wav is too large"), std::string::npos);
}

TEST_F(SoundCacheFiles, TheCacheSharesOneSoundPerPath) {
  String path = write("shared.wav", wavPcm16(1, 44100, {1, 2, 3}));
  SoundCache cache;
  Sound* a = cache.get(path);
  Sound* b = cache.get(path);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->referenceCount(), 3);  // two callers and the cache
  a->release();
  b->release();

  // A path that does not exist gives null every time and keeps its entry.
  String missing = String(tree.path("missing.wav").c_str());
  EXPECT_EQ(cache.get(missing), nullptr);
  EXPECT_EQ(cache.get(missing), nullptr);
  EXPECT_EQ(cache.pathCount(), 2u);
  EXPECT_EQ(cache.count(), 1u);
  // Once the file is there, the same entry loads it.
  write("missing.wav", wavPcm16(1, 44100, {4}));
  Sound* found = cache.get(missing);
  ASSERT_NE(found, nullptr);
  found->release();
  EXPECT_EQ(cache.pathCount(), 2u);
}

TEST_F(SoundCacheFiles, TheCacheKeepsTenMebibytesOfTheMostRecentSounds) {
  EXPECT_EQ(soundCache.budget(), 10485760u);
  const std::size_t threeMiB = 3u * 1024u * 1024u;
  String paths[4];
  for (int i = 0; i < 4; ++i) paths[i] = write("big" + std::to_string(i) + ".wav", std::string(threeMiB, char('a' + i)));
  SoundCache cache;
  Sound* first = cache.get(paths[0]);
  ASSERT_NE(first, nullptr);
  for (int i = 1; i < 3; ++i) cache.get(paths[i])->release();
  EXPECT_EQ(cache.used(), 3 * threeMiB);
  // Fetching the first again makes the second the least recent.
  cache.get(paths[0])->release();
  cache.get(paths[3])->release();
  EXPECT_EQ(cache.count(), 3u);
  EXPECT_EQ(cache.used(), 3 * threeMiB);
  EXPECT_TRUE(static_cast<SoundProxy*>(cache.leastRecent())->path == paths[2]);
  EXPECT_TRUE(static_cast<SoundProxy*>(cache.mostRecent())->path == paths[3]);
  // The first was kept; the second was dropped and reloads as a new object.
  Sound* again = cache.get(paths[0]);
  EXPECT_EQ(again, first);
  again->release();
  Sound* second = cache.get(paths[1]);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->data[0], 'b');
  second->release();

  // A sound held by a caller (a playing sample) stays valid after eviction.
  cache.get(paths[2])->release();
  cache.get(paths[3])->release();
  EXPECT_EQ(first->referenceCount(), 1);  // only the caller
  EXPECT_EQ(first->size, static_cast<std::int32_t>(threeMiB));
  EXPECT_EQ(first->data[threeMiB - 1], 'a');
  first->release();
}

}  // namespace
