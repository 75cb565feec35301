#pragma once
// What happens to one pixel of a primitive, in the order of a fixed
// function Direct3D 7 device: two texture stages combine the texture
// colours with the vertex colour, then the alpha test, the depth test (and
// depth write), the blend with the render target and the write.

#include <cstdint>

#include "platform/d3d7/rasteriser_sampler.h"
#include "platform/d3d7/rasteriser_surface.h"

namespace d3d7 {

enum class StageOp {
  disable,
  selectArg1,
  selectArg2,
  modulate,
  modulate2x,
  modulate4x,
  add,
  addSigned,
  addSigned2x,
  subtract,
  addSmooth,
  blendDiffuseAlpha,
  blendTextureAlpha,
  blendFactorAlpha,
  blendCurrentAlpha,
  blendTextureAlphaPremultiplied,
};

enum class ArgSource { diffuse, current, texture, factor, specular };

struct StageArg {
  ArgSource source = ArgSource::current;
  bool complement = false;      // 1 - value
  bool alphaReplicate = false;  // the alpha in every colour channel
};

enum class Compare { never, less, equal, lessEqual, greater, notEqual, greaterEqual, always };

enum class BlendFactor {
  zero,
  one,
  sourceColour,
  inverseSourceColour,
  sourceAlpha,
  inverseSourceAlpha,
  destAlpha,
  inverseDestAlpha,
  destColour,
  inverseDestColour,
  sourceAlphaSaturate,
  bothSourceAlpha,         // source alpha, and the inverse for the destination
  bothInverseSourceAlpha,  // the other way round
};

// Which triangles are dropped: those whose corners run clockwise or
// counter-clockwise on the screen (y downward).
enum class Cull { none, clockwise, counterClockwise };

struct StageSettings {
  StageOp colourOp = StageOp::disable;
  StageArg colourArg1{ArgSource::texture};
  StageArg colourArg2{ArgSource::current};
  StageOp alphaOp = StageOp::disable;
  StageArg alphaArg1{ArgSource::texture};
  StageArg alphaArg2{ArgSource::current};
  RasteriserSampler sampler;
};

constexpr int kStageCount = 2;

struct PipelineSettings {
  StageSettings stages[kStageCount];
  RasterColour textureFactor;
  bool alphaTest = false;
  Compare alphaFunc = Compare::always;
  std::uint32_t alphaRef = 0;  // 0..255
  bool depthTest = false;
  Compare depthFunc = Compare::lessEqual;
  bool depthWrite = false;
  bool blend = false;
  BlendFactor sourceBlend = BlendFactor::one;
  BlendFactor destBlend = BlendFactor::zero;
  bool flatShade = false;
  bool perspective = false;
  Cull cull = Cull::none;
  bool lastPixel = true;
  // Pixels outside [clipLeft, clipRight) x [clipTop, clipBottom) are never
  // touched; the rectangle must lie inside the target (and the depth
  // buffer while the depth test is on).
  int clipLeft = 0;
  int clipTop = 0;
  int clipRight = 0;
  int clipBottom = 0;
  RasteriserSurface target;
  RasteriserSurface depth;  // empty: no depth test and no depth write
};

// The interpolated values at one pixel; u and v are already those of the
// stage's coordinate set.
struct PixelInput {
  RasterColour diffuse;
  double z = 0;
  double u[kStageCount] = {};
  double v[kStageCount] = {};
};

class RasteriserPipeline {
 public:
  explicit RasteriserPipeline(const PipelineSettings& settings);

  const PipelineSettings& settings() const { return settings_; }
  // Whether a stage that takes part reads its texture, so the caller can
  // skip its coordinates and filter choice otherwise.
  bool readsTexture(int stage) const { return readsTexture_[stage]; }
  // Whether the texels of the stage cover less than a pixel for the current
  // primitive (the minification filter applies).
  void setMinifying(int stage, bool minifying) { minifying_[stage] = minifying; }

  // Shades the pixel (x, y), which lies inside the clip rectangle.
  void shade(int x, int y, const PixelInput& input) const;

  // The steps of shade on their own, open to tests.
  RasterColour combine(const PixelInput& input) const;
  static bool compare(Compare func, std::uint32_t value, std::uint32_t reference);
  static RasterColour blend(const RasterColour& source, const RasterColour& dest, BlendFactor sourceFactor,
                            BlendFactor destFactor);

 private:
  PipelineSettings settings_;
  int activeStages_ = 0;
  bool readsTexture_[kStageCount] = {};
  bool minifying_[kStageCount] = {};
};

}  // namespace d3d7
