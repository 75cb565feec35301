/*
 * Turns draw records and flat shapes into Direct3D 7 work. Pictures come from the software caches,
 * become textures on first draw and are then found again by tile number or in the sprite's own
 * layer. Tiles go straight to the display's 3D side, while sprites, boxes, text and shapes are
 * queued there as render items; drawSpriteToContext instead copies pixels into an image. The
 * caches are built by purge, and only when a map is set, so the draws that need them check first.
 * Texture references are counted by hand: whoever empties or replaces a slot must release what it
 * held.
 */
#include "engine/render/directx7/directx7_render.h"

#include <algorithm>
#include <limits>

#include "engine/format/image_format_manager.h"
#include "engine/gui/status.h"
#include "engine/image/image_zar.h"
#include "engine/image/palette.h"
#include "engine/image/zar_draw_state.h"
#include "engine/map/map_manager.h"
#include "engine/map/tile.h"
#include "engine/render/directx7/dd7_direct3d.h"
#include "engine/report/error_record.h"
#include "engine/sprite/sprite_animation.h"

using namespace plat;

namespace {

// The negated test sends NaN to 0 along with zero and negatives, since a cast of NaN to an integer
// is undefined. Fractions are cut, not rounded: 0.5 gives 127.5 and so 127, while 2.0 gives 510
// and is held at 255.
std::uint8_t clampedByte(float unit) {
  float scaled = unit * 255.0f;
  if (!(scaled > 0.0f)) return 0;
  return scaled >= 255.0f ? 255 : static_cast<std::uint8_t>(scaled);
}

const SpriteFrame* findFrame(SpriteAnimation* animation, const SpriteDrawRecord& record) {
  return animation ? animation->frame(record.frame, record.direction) : nullptr;
}

}  // namespace

// --- Font

DD7Font::~DD7Font() {
  if (texture) texture->release();
}

// The caller owns the font returned. When the texture cannot be made, the half-built font is
// released, which its destructor allows for by testing the texture.
DD7Font* DD7Font::create(DD7Direct3D& display, Image* image) {
  auto* font = new DD7Font;
  font->texture = display.createFontTexture(image, font->glyphBoxes);
  if (!font->texture) {
    font->release();
    return nullptr;
  }
  return font;
}

// --- Caches

DirectX7TileCache::DirectX7TileCache(MapManager* map, std::uint32_t budget, std::uint32_t indexSize)
    : SoftwareTileCache(map, budget, indexSize) {
  // Tile numbers are spread over 2087 chains, so tiles 5 and 2092 share chain 5 and are told apart
  // by key.
  tileTextures.init(2087);
}

// The pool does not free its values, so they must go here, before the pool member itself is
// destroyed.
DirectX7TileCache::~DirectX7TileCache() { releaseTextures(); }

TileTextures* DirectX7TileCache::entry(std::uint32_t tileNumber) const {
  HashPool::Node* node = tileTextures.find(tileNumber);
  return node ? static_cast<TileTextures*>(node->value) : nullptr;
}

// Frees what the nodes point to first and empties the pool last; flushing first would lose the
// only pointers to the TileTextures. Afterwards entry finds nothing and drawTile makes the
// textures again.
void DirectX7TileCache::releaseTextures() {
  for (std::int32_t i = 0; i < tileTextures.bucketCount; ++i) {
    for (HashPool::Node* node = tileTextures.buckets[i]; node; node = node->next) {
      auto* value = static_cast<TileTextures*>(node->value);
      if (!value) continue;
      for (DD7Texture* texture : value->textures) {
        if (texture) texture->release();
      }
      delete value;
      node->value = nullptr;
    }
  }
  tileTextures.flush();
}

// Must run in this destructor: once the base destructor has begun, virtual calls no longer reach
// this class's onRemove, and the layer textures would be left unreleased.
DirectX7SpriteCache::~DirectX7SpriteCache() { purgeTextures(); }

