#pragma once
// Writes a recorded game as a replay file ("<recording>" version 2, then
// the compressed body). The game reads replays and writes none: this
// writer makes the sample replay and the test and fuzz fixtures.

class File;
class Recording;

// Writes the whole replay at the file's position; false when a write,
// the compression or the flush fails.
bool writeRecording(const Recording& recording, File* target);
