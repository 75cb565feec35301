/*
 * Carries out the device's clears and draws in software by translating its raw state words into
 * the settings of a per-pixel pipeline. Each call locks the surfaces it needs through SurfaceLock
 * and works on the views taken from those locks, which are released when the call's scopes end. A
 * draw locks the target, then depth and textures, builds the pipeline from the state, reads
 * vertices by index and passes points, lines or triangles to the scan functions. A clear skips the
 * pipeline and fills rectangles directly. A surface that cannot be locked or viewed shows up as an
 * invalid view, which callers test instead of an error code.
 */
#include "platform/d3d7/rasteriser.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/d3d7/rasteriser_pipeline.h"
#include "platform/d3d7/rasteriser_scan.h"

namespace d3d7 {

namespace {

// Surfaces larger than this a side are not drawn into or read.
constexpr DWORD kLargestSide = 65536;

// A surface locked for the length of one call, seen through its format.
class SurfaceLock {
 public:
  SurfaceLock() = default;
  // Copying is ruled out because two objects holding the same surface would each unlock it on
  // destruction.
  SurfaceLock(const SurfaceLock&) = delete;
  SurfaceLock& operator=(const SurfaceLock&) = delete;
  ~SurfaceLock() {
    // surface_ is set only after a successful Lock, so a failed or skipped lock is not answered by
    // an unmatched Unlock.
    if (surface_) surface_->Unlock(nullptr);
  }

  // asDepth reads the surface as a depth buffer whatever its format says
  // beyond its depth: a format without depth bits is all depth.
  void lock(IDirectDrawSurface7* surface, bool asDepth) {
    // A null surface leaves the view empty, and an object that already holds a surface ignores a
    // second request, so there is one Unlock for each Lock.
    if (!surface || surface_) return;
    DDSURFACEDESC2 desc;
    desc.dwSize = sizeof desc;
    if (FAILED(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr))) return;
    // Recorded before the size check: a surface refused for its size is already locked and still
    // has to be unlocked by the destructor, while its view stays empty.
    surface_ = surface;
    if (desc.dwWidth > kLargestSide || desc.dwHeight > kLargestSide) return;
    DDPIXELFORMAT format = desc.ddpfPixelFormat;
    // Replaces a format lacking the depth flag with a plain one that keeps just the bit count, or
    // 16 bits when none is given. No depth mask is set, which marks every bit as depth.
    if (asDepth && !(format.dwFlags & DDPF_ZBUFFER)) {
      DDPIXELFORMAT depth;
      depth.dwSize = sizeof depth;
      depth.dwFlags = DDPF_ZBUFFER;
      depth.dwRGBBitCount = format.dwRGBBitCount ? format.dwRGBBitCount : 16;
      format = depth;
    }
    view_ = RasteriserSurface(desc.lpSurface, desc.lPitch, static_cast<int>(desc.dwWidth),
                              static_cast<int>(desc.dwHeight), format);
    // The kind must match the request in both directions: a depth surface offered as a target or
    // texture is dropped just like a colour surface that could not be read as depth. Callers then
    // see an invalid view.
    if (asDepth != (view_.kind() == RasteriserSurface::Kind::depth)) view_ = RasteriserSurface();
  }

  const RasteriserSurface& view() const { return view_; }