// Lets the software cache load the animation, then replaces its usage with the base cost plus two
// bytes per pixel of each layer that has a picture. A 64 by 32 layer adds 4096.
Object* DirectX7SpriteCache::load(std::uint32_t id) {
  auto* animation = static_cast<SpriteAnimation*>(SoftwareSpriteCache::load(id));
  if (!animation) return nullptr;
  // Counted as the 16-bit textures that will be made of its pictures. A
  // picture's size is read as the file gives it: the sum is kept wide and
  // an animation past the count's range holds its top.
  std::uint64_t usage = SpriteAnimation::baseUsage;
  constexpr std::uint64_t most = std::numeric_limits<std::uint32_t>::max();
  for (auto& step : animation->frames) {
    for (auto& frame : step) {
      for (auto& layer : frame.layers) {
        if (!layer.image || usage >= most) continue;
        // A negative size counts as 0; converted directly to unsigned 64 bits it would become
        // enormous.
        const auto width = static_cast<std::uint64_t>(std::max(layer.image->width(), 0));
        const auto height = static_cast<std::uint64_t>(std::max(layer.image->height(), 0));
        // Both sizes are below 2^31, so the doubled product stays below 2^63 and adding a usage of
        // at most 2^32 - 1 cannot wrap before min is taken.
        usage = std::min(most, usage + width * height * 2);
      }
    }
  }
  animation->usage = static_cast<std::uint32_t>(usage);
  return animation;
}

namespace {

// Clearing the pointer after the release makes a second call harmless and tells drawSprite to make
// the texture again.
void releaseLayerTextures(SpriteAnimation* animation) {
  for (auto& step : animation->frames) {
    for (auto& frame : step) {
      for (auto& layer : frame.layers) {
        if (layer.texture) layer.texture->release();
        layer.texture = nullptr;
      }
    }
  }
}

}  // namespace

// The cast relies on this cache holding what load returns, which is a SpriteAnimation.
void DirectX7SpriteCache::onRemove(const Entry& entry) {
  releaseLayerTextures(static_cast<SpriteAnimation*>(entry.object));
}

void DirectX7SpriteCache::purgeTextures() {
  forEachEntry([](Entry& entry) { releaseLayerTextures(static_cast<SpriteAnimation*>(entry.object)); });
}

// --- Renderer

DirectX7Render::DirectX7Render(DD7Display* owner, RenderDevice* maker) {
  // The display must be set before loadFont, which reaches the 3D side through it. The reference
  // taken here is given back at the end of the destructor.
  device = maker;
  display = owner;
  display->retain();
  purge();
  display->setRender(this);
  // May be null when the picture or its texture cannot be had; addText then drops its text and the
  // rest still draws.
  font = loadFont("gui/font/kez_ui_black.png");
}

DirectX7Render::~DirectX7Render() {
  // The display is told to forget this renderer before the caches go, and is released last, so
  // that the textures are let go while the display that made them is still held.
  if (font) font->release();
  display->setRender(nullptr);
  delete tileCache;
  delete spriteCache;
  display->release();
}

DD7Direct3D& DirectX7Render::side() const { return *DD7Direct3D::of(display); }

// Record positions are relative to the centre of the view. With no drawing context and a 640 by
// 480 view at (0, 0), record position (10, -20) becomes (330, 220). With a context, its origin
// takes the place of the view's corner. beginDraw works out the same centre and must stay in step
// with this.
Point DirectX7Render::screenPosition(std::int32_t x, std::int32_t y) const {
  Point o = drawContext ? drawContext->origin : Point(viewRect.left, viewRect.top);
  const Point half(static_cast<std::int32_t>(viewRect.width() / 2),
                   static_cast<std::int32_t>(viewRect.height() / 2));
  return Point(x, y) + o + half;
}

