/*
 * Owns the connection to the sound library: driver, sample pools, 3D provider and music stream. A
 * null driver_ marks the silent state, which the playing paths test first. init opens the driver,
 * fills the 2D pool and then opens a provider, which fills the 3D pool; shutdown takes these down
 * so that no record or sample outlives what it points to. Music chains through a flag: the
 * stream's end callback sets musicEnded, and the next processEvents picks another track. The
 * volume setters and the pause and resume calls share musicVolume and call one another, so the
 * order of their assignments matters.
 */
#include "engine/sound/sound_manager.h"

#include <cstring>
#include <ctime>
#include <vector>

#include "engine/event/event_manager.h"
#include "engine/file/file.h"
#include "engine/file/manager/file_manager.h"
#include "engine/file/manager/file_path.h"
#include "engine/math/random.h"
#include "engine/profile/profile.h"
#include "engine/report/error_record.h"
#include "engine/sound/sound_sample.h"
#include "engine/time/clock.h"
#include "platform/sound/sound_system.h"

SoundManager soundManager;

namespace {

std::int32_t clampVolume(std::int32_t value) {
  if (value > 127) return 127;
  if (value < 1) return 0;
  return value;
}

bool hasMp3Extension(const String& name) {
  String extension;
  splitPath(name, nullptr, nullptr, &extension);
  return equalIgnoringCase(extension, String("mp3"));
}

// The seed changes once a second, so two picks within one second start from the same seed.
std::uint32_t calendarSeconds() { return static_cast<std::uint32_t>(std::time(nullptr)); }

// Music files are read whole; no track comes near this.
constexpr std::int32_t maxMusicFileSize = 256 * 1024 * 1024;

}  // namespace

SoundManager::SoundManager() : musicFolder("music") {}

SoundManager::~SoundManager() {
  // Normally shutdown has run. At program end the event manager may already
  // be gone, so only the library and the samples are let go here.
  if (!driver_) return;
  if (stream_) plat::closeStream(stream_);
  stream_ = nullptr;
  for (SoundSample* sample : pool3D_) delete sample;
  pool3D_.clear();
  for (SoundSample* sample : pool2D_) delete sample;
  pool2D_.clear();
  if (provider_) plat::closeProvider(provider_);
  provider_ = nullptr;
  plat::soundShutdown();
  driver_ = nullptr;
}

// Calling it again while the driver is open changes nothing and answers true. After a failed start
// driver_ is still null, so a later call tries afresh.
bool SoundManager::init() {
  if (!soundOn_) return false;
  if (driver_) return true;
  provider_ = nullptr;
  providerIndex = 0;
  listenerX = listenerY = listenerZ = 0;
  nextUpdateTime = 0;
  if (!plat::soundStartup(44100, 16, 2)) {
    reportWarning("sound_manager", __LINE__, "Sound Init Failed");
    // The line above is the game's own; this one says why.
    reportWarning("sound_manager", __LINE__, "No sound: %s; the game plays on silent",
                  plat::soundLastError());
    return false;
  }
  driver_ = plat::soundDriver();
  // A new driver starts at full volume; the master volume set while none was
  // open (or kept from before a restart) is the one the player chose.
  plat::setSoundMasterVolume(driver_, masterVolume);
  // Stopping at the first failure keeps the pool free of gaps: it holds samples 0 to n-1, with n
  // at most maxSamples.
  for (std::int32_t i = 0; i < maxSamples; ++i) {
    SoundSample* sample = SoundSample::create2D(i, driver_);
    if (!sample) break;
    pool2D_.push_back(sample);
  }
  enumerateProviders();
  // An unlisted name gives -1, which set3DProvider answers with false. That only warns, and init
  // still succeeds with the 2D samples.
  if (!set3DProvider(findProvider(String(defaultProviderName)))) {
    reportWarning("sound_manager", __LINE__, "Could not find miles on startup");
  }
  eventManager.addDevice(this);
  registered_ = true;
  return true;
}

