#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/render/directx7/render_list.h"

using namespace plat;

namespace {

struct ClipPlanes {
  float left = 0, top = 0, right = 0, bottom = 0;
};

// Kept between calls: the items' clipper and the tile draw each have one.
ClipPlanes itemPlanes;
ClipPlanes tilePlanes;

constexpr int workRoom = 18;

template <class V>
float& coordinate(V& v, int axis) {
  return axis == 0 ? v.sx : v.sy;
}

std::uint8_t mixByte(std::uint8_t a, std::uint8_t b, std::int32_t fixedT) {
  std::int32_t value = a + (((static_cast<std::int32_t>(b) - a) * fixedT) >> 16);
  return static_cast<std::uint8_t>(value);
}

D3DCOLOR mixColour(D3DCOLOR a, D3DCOLOR b, float t) {
  std::int32_t fixedT = static_cast<std::int32_t>(t * 65536.0f);
  D3DCOLOR out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    auto ca = static_cast<std::uint8_t>(a >> shift);
    auto cb = static_cast<std::uint8_t>(b >> shift);
    out |= static_cast<D3DCOLOR>(mixByte(ca, cb, fixedT)) << shift;
  }
  return out;
}

void mixTexture(FlatVertex&, const FlatVertex&, const FlatVertex&, float) {}
void mixTexture(TexturedVertex& out, const TexturedVertex& a, const TexturedVertex& b, float t) {
  out.tu = a.tu + (b.tu - a.tu) * t;
  out.tv = a.tv + (b.tv - a.tv) * t;
}

// The vertex where edge (a, b) meets the plane axis = value.
template <class V>
V cut(const V& a, const V& b, int axis, float value) {
  V out = a;
  float pa = axis == 0 ? a.sx : a.sy;
  float pb = axis == 0 ? b.sx : b.sy;
  float d = pb - pa;
  // The edge crosses the plane, so its ends differ along the axis however
  // little and the fraction lies in 0..1; rounding is held to that range
  // (a cut beyond an end would reach outside the triangle, and the colour
  // bytes would wrap round).
  float t = d != 0.0f ? std::clamp((value - pa) / d, 0.0f, 1.0f) : 0.5f;
  if (axis == 0) {
    out.sx = value;
    out.sy = a.sy + (b.sy - a.sy) * t;
  } else {
    out.sy = value;
    out.sx = a.sx + (b.sx - a.sx) * t;
  }
  out.sz = a.sz + (b.sz - a.sz) * t;
  out.rhw = out.sz != 0 ? 1.0f / out.sz : a.rhw;
  out.color = mixColour(a.color, b.color, t);
  mixTexture(out, a, b, t);
  return out;
}

template <class V>
bool inside(const V& v, int plane, const ClipPlanes& p) {
  switch (plane) {
    case 0: return v.sx >= p.left;
    case 1: return v.sy >= p.top;
    case 2: return v.sx < p.right;
    default: return v.sy < p.bottom;
  }
}

template <class V>
bool placed(const V& v) {
  return std::isfinite(v.sx) && std::isfinite(v.sy);
}

// Clips one triangle; the count of the outline's vertices in out. A corner
// at no place (NaN or infinite, from a projection gone wrong) leaves no
// outline: its cuts would be mixed by a meaningless fraction.
template <class V>
int clipTriangle(const V& a, const V& b, const V& c, const ClipPlanes& p, V* out) {
  if (!placed(a) || !placed(b) || !placed(c)) return 0;
  V work[2][workRoom];
  int n = 3;
  work[0][0] = a;
  work[0][1] = b;
  work[0][2] = c;
  int from = 0;
  for (int plane = 0; plane < 4 && n > 0; ++plane) {
    int axis = plane % 2;
    float value = plane == 0 ? p.left : plane == 1 ? p.top : plane == 2 ? p.right : p.bottom;
    V* in = work[from];
    V* kept = work[1 - from];
    int m = 0;
    for (int i = 0; i < n && m < workRoom - 1; ++i) {
      const V& s = in[i];
      const V& e = in[(i + 1) % n];
      bool sIn = inside(s, plane, p), eIn = inside(e, plane, p);
      if (sIn) kept[m++] = s;
      if (sIn != eIn) kept[m++] = cut(s, e, axis, value);
    }
    n = m;
    from = 1 - from;
  }
  for (int i = 0; i < n; ++i) out[i] = work[from][i];
  return n < 3 ? 0 : n;
}

template <class V>
void clipAndDraw(IDirect3DDevice7* device, const V* vertices, int n, const ClipPlanes& planes, DWORD fvf) {
  for (int i = 0; i + 2 < n; ++i) {
    V out[workRoom];
    int count = clipTriangle(vertices[i], vertices[i + 1], vertices[i + 2], planes, out);
    if (count < 3) continue;
    WORD indices[workRoom];
    for (int k = 0; k < count; ++k) indices[k] = static_cast<WORD>(k);
    device->DrawIndexedPrimitive(D3DPT_TRIANGLEFAN, fvf, out, static_cast<DWORD>(count), indices,
                                 static_cast<DWORD>(count), 0);
  }
}

void keep(ClipPlanes& planes, const Rect& clip) {
  planes.left = static_cast<float>(clip.left);
  planes.top = static_cast<float>(clip.top);
  planes.right = static_cast<float>(clip.right);
  planes.bottom = static_cast<float>(clip.bottom);
}

}  // namespace

void drawClippedPolygon(IDirect3DDevice7* device, const FlatVertex* vertices, int n, const Rect* clip) {
  if (n < 3) return;
  if (clip) keep(itemPlanes, *clip);
  clipAndDraw(device, vertices, n, itemPlanes, D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
}

void drawClippedTexturedPolygon(IDirect3DDevice7* device, const TexturedVertex* vertices, int n, const Rect* clip) {
  if (n < 3) return;
  if (clip) keep(itemPlanes, *clip);
  clipAndDraw(device, vertices, n, itemPlanes, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
}

void drawClippedTileTriangles(IDirect3DDevice7* device, const TexturedVertex* vertices, int n, const Rect& clip) {
  keep(tilePlanes, clip);
  clipAndDraw(device, vertices, n, tilePlanes, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
}

void resetClipPlanes() { itemPlanes = ClipPlanes(); }