// Palette effects stay on the picture's palette between uses: drawSpriteToContext leaves its tint
// and light there. They are reset first so that they are not baked into the texture. Sprite layers
// then get a fixed colorize, which tile pictures do not. The caller owns the result, which may be
// null.
DD7Texture* DirectX7Render::makePictureTexture(ImageZAR* picture, bool spriteLayer) {
  if (!picture) return nullptr;
  if (Palette* palette = picture->palette()) {
    palette->resetEffects();
    if (spriteLayer) palette->setColorize(ColorVector{1.0f, 1.0f, 1.0f}, 1.0f, 0.3f);
  }
  return side().createTextureFromZAR(picture);
}

// Takes over the caller's reference whatever happens: the texture ends up in its slot or is
// released. Its cacheKey, cacheIndex and cacheCount must be filled in beforehand.
void DirectX7Render::addTileTexture(DD7Texture* texture) {
  if (TileTextures* value = tileCache->entry(texture->cacheKey)) {
    if (texture->cacheIndex < value->textures.size()) {
      // A texture made again for a filled slot replaces the old one, whose reference would
      // otherwise be lost.
      if (value->textures[texture->cacheIndex]) value->textures[texture->cacheIndex]->release();
      value->textures[texture->cacheIndex] = texture;
      return;
    }
    texture->release();
    return;
  }
  // Taking the larger number keeps the index inside the vector: count 4 with index 0 gives 4
  // slots, count 0 with index 2 gives 3.
  auto* value = new TileTextures(std::max<std::uint32_t>(texture->cacheCount, texture->cacheIndex + 1));
  value->textures[texture->cacheIndex] = texture;
  // A negative result means the pool has no buckets; nothing else holds the texture or the value
  // then, so both are freed here.
  if (tileCache->tileTextures.add(texture->cacheKey, value) < 0) {
    reportWarning("directx7_render", __LINE__, "could not add Texture to cache");
    texture->release();
    delete value;
  }
}

void DirectX7Render::drawTile(TileDrawRecord& record) {
  // The caches load through the map: without one they are not touched.
  if (!tileCache || !map) return;
  DD7Texture* texture = nullptr;
  TileTextures* entry = tileCache->entry(record.tileNumber);
  // The frame counter runs on freely and wraps over the slots: counter 7 with 3 pictures picks
  // slot 1.
  if (entry && !entry->textures.empty()) texture = entry->textures[record.frameCounter % entry->textures.size()];
  if (!texture) {
    TileData* tile = tileCache->getTile(record.tileNumber);
    if (!tile) return;
    auto n = static_cast<std::uint32_t>(tile->images.size());
    // Makes textures for the tile's whole set of pictures, not just the wanted frame, so that
    // later frames of an animated tile find theirs ready.
    for (std::uint32_t i = 0; i < n; ++i) {
      ImageZAR* picture = tile->images[i];
      if (!picture) continue;
      DD7Texture* made = makePictureTexture(picture, false);
      if (!made) continue;
      // Offsets repeat when there are fewer of them than pictures: with 2 offsets, picture 3 uses
      // offset 1. A tile without offsets is drawn at its plain position.
      Point offset = tile->offsets.empty() ? Point() : tile->offsets[i % tile->offsets.size()];
      made->offsetX = offset.x;
      made->offsetY = offset.y;
      made->cacheKey = record.tileNumber;
      made->cacheIndex = i;
      made->cacheCount = n;
      addTileTexture(made);
    }
    // The picture of this frame, not the last one made.
    entry = tileCache->entry(record.tileNumber);
    if (!entry || entry->textures.empty()) return;
    texture = entry->textures[record.frameCounter % entry->textures.size()];
    if (!texture) return;
  }
  Point at = screenPosition(record.x, record.y);
  at = at + Point(texture->offsetX, texture->offsetY);
  // The record is packed: its colour is copied out before it is bound.
  ColorVector tint = record.tint;
  side().drawTileTexture(texture, at, tint, record.tintAmount, record.cornerLights, record.cutAway != 0, viewRect);
}