void SoundManager::shutdown() {
  if (registered_) {
    eventManager.removeDevice(this);
    registered_ = false;
  }
  if (!driver_) return;
  closeMusicStream();
  // Must come before the samples are deleted: it empties the record list, whose entries point into
  // both pools. The stream is already closed, so the pause inside it does nothing.
  stopAll();
  close3DProvider();
  for (SoundSample* sample : pool2D_) {
    sample->release();
    delete sample;
  }
  pool2D_.clear();
  records_.clear();
  plat::soundShutdown();
  driver_ = nullptr;
}

bool SoundManager::processEvents() {
  static Profile section("SoundManager::processEvents");
  ProfileScope scope(section);
  // End events are handed over here, on the main thread, so that the record
  // list is never changed while it is walked.
  plat::pollSoundEvents();
  // The next track starts here and not in the callback, because playRandomMusic closes the very
  // stream whose end is being delivered. If no new stream opens, nothing sets the flag again and
  // the chain ends until music is started by a call.
  if (musicEnded) {
    musicEnded = 0;
    playRandomMusic();
  }
  auto now = static_cast<std::int64_t>(millisecondClock());
  // init sets the time to 0, so the first poll measures at once. After an update at 5000 the next
  // one runs at 6001 or later.
  if (now > nextUpdateTime) {
    updatePositions(listenerX, listenerY, listenerZ);
    nextUpdateTime = now + 1000;
  }
  return false;
}

// Music

void SoundManager::setMusicFolder(const String& folder) {
  FileList list;
  if (fileManager.list(folder, list)) musicFolder = folder;
}

// Static, to serve as a plain callback, so it reaches the manager through the global instance.
void SoundManager::onMusicEnd(plat::SoundStream* stream) {
  (void)stream;
  soundManager.musicEnded = 1;
}

void SoundManager::closeMusicStream() {
  if (!stream_) return;
  // Detached before closing, so that this stream can no longer set musicEnded and replace whatever
  // is played next.
  plat::registerStreamEndCallback(stream_, nullptr);
  plat::closeStream(stream_);
  stream_ = nullptr;
  musicPath_ = String();
}

plat::SoundStream* SoundManager::openMusicFile(const String& path) {
  File* file = fileManager.open(path, fileMode::read);
  if (!file) {
    reportWarning("sound_manager", __LINE__, "Music file %s could not be opened", path.text());
    return nullptr;
  }
  std::int32_t length = file->size();
  std::vector<std::uint8_t> bytes;
  // The size is checked before the buffer is allocated; empty files and negative sizes are refused
  // too.
  bool ok = length > 0 && length <= maxMusicFileSize;
  if (ok) {
    bytes.resize(static_cast<std::size_t>(length));
    std::int32_t got = 0;
    // A read may deliver less than was asked for, so reading goes on until the length is reached.
    // A result of 0 or less ends the loop, and the short count then fails the comparison below.
    while (got < length) {
      std::int32_t n = file->read(bytes.data() + got, length - got);
      if (n <= 0) break;
      got += n;
    }
    ok = got == length;
  }
  file->release();
  if (!ok) {
    reportWarning("sound_manager", __LINE__, "Music file %s could not be read", path.text());
    return nullptr;
  }
  plat::SoundStream* stream = plat::openStream(driver_, std::move(bytes), path.text());
  if (!stream) {
    reportWarning("sound_manager", __LINE__, "Music file %s could not be played: %s", path.text(),
                  plat::soundLastError());
  }
  return stream;
}

