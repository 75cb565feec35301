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
  if (!saveImage_ || saveImage_->width() != image_->width() || saveImage_->height() != image_->height()) {
    dropSave();
    // A failed creation draws nothing this frame and is tried again next.
    saveImage_ = createSaveImage(backBuffer, image_->size());
    if (!saveImage_) return;
  }
  savePosition_ = Point(mouse.x - hotSpot_.x, mouse.y - hotSpot_.y);
  Rect cursorRect(savePosition_.x, savePosition_.y, savePosition_.x + image_->width(),
                  savePosition_.y + image_->height());
  Rect visible = cursorRect.intersect(backBuffer->bounds());
  if (visible.isEmpty()) return;
  savedArea_ = Rect(visible.left - savePosition_.x, visible.top - savePosition_.y, visible.right - savePosition_.x,
                    visible.bottom - savePosition_.y);
  backBuffer->copyTo(saveImage_, savedArea_.topLeft(), &visible, nullptr);
  saved_ = true;
  image_->copyTo(backBuffer, savePosition_, nullptr, nullptr);
}

void CursorOverlay::restoreBackground(Image* backBuffer) {
  if (!saveImage_ || !saved_ || !backBuffer) return;
  Rect bounds = backBuffer->bounds();
  saveImage_->copyTo(backBuffer, Point(savePosition_.x + savedArea_.left, savePosition_.y + savedArea_.top),
                     &savedArea_, &bounds);
  saved_ = false;
}
