#pragma once
// A mouse cursor as a picture and the pixel of it that lies under the
// mouse position.

#include "engine/image/color32.h"
#include "engine/image/rect.h"
#include "engine/object/object.h"

class Image;

class Cursor : public Object {
 public:
  Cursor() = default;
  // Takes a reference to the image.
  Cursor(Image* image, Color32 keyColor, Point hotSpot);
  // Releases the image.
  ~Cursor() override;
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;

  // Releases the old image and takes a reference to the new one.
  void setImage(Image* image, Color32 keyColor);
  // A new cursor with the same image, colour and hot spot.
  Cursor* clone() const;

  Image* image() const { return image_; }
  Point hotSpot() const { return hotSpot_; }
  Color32 keyColor() const { return keyColor_; }

 private:
  // Carried for the displays; no drawing reads it.
  Color32 keyColor_ = Color32::black;
  Point hotSpot_;
  Image* image_ = nullptr;
};
