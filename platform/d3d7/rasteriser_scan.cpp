/*
 * Turns triangles, lines and points into pixels and hands each one to the pipeline to shade. A
 * triangle is checked and culled, its colours, depth and coordinates become planes over the
 * screen, and its outline is cut to the guard band when a corner lies beyond it. The outline is
 * then split into a fan of snapped triangles, covered by integer edge tests. All triangles of a
 * fan share the planes of the original corners, so cutting and snapping move the outline but not
 * the interpolated values.
 */
#include "platform/d3d7/rasteriser_scan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace d3d7 {

namespace {

// Sub-pixel steps per pixel, and the guard band beyond which corners are
// cut off so that the snapped edge products stay well inside 64 bits.
constexpr int kSubShift = 4;
// Must stay equal to 1 << kSubShift: snapping multiplies by this, while the coverage code shifts
// by the other.
constexpr double kSubSteps = 16.0;
// A corner on the guard snaps to 2^23 x 16 = 2^27, so differences reach 2^28 and the difference of
// two products at most 2^57.
constexpr double kGuard = 8388608.0;

bool finite(const RasterVertex& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// value(px, py) = base + dx (px - originX) + dy (py - originY)
struct Plane {
  double base = 0;
  double dx = 0;
  double dy = 0;
  // Takes offsets from the origin kept in Planes, not screen positions.
  double at(double ex, double ey) const { return base + dx * ex + dy * ey; }
};

// With perspective set, u and v hold coordinates times rhw and q holds rhw itself; otherwise u and
// v are the plain coordinates and q is unused. Stages that read no texture keep zero planes.
struct Planes {
  double originX = 0;
  double originY = 0;
  Plane r, g, b, a, z, q;
  Plane u[kStageCount];
  Plane v[kStageCount];
  bool perspective = false;
  bool flat = false;
  RasterColour flatColour;
};

// Finds the plane through three corner values by solving two linear equations. det_ is twice the
// signed area of the triangle and is divided by, so a triangle without area must be turned away
// before this is built.
class PlaneMaker {
 public:
  PlaneMaker(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c)
      : dx1_(b.x - a.x), dy1_(b.y - a.y), dx2_(c.x - a.x), dy2_(c.y - a.y), det_(dx1_ * dy2_ - dx2_ * dy1_) {}

  // For corners (0,0), (4,0), (0,2) with values 1, 5, 2 the determinant is 8, dx is (4 x 2 - 1 x
  // 0) / 8 = 1 and dy is (1 x 4 - 4 x 0) / 8 = 0.5.
  Plane make(double va, double vb, double vc) const {
    double d1 = vb - va;
    double d2 = vc - va;
    return {va, (d1 * dy2_ - d2 * dy1_) / det_, (d2 * dx1_ - d1 * dx2_) / det_};
  }

 private:
  // det_ has to stay last: members are initialised in this order and it is computed from the other
  // four.
  double dx1_, dy1_, dx2_, dy2_, det_;
};

struct FixedPoint {
  std::int64_t x;
  std::int64_t y;
};

// Halves go upward on both sides of zero, which a plain cast would not do: 32.5 steps become 33
// and -32.5 become -32.
FixedPoint snap(double x, double y) {
  return {static_cast<std::int64_t>(std::floor(x * kSubSteps + 0.5)),
          static_cast<std::int64_t>(std::floor(y * kSubSteps + 0.5))};
}

struct Point {
  double x;
  double y;
};

// Cuts a convex polygon to one side of an axis: keeps the points whose
// coordinate (x when onX) times sign is at most limit.
int clipToAxis(const Point* in, int count, Point* out, bool onX, double sign, double limit) {
  int made = 0;
  for (int i = 0; i < count; ++i) {
    const Point& p = in[i];
    const Point& q = in[(i + 1) % count];
    double pv = (onX ? p.x : p.y) * sign;
    double qv = (onX ? q.x : q.y) * sign;
    bool pIn = pv <= limit;
    bool qIn = qv <= limit;
    if (pIn) out[made++] = p;
    if (pIn != qIn) {
      // One end is inside and the other is not, so qv and pv differ and the division is sound.
      double t = (limit - pv) / (qv - pv);
      Point cut{p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t};
      if (onX) {
        // Set outright, because the interpolated value could be rounded to just past the limit.
        cut.x = limit * sign;
      } else {
        cut.y = limit * sign;
      }
      out[made++] = cut;
    }
  }
  return made;
}

void fillPixel(RasteriserPipeline& pipeline, const Planes& planes, int x, int y) {
  PixelInput in;
  double ex = x - planes.originX;
  double ey = y - planes.originY;
  if (planes.flat) {
    in.diffuse = planes.flatColour;
  } else {
    in.diffuse = {static_cast<float>(planes.r.at(ex, ey)), static_cast<float>(planes.g.at(ex, ey)),
                  static_cast<float>(planes.b.at(ex, ey)), static_cast<float>(planes.a.at(ex, ey))};
  }
  in.z = planes.z.at(ex, ey);
  double q = planes.perspective ? planes.q.at(ex, ey) : 1.0;
  for (int stage = 0; stage < kStageCount; ++stage) {
    if (!pipeline.readsTexture(stage)) continue;
    in.u[stage] = planes.u[stage].at(ex, ey);
    in.v[stage] = planes.v[stage].at(ex, ey);
    // Undoes the rhw factor. Halfway between u = 0, rhw = 1 and u = 1, rhw = 0.25 the planes give
    // 0.125 and 0.625, so u is 0.2 rather than 0.5.
    if (planes.perspective) {
      in.u[stage] /= q;
      in.v[stage] /= q;
    }
  }
  pipeline.shade(x, y, in);
}

// Covers the pixels of one snapped triangle by its edge functions.
void cover(RasteriserPipeline& pipeline, const Planes& planes, FixedPoint p0, FixedPoint p1, FixedPoint p2) {
  std::int64_t area = (p1.x - p0.x) * (p2.y - p0.y) - (p2.x - p0.x) * (p1.y - p0.y);
  // Snapping can flatten a thin triangle that still had an area in the caller's check.
  if (area == 0) return;
  // Swapping two corners reverses the winding, so that the inside is positive for all three edges
  // whichever way the triangle came in.
  if (area < 0) std::swap(p1, p2);
  const FixedPoint corners[3] = {p0, p1, p2};
  const PipelineSettings& settings = pipeline.settings();
  std::int64_t minX = std::min({p0.x, p1.x, p2.x}), maxX = std::max({p0.x, p1.x, p2.x});
  std::int64_t minY = std::min({p0.y, p1.y, p2.y}), maxY = std::max({p0.y, p1.y, p2.y});
  // Whole pixels whose centres may lie inside, cut to the clip rectangle.
  std::int64_t left = std::max<std::int64_t>((minX + (1 << kSubShift) - 1) >> kSubShift, settings.clipLeft);
  // The low side rounds up and the high side down: snapped x from 33 to 63 leaves just pixel 3,
  // whose centre is at 48. The clip rectangle's right side is exclusive, hence the - 1.
  std::int64_t right = std::min<std::int64_t>(maxX >> kSubShift, settings.clipRight - 1);
  std::int64_t top = std::max<std::int64_t>((minY + (1 << kSubShift) - 1) >> kSubShift, settings.clipTop);
  std::int64_t bottom = std::min<std::int64_t>(maxY >> kSubShift, settings.clipBottom - 1);
  if (left > right || top > bottom) return;

  // For edge (p, q): E(s) = (q.x - p.x)(s.y - p.y) - (q.y - p.y)(s.x - p.x),
  // positive inside. Centres on a top or left edge count (E >= 0), on the
  // others not (E >= 1).
  std::int64_t rowStart[3], stepX[3], stepY[3], threshold[3];
  for (int i = 0; i < 3; ++i) {
    const FixedPoint& p = corners[i];
    const FixedPoint& q = corners[(i + 1) % 3];
    std::int64_t dx = q.x - p.x;
    std::int64_t dy = q.y - p.y;
    // With y downward and the inside positive, an edge that runs upward is a left edge, and a
    // level edge that runs to the right is a top edge.
    bool topLeft = dy < 0 || (dy == 0 && dx > 0);
    threshold[i] = topLeft ? 0 : 1;
    // One pixel is 16 sub-steps, so the edge value changes by 16 times the edge's slope terms and
    // the loops need additions alone.
    stepX[i] = -dy << kSubShift;
    stepY[i] = dx << kSubShift;
    rowStart[i] = dx * ((top << kSubShift) - p.y) - dy * ((left << kSubShift) - p.x);
  }
  for (std::int64_t y = top; y <= bottom; ++y) {
    std::int64_t e0 = rowStart[0], e1 = rowStart[1], e2 = rowStart[2];
    bool entered = false;
    for (std::int64_t x = left; x <= right; ++x) {
      if (e0 >= threshold[0] && e1 >= threshold[1] && e2 >= threshold[2]) {
        entered = true;
        fillPixel(pipeline, planes, static_cast<int>(x), static_cast<int>(y));
      } else if (entered) {
        break;  // a triangle's row is one run
      }
      e0 += stepX[0];
      e1 += stepX[1];
      e2 += stepX[2];
    }
    for (int i = 0; i < 3; ++i) rowStart[i] += stepY[i];
  }
}

// Whether the stage's texels come out smaller than a pixel: the longer of
// the two screen-axis steps, measured in texels, exceeds one.
bool minifies(const RasteriserSampler& sampler, const Plane& u, const Plane& v) {
  // Squared lengths are compared, which saves the roots. A width of 256 and a u step of 1/128 give
  // 2 texels a pixel, squared 4, so the stage minifies.
  double w = sampler.width();
  double h = sampler.height();
  double alongX = (u.dx * w) * (u.dx * w) + (v.dx * h) * (v.dx * h);
  double alongY = (u.dy * w) * (u.dy * w) + (v.dy * h) * (v.dy * h);
  return alongX > 1.0 || alongY > 1.0;
}

}  // namespace

void scanTriangle(RasteriserPipeline& pipeline, const RasterVertex& a, const RasterVertex& b,
                  const RasterVertex& c) {
  const PipelineSettings& settings = pipeline.settings();
  if (settings.clipLeft >= settings.clipRight || settings.clipTop >= settings.clipBottom) return;
  if (!finite(a) || !finite(b) || !finite(c)) return;
  double area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
  // PlaneMaker divides by this area, so zero must stop here; an infinite or NaN area would spoil
  // all the planes.
  if (!(area != 0.0) || !std::isfinite(area)) return;
  // Clockwise on the screen (y downward) gives a positive area.
  if (settings.cull == Cull::clockwise && area > 0) return;
  if (settings.cull == Cull::counterClockwise && area < 0) return;

  Planes planes;
  PlaneMaker maker(a, b, c);
  planes.originX = a.x;
  planes.originY = a.y;
  planes.flat = settings.flatShade;
  planes.flatColour = a.diffuse;
  planes.r = maker.make(a.diffuse.r, b.diffuse.r, c.diffuse.r);
  planes.g = maker.make(a.diffuse.g, b.diffuse.g, c.diffuse.g);
  planes.b = maker.make(a.diffuse.b, b.diffuse.b, c.diffuse.b);
  planes.a = maker.make(a.diffuse.a, b.diffuse.a, c.diffuse.a);
  planes.z = maker.make(a.z, b.z, c.z);
  // One corner with an unusable rhw turns the correction off for the whole triangle, because the
  // interpolated rhw becomes a divisor at each pixel.
  planes.perspective = settings.perspective && a.rhw > 0 && b.rhw > 0 && c.rhw > 0 && std::isfinite(a.rhw) &&
                       std::isfinite(b.rhw) && std::isfinite(c.rhw);
  for (int stage = 0; stage < kStageCount; ++stage) {
    if (!pipeline.readsTexture(stage)) continue;
    Plane u = maker.make(a.u[stage], b.u[stage], c.u[stage]);
    Plane v = maker.make(a.v[stage], b.v[stage], c.v[stage]);
    // Measured on the plain coordinates, before the rhw products below replace them. The choice
    // then holds for the whole triangle.
    pipeline.setMinifying(stage, minifies(settings.stages[stage].sampler, u, v));
    if (planes.perspective) {
      u = maker.make(a.u[stage] * a.rhw, b.u[stage] * b.rhw, c.u[stage] * c.rhw);
      v = maker.make(a.v[stage] * a.rhw, b.v[stage] * b.rhw, c.v[stage] * c.rhw);
    }
    planes.u[stage] = u;
    planes.v[stage] = v;
  }
  if (planes.perspective) planes.q = maker.make(a.rhw, b.rhw, c.rhw);

  // Room for a triangle cut by four sides.
  Point outline[8] = {{a.x, a.y}, {b.x, b.y}, {c.x, c.y}};
  int count = 3;
  auto outside = [](const Point& p) { return std::fabs(p.x) > kGuard || std::fabs(p.y) > kGuard; };
  if (outside(outline[0]) || outside(outline[1]) || outside(outline[2])) {
    Point work[8];
    // The four cuts swap the two arrays back and forth; their even number is what leaves the
    // result in outline, where the fan reads it.
    count = clipToAxis(outline, count, work, true, 1.0, kGuard);
    count = clipToAxis(work, count, outline, true, -1.0, kGuard);
    count = clipToAxis(outline, count, work, false, 1.0, kGuard);
    count = clipToAxis(work, count, outline, false, -1.0, kGuard);
  }
  // A triangle wholly beyond one side of the guard band has lost all its corners by now.
  if (count < 3) return;
  FixedPoint first = snap(outline[0].x, outline[0].y);
  // Five corners give the triangles 0 1 2, 0 2 3 and 0 3 4. The edge rule in cover keeps the
  // shared inner edges from being drawn twice.
  for (int i = 1; i + 1 < count; ++i) {
    cover(pipeline, planes, first, snap(outline[i].x, outline[i].y),
          snap(outline[i + 1].x, outline[i + 1].y));
  }
}

void scanLine(RasteriserPipeline& pipeline, const RasterVertex& a, const RasterVertex& b) {
  const PipelineSettings& settings = pipeline.settings();
  if (settings.clipLeft >= settings.clipRight || settings.clipTop >= settings.clipBottom) return;
  if (!finite(a) || !finite(b)) return;
  double dx = b.x - a.x;
  double dy = b.y - a.y;
  if (!std::isfinite(dx) || !std::isfinite(dy)) return;
  bool xMajor = std::fabs(dx) >= std::fabs(dy);
  double majorStart = xMajor ? a.x : a.y;
  double majorEnd = xMajor ? b.x : b.y;
  double minorStart = xMajor ? a.y : a.x;
  double minorEnd = xMajor ? b.y : b.x;
  double firstColumn = std::floor(majorStart + 0.5);
  double lastColumn = std::floor(majorEnd + 0.5);
  // Both ends fall on one column, which is also the last one, so without lastPixel nothing is left
  // to draw.
  if (firstColumn == lastColumn && !settings.lastPixel) return;
  double low = std::min(firstColumn, lastColumn);
  double high = std::max(firstColumn, lastColumn);
  // Only the columns inside the clip rectangle are walked, so far-away
  // ends cost nothing and never reach an integer conversion.
  double clipLow = xMajor ? settings.clipLeft : settings.clipTop;
  double clipHigh = (xMajor ? settings.clipRight : settings.clipBottom) - 1;
  double minorLow = xMajor ? settings.clipTop : settings.clipLeft;
  double minorHigh = (xMajor ? settings.clipBottom : settings.clipRight) - 1;
  low = std::max(low, clipLow);
  high = std::min(high, clipHigh);
  if (low > high) return;
  double span = majorEnd - majorStart;

  PixelInput in;
  for (int column = static_cast<int>(low); column <= static_cast<int>(high); ++column) {
    // Tested inside the loop because the last column is the lowest one when the line runs from
    // right to left or upward.
    if (column == lastColumn && !settings.lastPixel) continue;
    double t = span != 0.0 ? (column - majorStart) / span : 0.0;
    // Rounding can put the first column before the start: from 2.6 to 0.2 it begins at column 3,
    // where t is below zero. Clamping keeps the values within those of the two ends.
    t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    double minor = std::floor(minorStart + (minorEnd - minorStart) * t + 0.5);
    // The walk is clipped along the major axis alone, so the other axis is checked pixel by pixel,
    // before the conversion to int.
    if (!(minor >= minorLow && minor <= minorHigh)) continue;
    auto mix = [t](double from, double to) { return from + (to - from) * t; };
    const RasterColour& flat = a.diffuse;
    if (settings.flatShade) {
      in.diffuse = flat;
    } else {
      in.diffuse = {static_cast<float>(mix(a.diffuse.r, b.diffuse.r)),
                    static_cast<float>(mix(a.diffuse.g, b.diffuse.g)),
                    static_cast<float>(mix(a.diffuse.b, b.diffuse.b)),
                    static_cast<float>(mix(a.diffuse.a, b.diffuse.a))};
    }
    in.z = mix(a.z, b.z);
    for (int stage = 0; stage < kStageCount; ++stage) {
      in.u[stage] = mix(a.u[stage], b.u[stage]);
      in.v[stage] = mix(a.v[stage], b.v[stage]);
      pipeline.setMinifying(stage, false);
    }
    int x = xMajor ? column : static_cast<int>(minor);
    int y = xMajor ? static_cast<int>(minor) : column;
    pipeline.shade(x, y, in);
  }
}

void scanPoint(RasteriserPipeline& pipeline, const RasterVertex& a) {
  const PipelineSettings& settings = pipeline.settings();
  double x = std::floor(a.x + 0.5);
  double y = std::floor(a.y + 0.5);
  // Written so that NaNs fail.
  if (!(x >= settings.clipLeft && x < settings.clipRight && y >= settings.clipTop && y < settings.clipBottom))
    return;
  PixelInput in;
  in.diffuse = a.diffuse;
  in.z = a.z;
  for (int stage = 0; stage < kStageCount; ++stage) {
    in.u[stage] = a.u[stage];
    in.v[stage] = a.v[stage];
    pipeline.setMinifying(stage, false);
  }
  // The range check above also guarantees that both conversions fit an int.
  pipeline.shade(static_cast<int>(x), static_cast<int>(y), in);
}

}  // namespace d3d7
