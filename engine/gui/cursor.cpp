/*
 * Keeps one counted reference to the cursor's picture, if it has one.
 */
#include "engine/gui/cursor.h"

#include "engine/image/image.h"

Cursor::Cursor(Image* image, Color32 keyColor, Point hotSpot) : keyColor_(keyColor), hotSpot_(hotSpot), image_(image) {
  if (image_) image_->retain();
}

Cursor::~Cursor() {
  if (image_) image_->release();
}

void Cursor::setImage(Image* image, Color32 keyColor) {
  // Retaining first keeps the picture alive when the same one is set again.
  if (image) image->retain();
  if (image_) image_->release();
  image_ = image;
  keyColor_ = keyColor;
}

Cursor* Cursor::clone() const { return new Cursor(image_, keyColor_, hotSpot_); }
