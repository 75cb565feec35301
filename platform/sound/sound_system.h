#pragma once
// The sound library the sound manager plays through: one output driver with a
// software mixer, 2D sample voices (volume and pan), 3D sample voices
// positioned against one listener, and streams for music.
//
// Every function here is for the main thread. The mixer runs on the audio
// thread and only ever reads plain PCM buffers that this layer decoded and
// owns; nothing of the caller's (no engine object, no caller memory) is
// touched there. The end of a sample or a stream is noticed on the audio
// thread, queued, and reported through the registered callback on the main
// thread at the next pollSoundEvents, so callbacks may change the caller's
// state freely.
//
// Volumes and pans are 0..127 (pan 64 is the centre); values outside are
// clamped. Statuses are those of soundStatus below.

#include <cstdint>
#include <vector>

namespace plat {

struct SoundDriver;
struct SoundVoice;
struct SoundStream;
struct SoundProvider;
struct SoundListener;

namespace soundStatus {
constexpr int free = 1;     // not allocated
constexpr int done = 2;     // allocated and idle: never started, ended or finished
constexpr int playing = 4;
constexpr int stopped = 8;  // a stream opened but not started, or paused
}  // namespace soundStatus

using SoundVoiceCallback = void (*)(SoundVoice* voice);
using SoundStreamCallback = void (*)(SoundStream* stream);

// Opens the output (rate in Hz, bits 16, channels 2 are what the game asks
// for) and starts the mixer. Null when the audio system or the device cannot
// be opened; soundLastError tells why. A second start-up while a driver is
// open answers the open driver.
SoundDriver* soundStartup(int rate, int bits, int channels);
// The open driver, or null.
SoundDriver* soundDriver();
// Stops the mixer, frees every voice, stream and queued event.
void soundShutdown();
// The text of the last failure of this layer ("" when none).
const char* soundLastError();
// The gain applied to everything the driver mixes.
void setSoundMasterVolume(SoundDriver* driver, int volume);

// Delivers the end-of-sample and end-of-stream events queued since the last
// poll, oldest first. An event whose voice or stream was started again,
// given new data, ended, released or closed after it finished is dropped.
void pollSoundEvents();

// 2D samples. A new or initialised voice is idle (status done), volume 127,
// pan 64, plays once, and holds no data.
SoundVoice* allocateSample(SoundDriver* driver);  // null when none is left
void releaseSample(SoundVoice* voice);
void initSample(SoundVoice* voice);
void setSampleUserData(SoundVoice* voice, void* data);
void* sampleUserData(SoundVoice* voice);
// Decodes a whole sound file image (WAV: PCM or ADPCM; MP3) into the voice's
// own buffer at the output rate. The extension (".wav", ".mp3") is a hint for
// data the sniffer does not recognise. False, with soundLastError set, for
// data that cannot be decoded; the voice then holds no data. Resets the
// voice's playing state and its loop count to 1.
bool setSampleFile(SoundVoice* voice, const char* extension, const void* data, std::uint32_t size);
void setSampleVolume(SoundVoice* voice, int volume);
void setSamplePan(SoundVoice* voice, int pan);
// 0 plays forever; n plays n times.
void setSampleLoopCount(SoundVoice* voice, int count);
void registerSampleEndCallback(SoundVoice* voice, SoundVoiceCallback callback);
void startSample(SoundVoice* voice);
// Stops at once; no end event is reported for an ended sample.
void endSample(SoundVoice* voice);
int sampleStatus(SoundVoice* voice);

// 3D providers, listed by enumeration from cursor 0 until it answers false.
bool enumerateProviders(std::uint32_t& cursor, SoundProvider*& provider, const char*& name);
// 0 on success, otherwise non-zero with soundLastError set.
int openProvider(SoundProvider* provider);
// Releases the 3D voices still allocated over the provider.
void closeProvider(SoundProvider* provider);

// 3D samples: mono voices whose gain and pan follow their position against
// the listener. Distances: full volume within the minimum distance, falling
// as minimum / distance beyond it, silent beyond a positive maximum; a
// minimum of 0 or less means no fall-off.
SoundVoice* allocate3DSample(SoundProvider* provider);  // null when none is left
void release3DSample(SoundVoice* voice);
void set3DUserData(SoundVoice* voice, void* data);
void* get3DUserData(SoundVoice* voice);
// As setSampleFile; stereo data is mixed down to mono. Resets the voice's
// playing state, its loop count to 1 and its distances to none.
bool set3DSampleFile(SoundVoice* voice, const void* data, std::uint32_t size);
void set3DSampleVolume(SoundVoice* voice, int volume);
void set3DSamplePosition(SoundVoice* voice, float x, float y, float z);
void set3DSampleVelocity(SoundVoice* voice, float x, float y, float z);
void set3DSampleDistances(SoundVoice* voice, float maximum, float minimum);
void set3DSampleLoopCount(SoundVoice* voice, int count);
void set3DAutoUpdatePosition(SoundVoice* voice, bool on);
void register3DSampleEndCallback(SoundVoice* voice, SoundVoiceCallback callback);
void start3DSample(SoundVoice* voice);
void end3DSample(SoundVoice* voice);
int sample3DStatus(SoundVoice* voice);

// The listener of an open provider. The facing and up vectors need not be
// perpendicular: the up vector is made perpendicular to the facing one.
SoundListener* openListener(SoundProvider* provider);
void setListenerPosition(SoundListener* listener, float x, float y, float z);
void setListenerOrientation(SoundListener* listener, float faceX, float faceY, float faceZ, float upX,
                            float upY, float upZ);
void closeListener(SoundListener* listener);

// Streams play a whole file image held by the stream (MP3 decoded while it
// plays; WAV decoded at open). Null when the data cannot be played. A new
// stream is stopped, plays once, volume 127.
SoundStream* openStream(SoundDriver* driver, std::vector<std::uint8_t> bytes, const char* nameHint);
void closeStream(SoundStream* stream);
void startStream(SoundStream* stream);
void pauseStream(SoundStream* stream, bool pause);
// 0 plays forever; n plays n times.
void setStreamLoopCount(SoundStream* stream, int count);
void setStreamVolume(SoundStream* stream, int volume);
int streamStatus(SoundStream* stream);
// Null removes the callback.
void registerStreamEndCallback(SoundStream* stream, SoundStreamCallback callback);

// Pushed streams: the caller decodes the sound itself and hands over 16-bit
// stereo PCM at the driver's output rate as it goes (a movie's sound track).
// The stream keeps up to capacityFrames frames in its own buffer; while it
// plays and the buffer runs dry it plays silence, until endStreamInput says
// no more will come: then it ends (status done, end event) once the buffer
// is drained. Starting a done pushed stream again plays whatever was pushed
// since. The other stream operations (close, start, pause, volume, status,
// end callback) apply; loop counts have no effect. Null without a driver or
// with a capacity below 1 or above 60 seconds of output.
SoundStream* openPushedStream(SoundDriver* driver, int capacityFrames);
// Appends frames (2 × frames samples) to the stream's buffer; answers how
// many were taken (fewer when the buffer is full, 0 for a stream that is
// not a pushed one or whose input has ended).
int pushStreamFrames(SoundStream* stream, const std::int16_t* samples, int frames);
// Frames pushed and not yet mixed (0 for a stream that is not pushed).
int streamQueuedFrames(SoundStream* stream);
// No more frames will be pushed.
void endStreamInput(SoundStream* stream);
// The output rate of the driver in Hz (0 without one).
int soundOutputRate(SoundDriver* driver);

}  // namespace plat
