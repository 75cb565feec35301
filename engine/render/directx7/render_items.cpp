/*
 * Draws the primitives of a frame through a Direct3D 7 device and owns their objects until the
 * frame ends. An item picks a render-state kind the device takes, fills vertices that are already
 * in screen space and issues the draw. addDrawn draws an item at once and then keeps it just for
 * deletion, while addString queues text that flush draws after the rest. beginFrame comes first,
 * as it sets the depth test and forgets the previous kind. Items share lastDrawnKind, the cached
 * kind and the device's texture stages, so what a kind does not set has to be put back by hand.
 */
#include <algorithm>
#include <cmath>

#include "engine/display/display_manager.h"
#include "engine/image/image.h"
#include "engine/render/directx7/dd7_direct3d.h"
#include "engine/render/directx7/directx7_render.h"
#include "engine/report/error_record.h"
#include "platform/window/window.h"

using namespace plat;

namespace {

// XYZRHW positions are final screen coordinates, so the device transforms nothing. The format
// given to a draw must match the vertex struct passed with it; dualFormat carries two sets of
// texture coordinates.
constexpr DWORD flatFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
constexpr DWORD texturedFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr DWORD dualFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2;

// Applies the first kind the device takes; warns when it takes none.
bool applyFirst(DD7Direct3D& display, IDirect3DDevice7* device, std::initializer_list<std::int32_t> kinds,
                bool warn = true) {
  for (std::int32_t kind : kinds) {
    // apply returns true for a refusal, so false here means that the kind is now set or was
    // already current.
    if (!display.renderState.apply(device, kind)) return true;
  }
  if (warn) reportWarning("render_list", __LINE__, "No render state");
  return false;
}

// Truncated, and held to 0..255: an opacity a little above 1 (or below 0)
// must not wrap round to a faint (or strong) byte.
std::uint8_t toByte(float unit) {
  const float scaled = unit * 255.0f;
  // The negated test also catches NaN, which compares false and so gives 0 instead of reaching the
  // cast.
  if (!(scaled > 0.0f)) return 0;
  return scaled >= 255.0f ? 255 : static_cast<std::uint8_t>(scaled);
}

// Scales the colour by its alpha for the additive texture kinds, which never read the vertex
// alpha. The shift divides by 256: 200 at alpha 128 gives 100, and 255 at alpha 255 gives 254.
D3DCOLOR premultiplied(Color32 c) {
  return Color32::rgb(static_cast<std::uint8_t>(c.r * c.a >> 8), static_cast<std::uint8_t>(c.g * c.a >> 8),
                      static_cast<std::uint8_t>(c.b * c.a >> 8), 255)
      .word();
}

// Edges in pixels, with right and bottom exclusive, so equal edges already mean nothing to draw.
struct ClippedRect {
  std::int32_t left, top, right, bottom;
  bool empty() const { return left >= right || top >= bottom; }
};

// Wide: a far-off item's edges may lie beyond the 32-bit range. What is left
// inside the clip fits 32 bits; what is empty stays empty when held to it.
ClippedRect clipped(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height,
                    const Rect& clip) {
  return {clampToInt32(std::max<std::int64_t>(x, clip.left)),
          clampToInt32(std::max<std::int64_t>(y, clip.top)),
          clampToInt32(std::min<std::int64_t>(x + width, clip.right)),
          clampToInt32(std::min<std::int64_t>(y + height, clip.bottom))};
}

// Four vertices in strip order: top-left, top-right, bottom-left, bottom-right.
template <class V, class Fill>
void strip(V (&v)[4], const ClippedRect& r, Fill fill) {
  // The low bit of i picks the right edge and the high bit the bottom one. fill gets the same
  // choice as flags, so that it can push an edge outwards.
  const std::int32_t xs[4] = {r.left, r.right, r.left, r.right};
  const std::int32_t ys[4] = {r.top, r.top, r.bottom, r.bottom};
  for (int i = 0; i < 4; ++i) fill(v[i], xs[i], ys[i], i % 2 == 1, i >= 2);
}

// One phase for all highlight boxes, moved on by each draw: two boxes drawn in a frame make the
// pulse run twice as fast as one.
float highlightPhase = 0;

}  // namespace

// --- Sprite

RenderItem_Sprite::~RenderItem_Sprite() {
  // Gives back the item's hold on the animation; the pointer is null when none was attached.
  if (animation) animation->release();
}

