/*
 * Draws the map's tiles and sprites, boxes and text in software, by copying pictures and plotting
 * lines and polygons into an image. Pictures come from the two caches that purge makes for the
 * attached map; until it has run with a map, tile and sprite drawing does nothing. Tile and sprite
 * calls load their effects into the picture's palette and the shared zarDrawState, copy, then
 * reset that state. Map drawing goes to drawContext if set, otherwise to the back buffer.
 */
#include "engine/render/software/software_render.h"

#include <algorithm>
#include <vector>

#include "engine/display/display.h"
#include "engine/display/draw_context.h"
#include "engine/font/font.h"
#include "engine/gui/status.h"
#include "engine/image/draw_polygon.h"
#include "engine/image/image_zar.h"
#include "engine/image/iso_projection.h"
#include "engine/image/palette.h"
#include "engine/image/zar_draw_state.h"
#include "engine/map/map_manager.h"
#include "engine/map/tile.h"
#include "engine/render/software/software_caches.h"
#include "engine/report/error_record.h"
#include "engine/sprite/sprite_animation.h"

namespace {

ColorVector average(const ColorVector* lights) {
  return (lights[0] + lights[1] + lights[2] + lights[3]) * 0.25f;
}

ColorVector mean(const ColorVector& a, const ColorVector& b) { return (a + b) * 0.5f; }

}  // namespace

// Holds a reference to the display for the renderer's whole life. The view starts as the whole
// back buffer if there is one. The map is still null here, so no cache is made; purge must follow
// once it is attached.
SoftwareRender::SoftwareRender(Display* display, RenderDevice* renderDevice) : display_(display) {
  device = renderDevice;
  display_->retain();
  if (Image* back = display_->getBackBuffer()) viewRect = Rect(0, 0, back->width(), back->height());
  display_->setRender(nullptr);
}

SoftwareRender::~SoftwareRender() {
  display_->setRender(nullptr);
  display_->release();
  delete tileCache_;
  delete spriteCache_;
}

void SoftwareRender::purge() {
  forgetMissingTiles();
  delete tileCache_;
  delete spriteCache_;
  tileCache_ = nullptr;
  spriteCache_ = nullptr;
  if (!map) return;
  tileCache_ = new SoftwareTileCache(map, 0, 0);
  spriteCache_ = new SoftwareSpriteCache(map, 0, 0);
}

void SoftwareRender::precacheTiles(Status* progress) {
  // Without a map there is no tile cache and nothing to load.
  if (!tileCache_ || !map) return;
  const std::uint32_t count = map->tileCount();
  for (std::uint32_t i = 0; i < count; ++i) {
    tileCache_->getTile(static_cast<std::uint16_t>(i));
    if (progress) progress->setProgress(static_cast<std::int32_t>(i), static_cast<std::int32_t>(count));
  }
}

float SoftwareRender::tileAlphaAt(std::uint32_t tileNumber, Point at) {
  if (!tileCache_ || !map) return 0.0f;
  TileData* tile = tileCache_->getTile(static_cast<std::uint16_t>(tileNumber));
  if (!tile) {
    warnMissingTileData("software_render", __LINE__, static_cast<std::uint16_t>(tileNumber));
    return 0.0f;
  }
  if (tile->images.empty() || !tile->images[0]) return 0.0f;
  return static_cast<float>(tile->images[0]->getPixelClipped(at).a) / 255.0f;
}

// Clip rectangles are relative to the context's origin and are shifted along with the picture:
// with origin (10, 20), a clip of (0, 0, 50, 50) becomes (10, 20, 60, 70). An empty clip list
// draws nothing, whereas a null context means the back buffer without a clip.
void SoftwareRender::drawImage(DrawContext* context, ImageZAR* picture, Point at, const Rect* source) {
  if (context) {
    if (!context->target) return;
    Point dest = at + context->origin;
    for (std::size_t i = 0; i < context->clip.size(); ++i) {
      Rect clip = context->clip[i].translated(context->origin);
      picture->copyTo(context->target, dest, source, &clip);
    }
    return;
  }
  if (Image* back = display_->getBackBuffer()) picture->copyTo(back, at, source, nullptr);
}

