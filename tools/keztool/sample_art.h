#pragma once
// The sample data's pictures, drawn here with the engine's image classes
// and written with its own picture writers: isometric ground tiles and the
// layers of one sprite as ZAR pictures with their palettes, and the mouse
// cursors. Nothing is taken from anywhere else.

#include <string>
#include <vector>

#include "tools/keztool/sample_locale.h"

class Image;

// The picture as a 32-bit Targa file (alpha kept).
std::string targaBytes(Image& image);
// The picture as a ZAR record, palettised by the ZAR encoder.
std::string zarBytes(Image& image);

// "art/tiles/<name>.zar": 64 by 32 diamonds, the names of sampleTileNames.
std::vector<SampleFile> sampleTileFiles();
// "art/sprites/beacon_<layer>.zar": a ground shadow, a post and a light.
std::vector<SampleFile> sampleSpriteFiles();
// "gui/misc/cursor_<name>.zar": arrow, caret, wait and cross.
std::vector<SampleFile> sampleCursorFiles();