void RenderItem_Sprite::draw(DD7Direct3D& display, IDirect3DDevice7* device) {
  const RenderStateCache& caps = display.renderState;
  bool dual = display.stippleTexture && display.hasDepthBuffer() && caps.alphaTest && caps.dualTexture &&
              (caps.isValid(stateDualAlpha1) || caps.isValid(stateDualAlpha2) || caps.isValid(stateDualAlpha3));
  // The faint copy of a behind sprite, made further down, is for devices without the depth pass.
  // Where that pass can run, the sprite is left out here.
  if (behind && dual) return;
  lastDrawnKind = 2;
  if (!frame) return;
  bool modulateAlpha = caps.isValid(stateGTexGA);
  bool additive = caps.isValid(stateGTexAdd) || caps.isValid(stateGTexAddAlpha);
  for (int layerIndex = 0; layerIndex < 4; ++layerIndex) {
    const SpriteFrame::Layer& layer = frame->layers[layerIndex];
    auto* texture = static_cast<DD7Texture*>(layer.texture);
    if (!texture) continue;
    const LayerTint& tint = layerTints[layerIndex];
    // amount blends from no tint to the full tint: light 1, amount 0.5 and tint 0.2 give 1 + 0.5 *
    // (0.2 - 1) = 0.6.
    float c[3] = {light.r * (1 + tint.amount * (tint.r - 1)), light.g * (1 + tint.amount * (tint.g - 1)),
                  light.b * (1 + tint.amount * (tint.b - 1))};
    float excess[3] = {0, 0, 0};
    bool anyExcess = false;
    for (int i = 0; i < 3; ++i) {
      c[i] = std::max(c[i], 0.0f);
      // A vertex colour cannot exceed 1. With an additive kind at hand, light of 1.5 is split into
      // 1 and an excess of 0.5 for a second draw; without one, all light is halved, so 1.5 becomes
      // 0.75 and the ratios hold up to 2.
      if (additive) {
        if (c[i] > 1) {
          excess[i] = c[i] - 1;
          c[i] = 1;
          anyExcess = true;
        }
      } else {
        c[i] = std::min(c[i] / 2, 1.0f);
      }
    }
    float scale = 1, alpha = 1;
    // With a kind that reads vertex alpha, the opacity goes into the alpha byte: a behind sprite
    // at opacity 1 gets 0.3, which is byte 76. Without such a kind, scale dims the colour itself
    // and the result is added to the target.
    if (behind && modulateAlpha) {
      display.renderState.apply(device, stateGTexGA);
      alpha = opacity * 0.3f;
    } else if (behind) {
      applyFirst(display, device, {stateGTexAddAlpha, stateGTexAdd});
      scale = 0.3f;
    } else if (modulateAlpha) {
      display.renderState.apply(device, stateGTexGA);
      alpha = opacity;
    } else if (opacity >= 0.9f) {
      // This kind takes its alpha from the texture alone, so an opacity of 0.9 or more draws as if
      // it were 1.
      applyFirst(display, device, {stateGTexA});
    } else {
      applyFirst(display, device, {stateGTexAddAlpha, stateGTexAdd});
      scale = opacity;
    }
    D3DCOLOR colour = Color32::rgb(toByte(c[0] * scale), toByte(c[1] * scale), toByte(c[2] * scale), toByte(alpha)).word();
    // Widened before the sum, so that a far-off position plus the layer's offset cannot overflow.
    const std::int64_t X0 = std::int64_t{x} + layer.x, Y0 = std::int64_t{y} + layer.y;
    ClippedRect r = clipped(X0, Y0, texture->sourceWidth, texture->sourceHeight, clip);
    if (r.empty()) continue;
    float h = texture->sourceHalfTexel;
    auto fill = [&](D3DCOLOR with) {
      TexturedVertex v[4];
      strip(v, r, [&](TexturedVertex& out, std::int32_t px, std::int32_t py, bool isRight, bool isBottom) {
        // The pixel centre, with each edge pushed outwards by h. The texture coordinates below
        // come from px and py and do not move with it.
        out.sx = static_cast<float>(px) + 0.5f + (isRight ? h : -h);
        out.sy = static_cast<float>(py) + 0.5f + (isBottom ? h : -h);
        out.sz = 0.001f;
        // The reciprocal of the depth, near enough, as in the depth pass with 0.005 and 200.
        out.rhw = 999.99994f;
        out.color = with;
        // Measured from the unclipped corner, so that clipping crops the layer and does not
        // squeeze it: with X0 at 15 and the clip starting at 20, the left edge samples 5 texel
        // steps in.
        out.tu = static_cast<float>(px - X0) * texture->sourceTexelU;
        out.tv = static_cast<float>(py - Y0) * texture->sourceTexelV;
      });
      device->SetTexture(0, texture->surface);
      device->DrawPrimitive(D3DPT_TRIANGLESTRIP, texturedFormat, v, 4, 0);
    };
    fill(colour);
    // Adds the light that did not fit the first draw: an excess of 0.5 at opacity 1 becomes byte
    // 127. The clamp means that at full opacity light beyond 2 gains nothing. The additive kind
    // stays current afterwards, and the next layer picks its own again.
    if (!behind && anyExcess && applyFirst(display, device, {stateGTexAddAlpha, stateGTexAdd}, false)) {
      fill(Color32::rgb(toByte(std::clamp(excess[0] * opacity, 0.0f, 1.0f)),
                        toByte(std::clamp(excess[1] * opacity, 0.0f, 1.0f)),
                        toByte(std::clamp(excess[2] * opacity, 0.0f, 1.0f)), 255)
               .word());
    }
  }
  if (dual && !behind) {
    // Under the GREATER alpha test, depth is written where the stipple's alpha times the layer's
    // exceeds 129. The colour pass runs with a reference of 0.
    device->SetRenderState(D3DRENDERSTATE_ALPHAREF, 129);
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
    // Point sampling keeps neighbouring stipple texels from being blended into one alpha.
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_POINT);
    device->SetTexture(0, display.stippleTexture->surface);
    if (!applyFirst(display, device, {stateDualAlpha1, stateDualAlpha2, stateDualAlpha3}, false)) {
      reportWarning("render_list", __LINE__, "Could not set dual alpha render state\n");
    } else {
      const DD7Texture* stipple = display.stippleTexture;
      for (const SpriteFrame::Layer& layer : frame->layers) {
        auto* texture = static_cast<DD7Texture*>(layer.texture);
        if (!texture) continue;
        const std::int64_t X0 = std::int64_t{x} + layer.x, Y0 = std::int64_t{y} + layer.y;
        ClippedRect r = clipped(X0, Y0, texture->sourceWidth, texture->sourceHeight, clip);
        if (r.empty()) continue;
        D3DTLVERTEX_TEX2 v[4];
        // The same half-pixel placement as the colour pass above, so that
        // the depth written covers the pixels the sprite was drawn on.
        strip(v, r, [&](D3DTLVERTEX_TEX2& out, std::int32_t px, std::int32_t py, bool, bool) {
          out.sx = static_cast<float>(px) + 0.5f;
          out.sy = static_cast<float>(py) + 0.5f;
          out.sz = 0.005f;
          out.rhw = 200.0f;
          // The first two dual-alpha kinds multiply the colour by this black, so that their
          // additive blend leaves the drawn pixels as they are and just the depth changes.
          out.color = 0xFF000000u;
          // Adding the low bit of X0 gives the stipple coordinate the parity of the screen column:
          // X0 = 7 puts column 7 at 1 and column 8 at 2, while X0 = 8 puts column 8 at 0. A sprite
          // moving by one pixel thus does not swap odd and even columns.
          out.tu0 = static_cast<float>(px - X0 + (X0 & 1)) * stipple->sourceTexelU;
          out.tv0 = static_cast<float>(py - Y0 + (Y0 & 1)) * stipple->sourceTexelV;
          out.tu1 = static_cast<float>(px - X0) * texture->sourceTexelU;
          out.tv1 = static_cast<float>(py - Y0) * texture->sourceTexelV;
        });
        // The stipple stays on stage 0 for the whole loop; the layer goes on stage 1, which reads
        // tu1 and tv1.
        device->SetTexture(1, texture->surface);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, dualFormat, v, 4, 0);
      }
      // The render-state kinds cover neither the filter, the depth write nor the alpha reference,
      // so applying another kind would not undo these. Depth writes left on would make later
      // colour draws hide one another.
      device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
      device->SetTexture(0, nullptr);
      device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
      device->SetRenderState(D3DRENDERSTATE_ALPHAREF, 0);
    }
  }
  // Takes off the layer texture that the depth pass binds to stage 1.
  device->SetTexture(1, nullptr);
}

