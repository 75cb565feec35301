#pragma once
// The renderer interface: the map, the entities and the window toolkit draw
// their tiles, sprites, boxes and text through it, and the map's pick tests
// ask it whether a tile or sprite is opaque under the mouse.

#include <cstdint>

#include "engine/display/rect_list.h"
#include "engine/image/color_vector.h"
#include "engine/image/rect.h"
#include "engine/object/object.h"
#include "engine/render/render_records.h"
#include "engine/report/once_per_index.h"

class DrawContext;
class Font;
class Image;
class IsoProjection;
class MapManager;
class RenderDevice;
class Status;

// A box in world space; the leading word is not read by the renderers.
struct Box3D {
  std::int32_t unused = 0;
  std::int32_t minX = 0, minY = 0, minZ = 0;
  std::int32_t maxX = 0, maxY = 0, maxZ = 0;
};

// What drawText takes its font from.
struct FontHolder {
  Font* font = nullptr;
};

// White lights for sprite records that carry none.
extern ColorVector defaultSpriteLights[4];

class Render : public Object {
 public:
  String className() const override { return "Render"; }

  virtual void drawTile(TileDrawRecord& record) = 0;
  // Loads every tile of the map into the caches, reporting (i, count) after
  // each tile number i.
  virtual void precacheTiles(Status* progress) = 0;
  // Alpha 0 to 1 of the tile's first picture at a point relative to it.
  virtual float tileAlphaAt(std::uint32_t tileNumber, Point at) = 0;
  virtual void drawSprite(SpriteDrawRecord& record) = 0;
  virtual float spriteAlphaAt(SpriteDrawRecord& record, Point at) = 0;
  virtual void drawBox3D(const Box3D& box, const IsoProjection& projection, const ColorVector& colour,
                         bool filled) = 0;
  virtual void drawText(DrawContext* context, const FontHolder* fontSource, const String& text, Point at,
                        const ColorVector& colour) = 0;
  virtual void drawSpriteToContext(DrawContext* context, SpriteDrawRecord& record) = 0;
  // Destroys the caches and, with a map attached, makes new empty ones.
  virtual void purge() = 0;
  virtual void endMapPass() {}
  // True makes the map pass draw every tile rather than the dirty ones.
  virtual bool needsFullRedraw() { return false; }
  virtual void beginDraw() {}
  virtual void endDraw() {}
  // A plain context over the target; the caller deletes it.
  virtual DrawContext* createDrawContext(Image* target, const RectList& clip, Point origin);
  // Halves round toward zero.
  virtual void setViewCentred(const Rect& rect);
  virtual void setViewTopLeft(const Rect& rect);

  // Made by this device; not retained.
  RenderDevice* device = nullptr;
  Rect viewRect;
  Point viewOffset;
  Point viewOrigin;
  // Set by the caller around beginDraw and endDraw; not owned; may be null.
  DrawContext* drawContext = nullptr;
  // The map drawn, set by the map when it takes the renderer; not owned.
  // The caches load tiles and sprite pictures through its tables.
  MapManager* map = nullptr;

 protected:
  // "Missing tile data" for a tile the caches cannot give, once a tile
  // number until forgetMissingTiles: the pick test asks for the tile under
  // the mouse every frame.
  void warnMissingTileData(const char* source, std::int32_t line, std::uint16_t tileNumber);
  // For new caches (another map, or the same one loaded again).
  void forgetMissingTiles() { missingTileWarned_.clear(); }

 private:
  OncePerIndex missingTileWarned_;
};

// A renderer that draws nothing: for start-up seams and tests.
class NullRender : public Render {
 public:
  void drawTile(TileDrawRecord&) override {}
  void precacheTiles(Status*) override {}
  float tileAlphaAt(std::uint32_t, Point) override { return 0.0f; }
  void drawSprite(SpriteDrawRecord&) override {}
  float spriteAlphaAt(SpriteDrawRecord&, Point) override { return 0.0f; }
  void drawBox3D(const Box3D&, const IsoProjection&, const ColorVector&, bool) override {}
  void drawText(DrawContext*, const FontHolder*, const String&, Point, const ColorVector&) override {}
  void drawSpriteToContext(DrawContext*, SpriteDrawRecord&) override {}
  void purge() override {}
};