void DirectX7Render::precacheTiles(Status* progress) {
  if (!map || !tileCache) return;
  const std::uint32_t n = map->tileCount();
  for (std::uint32_t t = 0; t < n; ++t) {
    if (TileData* tile = tileCache->getTile(static_cast<std::uint16_t>(t))) {
      auto k = static_cast<std::uint32_t>(tile->images.size());
      for (std::uint32_t j = 0; j < k; ++j) {
        // Looked up again for each picture, because addTileTexture creates the entry when the
        // tile's first texture is stored. Slots already filled are skipped, so a repeated precache
        // does not remake them.
        TileTextures* entry = tileCache->entry(t);
        if (!tile->images[j] || (entry && j < entry->textures.size() && entry->textures[j])) continue;
        DD7Texture* made = makePictureTexture(tile->images[j], false);
        if (!made) continue;
        Point offset = tile->offsets.empty() ? Point() : tile->offsets[j % tile->offsets.size()];
        made->offsetX = offset.x;
        made->offsetY = offset.y;
        made->cacheKey = t;
        made->cacheIndex = j;
        made->cacheCount = k;
        addTileTexture(made);
      }
    }
    if (progress) progress->setProgress(static_cast<std::int32_t>(t), static_cast<std::int32_t>(n));
  }
}

// Reads the tile's first picture whatever frame is showing, and needs no texture. The point is in
// that picture's own pixels. The result runs from 0 to 1, so an alpha byte of 51 gives 0.2; a tile
// without data is reported and counts as clear.
float DirectX7Render::tileAlphaAt(std::uint32_t tileNumber, Point at) {
  if (!tileCache || !map) return 0.0f;
  TileData* tile = tileCache->getTile(static_cast<std::uint16_t>(tileNumber));
  if (!tile) {
    warnMissingTileData("directx7_render", __LINE__, static_cast<std::uint16_t>(tileNumber));
    return 0.0f;
  }
  if (tile->images.empty() || !tile->images[0]) return 0.0f;
  return tile->images[0]->getPixelClipped(at).a * (1.0f / 255.0f);
}

void DirectX7Render::drawSprite(SpriteDrawRecord& record) {
  if (!spriteCache || !map) return;
  SpriteAnimation* animation = spriteCache->getAnimation(record.spriteNumber, record.animationNumber);
  const SpriteFrame* frame = findFrame(animation, record);
  if (!frame) return;
  // Writes the default into the caller's record, which keeps it after the call. Lights given by
  // the caller are read here at index 0, but drawSpriteToContext reads four.
  if (!record.lights) record.lights = defaultSpriteLights;
  // The frame belongs to the cached animation, and its layers are where the textures are kept.
  // Only the frame being drawn gets textures, and a layer whose texture could not be made is tried
  // again at the next draw.
  auto* editable = const_cast<SpriteFrame*>(frame);
  for (auto& layer : editable->layers) {
    if (layer.image && !layer.texture) layer.texture = makePictureTexture(layer.image, true);
  }
  auto* item = new RenderItem_Sprite;
  Point at = screenPosition(record.x, record.y);
  item->x = at.x;
  item->y = at.y;
  item->animation = animation;
  // The item is queued and also points at a frame inside the animation, so it holds a reference in
  // case the cache drops the animation first.
  animation->retain();
  item->frame = frame;
  for (int i = 0; i < 4; ++i) item->layerTints[i] = record.layerTints ? record.layerTints[i] : LayerTint{};
  item->opacity = record.opacity;
  item->behind = record.behind;
  item->light = record.lights[0];
  item->clip = viewRect;
  side().renderList.addDrawn(side(), item);
}

float DirectX7Render::spriteAlphaAt(SpriteDrawRecord& record, Point at) {
  if (!spriteCache || !map) return 0.0f;
  const SpriteFrame* frame = findFrame(spriteCache->getAnimation(record.spriteNumber, record.animationNumber), record);
  if (!frame) return 0.0f;
  // The first layer, in layer order, that is not clear at the point
  // answers, as the software renderer's pick test does.
  for (const auto& layer : frame->layers) {
    if (!layer.image) continue;
    // Moves the point into the layer's own pixels: point (10, 10) on a layer placed at (4, 2)
    // reads pixel (6, 8).
    Point local = at - Point(layer.x, layer.y);
    std::uint8_t alpha = layer.image->getPixelClipped(local).a;
    if (alpha != 0) return alpha * (1.0f / 255.0f);
  }
  return 0.0f;
}

