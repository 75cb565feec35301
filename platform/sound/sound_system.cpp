/*
 * Owns the single sound driver and, through it, the sample voices, the 3D providers and the
 * listener. soundStartup has to succeed before voices can be had; SDL then calls audioCallback on
 * its own thread, which mixes straight from the driver. Calls from the main thread change what the
 * mixer reads under DeviceLock. Ends travel the other way: the mixer queues them, and
 * pollSoundEvents must be called for the end callbacks to run, on the caller's thread. Each voice
 * carries a generation number, so an end queued for an earlier sound is recognised and dropped.
 */
#include <cmath>
#include <cstring>

#include "platform/sound/sound_internal.h"
#include "platform/sound/sound_test_hooks.h"

namespace plat {

namespace {

// Null until soundStartup succeeds and again after soundShutdown. The audio thread does not read
// it; it gets the driver as its callback argument.
SoundDriver* driverInstance = nullptr;
std::string lastError;
SoundTestOptions testOptions;

// The 3D providers of this layer. They share one mixer; the first is the
// one the game's options name by default.
SoundProvider providers[] = {
    {"miles fast 2d positional audio"},
    {"stereo speakers 3d audio"},
};
constexpr std::uint32_t kProviderCount = sizeof providers / sizeof providers[0];
SoundListener theListener;

int clampLevel(int value) { return value < 0 ? 0 : (value > 127 ? 127 : value); }

// SDL holds the device lock during the callback, as mixOutput requires. The length is in bytes and
// a stereo frame takes 4, so 4096 bytes are 1024 frames.
void SDLCALL audioCallback(void* userData, Uint8* stream, int length) {
  auto* driver = static_cast<SoundDriver*>(userData);
  mixOutput(*driver, reinterpret_cast<std::int16_t*>(stream), length / 4);
}

// Makes up perpendicular to face and the right vector from both. The sound
// library's space is left-handed, as the game's world is (the map's +x runs
// to the screen's right and +z to its left as both run into the picture):
// facing +z with +y up, the right hand points along +x, so right = up x face.
void updateListenerBasis(SoundDriver& d) {
  float f[3] = {d.face[0], d.face[1], d.face[2]};
  float fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
  // A facing without length has no direction, so +z stands in for it and the division below stays
  // defined.
  if (fl < 1e-6f) {
    f[0] = 0;
    f[1] = 0;
    f[2] = 1;
    fl = 1;
  }
  for (float& c : f) c /= fl;
  float u[3] = {d.up[0], d.up[1], d.up[2]};
  // Takes away the part of up that lies along the facing, which must already have length 1. For
  // facing (0, 0, 1) and up (0, 1, 1) the dot product is 1, up becomes (0, 1, 0), and right comes
  // out as (1, 0, 0).
  float dot = u[0] * f[0] + u[1] * f[1] + u[2] * f[2];
  for (int i = 0; i < 3; ++i) u[i] -= dot * f[i];
  float ul = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  if (ul < 1e-6f) {
    // Up along the facing: any perpendicular will do.
    u[0] = -f[1];
    u[1] = f[0];
    u[2] = 0;
    ul = std::sqrt(u[0] * u[0] + u[1] * u[1]);
    // The vector chosen above vanishes when the facing runs along z; +y is perpendicular in that
    // case.
    if (ul < 1e-6f) {
      u[0] = 0;
      u[1] = 1;
      u[2] = 0;
      ul = 1;
    }
  }
  for (float& c : u) c /= ul;
  d.right[0] = u[1] * f[2] - u[2] * f[1];
  d.right[1] = u[2] * f[0] - u[0] * f[2];
  d.right[2] = u[0] * f[1] - u[1] * f[0];
}

// Reads without the lock, because the mixer does not change these two fields.
int countVoices(const SoundDriver& d, bool is3D) {
  int n = 0;
  for (const SoundVoice& v : d.voices) {
    if (v.allocated && v.is3D == is3D) ++n;
  }
  return n;
}

SoundVoice* allocateVoice(SoundDriver* d, bool is3D, SoundProvider* provider) {
  if (!d) return nullptr;
  // 2D and 3D voices have separate limits but share one array, so the search below can still come
  // up empty when the limit allows another voice.
  int limit = is3D ? testOptions.max3DSamples : testOptions.max2DSamples;
  if (countVoices(*d, is3D) >= limit) {
    setSoundError("no sample handle left");
    return nullptr;
  }
  DeviceLock lock(d);
  for (SoundVoice& v : d->voices) {
    if (v.allocated) continue;
    // The number must survive the reset of the slot. If it went back to 0, an end still queued for
    // the slot's former user could match the new one. An end queued at 7 is dropped once the slot
    // is at 8.
    std::uint32_t generation = v.generation + 1;
    v = SoundVoice();
    v.generation = generation;
    v.allocated = true;
    v.is3D = is3D;
    v.provider = provider;
    v.status = soundStatus::done;
    // Voices live inside the driver's array and are reused, not freed, so the pointer keeps its
    // address until shutdown.
    return &v;
  }
  setSoundError("no sample handle left");
  return nullptr;
}

void releaseVoice(SoundVoice* v) {
  if (!v || !v->allocated) return;
  // Declared outside the locked block so that the samples, if this was their last reference, are
  // freed after the audio thread may run again.
  PcmRef old;
  {
    DeviceLock lock(driverInstance);
    old = std::move(v->pcm);
    std::uint32_t generation = v->generation + 1;
    *v = SoundVoice();
    v->generation = generation;
  }
}

// Resets what the voice plays; the caller holds the lock.
void resetPlayback(SoundVoice* v) {
  // Disowns an end the mixer may already have queued, so stopping or replacing a sound does not
  // call its end callback.
  ++v->generation;
  v->status = soundStatus::done;
  v->position = 0;
  v->loopsPlayed = 0;
}

// New data starts from the voice's defaults: one pass, and (for 3D voices)
// no distances left over from the sound played before.
bool loadVoiceData(SoundVoice* v, const char* extension, const void* data, std::uint32_t size, bool mono) {
  if (!v || !v->allocated || !driverInstance) return false;
  auto pcm = std::make_shared<PcmSound>();
  std::string error;
  // Decoding a whole file is slow, so it is done into a fresh buffer before the lock is taken; the
  // mixer waits only for the exchange of pointers.
  bool ok = decodeSoundFile(data, size, extension, driverInstance->rate, mono, *pcm, error);
  if (!ok) setSoundError(error);
  PcmRef old;
  {
    DeviceLock lock(driverInstance);
    resetPlayback(v);
    v->loopCount = 1;
    v->maxDistance = 0;
    v->minDistance = 0;
    old = std::move(v->pcm);
    // After a failed decode the voice stays empty. The earlier sound is gone as well, and starting
    // the voice leaves it done.
    if (ok) v->pcm = std::move(pcm);
  }
  return ok;
}

// Begins at the first frame even when the voice is already playing. Without data the status is
// done at once, and no end event is queued.
void startVoice(SoundVoice* v) {
  if (!v || !v->allocated) return;
  DeviceLock lock(driverInstance);
  ++v->generation;
  v->position = 0;
  v->loopsPlayed = 0;
  v->status = v->pcm ? soundStatus::playing : soundStatus::done;
}

// Keeps the decoded samples, so the voice can be started again without loading.
void endVoice(SoundVoice* v) {
  if (!v || !v->allocated) return;
  DeviceLock lock(driverInstance);
  resetPlayback(v);
}

int voiceStatus(SoundVoice* v) {
  if (!v || !v->allocated) return 0;
  DeviceLock lock(driverInstance);
  return v->status;
}

// Runs the change under the lock, so the mixer sees several fields set together, such as a
// position, either all old or all new. Released voices are passed over.
template <typename F>
void withVoice(SoundVoice* v, F&& f) {
  if (!v || !v->allocated) return;
  DeviceLock lock(driverInstance);
  f(*v);
}

}  // namespace

SoundDriver* currentDriver() { return driverInstance; }

void setSoundError(const std::string& text) { lastError = text; }

// The pointer is good only until the next error is recorded.
const char* soundLastError() { return lastError.c_str(); }

// A second call returns the running driver and ignores its arguments.
SoundDriver* soundStartup(int rate, int bits, int channels) {
  if (driverInstance) return driverInstance;
  // Counts down, so a test can make a given number of start-ups fail and let the next one through.
  if (testOptions.failStartups > 0) {
    --testOptions.failStartups;
    setSoundError("the audio device could not be opened");
    return nullptr;
  }
  // The mixer writes nothing but interleaved 16-bit stereo, so other sample sizes and channel
  // counts are refused here.
  if (bits != 16 || channels != 2 || rate < 8000 || rate > 192000) {
    setSoundError("unsupported output format");
    return nullptr;
  }
  // SDL chooses its audio driver while the subsystem starts, so the variables have to be set
  // before that.
  if (!testOptions.driver.empty()) SDL_setenv("SDL_AUDIODRIVER", testOptions.driver.c_str(), 1);
  if (!testOptions.diskFile.empty()) SDL_setenv("SDL_DISKAUDIOFILE", testOptions.diskFile.c_str(), 1);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    setSoundError(std::string("audio start-up failed: ") + SDL_GetError());
    return nullptr;
  }
  auto* d = new SoundDriver;
  d->rate = rate;
  d->manual = testOptions.manualMixing;
  // Both buffers hold the largest chunk mixOutput passes on, so mixing does not have to grow them
  // on the audio thread.
  d->accumulator.resize(static_cast<std::size_t>(kMixChunkFrames) * 2);
  d->scratch.resize(static_cast<std::size_t>(kMixChunkFrames) * 2);
  updateListenerBasis(*d);
  SDL_AudioSpec want;
  SDL_zero(want);
  want.freq = rate;
  want.format = AUDIO_S16SYS;
  want.channels = static_cast<Uint8>(channels);
  // The default of 1024 frames is about 23 ms at 44100.
  want.samples = static_cast<Uint16>(testOptions.bufferFrames > 0 ? testOptions.bufferFrames : 1024);
  want.callback = audioCallback;
  want.userdata = d;
  SDL_AudioSpec have;
  // No changes allowed: SDL converts to whatever the hardware takes, so the
  // mixer always produces 16-bit stereo at the asked rate.
  d->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  // Zero is SDL's failure answer. The driver was not yet published, so it is enough to delete it
  // and give back the subsystem.
  if (d->device == 0) {
    setSoundError(std::string("audio device failed to open: ") + SDL_GetError());
    delete d;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  driverInstance = d;
  for (SoundProvider& p : providers) p.open = false;
  theListener.open = false;
  // SDL opens a device paused. With manual mixing it stays that way, and sound is made only when
  // mixSoundForTest asks for it.
  if (!d->manual) SDL_PauseAudioDevice(d->device, 0);
  return d;
}

SoundDriver* soundDriver() { return driverInstance; }

void soundShutdown() {
  SoundDriver* d = driverInstance;
  if (!d) return;
  SDL_CloseAudioDevice(d->device);  // waits for the audio thread to stop
  d->device = 0;
  // With the device closed, no other thread can reach the streams, so they are freed without a
  // lock.
  for (SoundStream* s : d->streams) destroyStream(s);
  d->streams.clear();
  for (SoundProvider& p : providers) p.open = false;
  theListener.open = false;
  driverInstance = nullptr;
  // The voices are part of the driver, so every voice and stream handle given out becomes invalid
  // here.
  delete d;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void setSoundMasterVolume(SoundDriver* driver, int volume) {
  if (!driver) return;
  DeviceLock lock(driver);
  driver->masterVolume = clampLevel(volume);
}

void pollSoundEvents() {
  SoundDriver* d = driverInstance;
  if (!d) return;
  std::vector<PendingEnd> events;
  {
    // The queue is taken over in one swap and the lock let go, so a slow callback does not hold up
    // the mixer.
    DeviceLock lock(d);
    events.swap(d->pending);
  }
  for (const PendingEnd& e : events) {
    // A callback may shut the driver down; nothing is left to deliver then.
    if (driverInstance != d) return;
    if (e.voice) {
      SoundVoice* v = e.voice;
      // An earlier callback in the same batch may have restarted or released this voice. Its
      // generation has then moved on and the event is dropped.
      if (v->allocated && v->generation == e.generation && v->endCallback) v->endCallback(v);
    } else if (e.stream) {
      bool open = false;
      // The batch has already left the pending queue, so closeStream cannot remove events from it.
      // The pointer is therefore compared with the open streams before anything is read through
      // it.
      for (SoundStream* s : d->streams) open = open || s == e.stream;
      if (open && e.stream->generation == e.generation && e.stream->callback) e.stream->callback(e.stream);
    }
  }
}

// 2D samples

SoundVoice* allocateSample(SoundDriver* driver) { return allocateVoice(driver, false, nullptr); }
void releaseSample(SoundVoice* voice) { releaseVoice(voice); }

// Puts the playback settings back to their defaults and drops the sound, but keeps the user data
// and the end callback.
void initSample(SoundVoice* voice) {
  if (!voice || !voice->allocated) return;
  PcmRef old;
  {
    DeviceLock lock(driverInstance);
    resetPlayback(voice);
    old = std::move(voice->pcm);
    voice->loopCount = 1;
    voice->volume = 127;
    voice->pan = 64;
  }
}

void setSampleUserData(SoundVoice* voice, void* data) {
  // The mixer does not use this field, so it is set without the lock.
  if (voice && voice->allocated) voice->userData = data;
}
void* sampleUserData(SoundVoice* voice) { return voice && voice->allocated ? voice->userData : nullptr; }

bool setSampleFile(SoundVoice* voice, const char* extension, const void* data, std::uint32_t size) {
  return loadVoiceData(voice, extension, data, size, false);
}

void setSampleVolume(SoundVoice* voice, int volume) {
  withVoice(voice, [&](SoundVoice& v) { v.volume = clampLevel(volume); });
}
void setSamplePan(SoundVoice* voice, int pan) {
  withVoice(voice, [&](SoundVoice& v) { v.pan = clampLevel(pan); });
}
void setSampleLoopCount(SoundVoice* voice, int count) {
  // Zero repeats without end, and a negative count means one pass. The mixer counts completed
  // passes, so 3 plays the sound three times in all.
  withVoice(voice, [&](SoundVoice& v) { v.loopCount = count < 0 ? 1 : count; });
}
void registerSampleEndCallback(SoundVoice* voice, SoundVoiceCallback callback) {
  if (voice && voice->allocated) voice->endCallback = callback;
}
void startSample(SoundVoice* voice) { startVoice(voice); }
void endSample(SoundVoice* voice) { endVoice(voice); }
int sampleStatus(SoundVoice* voice) { return voiceStatus(voice); }

// 3D providers

bool enumerateProviders(std::uint32_t& cursor, SoundProvider*& provider, const char*& name) {
  // The caller starts with a cursor of 0 and calls until the answer is false, which leaves
  // provider and name as they were.
  if (cursor >= kProviderCount) return false;
  provider = &providers[cursor];
  name = providers[cursor].name;
  ++cursor;
  return true;
}

// Answers 0 for success and 1 for failure, the reverse of the functions that return bool.
int openProvider(SoundProvider* provider) {
  if (!provider || !driverInstance) {
    setSoundError("no sound driver");
    return 1;
  }
  auto index = static_cast<std::uint32_t>(provider - providers);
  if (index >= kProviderCount) {
    setSoundError("unknown 3D provider");
    return 1;
  }
  // Each bit stands for one provider by its place in the array: a value of 2 makes only the second
  // one fail.
  if (testOptions.failingProviders & (1u << index)) {
    setSoundError(std::string("3D provider \"") + provider->name + "\" is not available");
    return 1;
  }
  provider->open = true;
  return 0;
}

void closeProvider(SoundProvider* provider) {
  if (!provider) return;
  if (driverInstance) {
    for (SoundVoice& v : driverInstance->voices) {
      // Voices allocated through this provider do not outlive it; their handles count as released
      // from here on.
      if (v.allocated && v.is3D && v.provider == provider) releaseVoice(&v);
    }
  }
  provider->open = false;
}

// 3D samples

SoundVoice* allocate3DSample(SoundProvider* provider) {
  if (!provider || !provider->open) {
    setSoundError("3D provider not open");
    return nullptr;
  }
  return allocateVoice(driverInstance, true, provider);
}
void release3DSample(SoundVoice* voice) { releaseVoice(voice); }
void set3DUserData(SoundVoice* voice, void* data) { setSampleUserData(voice, data); }
void* get3DUserData(SoundVoice* voice) { return sampleUserData(voice); }

bool set3DSampleFile(SoundVoice* voice, const void* data, std::uint32_t size) {
  // Decoded to mono because the mixer places a 3D sound by its own left and right gains. No
  // extension is given, so the data alone must identify the file.
  return loadVoiceData(voice, nullptr, data, size, true);
}
void set3DSampleVolume(SoundVoice* voice, int volume) { setSampleVolume(voice, volume); }
void set3DSamplePosition(SoundVoice* voice, float x, float y, float z) {
  withVoice(voice, [&](SoundVoice& v) {
    v.x = x;
    v.y = y;
    v.z = z;
  });
}
void set3DSampleVelocity(SoundVoice* voice, float x, float y, float z) {
  // Doppler shift is not rendered; the velocity has no effect.
  (void)voice;
  (void)x;
  (void)y;
  (void)z;
}
// The maximum comes first. With a maximum of 100 and a minimum of 10, a sound at distance 40 plays
// at a quarter of its level and one at 101 is silent. A minimum of 0 turns the fading off, and a
// maximum of 0 sets no limit. Loading a file clears both, so they have to be set after it.
void set3DSampleDistances(SoundVoice* voice, float maximum, float minimum) {
  withVoice(voice, [&](SoundVoice& v) {
    v.maxDistance = std::isfinite(maximum) ? maximum : 0.0f;
    v.minDistance = std::isfinite(minimum) ? minimum : 0.0f;
  });
}
void set3DSampleLoopCount(SoundVoice* voice, int count) { setSampleLoopCount(voice, count); }
void set3DAutoUpdatePosition(SoundVoice* voice, bool on) {
  withVoice(voice, [&](SoundVoice& v) { v.autoUpdate = on; });
}
void register3DSampleEndCallback(SoundVoice* voice, SoundVoiceCallback callback) {
  registerSampleEndCallback(voice, callback);
}
void start3DSample(SoundVoice* voice) { startVoice(voice); }
void end3DSample(SoundVoice* voice) { endVoice(voice); }
int sample3DStatus(SoundVoice* voice) { return voiceStatus(voice); }

// Listener

SoundListener* openListener(SoundProvider* provider) {
  if (!provider || !provider->open || !driverInstance) return nullptr;
  // There is one listener, whichever provider it is opened through.
  theListener.open = true;
  return &theListener;
}

void setListenerPosition(SoundListener* listener, float x, float y, float z) {
  if (!listener || !listener->open || !driverInstance) return;
  DeviceLock lock(driverInstance);
  driverInstance->listener[0] = x;
  driverInstance->listener[1] = y;
  driverInstance->listener[2] = z;
}

void setListenerOrientation(SoundListener* listener, float faceX, float faceY, float faceZ, float upX, float upY,
                            float upZ) {
  if (!listener || !listener->open || !driverInstance) return;
  DeviceLock lock(driverInstance);
  SoundDriver& d = *driverInstance;
  d.face[0] = faceX;
  d.face[1] = faceY;
  d.face[2] = faceZ;
  d.up[0] = upX;
  d.up[1] = upY;
  d.up[2] = upZ;
  // The facing and up vectors are kept as given, of any length; the mixer pans by the right
  // vector, which has to be derived anew under the same lock.
  updateListenerBasis(d);
}

void closeListener(SoundListener* listener) {
  // The last position and orientation stay in the driver and go on shaping 3D sounds.
  if (listener) listener->open = false;
}

// Test hooks

SoundTestOptions& soundTestOptions() { return testOptions; }
void resetSoundTestOptions() { testOptions = SoundTestOptions(); }

void mixSoundForTest(std::int16_t* out, int frames) {
  SoundDriver* d = driverInstance;
  if (!d || !out || frames <= 0) return;
  // Keeps this call and the audio thread apart when the device is running as well.
  DeviceLock lock(d);
  mixOutput(*d, out, frames);
}

bool soundVoiceState(const SoundVoice* voice, SoundVoiceState& out) {
  if (!voice || !driverInstance) return false;
  // All fields are copied under one lock, so they describe the same moment. A released voice is
  // reported too, with allocated false.
  DeviceLock lock(driverInstance);
  out.allocated = voice->allocated;
  out.is3D = voice->is3D;
  out.status = voice->status;
  out.volume = voice->volume;
  out.pan = voice->pan;
  out.loopCount = voice->loopCount;
  out.x = voice->x;
  out.y = voice->y;
  out.z = voice->z;
  out.maxDistance = voice->maxDistance;
  out.minDistance = voice->minDistance;
  out.autoUpdate = voice->autoUpdate;
  out.channels = voice->pcm ? voice->pcm->channels : 0;
  out.frames = voice->pcm ? voice->pcm->frames() : 0;
  out.position = voice->position;
  return true;
}

bool soundStreamState(const SoundStream* stream, SoundStreamState& out) {
  SoundDriver* d = driverInstance;
  if (!stream || !d) return false;
  DeviceLock lock(d);
  // The stream is read only after it is found in the list, so a closed handle gives false and
  // leaves out unchanged.
  for (SoundStream* s : d->streams) {
    if (s != stream) continue;
    out.status = s->status;
    out.volume = s->volume;
    out.loopCount = s->loopCount;
    out.framesMixed = s->framesMixed;
    return true;
  }
  return false;
}

int soundMasterVolumeForTest() { return driverInstance ? driverInstance->masterVolume : 0; }

int openStreamCountForTest() { return driverInstance ? static_cast<int>(driverInstance->streams.size()) : 0; }

void soundListenerForTest(float position[3], float face[3], float up[3]) {
  SoundDriver* d = driverInstance;
  for (int i = 0; i < 3; ++i) {
    // Gives the vectors as they were set, not normalised, and zeros when no driver is open.
    position[i] = d ? d->listener[i] : 0.0f;
    face[i] = d ? d->face[i] : 0.0f;
    up[i] = d ? d->up[i] : 0.0f;
  }
}

}  // namespace plat
