#pragma once
// The renderer that draws with Direct3D 7 on a DirectDraw 7 display: tile
// and sprite pictures become textures on first use and stay in its caches;
// tiles draw at once through the display, everything else becomes a render
// item. Also its font, its drawing context and its two caches.

#include <cstdint>
#include <vector>

#include "engine/display/draw_context.h"
#include "engine/render/directx7/dd7_texture.h"
#include "engine/render/render.h"
#include "engine/render/software/software_caches.h"

class DD7Display;
class ImageZAR;
class DD7Direct3D;

class DD7Font : public Object {
 public:
  ~DD7Font() override;
  String className() const override { return "DD7Font"; }
  std::uint32_t memoryUsage() const override { return 4; }
  // A font whose atlas is made of the picture, or null.
  static DD7Font* create(DD7Direct3D& display, Image* image);

  DD7Texture* texture = nullptr;
  // x0, y0, x1, y1 per glyph from the space upward.
  std::vector<float> glyphBoxes;
  std::vector<std::uint16_t> unused;
  std::int32_t unusedCount = 0;
};

// The tile textures: per tile number a value owning one slot per picture.
struct TileTextures {
  explicit TileTextures(std::uint32_t count) : textures(count, nullptr) {}
  std::vector<DD7Texture*> textures;
};

class DirectX7TileCache : public SoftwareTileCache {
 public:
  DirectX7TileCache(MapManager* map, std::uint32_t budget, std::uint32_t indexSize);
  ~DirectX7TileCache() override;
  // Releases every texture and empties the pool.
  void releaseTextures();
  TileTextures* entry(std::uint32_t tileNumber) const;

  HashPool tileTextures;
};

class DirectX7SpriteCache : public SoftwareSpriteCache {
 public:
  DirectX7SpriteCache(MapManager* map, std::uint32_t budget, std::uint32_t indexSize)
      : SoftwareSpriteCache(map, budget, indexSize) {}
  ~DirectX7SpriteCache() override;
  // Releases the layer textures of every cached animation.
  void purgeTextures();

 protected:
  Object* load(std::uint32_t id) override;
  void onRemove(const Entry& entry) override;
};

class DirectX7Render;

class DX7DrawContext : public DrawContext {
 public:
  DX7DrawContext(Image* target, const RectList& clip, Point origin, DirectX7Render* render)
      : DrawContext(target, clip, origin), render(render) {}
  // Copies keep the renderer: into place (from another of its contexts),
  // for a child area, and whole.
  void copyFrom(const DrawContext& other) override {
    DrawContext::copyFrom(other);
    if (const auto* hardware = dynamic_cast<const DX7DrawContext*>(&other)) render = hardware->render;
  }
  DrawContext* subContext(const Rect& area) const override {
    return new DX7DrawContext(target, clip.translated(-area.topLeft()), origin + area.topLeft(), render);
  }
  DrawContext* clone() const override { return new DX7DrawContext(target, clip, origin, render); }
  DirectX7Render* render;
};

class DirectX7Render : public Render {
 public:
  DirectX7Render(DD7Display* display, RenderDevice* device);
  ~DirectX7Render() override;

  void drawTile(TileDrawRecord& record) override;
  void precacheTiles(Status* progress) override;
  float tileAlphaAt(std::uint32_t tileNumber, Point at) override;
  void drawSprite(SpriteDrawRecord& record) override;
  float spriteAlphaAt(SpriteDrawRecord& record, Point at) override;
  void drawBox3D(const Box3D& box, const IsoProjection& projection, const ColorVector& colour, bool filled) override;
  void drawText(DrawContext* context, const FontHolder* fontSource, const String& text, Point at,
                const ColorVector& colour) override;
  void drawSpriteToContext(DrawContext* context, SpriteDrawRecord& record) override;
  void purge() override;
  bool needsFullRedraw() override;
  void beginDraw() override;
  DrawContext* createDrawContext(Image* target, const RectList& clip, Point origin) override;

  void purgeTextures();
  void releaseSurfaces();
  void restoreSurfaces();
  void addText(const String& text, Point at, Color32 colour, const Rect* clip);
  DD7Font* loadFont(const String& path);

  void drawLine(Point from, Point to, Color32 colour, const Rect* clip, std::int32_t flags);
  void drawRect(const Rect& rect, Color32 colour, bool outline, const Rect* clip, std::int32_t flags);
  void drawTextureRect(const Rect& rect, Color32 colour, DD7Texture* texture, const Rect* sourceRect,
                       const Rect* clip, std::int32_t flags);
  void drawTextureTriangle(const std::int32_t corners[3][3], const Color32 colours[3], DD7Texture* texture,
                           const std::int32_t texCoords[3][2], const Rect* clip, std::int32_t flags);
  void drawFlatTriangle(const std::int32_t corners[3][3], const Color32 colours[3], const Rect* clip,
                        std::int32_t flags);

  // The screen position of a record position.
  Point screenPosition(std::int32_t x, std::int32_t y) const;
  DD7Direct3D& side() const;

  DD7Font* font = nullptr;
  DD7Display* display = nullptr;
  DirectX7TileCache* tileCache = nullptr;
  DirectX7SpriteCache* spriteCache = nullptr;

 private:
  DD7Texture* makePictureTexture(ImageZAR* picture, bool spriteLayer);
  void addTileTexture(DD7Texture* texture);
};
