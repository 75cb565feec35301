#pragma once
// The sound manager plays every sound of the game: one-shot and looping
// effects, speech, positioned sounds in the world and music streamed from the
// music folder. Callers name a sound by its file path (read through the sound
// cache) and by a channel id of their choosing, under which a channel record
// is kept so that they can stop it, ask whether it plays or change its
// volume. Id 0 (and any negative id) plays a sound without a record.
//
// It is an event device: the event manager polls it each frame, and the poll
// delivers the sound library's end-of-sample and end-of-stream events,
// chains the music tracks and, once a second, measures the positioned sounds
// against the listener.
//
// Without a sound driver (sound switched off, or start-up failed) every
// operation that would play returns at once; volumes, the music folder and the
// listener can still be set.

#include <cstdint>
#include <vector>

#include "engine/event/event_device.h"
#include "engine/sound/channel_record.h"
#include "engine/string/string.h"

namespace plat {
struct SoundDriver;
struct SoundStream;
struct SoundProvider;
}  // namespace plat

class SoundSample;
class Sound;

class SoundManager : public EventDevice {
 public:
  // The 3D provider start-up opens, and the options' default.
  static constexpr const char* defaultProviderName = "miles fast 2d positional audio";
  static constexpr std::int32_t maxSamples = 15;
  static constexpr std::int32_t providerTableSize = 32;

  SoundManager();
  SoundManager(const SoundManager&) = delete;
  SoundManager& operator=(const SoundManager&) = delete;
  // Closes the driver if shutdown was never called.
  ~SoundManager() override;

  // The command line's switches, handed over by start-up before init: with
  // sound off init opens nothing; with music off no music stream is opened.
  void setSoundEnabled(bool on) { soundOn_ = on; }
  bool soundEnabled() const { return soundOn_; }
  void setMusicEnabled(bool on) { musicOn_ = on; }
  bool musicEnabled() const { return musicOn_; }

  // Opens the sound driver, the 2D samples and the default 3D provider and
  // registers with the event manager. False when sound is off or the driver
  // cannot be opened ("Sound Init Failed"); a missing 3D provider only warns.
  virtual bool init();
  // The name the application frame's start-up knows init by.
  virtual bool start() { return init(); }
  // Unregisters, closes the music, stops everything, closes the 3D provider,
  // frees the samples and closes the driver.
  virtual void shutdown();
  virtual bool hasDriver() const { return driver_ != nullptr; }
  plat::SoundDriver* getDigitalDriver() const { return driver_; }

  // Delivers the library's events, picks the next music track after one
  // ended, and runs the position update once a second. Always false.
  bool processEvents() override;

  // Music.
  // Adopts the folder only when the file manager can list it.
  void setMusicFolder(const String& folder);
  String getMusicFolder() const { return musicFolder; }
  // Plays one track of the music folder, picked at random, once; its end
  // picks the next at the following poll.
  virtual void playRandomMusic();
  // Plays one file, endlessly.
  void playMusic(const String& path);
  virtual void pauseMusic();
  void resumeMusic();

  // Volumes, 0..127; every setter clamps.
  void setMusicVolume(std::int32_t volume);
  void setMasterVolume(std::int32_t volume);
  void setSfxVolume(std::int32_t volume);
  void setSpeechVolume(std::int32_t volume);
  std::int32_t getMusicVolume() const { return musicVolume; }
  std::int32_t getMasterVolume() const { return masterVolume; }
  std::int32_t getSfxVolume() const { return sfxVolume; }
  std::int32_t getSpeechVolume() const { return speechVolume; }

  // Stops every channel and empties the record list, stops every sample and
  // pauses the music.
  void stopAll();
  // Stops every sample and removes every channel record; the music plays on.
  void releaseAllChannels();

  // 3D providers. Index 0 is "No 3D Sound"; the others count from 1 in
  // enumeration order.
  void enumerateProviders();
  // The index listed for the name, letter case ignored; -1 when none.
  std::int32_t findProvider(const String& name) const;
  std::vector<String> getProviderNames() const { return providerNames; }
  // The position of the open provider in the list of names.
  std::int32_t getProviderListIndex() const;
  // Opens the provider of the 1-based index with its 3D samples; 0 or less
  // only closes the open one. False when none is open afterwards.
  bool set3DProvider(std::int32_t index);
  void close3DProvider();
  void setListenerPosition(float x, float y, float z);
  // Where the listener stands, as last set.
  void getListenerPosition(float& x, float& y, float& z) const {
    x = listenerX;
    y = listenerY;
    z = listenerZ;
  }

