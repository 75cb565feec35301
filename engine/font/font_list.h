#pragma once
// The process-wide list that hands out one font per name, so that every
// window using "font_normal" shares one object. Emptied at exit.

#include <vector>

#include "engine/string/string.h"

class Font;
class Image;

// The font of that name, made from the picture at path on first request
// (the list keeps the reference; none is added for the caller). A picture
// that cannot be loaded warns "failed creation of font: %s" and gives null.
// A picture that loads but cannot be cut gives a font named "failed"; it is
// remembered under the requested name, so later requests neither load the
// picture again nor grow the list.
Font* createFont(const String& name, const String& path);
// createFont with the picture already loaded (null when it did not load);
// the picture stays the caller's.
Font* createFontFromPicture(const String& name, const String& path, Image* picture);
// The last step: the font cut from the palette and grey images derived from
// the picture (either null: the warning and null).
Font* createFontFromImages(const String& name, const String& path, Image* palette, Image* grey);
// Takes the first font requested under that name out of the list and
// releases the list's reference; a holder of its own keeps the font, and a
// later request makes a new one.
void removeFont(const String& name);
// Releases every font in the list.
void clearFontList();
std::size_t fontListSize();
// The render data of every font in the list (FontRenderData) hears that
// the display gives up its buffers, or has rebuilt them; device is handed
// on as it is. Fonts without render data are passed over (no renderer of
// this system attaches any).
void releaseFontSurfaces();
void restoreFontTextures(void* device);
