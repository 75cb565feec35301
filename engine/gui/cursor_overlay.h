#pragma once
// Draws the current cursor into a back buffer just before the frame is
// presented and puts the covered background back right after, so that the
// rest of the drawing never sees the cursor. The displays that draw their
// own cursor use it around their flush.

#include "engine/image/pixel_format.h"
#include "engine/image/rect.h"

class Cursor;
class Image;

class CursorOverlay {
 public:
  CursorOverlay() = default;
  virtual ~CursorOverlay();
  CursorOverlay(const CursorOverlay&) = delete;
  CursorOverlay& operator=(const CursorOverlay&) = delete;

  // Takes the cursor's image and hot spot (none hides the cursor) and drops
  // the saved background.
  void setCursor(Cursor* cursor);
  // The same with the picture and hot spot given directly (null hides).
  void setCursorImage(Image* image, Point hotSpot);
  Image* cursorImage() const { return image_; }
  Point hotSpot() const { return hotSpot_; }
  // Saves the part of the back buffer the cursor at the mouse position
  // covers and draws the cursor there. Nothing without a cursor image or
  // when the cursor lies wholly outside.
  void draw(Image* backBuffer, Point mouse);
  // Copies the saved background back; nothing without a saved image.
  void restoreBackground(Image* backBuffer);

  // The save slot, for the tests: its image is kept while the cursor image
  // keeps its size and the back buffer its pixel layout.
  Image* savedImage() const { return saveImage_; }
  Point savedPosition() const { return savePosition_; }
  // The part of the slot that holds background, relative to the slot.
  const Rect& savedArea() const { return savedArea_; }

 protected:
  // The save slot's image of the given size; by default one with the back
  // buffer's layout, so the save and restore are plain copies.
  virtual Image* createSaveImage(Image* backBuffer, Point size);

 private:
  void dropSave();

  Image* image_ = nullptr;
  Point hotSpot_;
  Point savePosition_;
  Image* saveImage_ = nullptr;
  // The layout of the back buffer the slot was made for.
  PixelFormat saveFormat_;
  Rect savedArea_;
  bool saved_ = false;
};