void SoftwareRender::drawTile(TileDrawRecord& record) {
  if (!tileCache_ || !map) return;
  TileData* tile = tileCache_->getTile(record.tileNumber);
  if (!tile || tile->images.empty()) return;
  // Pictures and offsets wrap separately: with 4 pictures and 2 offsets, counter 7 takes picture 3
  // and offset 1.
  ImageZAR* picture = tile->images[record.frameCounter % tile->images.size()];
  if (!picture || !picture->palette()) return;
  Point offset;
  if (!tile->offsets.empty()) offset = tile->offsets[record.frameCounter % tile->offsets.size()];

  Palette* palette = picture->palette();
  // The palette lives in the cached picture, so effects of its last drawing would otherwise still
  // apply.
  palette->resetEffects();
  // The record is packed: its fields are copied before references are taken.
  const ColorVector tint = record.tint;
  palette->setFadeColor(tint, record.tintAmount);

  // All early returns are above this point, so none of them leaves the shared draw state changed.
  zarDrawState.stipple = record.cutAway != 0;
  zarDrawState.stipplePhase = true;
  if (!options_.aaTiles) {
    zarDrawState.alphaTest = true;
    zarDrawState.alphaThreshold = 128;
  }
  Point at = viewOffset + Point(record.x, record.y) + offset;
  static const ColorVector white[4] = {ColorVector{1, 1, 1}, ColorVector{1, 1, 1}, ColorVector{1, 1, 1},
                                       ColorVector{1, 1, 1}};
  const ColorVector* L = record.cornerLights ? record.cornerLights : white;
  bool allEqual = L[0] == L[1] && L[0] == L[2] && L[0] == L[3];

  if (!options_.smoothShade || allEqual) {
    palette->setMultiplyColor(options_.smoothShade ? L[0] : average(L));
    drawImage(drawContext, picture, at, nullptr);
  } else if (!record.splitQuadrants) {
    setZarShadeColours(L[0].toColor32(), L[1].toColor32(), L[2].toColor32(), L[3].toColor32());
    drawImage(drawContext, picture, at, nullptr);
  } else {
    std::int32_t w = picture->width(), h = picture->height();
    // Odd sizes give the extra pixel to the right and bottom quarters: width 65 splits into 32 and
    // 33.
    std::int32_t hw = w / 2, hh = h / 2;
    Color32 l0 = L[0].toColor32(), l1 = L[1].toColor32(), l2 = L[2].toColor32(), l3 = L[3].toColor32();
    Color32 lc = average(L).toColor32();
    Color32 m30 = mean(L[3], L[0]).toColor32(), m01 = mean(L[0], L[1]).toColor32();
    Color32 m12 = mean(L[1], L[2]).toColor32(), m23 = mean(L[2], L[3]).toColor32();
    struct Quarter {
      Rect source;
      Point shift;
      Color32 shade[4];
    };
    // Shades run clockwise from a quarter's top left. The tile's lights sit at the middles of the
    // picture's sides, so the first quarter takes the left-top mean, the top light, the centre
    // average and the left light. Neighbours use equal values along their shared edge, which
    // avoids a seam.
    const Quarter quarters[4] = {
        {Rect(0, 0, hw, hh), Point(0, 0), {m30, l0, lc, l3}},
        {Rect(hw, 0, w, hh), Point(hw, 0), {l0, m01, l1, lc}},
        {Rect(hw, hh, w, h), Point(hw, hh), {lc, l1, m12, l2}},
        {Rect(0, hh, hw, h), Point(0, hh), {l3, lc, l2, m23}},
    };
    for (const Quarter& q : quarters) {
      setZarShadeColours(q.shade[0], q.shade[1], q.shade[2], q.shade[3]);
      drawImage(drawContext, picture, at + q.shift, &q.source);
    }
  }
  resetZarDrawState();
}

