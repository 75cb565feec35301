#pragma once
// The sample data's loose pictures, drawn here with the engine's image
// classes and written with its own picture writers: the mouse cursors and
// the end screen's backgrounds.
// Nothing is taken from anywhere else.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tools/keztool/sample_locale.h"

class BOStream;
class Image;

// A file of the tree whose writer refused it (answered so, or left its
// stream failed): its bytes would be empty or cut short, and the game
// could not load it. path is the file's, below the data folder.
struct SampleRefused {
  std::string path;
};

// The bytes a writer puts out for the file at path, written into a string
// file (which can seek: the sprite writer goes back to patch its offsets);
// the stream is closed before they are taken. write answers whether it
// wrote the whole file; SampleRefused is thrown when it did not or when
// the stream failed.
std::string writtenBytes(const std::string& path, const std::function<bool(BOStream&)>& write);

// Runs make, which makes files of the tree in memory. When a writer refused
// one, that file is named below core on standard error and the answer is
// false: the tree is written only from files all made.
bool madeInMemory(const std::filesystem::path& core, const std::function<void()>& make);

// The picture as a 32-bit Targa file (alpha kept) at path.
std::string targaBytes(const std::string& path, Image& image);
// The picture as a ZAR record at path, palettised by the ZAR encoder.
std::string zarBytes(const std::string& path, Image& image);

// "gui/misc/cursor_<name>.zar": arrow, caret, wait and cross.
std::vector<SampleFile> sampleCursorFiles();
// "gui/back/winscreen.jpg" and "gui/back/losescreen.jpg", the backgrounds
// of a network game's end screen, written by the JPEG writer.
std::vector<SampleFile> sampleEndScreenPictures();