// --- Boxes

namespace {

// Numbers the corners by bits: 4 takes the high y, 2 the high x and 1 the high z, so corner 5 is
// (x0, y1, z1). The edge list and the two faces below rely on this numbering. quarter picks which
// of the two projections places the corners.
void projectBox(const float box[6], const IsoProjection& projection, const float offset[2], bool quarter,
                FlatVertex (&out)[8], D3DCOLOR colour) {
  for (int index = 0; index < 8; ++index) {
    bool y1 = index & 4, x1 = index & 2, z1 = index & 1;
    Vec3 world{x1 ? box[3] : box[0], y1 ? box[4] : box[1], z1 ? box[5] : box[2]};
    Vec3 screen = quarter ? projection.worldToScreenQuarterFloat(world) : projection.worldToScreenFloat(world);
    out[index].sx = screen.x + offset[0];
    out[index].sy = screen.y + offset[1];
    out[index].sz = 0.01f;
    out[index].rhw = 100.0f;
    out[index].color = colour;
  }
}

}  // namespace

void RenderItem_Box3D::draw(DD7Direct3D& display, IDirect3DDevice7* device) {
  lastDrawnKind = 4;
  Color32 c = colour;
  // The outline has a fixed alpha, whatever the item's colour holds.
  c.a = 128;
  FlatVertex corners[8];
  projectBox(box, projection, screenOffset, true, corners, c.word());
  applyFirst(display, device, {stateShadeFAlpha, stateShadeVAlpha, stateShade});
  // Pairs of corners whose numbers differ in a single bit, which gives the twelve edges: (0, 1)
  // runs along z, (0, 2) along x and (0, 4) along y.
  static WORD edges[24] = {0, 1, 2, 3, 0, 2, 1, 3, 4, 5, 6, 7, 4, 6, 5, 7, 0, 4, 1, 5, 2, 6, 3, 7};
  device->SetTexture(0, nullptr);
  device->DrawIndexedPrimitive(D3DPT_LINELIST, flatFormat, corners, 8, edges, 24, 0);
}