// The frame belongs to the cached animation, so use it before the next purge.
const SpriteFrame* SoftwareRender::findFrame(const SpriteDrawRecord& record) {
  // The caches load through the map: without one they are not touched.
  if (!spriteCache_ || !map) return nullptr;
  SpriteAnimation* animation = spriteCache_->getAnimation(record.spriteNumber, record.animationNumber);
  if (!animation) return nullptr;
  return animation->frame(record.frame, record.direction);
}

// Paints the frame's four layers in order, later ones over earlier. The record's lights must not
// be null; both callers fill them in first.
void SoftwareRender::drawLayers(DrawContext* context, const SpriteFrame& frame, Point at,
                                const SpriteDrawRecord& record, bool withFade) {
  ColorVector light = average(record.lights);
  // Corner values that sum to 10 average 2.5 and are held at 2.0, channel by channel.
  light = ColorVector{std::min(light.r, 2.0f), std::min(light.g, 2.0f), std::min(light.b, 2.0f)};
  for (int i = 0; i < 4; ++i) {
    const SpriteFrame::Layer& layer = frame.layers[i];
    if (!layer.image || !layer.image->palette()) continue;
    Palette* palette = layer.image->palette();
    palette->resetEffects();
    if (record.layerTints) {
      const LayerTint& tint = record.layerTints[i];
      palette->setColorize(ColorVector{tint.r, tint.g, tint.b}, tint.amount, tint.desaturation);
    }
    palette->setMultiplyColor(light);
    if (withFade && record.fadeAmount > 0.0f) {
      const ColorVector fade = record.fadeColor;
      // Fading starts with a step: amount 0 leaves the picture alone, 0.2 fades by 0.35.
      palette->setFadeColor(fade, record.fadeAmount + 0.15f);
    }
    drawImage(context, layer.image, at + Point(layer.x, layer.y), nullptr);
  }
}

void SoftwareRender::drawSprite(SpriteDrawRecord& record) {
  const SpriteFrame* frame = findFrame(record);
  if (!frame) return;
  zarDrawState.stipple = record.behind != 0;
  zarDrawState.stipplePhase = record.stipplePhase != 0;
  float scaled = record.opacity * 256.0f;
  // Opacity 0.5 gives 128; 1.0 gives 256, which a byte cannot hold, and becomes 255. The negated
  // test also turns a NaN into 0.
  zarDrawState.alpha = !(scaled > 0.0f) ? 0 : scaled >= 255.0f ? 255 : static_cast<std::uint8_t>(scaled);
  if (!options_.aaSprites) {
    zarDrawState.alphaTest = true;
    zarDrawState.alphaThreshold = 0;
  }
  if (!record.lights) record.lights = defaultSpriteLights;
  drawLayers(drawContext, *frame, viewOffset + Point(record.x, record.y), record, true);
  resetZarDrawState();
}

// Places the sprite by the frame's left and top rather than the view offset, and does not use the
// record's fade, opacity or stippling.
void SoftwareRender::drawSpriteToContext(DrawContext* context, SpriteDrawRecord& record) {
  const SpriteFrame* frame = findFrame(record);
  if (!frame || !context) return;
  if (!options_.aaSprites) {
    zarDrawState.alphaTest = true;
    zarDrawState.alphaThreshold = 0;
  }
  if (!record.lights) record.lights = defaultSpriteLights;
  drawLayers(context, *frame, Point(record.x, record.y) + Point(frame->left, frame->top), record, false);
  resetZarDrawState();
}

// The first layer in order with alpha other than 0 answers; the record's opacity plays no part.
// For a layer at (5, 3), point (12, 10) reads its pixel (7, 7).
float SoftwareRender::spriteAlphaAt(SpriteDrawRecord& record, Point at) {
  const SpriteFrame* frame = findFrame(record);
  if (!frame) return 0.0f;
  for (const SpriteFrame::Layer& layer : frame->layers) {
    if (!layer.image) continue;
    std::uint8_t alpha = layer.image->getPixelClipped(at - Point(layer.x, layer.y)).a;
    if (alpha != 0) return static_cast<float>(alpha) / 255.0f;
  }
  return 0.0f;
}

