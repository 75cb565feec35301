#pragma once
// Writes a recorded game as a replay file ("<recording>" version 2, then
// the compressed body). The game reads replays and writes none: this
// writer makes the sample replay and the test and fuzz fixtures.

#include <cstdint>

class File;
class Recording;

// Keeps what a recording of a client's game holds of a message from the
// host: the player list (the last before the files), the start, the files
// and every frame after the start; a start begins the recorded game anew.
// Anything else, or a malformed message, is left out.
void recordMessage(Recording& recording, const void* data, std::int32_t length, bool startReceived);

// The bytes the replay's body inflates to, as the reader counts them.
std::uint64_t recordingBodyBytes(const Recording& recording);
// Whether the reader takes a body of so many frames and bytes
// (Recording::maxFrames, Recording::maxBodyBytes).
bool recordingWithinReaderLimits(std::uint64_t frameCount, std::uint64_t bodyBytes);

// Writes the whole replay at the file's position; false when a write,
// the compression or the flush fails, and false with a warning, writing
// nothing, for a recording the reader would refuse (too many frames, too
// large a body, a message block longer than any message, a frame of more
// commands than a frame message carries).
bool writeRecording(const Recording& recording, File* target);