void RenderItem_HiliteBox::draw(DD7Direct3D& display, IDirect3DDevice7* device) {
  lastDrawnKind = 3;
  // A step is 1/128 of a full turn, so a pulse takes 128 draws. As the step is far smaller than a
  // turn, one subtraction is enough to wrap the phase.
  highlightPhase += 0.049087387f;
  if (highlightPhase > 6.2831855f) highlightPhase -= 6.2831855f;
  // Shifts the sine to 0..2 and halves it: size 8 gives an extent of 0, 4 or 8 at sines of -1, 0
  // and 1.
  float extent = (std::sin(highlightPhase) + 1) * size * 0.5f;
  float grown[6] = {box[0] - extent, box[1], box[2] - extent, box[3] + extent, box[4], box[5] + extent};
  FlatVertex corners[8];
  projectBox(grown, projection, screenOffset, false, corners, colour.word());
  applyFirst(display, device, {stateShadeAdd, stateShade});
  device->SetTexture(0, nullptr);
  // The bottom and the top face of the grown box, in strip order: the
  // clipper draws the triangles (0, 1, 2) and (1, 2, 3).
  FlatVertex bottomFace[4] = {corners[0], corners[2], corners[1], corners[3]};
  FlatVertex topFace[4] = {corners[4], corners[6], corners[5], corners[7]};
  drawClippedPolygon(device, bottomFace, 4, &clip);
  drawClippedPolygon(device, topFace, 4, &clip);
}

// --- Rectangles, triangles and lines