void SoundManager::playRandomMusic() {
  if (!driver_ || !musicOn_) return;
  closeMusicStream();
  FileList list;
  if (!fileManager.list(musicFolder, list)) return;
  std::vector<String> files;
  for (std::size_t i = 0; i < list.names.size(); ++i) {
    // An entry without a matching info counts as a file.
    bool directory = i < list.infos.size() && (list.infos[i].flags & 1u) != 0;
    // A name holding a separator would name another file once made a path.
    if (!directory && isPlainName(list.names[i])) files.push_back(list.names[i]);
  }
  if (files.empty()) return;
  Random random(secondsSource_ ? secondsSource_() : calendarSeconds());
  // The first draw is discarded; the second one makes the choice.
  random.draw();
  std::int32_t draw = random.draw();
  // The count is cut to 16 bits, so 65536 files give 0; the test on the next line keeps that from
  // dividing by zero. Normally a draw of 17 among 5 files picks index 2.
  auto count = static_cast<std::uint16_t>(files.size());
  std::size_t pick = count == 0 ? 0 : static_cast<std::size_t>(draw % count);
  String name = files[pick];
  // A pick that is no mp3 is replaced by the first mp3 in the list, or by the last file if there
  // is none. With a.txt, b.mp3 and c.mp3, picking index 0 plays b.mp3.
  if (!hasMp3Extension(name)) {
    name = files.back();
    for (const String& candidate : files) {
      if (hasMp3Extension(candidate)) {
        name = candidate;
        break;
      }
    }
  }
  String path = makePath(musicFolder, name, String());
  stream_ = openMusicFile(path);
  if (stream_) {
    musicPath_ = path;
    plat::setStreamLoopCount(stream_, 1);
    plat::registerStreamEndCallback(stream_, onMusicEnd);
    plat::startStream(stream_);
  }
  // Gives the new stream the current level. At volume 0 this pauses the track just started, so it
  // has to follow startStream.
  setMusicVolume(musicVolume);
}

void SoundManager::playMusic(const String& path) {
  if (!driver_ || !musicOn_) return;
  closeMusicStream();
  stream_ = openMusicFile(path);
  if (stream_) {
    musicPath_ = path;
    // A count of 0 repeats without end, so no end callback is registered and the random chain does
    // not take over.
    plat::setStreamLoopCount(stream_, 0);
    plat::startStream(stream_);
  }
  setMusicVolume(musicVolume);
}

void SoundManager::pauseMusic() {
  if (stream_) plat::pauseStream(stream_, true);
}

void SoundManager::resumeMusic() {
  if (musicOn_ && stream_) {
    plat::setStreamLoopCount(stream_, 0);
    plat::pauseStream(stream_, false);
  }
  // With the volume at 0 this pauses the stream again, so muted music stays paused.
  setMusicVolume(musicVolume);
}

// Volumes

void SoundManager::setMusicVolume(std::int32_t volume) {
  std::int32_t previous = musicVolume;
  // Stored before resumeMusic can run, since that calls back into this function. The inner call
  // then finds a previous volume above 0 and does not resume a second time.
  musicVolume = clampVolume(volume);
  if (!driver_) return;
  if (musicVolume == 0) {
    pauseMusic();
  } else if (previous == 0 && stream_ && plat::streamStatus(stream_) != SoundSample::statusPlaying) {
    resumeMusic();
  }
  if (stream_) plat::setStreamVolume(stream_, musicVolume);
}

void SoundManager::setMasterVolume(std::int32_t volume) {
  std::int32_t previous = masterVolume;
  masterVolume = clampVolume(volume);
  if (!driver_) return;
  if (masterVolume == 0) {
    // Muting drops the channel records as well, so raising the volume again brings back the music
    // but not the effects that were playing.
    stopAll();
  } else if (previous == 0) {
    resumeMusic();
  }
  plat::setSoundMasterVolume(driver_, masterVolume);
}

// Only stored here. New sounds read it as they start, and positioned sounds playing on 2D samples
// follow at the next position update.
void SoundManager::setSfxVolume(std::int32_t volume) { sfxVolume = clampVolume(volume); }

void SoundManager::setSpeechVolume(std::int32_t volume) { speechVolume = clampVolume(volume); }

// Stopping

void SoundManager::stopAll() {
  for (ChannelRecord& record : records_) {
    if (record.playing && record.sample) record.sample->stop();
  }
  records_.clear();
  for (SoundSample* sample : pool2D_) sample->stop();
  if (provider_) {
    for (SoundSample* sample : pool3D_) sample->stop();
  }
  pauseMusic();
}

void SoundManager::releaseAllChannels() {
  for (SoundSample* sample : pool2D_) sample->stop();
  for (SoundSample* sample : pool3D_) sample->stop();
  records_.clear();
}

// 3D providers