 private:
  IDirectDrawSurface7* surface_ = nullptr;
  RasteriserSurface view_;
};

// Half-open pixel rectangle: right and bottom lie one past the last pixel, so a box from 0 to 640
// covers 640 columns. Reversed edges count as empty, which lets intersect return them unchecked.
struct Box {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool empty() const { return left >= right || top >= bottom; }
};

// Boxes that do not overlap come out with crossed edges. Columns 0 to 10 against 20 to 30 give
// left 20 and right 10, which empty() reports, so test the result before filling it.
Box intersect(const Box& a, const Box& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

Box wholeOf(const RasteriserSurface& surface) { return {0, 0, surface.width(), surface.height()}; }

// Turns the viewport's origin and size into edges, with each edge capped at kLargestSide so that
// it fits an int. The inputs are unsigned, so no lower limit is needed.
Box viewportOf(const DeviceState& state) {
  auto clampSide = [](std::int64_t value) {
    return static_cast<int>(std::min<std::int64_t>(value, kLargestSide));
  };
  const D3DVIEWPORT7& viewport = state.viewport;
  return {clampSide(viewport.dwX), clampSide(viewport.dwY),
          clampSide(static_cast<std::int64_t>(viewport.dwX) + viewport.dwWidth),
          clampSide(static_cast<std::int64_t>(viewport.dwY) + viewport.dwHeight)};
}

// Unpacks a colour with alpha in the top byte, then red, green and blue, into channels from 0 to
// 1. For example, 0x80FF0000 gives red 1, green and blue 0, and alpha 128/255, about 0.502.
RasterColour colourOf(D3DCOLOR colour) {
  constexpr float kByte = 1.0f / 255.0f;
  return {static_cast<float>((colour >> 16) & 0xFF) * kByte, static_cast<float>((colour >> 8) & 0xFF) * kByte,
          static_cast<float>(colour & 0xFF) * kByte, static_cast<float>(colour >> 24) * kByte};
}

// An unknown value, such as a state left at 0, yields the caller's fallback. The fallback differs
// by use: settingsFor passes always for the alpha test and lessEqual for the depth test.
Compare compareOf(DWORD value, Compare otherwise) {
  switch (value) {
    case D3DCMP_NEVER:
      return Compare::never;
    case D3DCMP_LESS:
      return Compare::less;
    case D3DCMP_EQUAL:
      return Compare::equal;
    case D3DCMP_LESSEQUAL:
      return Compare::lessEqual;
    case D3DCMP_GREATER:
      return Compare::greater;
    case D3DCMP_NOTEQUAL:
      return Compare::notEqual;
    case D3DCMP_GREATEREQUAL:
      return Compare::greaterEqual;
    case D3DCMP_ALWAYS:
      return Compare::always;
    default:
      return otherwise;
  }
}

// The fallback depends on which side is asked for. settingsFor passes one for the source and zero
// for the destination, so two unknown values together amount to plain overwriting.
BlendFactor blendOf(DWORD value, BlendFactor otherwise) {
  switch (value) {
    case D3DBLEND_ZERO:
      return BlendFactor::zero;
    case D3DBLEND_ONE:
      return BlendFactor::one;
    case D3DBLEND_SRCCOLOR:
      return BlendFactor::sourceColour;
    case D3DBLEND_INVSRCCOLOR:
      return BlendFactor::inverseSourceColour;
    case D3DBLEND_SRCALPHA:
      return BlendFactor::sourceAlpha;
    case D3DBLEND_INVSRCALPHA:
      return BlendFactor::inverseSourceAlpha;
    case D3DBLEND_DESTALPHA:
      return BlendFactor::destAlpha;
    case D3DBLEND_INVDESTALPHA:
      return BlendFactor::inverseDestAlpha;
    case D3DBLEND_DESTCOLOR:
      return BlendFactor::destColour;
    case D3DBLEND_INVDESTCOLOR:
      return BlendFactor::inverseDestColour;
    case D3DBLEND_SRCALPHASAT:
      return BlendFactor::sourceAlphaSaturate;
    case D3DBLEND_BOTHSRCALPHA:
      return BlendFactor::bothSourceAlpha;
    case D3DBLEND_BOTHINVSRCALPHA:
      return BlendFactor::bothInverseSourceAlpha;
    default:
      return otherwise;
  }
}

// Operations this rasteriser does not know select their first argument.
StageOp opOf(DWORD value) {
  switch (value) {
    case D3DTOP_DISABLE:
      return StageOp::disable;
    case D3DTOP_SELECTARG2:
      return StageOp::selectArg2;
    case D3DTOP_MODULATE:
      return StageOp::modulate;
    case D3DTOP_MODULATE2X:
      return StageOp::modulate2x;
    case D3DTOP_MODULATE4X:
      return StageOp::modulate4x;
    case D3DTOP_ADD:
      return StageOp::add;
    case D3DTOP_ADDSIGNED:
      return StageOp::addSigned;
    case D3DTOP_ADDSIGNED2X:
      return StageOp::addSigned2x;
    case D3DTOP_SUBTRACT:
      return StageOp::subtract;
    case D3DTOP_ADDSMOOTH:
      return StageOp::addSmooth;
    case D3DTOP_BLENDDIFFUSEALPHA:
      return StageOp::blendDiffuseAlpha;
    case D3DTOP_BLENDTEXTUREALPHA:
      return StageOp::blendTextureAlpha;
    case D3DTOP_BLENDFACTORALPHA:
      return StageOp::blendFactorAlpha;
    case D3DTOP_BLENDTEXTUREALPHAPM:
      return StageOp::blendTextureAlphaPremultiplied;
    case D3DTOP_BLENDCURRENTALPHA:
      return StageOp::blendCurrentAlpha;
    default:
      return StageOp::selectArg1;
  }
}

// An argument word holds a source in its low bits and modifier flags beside it, so the source is
// masked out first. D3DTA_TEXTURE | D3DTA_COMPLEMENT gives the texture source with complement set.
// Unlisted sources fall to current, as D3DTA_CURRENT itself does.
StageArg argOf(DWORD value) {
  StageArg arg;
  switch (value & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE:
      arg.source = ArgSource::diffuse;
      break;
    case D3DTA_TEXTURE:
      arg.source = ArgSource::texture;
      break;
    case D3DTA_TFACTOR:
      arg.source = ArgSource::factor;
      break;
    case D3DTA_SPECULAR:
      arg.source = ArgSource::specular;
      break;
    default:
      arg.source = ArgSource::current;
      break;
  }
  arg.complement = (value & D3DTA_COMPLEMENT) != 0;
  arg.alphaReplicate = (value & D3DTA_ALPHAREPLICATE) != 0;
  return arg;
}

TextureAddress addressOf(DWORD value) {
  switch (value) {
    case D3DTADDRESS_MIRROR:
      return TextureAddress::mirror;
    case D3DTADDRESS_CLAMP:
      return TextureAddress::clamp;
    case D3DTADDRESS_BORDER:
      return TextureAddress::border;
    case D3DTADDRESS_WRAP:
    default:
      return TextureAddress::wrap;
  }
}

// Every filter beyond point sampling is drawn as bilinear.
TextureFilter filterOf(DWORD value) {
  return value == 0 || value == D3DTFG_POINT ? TextureFilter::point : TextureFilter::linear;
}

// Whether stage 'stage' takes part: it and every stage before it has a
// colour operation.
bool stageEnabled(const DeviceState& state, int stage) {
  // Starts from stage 0 because one disabled stage ends the chain: with stage 0 disabled, stage 1
  // is off whatever its own operation says. The pipeline's constructor stops counting stages by
  // the same rule.
  for (int s = 0; s <= stage; ++s) {
    if (state.stageStates[s][D3DTSS_COLOROP] == D3DTOP_DISABLE) return false;
  }
  return true;
}

// Builds the whole pipeline description from raw state. The views must come from locks that
// outlast the pipeline, and the samplers receive the addresses of the textures elements, so that
// array has to outlast it too.
PipelineSettings settingsFor(const DeviceState& state, const RasteriserSurface& target,
                             const RasteriserSurface& depth,
                             const RasteriserSurface (&textures)[kStageCount]) {
  const DWORD* rs = state.renderStates;
  PipelineSettings settings;
  for (int stage = 0; stage < kStageCount; ++stage) {
    const DWORD* ts = state.stageStates[stage];
    StageSettings& s = settings.stages[stage];
    s.colourOp = opOf(ts[D3DTSS_COLOROP]);
    s.colourArg1 = argOf(ts[D3DTSS_COLORARG1]);
    s.colourArg2 = argOf(ts[D3DTSS_COLORARG2]);
    s.alphaOp = opOf(ts[D3DTSS_ALPHAOP]);
    s.alphaArg1 = argOf(ts[D3DTSS_ALPHAARG1]);
    s.alphaArg2 = argOf(ts[D3DTSS_ALPHAARG2]);
    // The per-axis modes win when set; 0 means unset and falls back to the combined
    // D3DTSS_ADDRESS. If that is 0 as well, addressOf chooses wrap.
    DWORD addressU = ts[D3DTSS_ADDRESSU] ? ts[D3DTSS_ADDRESSU] : ts[D3DTSS_ADDRESS];
    DWORD addressV = ts[D3DTSS_ADDRESSV] ? ts[D3DTSS_ADDRESSV] : ts[D3DTSS_ADDRESS];
    s.sampler = RasteriserSampler(textures[stage].valid() ? &textures[stage] : nullptr,
                                  filterOf(ts[D3DTSS_MAGFILTER]), filterOf(ts[D3DTSS_MINFILTER]),
                                  addressOf(addressU), addressOf(addressV), colourOf(ts[D3DTSS_BORDERCOLOR]));
  }
  settings.textureFactor = colourOf(rs[D3DRENDERSTATE_TEXTUREFACTOR]);
  settings.alphaTest = rs[D3DRENDERSTATE_ALPHATESTENABLE] != FALSE;
  settings.alphaFunc = compareOf(rs[D3DRENDERSTATE_ALPHAFUNC], Compare::always);
  // The reference is cut to its low byte because shade compares it with an alpha scaled to 0..255.
  // A state value of 0x1FF therefore acts as 255.
  settings.alphaRef = rs[D3DRENDERSTATE_ALPHAREF] & 0xFF;
  // A depth buffer that is absent or could not be locked turns the test off, and drawing goes on
  // without it.
  settings.depthTest = rs[D3DRENDERSTATE_ZENABLE] != D3DZB_FALSE && depth.valid();
  settings.depthFunc = compareOf(rs[D3DRENDERSTATE_ZFUNC], Compare::lessEqual);
  settings.depthWrite = rs[D3DRENDERSTATE_ZWRITEENABLE] != FALSE;
  settings.blend = rs[D3DRENDERSTATE_ALPHABLENDENABLE] != FALSE;
  settings.sourceBlend = blendOf(rs[D3DRENDERSTATE_SRCBLEND], BlendFactor::one);
  settings.destBlend = blendOf(rs[D3DRENDERSTATE_DESTBLEND], BlendFactor::zero);
  settings.flatShade = rs[D3DRENDERSTATE_SHADEMODE] == D3DSHADE_FLAT;
  settings.perspective = rs[D3DRENDERSTATE_TEXTUREPERSPECTIVE] != FALSE;
  switch (rs[D3DRENDERSTATE_CULLMODE]) {
    case D3DCULL_CW:
      settings.cull = Cull::clockwise;
      break;
    case D3DCULL_CCW:
      settings.cull = Cull::counterClockwise;
      break;
    default:
      settings.cull = Cull::none;
      break;
  }
  settings.lastPixel = rs[D3DRENDERSTATE_LASTPIXEL] != FALSE;
  // The clip rectangle is what keeps pixel access inside the surfaces. Depth is included only
  // while it is tested: a 640 by 480 viewport and target with a 512 by 480 depth buffer clip at
  // column 512.
  Box clip = intersect(viewportOf(state), wholeOf(target));
  if (settings.depthTest) clip = intersect(clip, wholeOf(depth));
  settings.clipLeft = clip.left;
  settings.clipTop = clip.top;
  settings.clipRight = clip.right;
  settings.clipBottom = clip.bottom;
  settings.target = target;
  if (settings.depthTest) settings.depth = depth;
  return settings;
}

// Reads vertices of a flexible vertex format into rasteriser vertices.
class VertexReader {
 public:
  // Works out field offsets by walking the optional fields in their fixed order. Position takes 16
  // bytes, so with diffuse and specular present the diffuse colour is at 16, specular at 20 and
  // the first coordinate set at 24. Call read() only if usable() returned true.
  VertexReader(DWORD fvf, const void* vertices, const DeviceState& state)
      : bytes_(static_cast<const std::uint8_t*>(vertices)), stride_(vertexSize(fvf)) {
    usable_ = bytes_ && stride_ != 0 && (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
    DWORD offset = 16;
    if (fvf & D3DFVF_NORMAL) offset += 12;
    hasDiffuse_ = (fvf & D3DFVF_DIFFUSE) != 0;
    diffuseOffset_ = offset;
    if (hasDiffuse_) offset += 4;
    if (fvf & D3DFVF_SPECULAR) offset += 4;
    textureOffset_ = offset;
    sets_ = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    for (int stage = 0; stage < kStageCount; ++stage) {
      // Only the low 16 bits of the state word are kept as the set number. Two stages may name the
      // same set.
      setOfStage_[stage] = state.stageStates[stage][D3DTSS_TEXCOORDINDEX] & 0xFFFF;
    }
  }

  bool usable() const { return usable_; }

  // Does no range check of its own; the caller must keep index below the vertex count, as fetch in
  // Rasteriser::draw does.
  RasterVertex read(DWORD index) const {
    const std::uint8_t* at = bytes_ + static_cast<std::size_t>(index) * stride_;
    RasterVertex vertex;
    vertex.x = floatAt(at, 0);
    vertex.y = floatAt(at, 4);
    vertex.z = floatAt(at, 8);
    vertex.rhw = floatAt(at, 12);
    // Without a diffuse colour a vertex is opaque white.
    D3DCOLOR colour = 0xFFFFFFFF;
    if (hasDiffuse_) std::memcpy(&colour, at + diffuseOffset_, sizeof colour);
    vertex.diffuse = colourOf(colour);
    for (int stage = 0; stage < kStageCount; ++stage) {
      DWORD set = setOfStage_[stage];
      // A stage that names a set the format does not carry keeps the u and v a RasterVertex starts
      // with. Reading on would take bytes from beyond this vertex's fields.
      if (set >= sets_) continue;
      vertex.u[stage] = floatAt(at, textureOffset_ + 8 * set);
      vertex.v[stage] = floatAt(at, textureOffset_ + 8 * set + 4);
    }
    return vertex;
  }

 private:
  static double floatAt(const std::uint8_t* at, DWORD offset) {
    float value;
    // Copied byte by byte because the vertex data comes as an untyped pointer whose alignment is
    // not guaranteed.
    std::memcpy(&value, at + offset, sizeof value);
    return value;
  }

  const std::uint8_t* bytes_;
  DWORD stride_;
  bool usable_ = false;
  bool hasDiffuse_ = false;
  DWORD diffuseOffset_ = 0;
  DWORD textureOffset_ = 0;
  DWORD sets_ = 0;
  DWORD setOfStage_[kStageCount] = {};
};

}  // namespace

// A count of 0 clears the whole viewport, while a positive count without rectangles does nothing.
// Target and depth are handled apart, each cut to its own size, so one being unusable does not
// stop the other.
void Rasteriser::clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z,
                       const DeviceState& state) {
  if (count > 0 && !rects) return;
  auto clearEach = [&](const RasteriserSurface& surface, auto&& fill) {
    Box area = intersect(viewportOf(state), wholeOf(surface));
    if (count == 0) {
      if (!area.empty()) fill(area);
      return;
    }
    for (DWORD i = 0; i < count; ++i) {
      const D3DRECT& rect = rects[i];
      Box part = intersect(area, {rect.x1, rect.y1, rect.x2, rect.y2});
      if (!part.empty()) fill(part);
    }
  };
  if (flags & D3DCLEAR_TARGET) {
    SurfaceLock target;
    target.lock(state.renderTarget, false);
    const RasteriserSurface& view = target.view();
    if (view.valid()) {
      // The colour is encoded once, before the rectangles are walked, since the raw value depends
      // on the format and not on the position.
      std::uint32_t raw = view.encode(colourOf(colour));
      clearEach(view, [&](const Box& box) { view.fill(box.left, box.top, box.right, box.bottom, raw); });
    }
  }
  if (flags & D3DCLEAR_ZBUFFER) {
    SurfaceLock depth;
    depth.lock(state.depthBuffer, true);
    const RasteriserSurface& view = depth.view();
    if (view.valid()) {
      std::uint32_t value = view.depthOf(z);
      clearEach(view,
                [&](const Box& box) { view.fillDepth(box.left, box.top, box.right, box.bottom, value); });
    }
  }
}

void Rasteriser::draw(D3DPRIMITIVETYPE type, DWORD fvf, const void* vertices, DWORD vertexCount,
                      const WORD* indices, DWORD indexCount, const DeviceState& state) {
  VertexReader reader(fvf, vertices, state);
  if (!reader.usable() || vertexCount == 0) return;
  DWORD count = indices ? indexCount : vertexCount;

  // The locks are declared before the pipeline, so they are destroyed after it and the surfaces
  // stay locked during the scan. Early returns release whatever has been locked by then.
  SurfaceLock target;
  target.lock(state.renderTarget, false);
  if (!target.view().valid() || target.view().kind() == RasteriserSurface::Kind::depth) return;
  SurfaceLock depth;
  if (state.renderStates[D3DRENDERSTATE_ZENABLE] != D3DZB_FALSE) depth.lock(state.depthBuffer, true);
  SurfaceLock textureLocks[kStageCount];
  RasteriserSurface textures[kStageCount];
  for (int stage = 0; stage < kStageCount; ++stage) {
    // Textures of stages that take no part are left unlocked, and their empty views give those
    // samplers a null texture.
    if (!stageEnabled(state, stage)) break;
    textureLocks[stage].lock(state.textures[stage], false);
    textures[stage] = textureLocks[stage].view();
  }
  RasteriserPipeline pipeline(settingsFor(state, target.view(), depth.view(), textures));
  const PipelineSettings& settings = pipeline.settings();
  // Tested on the pipeline's own settings, not on the values passed in, because its constructor
  // may have emptied the clip rectangle.
  if (settings.clipLeft >= settings.clipRight || settings.clipTop >= settings.clipBottom) return;

  // Vertex k of the primitive stream; false when its index points past
  // the vertices, which drops the primitive.
  auto fetch = [&](DWORD k, RasterVertex& out) {
    DWORD index = indices ? indices[k] : k;
    // The limit is vertexCount even for indexed draws. With 4 vertices an index of 4 drops its
    // primitive, and the following ones are still drawn.
    if (index >= vertexCount) return false;
    out = reader.read(index);
    return true;
  };
  RasterVertex a, b, c;
  auto triangle = [&](DWORD i, DWORD j, DWORD k) {
    if (fetch(i, a) && fetch(j, b) && fetch(k, c)) scanTriangle(pipeline, a, b, c);
  };
  auto line = [&](DWORD i, DWORD j) {
    if (fetch(i, a) && fetch(j, b)) scanLine(pipeline, a, b);
  };
  switch (type) {
    case D3DPT_POINTLIST:
      for (DWORD i = 0; i < count; ++i) {
        if (fetch(i, a)) scanPoint(pipeline, a);
      }
      break;
    case D3DPT_LINELIST:
      // Written as i + 1 < count because count is unsigned and count - 1 would wrap at 0. An odd
      // last vertex is left out.
      for (DWORD i = 0; i + 1 < count; i += 2) line(i, i + 1);
      break;
    case D3DPT_LINESTRIP:
      for (DWORD i = 0; i + 1 < count; ++i) line(i, i + 1);
      break;
    case D3DPT_TRIANGLELIST:
      // Leftover corners are ignored: with 5 vertices the triangle 0, 1, 2 is drawn, then i is 3
      // and 3 + 2 < 5 fails.
      for (DWORD i = 0; i + 2 < count; i += 3) triangle(i, i + 1, i + 2);
      break;
    case D3DPT_TRIANGLESTRIP:
      // Every other triangle of a strip turns the other way; its corners
      // are swapped so that all keep the strip's winding (the first
      // corner, which gives a flat colour, stays first).
      for (DWORD i = 0; i + 2 < count; ++i) {
        if (i % 2 == 0) {
          triangle(i, i + 1, i + 2);
        } else {
          // For i = 1 the corners are 1, 3, 2 instead of 1, 2, 3. Without the swap, culling would
          // drop every second triangle of the strip.
          triangle(i, i + 2, i + 1);
        }
      }
      break;
    case D3DPT_TRIANGLEFAN:
      // The flat colour of a fan triangle is its second corner's.
      for (DWORD i = 1; i + 1 < count; ++i) triangle(i, i + 1, 0);
      break;
  }
}

}  // namespace d3d7