void RenderItem_TextureRect::draw(DD7Direct3D& display, IDirect3DDevice7* device) {
  lastDrawnKind = 5;
  // A texture whose surface is given up would draw as a solid block of
  // the colour.
  if (!texture || !texture->surface) return;
  ClippedRect r = clipped(rect.left, rect.top, rect.width(), rect.height(), clip);
  if (r.empty()) return;
  D3DCOLOR c = colour.word();
  // True means the device refused the kind that reads vertex alpha. A colour below alpha 220 is
  // then scaled by its alpha and added; from 220 up it is drawn at full strength with the
  // texture's own alpha.
  if (display.renderState.apply(device, stateGTexGA)) {
    if (colour.a < 220) {
      applyFirst(display, device, {stateGTexAddAlpha, stateGTexAdd});
      c = premultiplied(colour);
    } else {
      applyFirst(display, device, {stateGTexA});
    }
  }
  TexturedVertex v[4];
  strip(v, r, [&](TexturedVertex& out, std::int32_t px, std::int32_t py, bool, bool) {
    out.sx = static_cast<float>(px) + 0.5f;
    out.sy = static_cast<float>(py) + 0.5f;
    out.sz = 0.01f;
    out.rhw = 100.0f;
    out.color = c;
    // The source rectangle spread over the item's rectangle.
    float fx = rect.right > rect.left
                   ? static_cast<float>(px - std::int64_t{rect.left}) / static_cast<float>(rect.width())
                   : 0;
    float fy = rect.bottom > rect.top
                   ? static_cast<float>(py - std::int64_t{rect.top}) / static_cast<float>(rect.height())
                   : 0;
    // Taken from the unclipped rectangle, so that a clip crops the picture: a rectangle from 100
    // to 300 clipped at 150 has fx = 0.25, which on a source range of 0 to 0.5 gives 0.125.
    out.tu = sourceRect[0] + (sourceRect[2] - sourceRect[0]) * fx;
    out.tv = sourceRect[1] + (sourceRect[3] - sourceRect[1]) * fy;
  });
  device->SetTexture(0, texture->surface);
  device->DrawPrimitive(D3DPT_TRIANGLESTRIP, texturedFormat, v, 4, 0);
}

// In flags, the value 2 asks for an added colour and outranks the value 1, which asks for alpha
// blending. With neither the rectangle is solid.
void RenderItem_FlatRect::draw(DD7Direct3D& display, IDirect3DDevice7* device) {
  lastDrawnKind = 6;
  ClippedRect r = clipped(rect.left, rect.top, rect.width(), rect.height(), clip);
  if (r.empty()) return;
  Color32 c = colour;
  if (flags & 2) {
    // apply returns true on refusal, hence the negation. When adding is refused, the fixed-alpha
    // kind is tried and then the vertex-alpha kind, for which the alpha is halved: 200 becomes
    // 100.
    bool added = !display.renderState.apply(device, stateShadeAdd);
    if (!added && display.renderState.apply(device, stateShadeFAlpha)) {
      if (display.renderState.apply(device, stateShadeVAlpha))
        reportWarning("render_list", __LINE__, "No render state");
      c.a = static_cast<std::uint8_t>(c.a / 2);
    }
  } else if (flags & 1) {
    applyFirst(display, device, {stateShadeVAlpha, stateShadeFAlpha, stateShade});
  } else {
    applyFirst(display, device, {stateShade});
  }
  FlatVertex v[4];
  strip(v, r, [&](FlatVertex& out, std::int32_t px, std::int32_t py, bool, bool) {
    out.sx = static_cast<float>(px) + 0.5f;
    out.sy = static_cast<float>(py) + 0.5f;
    out.sz = 0.01f;
    out.rhw = 100.0f;
    out.color = c.word();
  });
  // An earlier item may have left its texture on stage 0.
  device->SetTexture(0, nullptr);
  device->DrawPrimitive(D3DPT_TRIANGLESTRIP, flatFormat, v, 4, 0);
}

// Triangles carry no rhw of their own; they take that of the items at
// depth 0.01.
void RenderItem_TextureTrig::draw(DD7Direct3D& display, IDirect3DDevice7* device) {
  lastDrawnKind = 7;
  if (!texture || !texture->surface) return;  // as the rectangle's
  bool pre = false;
  if (display.renderState.apply(device, stateGTexGA)) {
    // Three times the 220 of the textured rectangle, so the average alpha decides. A draw has one
    // kind for all its corners: alphas of 255, 255 and 100 make 610, and the whole triangle is
    // added.
    if (colours[0].a + colours[1].a + colours[2].a < 660) {
      applyFirst(display, device, {stateGTexAddAlpha, stateGTexAdd});
      pre = true;
    } else {
      applyFirst(display, device, {stateGTexA});
    }
  }
  TexturedVertex v[3];
  for (int i = 0; i < 3; ++i) {
    v[i].sx = static_cast<float>(corners[i][0]);
    v[i].sy = static_cast<float>(corners[i][1]);
    v[i].sz = static_cast<float>(corners[i][2]);
    v[i].rhw = 100.0f;
    // Each corner is scaled by its own alpha, which keeps a fade across the triangle although the
    // additive kind ignores vertex alpha.
    v[i].color = pre ? premultiplied(colours[i]) : colours[i].word();
    v[i].tu = texCoords[i][0];
    v[i].tv = texCoords[i][1];
  }
  device->SetTexture(0, texture->surface);
  // The cutting is done here because the default render states switch the device's own clipping
  // off.
  drawClippedTexturedPolygon(device, v, 3, &clip);
}

