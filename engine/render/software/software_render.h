#pragma once
// The renderer that draws the map into the display's back buffer with the
// ZAR pixel loops: tiles and sprite layers are ZAR pictures whose palettes
// carry the light and tint of the moment, so light costs one palette
// variant per combination rather than work per pixel. Only tiles with
// differing corner lights under smooth shading use the per-pixel shaded
// loops.

#include <cstdint>

#include "engine/render/render.h"

class Display;
class ImageZAR;
class SoftwareSpriteCache;
class SoftwareTileCache;
struct SpriteFrame;

// The three drawing switches of the options record ("render.aaTiles",
// "render.aaSprites", "render.smoothShade"), all on at start.
struct SoftwareRenderOptions {
  bool aaTiles = true;
  bool aaSprites = true;
  bool smoothShade = true;
};

class SoftwareRender : public Render {
 public:
  // Takes a reference to the display; the view is its back buffer.
  SoftwareRender(Display* display, RenderDevice* device);
  ~SoftwareRender() override;
  SoftwareRender(const SoftwareRender&) = delete;
  SoftwareRender& operator=(const SoftwareRender&) = delete;

  void drawTile(TileDrawRecord& record) override;
  // Nothing without an attached map.
  void precacheTiles(Status* progress) override;
  float tileAlphaAt(std::uint32_t tileNumber, Point at) override;
  void drawSprite(SpriteDrawRecord& record) override;
  float spriteAlphaAt(SpriteDrawRecord& record, Point at) override;
  void drawBox3D(const Box3D& box, const IsoProjection& projection, const ColorVector& colour,
                 bool filled) override;
  void drawText(DrawContext* context, const FontHolder* fontSource, const String& text, Point at,
                const ColorVector& colour) override;
  void drawSpriteToContext(DrawContext* context, SpriteDrawRecord& record) override;
  // Deletes both caches and, with a map attached, makes new empty ones.
  void purge() override;

  void setOptions(const SoftwareRenderOptions& options) { options_ = options; }
  const SoftwareRenderOptions& options() const { return options_; }
  Display* display() const { return display_; }
  SoftwareTileCache* tileCache() const { return tileCache_; }
  SoftwareSpriteCache* spriteCache() const { return spriteCache_; }

 private:
  // The frame the record names, or null when anything is missing.
  const SpriteFrame* findFrame(const SpriteDrawRecord& record);
  void drawLayers(DrawContext* context, const SpriteFrame& frame, Point at, const SpriteDrawRecord& record,
                  bool withFade);
  // Draws through the context once per clip rectangle, or straight into
  // the back buffer without one.
  void drawImage(DrawContext* context, ImageZAR* picture, Point at, const Rect* source);
  void drawLine(Point from, Point to, Color32 colour);
  void fillPolygon(const Point* corners, Color32 colour);

  Display* display_;
  SoftwareTileCache* tileCache_ = nullptr;
  SoftwareSpriteCache* spriteCache_ = nullptr;
  SoftwareRenderOptions options_;
};
