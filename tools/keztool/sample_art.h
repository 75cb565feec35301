#pragma once
// The sample data's loose pictures, drawn here with the engine's image
// classes and written with its own picture writers: the mouse cursors and
// the end screen's backgrounds.
// Nothing is taken from anywhere else.

#include <functional>
#include <string>
#include <vector>

#include "tools/keztool/sample_locale.h"

class BOStream;
class Image;

// The bytes a writer puts out, written into a string file (which can seek:
// the sprite writer goes back to patch its offsets); the stream is closed
// before they are taken.
std::string writtenBytes(const std::function<void(BOStream&)>& write);

// The picture as a 32-bit Targa file (alpha kept).
std::string targaBytes(Image& image);
// The picture as a ZAR record, palettised by the ZAR encoder.
std::string zarBytes(Image& image);

// "gui/misc/cursor_<name>.zar": arrow, caret, wait and cross.
std::vector<SampleFile> sampleCursorFiles();
// "gui/back/winscreen.jpg" and "gui/back/losescreen.jpg", the backgrounds
// of a network game's end screen, written by the JPEG writer.
std::vector<SampleFile> sampleEndScreenPictures();