void RenderItem_FlatTrig::draw(DD7Direct3D& display, IDirect3DDevice7* device) {
  lastDrawnKind = 8;
  Color32 c[3] = {colours[0], colours[1], colours[2]};
  if (flags & 2) {
    bool added = !display.renderState.apply(device, stateShadeAdd);
    // Reached when adding is refused. If the fixed-alpha kind is refused too, the colour channels
    // are halved and the alpha stays, unlike the flat rectangle, which halves the alpha.
    if (!added && display.renderState.apply(device, stateShadeFAlpha)) {
      if (display.renderState.apply(device, stateShadeVAlpha))
        reportWarning("render_list", __LINE__, "No render state");
      for (Color32& k : c) {
        k.r = static_cast<std::uint8_t>(k.r / 2);
        k.g = static_cast<std::uint8_t>(k.g / 2);
        k.b = static_cast<std::uint8_t>(k.b / 2);
      }
    }
  } else if (flags & 1) {
    applyFirst(display, device, {stateShadeVAlpha, stateShadeFAlpha, stateShade});
  } else {
    applyFirst(display, device, {stateShade});
  }
  FlatVertex v[3];
  for (int i = 0; i < 3; ++i) {
    v[i].sx = static_cast<float>(corners[i][0]);
    v[i].sy = static_cast<float>(corners[i][1]);
    v[i].sz = static_cast<float>(corners[i][2]);
    v[i].rhw = 100.0f;
    v[i].color = c[i].word();
  }
  device->SetTexture(0, nullptr);
  drawClippedPolygon(device, v, 3, &clip);
}

// Clips the segment itself, first against left and right, then against top and bottom. An end
// outside an edge slides along the line until it meets that edge; a segment with both ends beyond
// the same edge is dropped.
void RenderItem_FlatLine::draw(DD7Direct3D& display, IDirect3DDevice7* device) {
  lastDrawnKind = 9;
  if (clip.left >= clip.right || clip.top >= clip.bottom) return;
  float x0 = static_cast<float>(from.x), y0 = static_cast<float>(from.y);
  float x1 = static_cast<float>(to.x), y1 = static_cast<float>(to.y);
  float left = static_cast<float>(clip.left), right = static_cast<float>(clip.right);
  float top = static_cast<float>(clip.top), bottom = static_cast<float>(clip.bottom);
  if ((x0 < left && x1 < left) || (x0 > right && x1 > right)) return;
  auto moveX = [](float& xa, float& ya, float xb, float yb, float edge) {
    // The new y has to be worked out before xa is overwritten. From (0, 0) to (10, 20) with the
    // edge at 5, y becomes 20 * 5 / 10 = 10.
    ya = ya + (yb - ya) * (edge - xa) / (xb - xa);
    xa = edge;
  };
  // The test above dropped segments with both ends beyond one side, so the two x values differ
  // whenever moveX runs and its division is by a nonzero span.
  if (x0 < left) moveX(x0, y0, x1, y1, left);
  if (x1 < left) moveX(x1, y1, x0, y0, left);
  if (x0 > right) moveX(x0, y0, x1, y1, right);
  if (x1 > right) moveX(x1, y1, x0, y0, right);
  // A segment now wholly above or below the clip misses it: moving both
  // ends to the edge would put a dot where the line's extension meets it,
  // possibly far to the side of the clip.
  if ((y0 < top && y1 < top) || (y0 > bottom && y1 > bottom)) return;
  auto moveY = [](float& xa, float& ya, float xb, float yb, float edge) {
    // A nearly level segment has no usable crossing point, and dividing by its tiny height would
    // throw x far off; the caller drops the line instead.
    if (std::fabs(yb - ya) < 0.00001f) return false;
    xa = xa + (xb - xa) * (edge - ya) / (yb - ya);
    ya = edge;
    return true;
  };
  if (y0 < top && !moveY(x0, y0, x1, y1, top)) return;
  if (y1 < top && !moveY(x1, y1, x0, y0, top)) return;
  if (y0 > bottom && !moveY(x0, y0, x1, y1, bottom)) return;
  if (y1 > bottom && !moveY(x1, y1, x0, y0, bottom)) return;
  display.renderState.apply(device, stateShade);
  FlatVertex v[2];
  v[0].sx = x0;
  v[0].sy = y0;
  v[1].sx = x1;
  v[1].sy = y1;
  for (FlatVertex& vertex : v) {
    vertex.sz = 0.01f;
    vertex.rhw = 0.01f;
    vertex.color = colour.word();
  }
  device->DrawPrimitive(D3DPT_LINELIST, flatFormat, v, 2, 0);
}