void SoftwareRender::drawLine(Point from, Point to, Color32 colour) {
  if (drawContext) {
    if (!drawContext->target) return;
    Point o = drawContext->origin;
    for (std::size_t i = 0; i < drawContext->clip.size(); ++i) {
      Rect clip = drawContext->clip[i].translated(o);
      drawContext->target->line(from + o, to + o, colour, &clip);
    }
    return;
  }
  if (Image* back = display_->getBackBuffer()) back->line(from, to, colour, nullptr);
}

// Takes exactly four corners. They are shifted by the origin once, before the loop, and the
// polygon is then drawn once per clip.
void SoftwareRender::fillPolygon(const Point* corners, Color32 colour) {
  // One list for every box, made on first use.
  static std::vector<Point> scratch(4);
  Image* target = drawContext ? drawContext->target : display_->getBackBuffer();
  if (!target) return;
  Point o = drawContext ? drawContext->origin : Point(0, 0);
  for (int i = 0; i < 4; ++i) scratch[i] = corners[i] + o;
  if (!drawContext) {
    drawPolygonVector(target, scratch, colour, nullptr);
    return;
  }
  for (std::size_t i = 0; i < drawContext->clip.size(); ++i) {
    Rect clip = drawContext->clip[i].translated(o);
    drawPolygonVector(target, scratch, colour, &clip);
  }
}

// Y is the height: the filled faces are the one at maxY and those at minX and minZ, each with its
// own brightness. Corner p5, at maxX, minY and maxZ, touches none of them.
void SoftwareRender::drawBox3D(const Box3D& box, const IsoProjection& projection, const ColorVector& colour,
                               bool filled) {
  Color32 edge = (colour * 1.0f).toColor32(255);
  Color32 top = (colour * 0.9f).toColor32(255);
  Color32 sideX = (colour * 0.5f).toColor32(255);
  Color32 sideZ = (colour * 0.7f).toColor32(255);
  Color32 hidden = (colour * 0.45f).toColor32(128);
  auto corner = [&](bool maxX, bool maxY, bool maxZ) {
    return projection.worldToScreenQuarter(maxX ? box.maxX : box.minX, maxY ? box.maxY : box.minY,
                                           maxZ ? box.maxZ : box.minZ) +
           viewOffset;
  };
  const Point p1 = corner(true, true, true), p2 = corner(false, true, true), p3 = corner(true, true, false),
              p4 = corner(false, true, false), p5 = corner(true, false, true), p6 = corner(false, false, true),
              p7 = corner(true, false, false), p8 = corner(false, false, false);
  if (!filled) {
    // Only the wire box shows the three edges meeting at p5; they go first so that the other nine
    // are drawn over them.
    drawLine(p5, p1, hidden);
    drawLine(p5, p6, hidden);
    drawLine(p5, p7, hidden);
  } else {
    const Point topFace[4] = {p1, p3, p4, p2};
    const Point xFace[4] = {p2, p4, p8, p6};
    const Point zFace[4] = {p4, p3, p7, p8};
    fillPolygon(topFace, top);
    fillPolygon(xFace, sideX);
    fillPolygon(zFace, sideZ);
  }
  // These nine edges border the three filled faces; with the three at p5 they make the box's
  // twelve. Drawn last, they stay on top of the fills.
  const Point edges[9][2] = {{p1, p2}, {p1, p3}, {p4, p2}, {p4, p3}, {p8, p4},
                             {p8, p6}, {p8, p7}, {p6, p2}, {p7, p3}};
  for (const auto& e : edges) drawLine(e[0], e[1], edge);
}

// Draws only into the context passed in, without the view offset; the drawContext member is not
// consulted.
void SoftwareRender::drawText(DrawContext* context, const FontHolder* fontSource, const String& text, Point at,
                              const ColorVector& colour) {
  if (!context || !context->target || !fontSource || !fontSource->font) return;
  Font* font = fontSource->font;
  font->setColor(colour);
  Point dest = at + context->origin;
  for (std::size_t i = 0; i < context->clip.size(); ++i) {
    Rect clip = context->clip[i].translated(context->origin);
    font->drawString(context->target, dest, text, &clip);
  }
}
