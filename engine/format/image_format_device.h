#pragma once
// One picture file format of the image format manager: it recognises its
// files by their first bytes and turns a stream into a new image. The
// manager reads only as many leading bytes as the largest header any
// device looks at, and offers them to the devices in registration order.

#include <cstdint>
#include <vector>

#include "engine/object/object.h"
#include "engine/string/string.h"

class BIStream;
class Image;

class ImageFormatDevice : public Object {
 public:
  String className() const override { return "ImageFormatDevice"; }

  // Whether the leading bytes (at least headerSize() of them) belong to
  // this format.
  virtual bool matches(const std::uint8_t* header) const = 0;
  // How many leading bytes matches looks at.
  virtual std::uint32_t headerSize() const = 0;
  // A new image holding one reference, which the caller owns, or null.
  virtual Image* read(BIStream& in) = 0;
  // Empties the list and appends what read gives when that is not null;
  // formats that can split a picture into several images override it.
  // Returns the list's new size.
  virtual std::int32_t readAll(BIStream& in, std::vector<Image*>& images);
  // The lower-case file extension, without the dot.
  virtual String extension() const = 0;
};
