#pragma once
// The text form in which the style files name a cursor:
//   Cursor( path, Point( x, y ) )
// The words are read as they stand, white space may stand around every
// word, separator and number, and the path is everything between "(" and
// "," with the white space around it dropped, or, when it starts with a
// double quote, the text up to the next one. The numbers are the stream's
// 32-bit integers (decimal, or octal and hexadecimal by their prefixes); one
// out of that range fails the read.

#include "engine/image/rect.h"
#include "engine/string/string.h"

class Cursor;
class TIStream;

// Reads one cursor text from the stream. Text that does not follow the form
// sets the stream's fail bit and leaves path and hot spot unchanged.
void readCursorText(TIStream& in, String& path, Point& hotSpot);
// The same over a whole text, which may hold nothing else but white space
// after the closing ")"; false when it does not follow the form.
bool readCursorText(const String& text, String& path, Point& hotSpot);

// The cursor a text names: the image format manager's cached picture of the
// path, the key colour black and the point as hot spot. Null, with nothing
// reported, when the text does not follow the form or the picture does not
// load. A path reaching outside the data folders ("../", an absolute path:
// style files come with mods) is not opened: null, with the data-path
// warning naming owner (the file the text came from).
Cursor* loadCursorText(const String& text, const char* owner = nullptr);