// --- Text

RenderItem_String::~RenderItem_String() {
  if (font) font->release();
}

void RenderItem_String::draw(DD7Direct3D& display, IDirect3DDevice7* device) {
  // A font texture whose surface is given up would draw its glyphs as
  // solid blocks.
  if (!font || !font->texture || !font->texture->surface || font->glyphBoxes.size() < 4 || text.length() == 0)
    return;
  const DD7Texture* texture = font->texture;
  // At most 5450 glyphs (32700 / 6); the rest of a longer text is not drawn.
  const std::int32_t n = glyphsDrawn(text.length());
  // Room for the case that every glyph is visible; used counts the vertices really filled, and
  // that count goes to the draw.
  std::vector<TexturedVertex> vertices(static_cast<std::size_t>(6) * n);
  const std::vector<float>& boxes = font->glyphBoxes;
  // The first glyph's box sets the line height for the vertical test. Text that just touches the
  // clip's top or bottom is still drawn.
  float lineHeight = boxes[3] - boxes[1];
  if (!(static_cast<float>(y) <= static_cast<float>(clip.bottom) &&
        static_cast<float>(clip.top) <= static_cast<float>(y) + lineHeight)) {
    return;
  }
  float t = texture->sourceHalfTexel;
  float pen = static_cast<float>(x);
  std::size_t used = 0;
  const char* characters = text.text();
  std::size_t glyphCount = boxes.size() / 4;
  for (std::int32_t i = 0; i < n; ++i) {
    // Glyph 0 is the space, so 'A' (65) is glyph 33. Bytes from 128 up are negative as signed
    // characters and, like those past the font's last box, leave a gap of 8 pixels.
    int index = static_cast<signed char>(characters[i]) - 32;
    if (index < 0 || static_cast<std::size_t>(index) >= glyphCount) {
      pen += 8;
      continue;
    }
    // Four floats a glyph: left, top, right and bottom in the font texture. The width is also the
    // pen's advance.
    const float* box = &boxes[static_cast<std::size_t>(index) * 4];
    float advance = box[2] - box[0];
    // Skips glyphs wholly left or right of the clip, while the pen still moves past them. A glyph
    // that is partly inside is drawn whole.
    if (pen <= static_cast<float>(clip.right) && static_cast<float>(clip.left) <= pen + advance) {
      float xa = pen + 0.5f - t, xb = pen + advance + t + 0.5f;
      float ya = static_cast<float>(y) + 0.5f - t, yb = static_cast<float>(y) + (box[3] - box[1]) + t + 0.5f;
      float ua = box[0] * texture->sourceTexelU, ub = box[2] * texture->sourceTexelU;
      float va = box[1] * texture->sourceTexelV, vb = box[3] * texture->sourceTexelV;
      // Two triangles sharing the diagonal from top right to bottom left. A triangle list lets the
      // separate glyphs go out in one draw call.
      const float corners[6][4] = {{xa, ya, ua, va}, {xb, ya, ub, va}, {xa, yb, ua, vb},
                                   {xb, ya, ub, va}, {xa, yb, ua, vb}, {xb, yb, ub, vb}};
      for (const auto& corner : corners) {
        TexturedVertex& v = vertices[used++];
        v.sx = corner[0];
        v.sy = corner[1];
        v.tu = corner[2];
        v.tv = corner[3];
        // Nearer than the sprites (0.001) and the depth they write (0.005), so text is not hidden
        // by them.
        v.sz = 0.0001f;
        v.rhw = 10000.0f;
        v.color = colour.word();
      }
    }
    pen += advance;
  }
  if (used == 0) return;
  // A run of text sets its state once; the kind alone does not tell that
  // nothing else set the device since (the cursor triangle of a secondary
  // display, the probe of a rebuilt device), which would draw the glyphs
  // as solid blocks.
  if (lastDrawnKind != 10 || display.renderState.current != stateGTexA) {
    display.renderState.apply(device, stateGTexA);
    lastDrawnKind = 10;
  }
  device->SetTexture(0, texture->surface);
  device->DrawPrimitive(D3DPT_TRIANGLELIST, texturedFormat, vertices.data(), static_cast<DWORD>(used), 0);
}