void SoundManager::enumerateProviders() {
  providerNames.clear();
  providerIndices.clear();
  providerNames.push_back(String("No 3D Sound"));
  providerIndices.push_back(0);
  std::uint32_t cursor = 0;
  // Numbering starts at 1 because 0 stands for no 3D sound. A provider that fails its trial
  // opening keeps its number and table slot but is not listed: if the second of three fails,
  // providerIndices holds 0, 1, 3.
  for (std::int32_t i = 1; i < providerTableSize; ++i) {
    plat::SoundProvider* handle = nullptr;
    const char* name = nullptr;
    if (!plat::enumerateProviders(cursor, handle, name)) break;
    providerTable_[i - 1] = handle;
    if (plat::openProvider(handle) == 0) {
      providerNames.push_back(String(name ? name : ""));
      providerIndices.push_back(i);
      plat::closeProvider(handle);
    }
  }
}

// Answers the provider's number, not its place in the list; the two differ once a provider has
// been left out.
std::int32_t SoundManager::findProvider(const String& name) const {
  for (std::size_t i = 0; i < providerNames.size() && i < providerIndices.size(); ++i) {
    if (equalIgnoringCase(providerNames[i], name)) return providerIndices[i];
  }
  return -1;
}

// The reverse step, from number to place: with 0, 1, 3 listed and provider 3 open, the answer is
// 2.
std::int32_t SoundManager::getProviderListIndex() const {
  for (std::size_t i = 0; i < providerIndices.size(); ++i) {
    if (providerIndices[i] == providerIndex) return static_cast<std::int32_t>(i);
  }
  return providerIndex;
}

bool SoundManager::set3DProvider(std::int32_t index) {
  // The old provider goes first, so a failure further down leaves none open.
  close3DProvider();
  if (index <= 0) return false;
  plat::SoundProvider* handle = index <= providerTableSize ? providerTable_[index - 1] : nullptr;
  if (!handle || plat::openProvider(handle) != 0) {
    if (handle) plat::closeProvider(handle);
    reportWarning("sound_manager", __LINE__, "%s", handle ? plat::soundLastError() : "no such 3D provider");
    return false;
  }
  // Set before the samples are created and the listener is placed, as both work on provider_.
  provider_ = handle;
  providerIndex = index;
  for (std::int32_t i = 0; i < maxSamples; ++i) {
    SoundSample* sample = SoundSample::create3D(i, provider_);
    if (!sample) break;
    pool3D_.push_back(sample);
  }
  setListenerPosition(listenerX, listenerY, listenerZ);
  // A provider that yields no samples is of no use, so it is closed again and providerIndex
  // returns to 0.
  if (pool3D_.empty()) {
    close3DProvider();
    reportWarning("sound_manager", __LINE__, "no 3d samples allocated");
    return false;
  }
  return true;
}

void SoundManager::close3DProvider() {
  // Ends playing records on 2D samples too, not just those of the provider.
  for (ChannelRecord& record : records_) {
    if (!record.playing) continue;
    if (record.sample) record.sample->stop();
    record.markStopped();
  }
  // Records that are not playing may still name a 3D sample that goes now.
  for (ChannelRecord& record : records_) {
    if (record.sample && record.sample->is3D()) record.markStopped();
  }
  // The samples were created from the provider, so they are released before it is closed.
  for (SoundSample* sample : pool3D_) {
    sample->stop();
    sample->release();
    delete sample;
  }
  pool3D_.clear();
  if (provider_) plat::closeProvider(provider_);
  provider_ = nullptr;
  providerIndex = 0;
}

void SoundManager::setListenerPosition(float x, float y, float z) {
  plat::SoundListener* listener = provider_ ? plat::openListener(provider_) : nullptr;
  // Runs before the new position is stored, so it gets the coordinates as arguments.
  if (driver_) updatePositions(x, y, z);
  if (listener) {
    plat::setListenerPosition(listener, x, y, z);
    plat::setListenerOrientation(listener, 1.0f, -1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    plat::closeListener(listener);
  }
  listenerX = x;
  listenerY = y;
  listenerZ = z;
}
