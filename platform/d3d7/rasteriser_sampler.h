#pragma once
// Texture look-up for one texture stage: point or bilinear filtering, and
// wrapping, mirroring, clamping or a border colour outside 0..1.

#include <cmath>

#include "platform/d3d7/rasteriser_surface.h"

namespace d3d7 {

enum class TextureFilter { point, linear };
enum class TextureAddress { wrap, mirror, clamp, border };

class RasteriserSampler {
 public:
  RasteriserSampler() = default;
  // texture may be null or an empty view: every look-up is then opaque
  // white, which leaves a modulated colour as it is.
  RasteriserSampler(const RasteriserSurface* texture, TextureFilter magnify, TextureFilter minify,
                    TextureAddress addressU, TextureAddress addressV, RasterColour border = {});

  bool hasTexture() const { return texture_ != nullptr; }
  int width() const { return texture_ ? texture_->width() : 0; }
  int height() const { return texture_ ? texture_->height() : 0; }

  // The colour at texture coordinates (u, v), where 0 and 1 are the outer
  // edges of the first and last texel: with point filtering the texel
  // containing (u x width, v x height); with linear filtering the four
  // texels around (u x width - 0.5, v x height - 0.5), weighted by the
  // fractions. minifying picks the minification filter.
  RasterColour sample(double u, double v, bool minifying) const {
    if (!texture_) return {1.0f, 1.0f, 1.0f, 1.0f};
    double x = saneTexelPosition(u * texture_->width());
    double y = saneTexelPosition(v * texture_->height());
    if ((minifying ? minify_ : magnify_) == TextureFilter::point) return texel(floorOf(x), floorOf(y));
    x -= 0.5;
    y -= 0.5;
    long long column = floorOf(x);
    long long row = floorOf(y);
    float fx = static_cast<float>(x - static_cast<double>(column));
    float fy = static_cast<float>(y - static_cast<double>(row));
    RasterColour upper = mix(texel(column, row), texel(column + 1, row), fx);
    RasterColour lower = mix(texel(column, row + 1), texel(column + 1, row + 1), fx);
    return mix(upper, lower, fy);
  }

 private:
  // Texel-space positions beyond this are meaningless and would not fit an
  // integer; they (and NaNs) sample at 0.
  static double saneTexelPosition(double position) {
    return std::fabs(position) < 1073741824.0 ? position : 0.0;
  }
  // floor for the sane range above.
  static long long floorOf(double value) {
    auto whole = static_cast<long long>(value);
    return static_cast<double>(whole) > value ? whole - 1 : whole;
  }
  static RasterColour mix(const RasterColour& a, const RasterColour& b, float weight) {
    float keep = 1.0f - weight;
    return {a.r * keep + b.r * weight, a.g * keep + b.g * weight, a.b * keep + b.b * weight,
            a.a * keep + b.a * weight};
  }
  // Texel index along one axis, or -1 for the border colour.
  static int address(long long index, int size, TextureAddress mode) {
    if (index >= 0 && index < size) return static_cast<int>(index);
    return addressOutside(index, size, mode);
  }
  static int addressOutside(long long index, int size, TextureAddress mode);
  RasterColour texel(long long x, long long y) const {
    int column = address(x, texture_->width(), addressU_);
    int row = address(y, texture_->height(), addressV_);
    if (column < 0 || row < 0) return border_;
    return texture_->readColour(column, row);
  }

  const RasteriserSurface* texture_ = nullptr;
  TextureFilter magnify_ = TextureFilter::point;
  TextureFilter minify_ = TextureFilter::point;
  TextureAddress addressU_ = TextureAddress::wrap;
  TextureAddress addressV_ = TextureAddress::wrap;
  RasterColour border_;
};

}  // namespace d3d7