void DirectX7Render::drawBox3D(const Box3D& box, const IsoProjection& projection, const ColorVector& colour, bool) {
  auto* item = new RenderItem_Box3D;
  item->colour = Color32::rgb(clampedByte(colour.r), clampedByte(colour.g), clampedByte(colour.b), 255);
  // The box is stored unprojected, lowest corner first, together with the projection and half the
  // view size, so the item has what it needs to place it on the screen later.
  item->box[0] = static_cast<float>(box.minX);
  item->box[1] = static_cast<float>(box.minY);
  item->box[2] = static_cast<float>(box.minZ);
  item->box[3] = static_cast<float>(box.maxX);
  item->box[4] = static_cast<float>(box.maxY);
  item->box[5] = static_cast<float>(box.maxZ);
  Rect clip = viewRect;
  if (drawContext) drawContext->bounds(clip);
  item->clip = clip;
  item->screenOffset[0] = static_cast<float>(viewRect.width() / 2);
  item->screenOffset[1] = static_cast<float>(viewRect.height() / 2);
  item->projection = projection;
  side().renderList.addDrawn(side(), item);
}

// A channel brighter than full clamps to 255 rather than wrapping round to
// a dark value.
void DirectX7Render::drawText(DrawContext* context, const FontHolder*, const String& text, Point at,
                              const ColorVector& colour) {
  Color32 c = Color32::rgb(clampedByte(colour.r), clampedByte(colour.g), clampedByte(colour.b), 255);
  // A context shifts the text by its origin. No clip is passed on, so addText falls back to the
  // bounds of the back buffer.
  Point origin = context ? context->origin : Point();
  addText(text, at + origin, c, nullptr);
}

void DirectX7Render::addText(const String& text, Point at, Color32 colour, const Rect* clip) {
  if (!font) return;
  auto* item = new RenderItem_String;
  item->font = font;
  // The queued item holds its own reference, so the font can be replaced before the text is drawn.
  font->retain();
  item->x = at.x;
  item->y = at.y;
  item->colour = colour;
  item->text = text;
  Image* back = display->getBackBuffer();
  item->clip = clip ? *clip : (back ? back->bounds() : Rect());
  side().renderList.addString(item);
}

// Draws in software: the layers' pictures are copied into the context's target image and no
// texture is used. Any lights and layer tints in the record must have four entries.
void DirectX7Render::drawSpriteToContext(DrawContext* context, SpriteDrawRecord& record) {
  if (!spriteCache || !map || !context) return;
  const SpriteFrame* frame = findFrame(spriteCache->getAnimation(record.spriteNumber, record.animationNumber), record);
  if (!frame) return;
  Point base = Point(record.x, record.y) + Point(frame->left, frame->top);
  if (!record.lights) record.lights = defaultSpriteLights;
  // One light is used for the whole sprite: the mean of the four, with each channel capped at 2.
  // Red values 1, 1, 2 and 2 give 1.5, while four of 3 are held at 2.
  ColorVector light{0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    light.r += record.lights[i].r / 4;
    light.g += record.lights[i].g / 4;
    light.b += record.lights[i].b / 4;
  }
  light = ColorVector{std::min(light.r, 2.0f), std::min(light.g, 2.0f), std::min(light.b, 2.0f)};
  for (int i = 0; i < 4; ++i) {
    const SpriteFrame::Layer& layer = frame->layers[i];
    if (!layer.image) continue;
    if (Palette* palette = layer.image->palette()) {
      // The palette carries the effects into the copy below, so it has to be reset and set up just
      // before each layer; otherwise the tint of an earlier draw would show.
      palette->resetEffects();
      if (record.layerTints) {
        const LayerTint& tint = record.layerTints[i];
        palette->setColorize(ColorVector{tint.r, tint.g, tint.b}, tint.amount, tint.desaturation);
      }
      palette->setMultiplyColor(light);
    }
    if (!context->target) continue;
    Point dest = base + Point(layer.x, layer.y) + context->origin;
    for (const Rect& r : context->clip) {
      // Clip rectangles are relative to the context and are moved into target pixels: with origin
      // (100, 50), a rectangle from (0, 0) to (20, 20) becomes (100, 50) to (120, 70). The layer
      // is copied once per rectangle.
      Rect clip = r.translated(context->origin);
      layer.image->copyTo(context->target, dest, nullptr, &clip);
    }
  }
  resetZarDrawState();
}

