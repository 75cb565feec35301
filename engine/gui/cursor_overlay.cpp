#include "engine/gui/cursor_overlay.h"

#include "engine/gui/cursor.h"
#include "engine/image/image.h"

CursorOverlay::~CursorOverlay() {
  dropSave();
  if (image_) image_->release();
}

void CursorOverlay::dropSave() {
  if (saveImage_) saveImage_->release();
  saveImage_ = nullptr;
  saved_ = false;
}

Image* CursorOverlay::createSaveImage(Image* backBuffer, Point size) { return backBuffer->createCompatible(size); }

void CursorOverlay::setCursor(Cursor* cursor) {
  if (cursor && cursor->image()) {
    setCursorImage(cursor->image(), cursor->hotSpot());
  } else {
    setCursorImage(nullptr, Point());
  }
}

void CursorOverlay::setCursorImage(Image* image, Point hotSpot) {
  if (image) image->retain();
  if (image_) image_->release();
  image_ = image;
  if (image) hotSpot_ = hotSpot;
  dropSave();
}

void CursorOverlay::draw(Image* backBuffer, Point mouse) {
  saved_ = false;
  if (!image_ || !backBuffer) return;
  // The slot is made for the back buffer's layout: after a mode change to
  // another depth, one kept from before would hold the background at the
  // old depth and give it back altered.
  if (!saveImage_ || saveImage_->width() != image_->width() || saveImage_->height() != image_->height() ||
      !saveFormat_.sameLayout(backBuffer->pixelFormat())) {
    dropSave();
    // A failed creation draws nothing this frame and is tried again next.
    saveImage_ = createSaveImage(backBuffer, image_->size());
    if (!saveImage_) return;
    saveFormat_ = backBuffer->pixelFormat();
  }
  // Held sums: a mouse or hot spot near the range's ends puts the cursor far
  // off the buffer instead of wrapping round onto it. A position held at the
  // range's end is too far for any cursor picture to reach the buffer, so
  // the cut below is still the true one.
  savePosition_ = mouse - hotSpot_;
  Rect visible = image_->bounds().translated(savePosition_).intersect(backBuffer->bounds());
  if (visible.isEmpty()) return;
  savedArea_ = visible.translated(-savePosition_);
  backBuffer->copyTo(saveImage_, savedArea_.topLeft(), &visible, nullptr);
  saved_ = true;
  image_->copyTo(backBuffer, savePosition_, nullptr, nullptr);
}

void CursorOverlay::restoreBackground(Image* backBuffer) {
  if (!saveImage_ || !saved_ || !backBuffer) return;
  Rect bounds = backBuffer->bounds();
  saveImage_->copyTo(backBuffer, savePosition_ + savedArea_.topLeft(), &savedArea_, &bounds);
  saved_ = false;
}
