#pragma once
// The render items of the hardware renderer: small objects that hold one
// primitive, draw themselves with the display's device as they are made
// (text waits for the flush), and stay in the frame's render list until it
// is flushed. Also the polygon clipper they share.

#include <algorithm>
#include <cstdint>

#include "engine/image/color32.h"
#include "engine/image/color_vector.h"
#include "engine/image/iso_projection.h"
#include "engine/image/rect.h"
#include "engine/render/render_records.h"
#include "engine/sprite/sprite_animation.h"
#include "engine/string/string.h"
#include "platform/d3d7/d3d7.h"

class DD7Direct3D;
class DD7Font;
class DD7Texture;
class RectList;

class RenderItem {
 public:
  virtual ~RenderItem() = default;
  virtual const char* name() const = 0;
  virtual void draw(DD7Direct3D& display, plat::IDirect3DDevice7* device) = 0;
  RenderItem* next = nullptr;
};

class RenderItem_Sprite : public RenderItem {
 public:
  ~RenderItem_Sprite() override;
  const char* name() const override { return "Sprite"; }
  void draw(DD7Direct3D& display, plat::IDirect3DDevice7* device) override;
  std::int32_t x = 0, y = 0;
  SpriteAnimation* animation = nullptr;  // retained
  const SpriteFrame* frame = nullptr;
  LayerTint layerTints[4];
  float opacity = 1;
  std::uint8_t behind = 0;
  ColorVector light;
  Rect clip;
};

// What the two box kinds share: the box in world units (x0, y0, z0, x1,
// y1, z1), its colour, the screen offset of the view centre and the
// projection that places its corners.
class ProjectedBoxItem : public RenderItem {
 public:
  float box[6] = {};
  Color32 colour;
  float screenOffset[2] = {};
  float zero = 0;
  IsoProjection projection;
  Rect clip;
};

// The pulsing highlight: the box grown along x and z by up to size on
// each side, and back.
class RenderItem_HiliteBox : public ProjectedBoxItem {
 public:
  const char* name() const override { return "HiliteBox"; }
  void draw(DD7Direct3D& display, plat::IDirect3DDevice7* device) override;
  float size = 0;
};

class RenderItem_Box3D : public ProjectedBoxItem {
 public:
  const char* name() const override { return "Box3D"; }
  void draw(DD7Direct3D& display, plat::IDirect3DDevice7* device) override;
};

class RenderItem_TextureRect : public RenderItem {
 public:
  const char* name() const override { return "TextureRect"; }
  void draw(DD7Direct3D& display, plat::IDirect3DDevice7* device) override;
  Rect rect;
  Color32 colour;
  DD7Texture* texture = nullptr;
  float sourceRect[4] = {};
  std::int32_t flags = 0;
  Rect clip;
};

class RenderItem_FlatRect : public RenderItem {
 public:
  const char* name() const override { return "FlatRect"; }
  void draw(DD7Direct3D& display, plat::IDirect3DDevice7* device) override;
  Rect rect;
  Color32 colour;
  std::int32_t flags = 0;
  Rect clip;
};

class RenderItem_TextureTrig : public RenderItem {
 public:
  const char* name() const override { return "TextureTrig"; }
  void draw(DD7Direct3D& display, plat::IDirect3DDevice7* device) override;
  std::int32_t corners[3][3] = {};
  Color32 colours[3];
  DD7Texture* texture = nullptr;
  float texCoords[3][2] = {};
  std::int32_t flags = 0;
  Rect clip;
};

class RenderItem_FlatTrig : public RenderItem {
 public:
  const char* name() const override { return "FlatTrig"; }
  void draw(DD7Direct3D& display, plat::IDirect3DDevice7* device) override;
  std::int32_t corners[3][3] = {};
  Color32 colours[3];
  std::int32_t flags = 0;
  Rect clip;
};

class RenderItem_FlatLine : public RenderItem {
 public:
  const char* name() const override { return "FlatLine"; }
  void draw(DD7Direct3D& display, plat::IDirect3DDevice7* device) override;
  Point from, to;
  Color32 colour;
  std::int32_t flags = 0;
  Rect clip;
};

class RenderItem_String : public RenderItem {
 public:
  ~RenderItem_String() override;
  const char* name() const override { return "String"; }
  void draw(DD7Direct3D& display, plat::IDirect3DDevice7* device) override;
  // The glyphs a text of the length draws: six vertices a glyph, and no
  // more than 32700 vertices at once, so a longer text is cut. Counted
  // without multiplying the length, which no length may overflow.
  static constexpr std::int32_t maxGlyphs = 32700 / 6;
  static std::int32_t glyphsDrawn(std::uint32_t textLength) {
    return static_cast<std::int32_t>(std::min(textLength, static_cast<std::uint32_t>(maxGlyphs)));
  }
  DD7Font* font = nullptr;  // retained
  std::int32_t x = 0, y = 0;
  Color32 colour;
  String text;
  std::int32_t zero = 0;
  Rect clip;
};

class RenderList {
 public:
  RenderList() = default;
  ~RenderList() { clear(); }
  RenderList(const RenderList&) = delete;
  RenderList& operator=(const RenderList&) = delete;

  // Pushes a drawn item on the front of items; the list owns it.
  void addItem(RenderItem* item);
  // Pushes the item and has it draw itself with the display's device (when
  // there is one).
  void addDrawn(DD7Direct3D& display, RenderItem* item);
  // Appends a text item, drawn at the flush.
  void addString(RenderItem_String* item);
  // Clears the region, resets the depth and render states and forgets the
  // last drawn kind.
  void beginFrame(DD7Direct3D& display, const RectList& clipList);
  // Draws the text items; false when nothing was drawn.
  bool flush(DD7Direct3D& display);
  void clear();

  RenderItem_String* strings = nullptr;
  RenderItem* items = nullptr;
  RenderItem_String* stringsTail = nullptr;
};

// Vertices of the textured layout.
using TexturedVertex = plat::D3DTLVERTEX_TEX1;
using FlatVertex = plat::D3DTLVERTEX_FLAT;

// Cuts the polygon's triangles (i, i + 1, i + 2) to the clip rectangle and
// draws each remainder as an indexed fan. A null clip reuses the last one
// given.
void drawClippedPolygon(plat::IDirect3DDevice7* device, const FlatVertex* vertices, int n, const Rect* clip);
void drawClippedTexturedPolygon(plat::IDirect3DDevice7* device, const TexturedVertex* vertices, int n,
                                const Rect* clip);
// The same for the tile draw, with its own kept planes.
void drawClippedTileTriangles(plat::IDirect3DDevice7* device, const TexturedVertex* vertices, int n,
                              const Rect& clip);
// Forgets the kept clip planes (a frame's first scene).
void resetClipPlanes();