void DirectX7Render::purge() {
  forgetMissingTiles();
  delete tileCache;
  delete spriteCache;
  // Cleared before the map test, so that without a map the draws see null caches instead of
  // deleted ones.
  tileCache = nullptr;
  spriteCache = nullptr;
  if (!map) return;
  tileCache = new DirectX7TileCache(map, 0, map->tileCount());
  spriteCache = new DirectX7SpriteCache(map, 0, 10000);
}

bool DirectX7Render::needsFullRedraw() { return display->zSurface == nullptr; }

void DirectX7Render::beginDraw() {
  if (!drawContext) return;
  DD7Direct3D& d3d = side();
  d3d.setRenderDirty(drawContext->clip, drawContext->origin);
  // This is where record position (0, 0) lands in screenPosition. The halves are whole numbers
  // there too, so a view 641 wide with origin 10 gives 330 in both.
  d3d.viewCentreX = static_cast<float>(viewRect.width() / 2 + drawContext->origin.x);
  d3d.viewCentreY = static_cast<float>(viewRect.height() / 2 + drawContext->origin.y);
}

DrawContext* DirectX7Render::createDrawContext(Image* target, const RectList& clip, Point origin) {
  // The context keeps a plain pointer to this renderer and takes no reference, so it must not be
  // used after the renderer is gone.
  return new DX7DrawContext(target, clip, origin, this);
}

// The caches keep their loaded pictures, so textures can be remade without loading again; purge
// drops the caches themselves. The font's texture is left alone.
void DirectX7Render::purgeTextures() {
  if (tileCache) tileCache->releaseTextures();
  if (spriteCache) spriteCache->purgeTextures();
}

// Drops the font's surface but keeps the texture object, from which restoreSurfaces rebuilds it.
void DirectX7Render::releaseSurfaces() {
  if (font && font->texture) font->texture->releaseSurface();
}

void DirectX7Render::restoreSurfaces() {
  if (!font || !font->texture) return;
  // A rebuild that fails (no texture memory just then) leaves the texture
  // without its surface but with its picture, so that the next rebuild of
  // the buffers tries again instead of losing the font for good.
  DD7Texture* kept = font->texture;
  // The extra reference keeps the old texture alive through a failed rebuild, so font->texture
  // stays valid. On success it is given back and the font moves to the new texture.
  kept->retain();
  if (DD7Texture* restored = side().restoreTexture(kept)) {
    kept->release();
    font->texture = restored;
  }
}

DD7Font* DirectX7Render::loadFont(const String& path) {
  Image* image = imageFormatManager.loadImage(path);
  if (!image) return nullptr;
  DD7Font* made = DD7Font::create(side(), image);
  // Dropped whether or not a font was made, so a texture that keeps the picture for rebuilding
  // must hold its own reference.
  image->release();
  return made;
}

// --- Builders of the items without a Render slot

void DirectX7Render::drawLine(Point from, Point to, Color32 colour, const Rect* clip, std::int32_t flags) {
  auto* item = new RenderItem_FlatLine;
  item->from = from;
  item->to = to;
  item->colour = colour;
  item->flags = flags;
  // The clip is copied into the item, so the caller's rectangle need only last for the call.
  item->clip = clip ? *clip : viewRect;
  side().renderList.addDrawn(side(), item);
}

