/*
 * Computes the final colour of a pixel and decides whether it reaches the surfaces. The
 * constructor settles once which stages run, which of them sample a texture and whether depth is
 * usable, so the per-pixel code relies on those answers. For each pixel shade calls combine to run
 * the stages, each feeding its result to the next, then applies the alpha test, depth test and
 * blend before writing. Channels are kept between 0 and 1 from stage to stage, and the later steps
 * depend on that range.
 */
#include "platform/d3d7/rasteriser_pipeline.h"

#include <cmath>

namespace d3d7 {

namespace {

float saturate(float value) {
  // Written as a negated comparison because every comparison with a NaN is false; value <= 0.0f
  // would let one through to the next line and return it.
  if (!(value > 0.0f)) return 0.0f;  // also a NaN
  return value > 1.0f ? 1.0f : value;
}

RasterColour saturate(const RasterColour& c) {
  return {saturate(c.r), saturate(c.g), saturate(c.b), saturate(c.a)};
}

bool usesSource(const StageArg& arg, ArgSource source) { return arg.source == source; }

// Tells whether an operation uses argument 1 or 2. Anything other than disable and the two selects
// counts as using both.
bool opReads(StageOp op, int argument) {
  switch (op) {
    case StageOp::disable:
      return false;
    case StageOp::selectArg1:
      return argument == 1;
    case StageOp::selectArg2:
      return argument == 2;
    default:
      return true;
  }
}

// The texture-alpha blends read the texture as their weight even when neither argument names it,
// so they are listed apart. The alpha side counts only under an enabled colour operation, since a
// disabled one ends the stage chain. A new operation that reads the texture must be added here, or
// combine will feed it white.
bool stageReadsTexture(const StageSettings& stage) {
  bool colour = (opReads(stage.colourOp, 1) && usesSource(stage.colourArg1, ArgSource::texture)) ||
                (opReads(stage.colourOp, 2) && usesSource(stage.colourArg2, ArgSource::texture)) ||
                stage.colourOp == StageOp::blendTextureAlpha ||
                stage.colourOp == StageOp::blendTextureAlphaPremultiplied;
  bool alpha = stage.colourOp != StageOp::disable &&
               ((opReads(stage.alphaOp, 1) && usesSource(stage.alphaArg1, ArgSource::texture)) ||
                (opReads(stage.alphaOp, 2) && usesSource(stage.alphaArg2, ArgSource::texture)) ||
                stage.alphaOp == StageOp::blendTextureAlpha ||
                stage.alphaOp == StageOp::blendTextureAlphaPremultiplied);
  return colour || alpha;
}

// The values a stage's arguments may name.
struct StageInputs {
  RasterColour diffuse;
  RasterColour current;
  RasterColour texture;
  RasterColour factor;
};

const RasterColour& sourceOf(const StageInputs& in, ArgSource source) {
  // Static because the function returns a reference, which must outlive the call. Specular reads
  // as black with alpha 0, so its complement is white with alpha 1.
  static const RasterColour kNoSpecular{0.0f, 0.0f, 0.0f, 0.0f};
  switch (source) {
    case ArgSource::diffuse:
      return in.diffuse;
    case ArgSource::current:
      return in.current;
    case ArgSource::texture:
      return in.texture;
    case ArgSource::factor:
      return in.factor;
    case ArgSource::specular:
      break;
  }
  return kNoSpecular;
}

// Needs no alphaReplicate case, as the value taken is already the alpha.
float alphaArgument(const StageInputs& in, const StageArg& arg) {
  float value = sourceOf(in, arg.source).a;
  return arg.complement ? 1.0f - value : value;
}

RasterColour argument(const StageInputs& in, const StageArg& arg) {
  RasterColour value = sourceOf(in, arg.source);
  // Both flags may be set together: an alpha of 0.25 is complemented to 0.75 and then copied into
  // all four channels.
  if (arg.complement) value = {1.0f - value.r, 1.0f - value.g, 1.0f - value.b, 1.0f - value.a};
  if (arg.alphaReplicate) value = {value.a, value.a, value.a, value.a};
  return value;
}

float blendWeight(StageOp op, const StageInputs& in) {
  switch (op) {
    case StageOp::blendDiffuseAlpha:
      return in.diffuse.a;
    case StageOp::blendTextureAlpha:
    case StageOp::blendTextureAlphaPremultiplied:
      return in.texture.a;
    case StageOp::blendFactorAlpha:
      return in.factor.a;
    default:
      // Also reached by operations without a weight, for which operate ignores the value.
      return in.current.a;
  }
}

// One channel of a stage operation; weight is the alpha the blending
// operations use.
float operate(StageOp op, float a1, float a2, float weight) {
  switch (op) {
    case StageOp::disable:
    case StageOp::selectArg1:
      return a1;
    case StageOp::selectArg2:
      return a2;
    case StageOp::modulate:
      // Plain products and weighted averages of values in 0..1 stay in that range, so they go
      // without saturate, unlike the sums, differences and scaled products.
      return a1 * a2;
    case StageOp::modulate2x:
      return saturate(a1 * a2 * 2.0f);
    case StageOp::modulate4x:
      return saturate(a1 * a2 * 4.0f);
    case StageOp::add:
      return saturate(a1 + a2);
    case StageOp::addSigned:
      // The offset makes 0.5 neutral: 0.75 with 0.5 stays 0.75, while 0.75 with 0.25 drops to 0.5.
      return saturate(a1 + a2 - 0.5f);
    case StageOp::addSigned2x:
      return saturate((a1 + a2 - 0.5f) * 2.0f);
    case StageOp::subtract:
      return saturate(a1 - a2);
    case StageOp::addSmooth:
      return saturate(a1 + a2 - a1 * a2);
    case StageOp::blendTextureAlphaPremultiplied:
      // Argument 1 is taken as already multiplied by its alpha, so only argument 2 is weighted.
      // With 0.25, 0.8 and a weight of 0.5 the result is 0.25 + 0.4 = 0.65.
      return saturate(a1 + a2 * (1.0f - weight));
    case StageOp::blendDiffuseAlpha:
    case StageOp::blendTextureAlpha:
    case StageOp::blendFactorAlpha:
    case StageOp::blendCurrentAlpha:
      return a1 * weight + a2 * (1.0f - weight);
  }
  return a1;
}

// A blend factor for the four channels (red, green, blue, alpha).
RasterColour factorOf(BlendFactor factor, const RasterColour& source, const RasterColour& dest) {
  switch (factor) {
    case BlendFactor::zero:
      return {0.0f, 0.0f, 0.0f, 0.0f};
    case BlendFactor::one:
      return {1.0f, 1.0f, 1.0f, 1.0f};
    case BlendFactor::sourceColour:
      return source;
    case BlendFactor::inverseSourceColour:
      return {1.0f - source.r, 1.0f - source.g, 1.0f - source.b, 1.0f - source.a};
    case BlendFactor::sourceAlpha:
    // The paired factors act here like their single forms; blend has already replaced the
    // destination factor to match.
    case BlendFactor::bothSourceAlpha:
      return {source.a, source.a, source.a, source.a};
    case BlendFactor::inverseSourceAlpha:
    case BlendFactor::bothInverseSourceAlpha: {
      float inverse = 1.0f - source.a;
      return {inverse, inverse, inverse, inverse};
    }
    case BlendFactor::destAlpha:
      return {dest.a, dest.a, dest.a, dest.a};
    case BlendFactor::inverseDestAlpha: {
      float inverse = 1.0f - dest.a;
      return {inverse, inverse, inverse, inverse};
    }
    case BlendFactor::destColour:
      return dest;
    case BlendFactor::inverseDestColour:
      return {1.0f - dest.r, 1.0f - dest.g, 1.0f - dest.b, 1.0f - dest.a};
    case BlendFactor::sourceAlphaSaturate: {
      float inverse = 1.0f - dest.a;
      // Takes the smaller of source alpha and the room left in destination alpha. Source 0.75 over
      // destination 0.75 gives 0.25 for the colours, while alpha keeps a factor of 1.
      float f = source.a < inverse ? source.a : inverse;
      return {f, f, f, 1.0f};
    }
  }
  return {1.0f, 1.0f, 1.0f, 1.0f};
}

}  // namespace

RasteriserPipeline::RasteriserPipeline(const PipelineSettings& settings) : settings_(settings) {
  for (int stage = 0; stage < kStageCount; ++stage) {
    // The first disabled stage ends the chain, so later stages do not run even if enabled, and
    // their readsTexture_ entries stay false.
    if (settings_.stages[stage].colourOp == StageOp::disable) break;
    ++activeStages_;
    readsTexture_[stage] = stageReadsTexture(settings_.stages[stage]);
  }
  // Without a usable target the clip rectangle is made empty, which callers detect before scanning
  // any pixel.
  if (!settings_.target.valid()) settings_.clipRight = settings_.clipLeft;
  if (settings_.depth.kind() != RasteriserSurface::Kind::depth) settings_.depth = RasteriserSurface();
  if (!settings_.depth.valid()) {
    settings_.depthTest = false;
    settings_.depthWrite = false;
  }
  // Depth is written only while the depth test is on. To write without rejecting pixels, the test
  // must be enabled with the always comparison.
  if (!settings_.depthTest) settings_.depthWrite = false;
}

RasterColour RasteriserPipeline::combine(const PixelInput& input) const {
  StageInputs in;
  in.diffuse = saturate(input.diffuse);
  // The first stage finds the diffuse colour in current, and with no active stage that colour is
  // the result.
  in.current = in.diffuse;
  in.factor = settings_.textureFactor;
  for (int stage = 0; stage < activeStages_; ++stage) {
    const StageSettings& s = settings_.stages[stage];
    // An unread texture is replaced by white without calling the sampler. minifying_ must have
    // been set for the current primitive before its pixels are shaded.
    in.texture = readsTexture_[stage] ? s.sampler.sample(input.u[stage], input.v[stage], minifying_[stage])
                                      : RasterColour{1.0f, 1.0f, 1.0f, 1.0f};
    RasterColour result = in.current;
    // An argument the operation does not read is not fetched.
    RasterColour c1 = s.colourOp != StageOp::selectArg2 ? argument(in, s.colourArg1) : RasterColour{};
    RasterColour c2 = s.colourOp != StageOp::selectArg1 ? argument(in, s.colourArg2) : RasterColour{};
    float colourWeight = blendWeight(s.colourOp, in);
    result.r = saturate(operate(s.colourOp, c1.r, c2.r, colourWeight));
    result.g = saturate(operate(s.colourOp, c1.g, c2.g, colourWeight));
    result.b = saturate(operate(s.colourOp, c1.b, c2.b, colourWeight));
    // A disabled alpha operation under an enabled colour one passes the
    // alpha on unchanged.
    if (s.alphaOp != StageOp::disable) {
      float a1 = s.alphaOp != StageOp::selectArg2 ? alphaArgument(in, s.alphaArg1) : 0.0f;
      float a2 = s.alphaOp != StageOp::selectArg1 ? alphaArgument(in, s.alphaArg2) : 0.0f;
      result.a = saturate(operate(s.alphaOp, a1, a2, blendWeight(s.alphaOp, in)));
    }
    // Stored after the alpha step, so the colour and alpha operations of a stage both see the
    // previous stage's current value.
    in.current = result;
  }
  return in.current;
}

// The new pixel's value is on the left and the reference or stored depth on the right, so less
// passes a pixel nearer than the stored one.
bool RasteriserPipeline::compare(Compare func, std::uint32_t value, std::uint32_t reference) {
  switch (func) {
    case Compare::never:
      return false;
    case Compare::less:
      return value < reference;
    case Compare::equal:
      return value == reference;
    case Compare::lessEqual:
      return value <= reference;
    case Compare::greater:
      return value > reference;
    case Compare::notEqual:
      return value != reference;
    case Compare::greaterEqual:
      return value >= reference;
    case Compare::always:
      return true;
  }
  return true;
}

RasterColour RasteriserPipeline::blend(const RasterColour& source, const RasterColour& dest,
                                       BlendFactor sourceFactor, BlendFactor destFactor) {
  // The paired factors decide the destination factor too.
  if (sourceFactor == BlendFactor::bothSourceAlpha) destFactor = BlendFactor::inverseSourceAlpha;
  if (sourceFactor == BlendFactor::bothInverseSourceAlpha) destFactor = BlendFactor::sourceAlpha;
  // Both factors are taken from the unblended colours. With sourceAlpha and inverseSourceAlpha,
  // red 1 at alpha 0.25 over red 0.5 gives 0.25 + 0.375 = 0.625. Alpha goes through the same
  // formula.
  RasterColour sf = factorOf(sourceFactor, source, dest);
  RasterColour df = factorOf(destFactor, source, dest);
  return {saturate(source.r * sf.r + dest.r * df.r), saturate(source.g * sf.g + dest.g * df.g),
          saturate(source.b * sf.b + dest.b * df.b), saturate(source.a * sf.a + dest.a * df.a)};
}

// Makes no bounds check, so x and y must already lie inside the clip rectangle.
void RasteriserPipeline::shade(int x, int y, const PixelInput& input) const {
  RasterColour colour = combine(input);
  if (settings_.alphaTest) {
    // Rounds to the nearest step, so an alpha of 0.5 becomes 128. combine keeps alpha within 0..1,
    // which bounds the result to 0..255. A pixel rejected here leaves the depth buffer untouched.
    auto alpha = static_cast<std::uint32_t>(std::floor(colour.a * 255.0f + 0.5f));
    if (!compare(settings_.alphaFunc, alpha, settings_.alphaRef)) return;
  }
  if (settings_.depthTest) {
    // Converted to the buffer's own integer units before comparing, so equal and lessEqual match
    // depths exactly as they are stored.
    std::uint32_t depth = settings_.depth.depthOf(input.z);
    if (!compare(settings_.depthFunc, depth, settings_.depth.readDepth(x, y))) return;
    if (settings_.depthWrite) settings_.depth.writeDepth(x, y, depth);
  }
  if (settings_.blend) {
    colour = blend(colour, settings_.target.readColour(x, y), settings_.sourceBlend, settings_.destBlend);
  }
  settings_.target.writeColour(x, y, colour);
}

}  // namespace d3d7