  // Channels.
  void playSound(std::int32_t id, const String& path, bool loop, std::int32_t type);
  void play3DSound(std::int32_t id, const String& path, float x, float y, float z, float vx, float vy, float vz,
                   float minDistance, float maxDistance, bool loop, std::int32_t type);
  void stopChannel(std::int32_t id);
  void releaseChannel(std::int32_t id);
  bool isPlaying(std::int32_t id) const;
  void setChannelVolume(std::int32_t id, std::int32_t volume);
  void setChannelPan(std::int32_t id, float pan);
  void setChannelPosition(std::int32_t id, float x, float y, float z, float vx, float vy, float vz);
  void setChannelDistances(std::int32_t id, float maximum, float minimum);
  void restartChannel(std::int32_t id);
  // A sample finished: the records on it stop playing.
  void onSampleEnd(std::int32_t sampleIndex, bool is2D);
  // Measures every record against the listener position: pan, attenuation of
  // positioned sounds on 2D samples, range culling and the three nearest
  // ambient loops.
  void updatePositions(float listenerX, float listenerY, float listenerZ);

  // State, for the options window and for tests.
  const std::vector<ChannelRecord>& channelRecords() const { return records_; }
  const std::vector<SoundSample*>& samples2D() const { return pool2D_; }
  const std::vector<SoundSample*>& samples3D() const { return pool3D_; }
  plat::SoundStream* musicStream() const { return stream_; }
  // The file the music stream plays; empty without a stream.
  const String& musicPath() const { return musicPath_; }
  std::int32_t openProviderIndex() const { return providerIndex; }
  std::int64_t nextPositionUpdate() const { return nextUpdateTime; }

  // The clock random music is seeded from, in seconds; null restores the
  // calendar time.
  using SecondsSource = std::uint32_t (*)();
  void setSecondsSource(SecondsSource source) { secondsSource_ = source; }

 private:
  // The record of a positive id, or null.
  ChannelRecord* findRecord(std::int32_t id);
  const ChannelRecord* findRecord(std::int32_t id) const;
  std::int32_t typeVolume(std::int32_t type) const;
  // A record of a new sound: its type's volume, centred, looping only with
  // an id.
  ChannelRecord newRecord(std::int32_t id, const String& path, bool loop, std::int32_t type) const;
  // Takes the record's sound from the cache (null when it cannot be had)
  // and, for a sound with an id, keeps the record in place of a playing one
  // of that id.
  Sound* keepRecord(ChannelRecord& record);
  // Each answers the sample the sound started on, or null.
  SoundSample* startOn2D(std::int32_t id, Sound* sound, bool loop, std::int32_t type);
  SoundSample* startOn3D(std::int32_t id, Sound* sound, float x, float y, float z, float vx, float vy,
                         float vz, float minDistance, float maxDistance, bool loop, std::int32_t type);
  // A sample taken for a new sound ends whatever record still claims it.
  void releaseClaims(const SoundSample* sample);
  void restart(ChannelRecord& record);
  // The record's distance to the listener and the pan that follows from it.
  void measure(ChannelRecord& record, float listenerX, float listenerY, float listenerZ);
  // A positioned sound on a 2D sample, where the library does not place it:
  // its volume falls with its distance and its sample takes its pan.
  void attenuateOn2D(ChannelRecord& record);
  void closeMusicStream();
  // Reads the file through the file manager and opens it as a stream.
  plat::SoundStream* openMusicFile(const String& path);
  static void onMusicEnd(plat::SoundStream* stream);

  std::uint8_t musicEnded = 0;
  std::int64_t nextUpdateTime = 0;
  String musicFolder;
  std::int32_t musicVolume = 127;
  std::int32_t speechVolume = 127;
  std::int32_t sfxVolume = 127;
  std::int32_t masterVolume = 127;
  float listenerX = 0, listenerY = 0, listenerZ = 0;
  std::int32_t providerIndex = 0;
  std::vector<String> providerNames;
  std::vector<std::int32_t> providerIndices;

  bool soundOn_ = true;
  bool musicOn_ = true;
  plat::SoundDriver* driver_ = nullptr;
  plat::SoundStream* stream_ = nullptr;
  String musicPath_;
  plat::SoundProvider* provider_ = nullptr;
  plat::SoundProvider* providerTable_[providerTableSize] = {};
  std::vector<SoundSample*> pool2D_;
  std::vector<SoundSample*> pool3D_;
  std::vector<ChannelRecord> records_;
  bool panAxisSet_ = false;
  float panAxis_[3] = {0, 0, 0};
  bool registered_ = false;
  SecondsSource secondsSource_ = nullptr;
};

extern SoundManager soundManager;
