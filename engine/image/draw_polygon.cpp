#include "engine/image/draw_polygon.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/image/image.h"
#include "engine/profile/profile.h"

namespace {

// One side of the polygon, walked from the top vertex to the bottom one
// with a Bresenham-style error term. Wide fields: hostile vertices may lie
// 2^32 apart.
struct EdgeStepper {
  const Point* vertices = nullptr;
  std::int32_t count = 0;
  std::int32_t bottom = 0;
  std::int32_t direction = 0;  // -1 left edge, +1 right edge
  bool running = false;
  std::int64_t remaining = 0;
  std::int32_t nextVertex = 0;
  std::int64_t x = 0;
  std::int64_t wholeStep = 0;
  std::int64_t xDirection = 0;
  std::int64_t errorTerm = 0;
  std::int64_t errorUp = 0;
  std::int64_t errorDown = 0;

  std::int32_t wrap(std::int32_t i) const { return i < 0 ? count - 1 : (i >= count ? 0 : i); }

  void setUp(std::int32_t i) {
    running = false;
    if (i == bottom) return;
    std::int32_t j = wrap(i + direction);
    std::int64_t dy = std::int64_t{vertices[j].y} - vertices[i].y;
    // Horizontal edges add no rows.
    while (dy == 0) {
      if (j == bottom) return;
      i = j;
      j = wrap(i + direction);
      dy = std::int64_t{vertices[j].y} - vertices[i].y;
    }
    // An edge that climbs belongs to a polygon that is not convex; its
    // spans would mean nothing, so the fill ends here.
    if (dy < 0) return;
    running = true;
    remaining = dy;
    nextVertex = j;
    std::int64_t dx = std::int64_t{vertices[j].x} - vertices[i].x;
    if (dx > 0) {
      xDirection = 1;
      wholeStep = dx / dy;
      x = std::int64_t{vertices[i].x} + 1;
    } else {
      xDirection = -1;
      wholeStep = -(-dx / dy);
      x = vertices[i].x;
    }
    errorTerm = 1 - dy;
    errorUp = (dx < 0 ? -dx : dx) % dy;
    errorDown = dy;
  }

  void step() {
    if (--remaining == 0) {
      setUp(nextVertex);
      return;
    }
    x += wholeStep;
    errorTerm += errorUp;
    if (errorTerm > 0) {
      x += xDirection;
      errorTerm -= errorDown;
    }
  }

  // The same as that many steps. The error term stays in (-dy, 0] between
  // steps, so k steps add k × errorUp and one overflow for every errorDown
  // that takes back into that range.
  void skip(std::int64_t rows) {
    while (running && rows > 0) {
      if (rows < remaining) {
        remaining -= rows;
        // Both factors may reach 2^32; the results lie between the vertices.
        __int128 total = errorTerm + static_cast<__int128>(rows) * errorUp;
        __int128 overflows = total > 0 ? (total + errorDown - 1) / errorDown : 0;
        x = static_cast<std::int64_t>(x + static_cast<__int128>(rows) * wholeStep + overflows * xDirection);
        errorTerm = static_cast<std::int64_t>(total - overflows * errorDown);
        return;
      }
      rows -= remaining;
      setUp(nextVertex);
    }
  }
};

template <typename Pixel>
void fillSpan(std::uint8_t* row, std::int32_t from, std::int32_t to, Pixel value) {
  std::uint8_t* at = row + std::int64_t{from} * sizeof(Pixel);
  std::size_t n = static_cast<std::size_t>(to - from);
  if (reinterpret_cast<std::uintptr_t>(at) % alignof(Pixel) == 0) {
    std::fill_n(reinterpret_cast<Pixel*>(at), n, value);
  } else {
    for (std::size_t i = 0; i < n; ++i) std::memcpy(at + i * sizeof(Pixel), &value, sizeof(Pixel));
  }
}

}  // namespace

void DrawPolygon(Image* image, const Point* vertices, std::int32_t count, Color32 colour, const Rect& clip) {
  static Profile section("DrawPolygon");
  ProfileScope scope(section);
  if (image == nullptr || vertices == nullptr || count < 3) return;

  std::int32_t top = 0;
  std::int32_t bottom = 0;
  for (std::int32_t i = 1; i < count; ++i) {
    if (vertices[i].y < vertices[top].y) top = i;
    if (vertices[i].y > vertices[bottom].y) bottom = i;
  }
  if (vertices[top].y >= vertices[bottom].y) return;

  const PixelFormat& format = image->pixelFormat();
  const std::int32_t bits = format.bitsPerPixel;
  if (bits != 16 && bits != 32) return;
  const std::uint32_t value = bits == 16 ? format.fromColor32(colour)
                              : format.isStandard32() ? colour.word()
                                                      : format.maskedFromColor32(colour);
  const Rect area = clip.intersect(image->bounds());
  if (area.isEmpty()) return;

  ImageLock hold(image);
  if (!hold.locked() || image->pixels() == nullptr) return;

  EdgeStepper left;
  EdgeStepper right;
  for (EdgeStepper* edge : {&left, &right}) {
    edge->vertices = vertices;
    edge->count = count;
    edge->bottom = bottom;
  }
  left.direction = -1;
  right.direction = 1;
  left.setUp(top);
  right.setUp(top);

  std::int64_t y = vertices[top].y;
  // Rows above the clip are stepped over in one go.
  if (y < area.top) {
    left.skip(area.top - y);
    right.skip(area.top - y);
    y = area.top;
  }
  while (left.running && right.running && y < area.bottom) {
    std::int64_t from = std::max<std::int64_t>(left.x, area.left);
    std::int64_t to = std::min<std::int64_t>(right.x, area.right);
    if (from < to) {
      std::uint8_t* row = image->pixels() + y * image->pitch();
      if (bits == 32) {
        fillSpan<std::uint32_t>(row, static_cast<std::int32_t>(from), static_cast<std::int32_t>(to), value);
      } else {
        fillSpan<std::uint16_t>(row, static_cast<std::int32_t>(from), static_cast<std::int32_t>(to),
                                static_cast<std::uint16_t>(value));
      }
    }
    left.step();
    if (left.running) right.step();
    ++y;
  }
}

void drawPolygonVector(Image* image, const std::vector<Point>& vertices, Color32 colour, const Rect* clip) {
  if (image == nullptr) return;
  Rect area = image->bounds();
  if (clip != nullptr && !area.isEmpty()) area = clip->intersect(area);
  DrawPolygon(image, vertices.data(), static_cast<std::int32_t>(vertices.size()), colour, area);
}