void DirectX7Render::drawRect(const Rect& rect, Color32 colour, bool outline, const Rect* clip, std::int32_t flags) {
  if (outline) {
    // The outline runs along the right and bottom coordinates themselves: for a rectangle from (0,
    // 0) to (10, 5) the right side goes from (10, 0) to (10, 5). The four lines are queued as
    // separate items.
    Point tl(rect.left, rect.top), tr(rect.right, rect.top), br(rect.right, rect.bottom), bl(rect.left, rect.bottom);
    drawLine(tl, tr, colour, clip, flags);
    drawLine(tr, br, colour, clip, flags);
    drawLine(br, bl, colour, clip, flags);
    drawLine(bl, tl, colour, clip, flags);
    return;
  }
  auto* item = new RenderItem_FlatRect;
  item->rect = rect;
  item->colour = colour;
  item->flags = flags;
  item->clip = clip ? *clip : viewRect;
  side().renderList.addDrawn(side(), item);
}

void DirectX7Render::drawTextureRect(const Rect& rect, Color32 colour, DD7Texture* texture, const Rect* sourceRect,
                                     const Rect* clip, std::int32_t flags) {
  if (!texture) return;
  auto* item = new RenderItem_TextureRect;
  item->rect = rect;
  item->colour = colour;
  item->texture = texture;
  if (sourceRect) {
    // Turns picture pixels into a fraction of the picture, then scales that to the part of the
    // surface the picture covers. With invWidth 0.01 and uScale 0.78125, pixel 50 gives 0.390625.
    item->sourceRect[0] = static_cast<float>(sourceRect->left) * texture->invWidth * texture->uScale;
    item->sourceRect[1] = static_cast<float>(sourceRect->top) * texture->invHeight * texture->vScale;
    item->sourceRect[2] = static_cast<float>(sourceRect->right) * texture->invWidth * texture->uScale;
    item->sourceRect[3] = static_cast<float>(sourceRect->bottom) * texture->invHeight * texture->vScale;
  } else {
    // Without a source rectangle the whole picture is used; the left and top coordinates keep the
    // item's initial values.
    item->sourceRect[2] = texture->uScale;
    item->sourceRect[3] = texture->vScale;
  }
  item->flags = flags;
  item->clip = clip ? *clip : viewRect;
  side().renderList.addDrawn(side(), item);
}

void DirectX7Render::drawTextureTriangle(const std::int32_t corners[3][3], const Color32 colours[3],
                                         DD7Texture* texture, const std::int32_t texCoords[3][2], const Rect* clip,
                                         std::int32_t flags) {
  if (!texture) return;
  auto* item = new RenderItem_TextureTrig;
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 3; ++k) item->corners[i][k] = corners[i][k];
    item->colours[i] = colours[i];
    // Texture coordinates arrive in texels and are scaled by the size of one: 32 with a texelU of
    // 1/128 gives 0.25.
    item->texCoords[i][0] = static_cast<float>(texCoords[i][0]) * texture->texelU;
    item->texCoords[i][1] = static_cast<float>(texCoords[i][1]) * texture->texelV;
  }
  item->texture = texture;
  item->flags = flags;
  item->clip = clip ? *clip : viewRect;
  side().renderList.addDrawn(side(), item);
}

void DirectX7Render::drawFlatTriangle(const std::int32_t corners[3][3], const Color32 colours[3], const Rect* clip,
                                      std::int32_t flags) {
  // Corners and colours are copied, so the caller's arrays may be reused as soon as this returns.
  auto* item = new RenderItem_FlatTrig;
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 3; ++k) item->corners[i][k] = corners[i][k];
    item->colours[i] = colours[i];
  }
  item->flags = flags;
  item->clip = clip ? *clip : viewRect;
  side().renderList.addDrawn(side(), item);
}
