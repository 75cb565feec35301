#pragma once
// What a renderer may attach to a font to keep a texture of its own per
// font. The font neither owns nor uses it; the font list hands it the
// display's two moments: giving up its buffers, and having rebuilt them.

class FontRenderData {
 public:
  virtual ~FontRenderData() = default;
  // The display gives up its buffers: release the texture's surface, when
  // it has one, and forget it (the texture itself stays).
  virtual void releaseSurface() = 0;
  // The display rebuilt its buffers: replace the texture by its restored
  // form. device is what the display handed to restoreFontTextures.
  virtual void restoreTexture(void* device) = 0;
};