// --- The list

void RenderList::addItem(RenderItem* item) {
  // Pushing on the front reverses the order, which is harmless because items drawn through
  // addDrawn are on screen already. The item's own link is overwritten, so it must not sit in
  // another list.
  item->next = items;
  items = item;
}

void RenderList::addString(RenderItem_String* item) {
  // Kept in the order of arrival through the tail pointer: text writes no depth, so where two
  // texts overlap the later one lies on top.
  item->next = nullptr;
  if (stringsTail) {
    stringsTail->next = item;
  } else {
    strings = item;
  }
  stringsTail = item;
}

void RenderList::addDrawn(DD7Direct3D& display, RenderItem* item) {
  // Listed before it is drawn, so the item is owned and later deleted even when there is no device
  // to draw with.
  addItem(item);
  if (IDirect3DDevice7* device = display.device()) item->draw(display, device);
}

void RenderList::beginFrame(DD7Direct3D& display, const RectList& clipList) {
  IDirect3DDevice7* device = display.device();
  if (!device) {
    reportFatal("render_list", __LINE__, "No D3D device");
    return;
  }
  if (display.hasDepthBuffer()) {
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, TRUE);
    // The buffer is cleared to 0.999, so items at their small fixed depths pass until a sprite's
    // depth pass writes 0.005. Writing stays off outside that pass.
    device->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESS);
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
    display.clear(0xFF000000u, 0.999f, clipList, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
  } else {
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
    display.clear(0xFF000000u, 0.999f, clipList, D3DCLEAR_TARGET);
  }
  lastDrawnKind = 0;
  // Forgets the cached kind without touching the device, so the first item of the frame sets its
  // state in full.
  display.renderState.apply(device, stateNone);
}

bool RenderList::flush(DD7Direct3D& display) {
  IDirect3DDevice7* device = display.device();
  if (!device) {
    reportFatal("render_list", __LINE__, "No 3D device");
    return false;
  }
  // These items drew themselves when they were added; here they are just freed.
  while (items) {
    RenderItem* next = items->next;
    delete items;
    items = next;
  }
  bool primary = display.display.device->isPrimary;
  // The primary display has nothing to do without text. Others go on, since they still need their
  // cursor drawn.
  if (primary && !strings) return false;
  for (RenderItem_String* s = strings; s; s = static_cast<RenderItem_String*>(s->next)) s->draw(display, device);
  while (strings) {
    auto* next = static_cast<RenderItem_String*>(strings->next);
    delete strings;
    strings = next;
  }
  // The tail would otherwise point at a deleted item, and the next addString would write through
  // it.
  stringsTail = nullptr;
  if (!primary) {
    float cx = static_cast<float>(display.display.cursorX), cy = static_cast<float>(display.display.cursorY);
    FlatVertex v[3];
    // A small arrow with its tip at the cursor: at (100, 50) the other corners are (112, 58) and
    // (108, 62).
    const float at[3][2] = {{cx, cy}, {cx + 12, cy + 8}, {cx + 8, cy + 12}};
    for (int i = 0; i < 3; ++i) {
      v[i].sx = at[i][0];
      v[i].sy = at[i][1];
      v[i].sz = 0.01f;
      v[i].rhw = 100.0f;
      v[i].color = 0xFFFFFFFFu;
    }
    applyFirst(display, device, {stateShade});
    device->SetTexture(0, nullptr);
    // Sprites may have left a depth of 0.005, which would hide the cursor at 0.01 under LESS; the
    // test is put back after the draw.
    device->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_ALWAYS);
    Image* back = display.backBuffer();
    Rect bounds = back ? back->bounds() : Rect();
    drawClippedPolygon(device, v, 3, &bounds);
    device->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESS);
  }
  // A negative delay skips the call; zero still makes it.
  if (flushDelay >= 0) plat::Sleep(flushDelay);
  return true;
}

// Frees both lists without drawing the waiting text. The heads end up null, so a second call, or
// the destructor after it, finds nothing left.
void RenderList::clear() {
  while (items) {
    RenderItem* next = items->next;
    delete items;
    items = next;
  }
  while (strings) {
    auto* next = static_cast<RenderItem_String*>(strings->next);
    delete strings;
    strings = next;
  }
  stringsTail = nullptr;
}
