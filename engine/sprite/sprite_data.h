#pragma once
// The sprite-data loader: reads an animation's "<spranim>" geometry block
// and its "<spranim_img>" picture block, and makes the empty animation a
// render cache loads pictures into. It holds no data of its own.
//
// "<spranim>" version 1: image offset (int32), name, u32 frame steps f; when
// f > 0, u32 directions d and f × d rectangles (left, top, right, bottom),
// step by step. "<spranim_img>" version 1: the four layer palettes, then
// for each step, direction and layer a presence byte, and for a present
// layer its x, y and a "<zar>" record. f and d come from the geometry.

#include <cstdint>

#include "engine/string/string.h"

class BIStream;
class SpriteAnimation;

class SpriteData {
 public:
  // Reads one "<spranim>" block. Another tag or version: the warning
  // "Unknown tile file type" and the fail bit, nothing read. A rectangle
  // whose right is left of its left, or bottom above its top, warns
  // "Sprite with bad screen extents" and stays as read. Frame counts the
  // bytes left cannot hold are refused (warning, fail bit) before anything
  // is made; steps without directions leave the animation without frames.
  static void readAnimation(SpriteAnimation& animation, BIStream& stream);
  // The same with the size of the stream's file measured before
  // (BIStream::fileSize), for a reader of many blocks from one file; the
  // refusals name that file.
  static void readAnimation(SpriteAnimation& animation, BIStream& stream, std::int32_t fileSize,
                            const String& file);
  // Reads one "<spranim_img>" block into an animation whose frames are laid
  // out: the palettes, then the present layers, each picture taking its
  // layer's palette. Another tag or version: the warning and the fail bit.
  // Reading stops at the first failed read.
  static void readImages(SpriteAnimation& animation, BIStream& stream);
  // A new animation (one reference, the caller's) with the source's steps
  // and directions and every frame rectangle, no pictures, default
  // palettes and nothing else set.
  static SpriteAnimation* createAnimation(const SpriteAnimation& source);
};

// What goes between a file's name and a warning about it: a reader given no
// name warns without one.
inline const char* fileSeparator(const String& file) { return file.isEmpty() ? "" : ": "; }
