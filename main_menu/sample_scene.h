#pragma once
// What the menu root shows until the real menus exist: a small patch of
// ground tiles lit by a beacon sprite, a crate drawn as a box, and the
// title and a hint in the style's fonts, all from the sample data tree and
// all drawn through the renderer, so that a started game shows that its
// display, renderer, fonts and data tree work.
//
// It stands in for a map as well: it hands the renderer its tiles and its
// one sprite, read from "art/tiles/<name>.zar" and "art/sprites/beacon_
// <layer>.zar". Pictures that are missing are simply not drawn.

#include <cstdint>

#include "engine/render/render_records.h"
#include "engine/string/string.h"

class Display;
class Font;
class Render;

class SampleScene : public RenderMapSource {
 public:
  // The fonts are those the style file names for "font_normal" and
  // "font_large"; none when the file or the key is missing.
  explicit SampleScene(const String& styleFile);
  SampleScene(const SampleScene&) = delete;
  SampleScene& operator=(const SampleScene&) = delete;
  ~SampleScene() override = default;

  // Draws the whole scene into the display's back buffer with the renderer,
  // which takes this scene as its map source for the call. Nothing without
  // a back buffer.
  void draw(Render& render, Display& display);

  std::uint16_t tileCount() override;
  TileData* loadTileData(std::uint16_t tileNumber) override;
  SpriteData* spriteData(std::uint16_t spriteNumber, std::uint16_t animationNumber) override;
  SpriteAnimation* loadAnimation(SpriteData* data) override;

  Font* normalFont() const { return normalFont_; }
  Font* largeFont() const { return largeFont_; }

 private:
  SpriteData beacon_;
  Font* normalFont_ = nullptr;
  Font* largeFont_ = nullptr;
};
