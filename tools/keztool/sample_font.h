#pragma once
// The sample data's font pictures: one row of glyphs from the space to the
// letter Z, drawn here on a 5 by 7 grid, each glyph closed by a magenta
// marker in the top row, with a separate alpha channel. Written as 32-bit
// Targa pictures, which keep the alpha.

#include "tools/keztool/sample_locale.h"

// The picture at 1:1 (ten pixels high) or at scale 2 (twenty pixels), as
// the file at path.
SampleFile sampleFontFile(const char* path, int scale);
