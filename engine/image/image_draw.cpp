// The drawing primitives every image has: text through a font, lines,
// rounded rectangles and ellipses. They work through the per-pixel
// operations and the filled rectangle, so any image can be drawn on.

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/font/font.h"
#include "engine/image/image.h"
#include "engine/map/line_segment.h"

namespace {

// Corner arithmetic of very large rounded rectangles: the squared radii times
// a radius pass 64 bits.
using Wide = __int128;

constexpr std::int32_t int32Max = std::numeric_limits<std::int32_t>::max();

// A coordinate brought into [low - 1, high]: every position outside the clip
// stays outside it on the same side, and the result fits 32 bits.
std::int32_t pinned(std::int64_t v, std::int32_t low, std::int32_t high) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::int64_t{low} - 1, high));
}

// One past a last pixel. The largest coordinate lies outside every image, so
// keeping it there leaves the run empty instead of overflowing.
std::int32_t pastEnd(std::int32_t v) { return v == int32Max ? v : v + 1; }

}  // namespace

Image* Image::drawString(Point position, Font* font, const String& text, const Rect* clip) {
  if (font != nullptr) font->drawString(this, position, text, clip);
  return this;
}

Image* Image::line(Point from, Point to, Color32 colour, const Rect* clip) {
  colour.a = 255;
  // Runs are filled rectangles that include both end points, so that the
  // edges of outlines meet and the spans of filled shapes are symmetric.
  if (from.x == to.x || from.y == to.y)
    return rect(Rect(std::min(from.x, to.x), std::min(from.y, to.y), pastEnd(std::max(from.x, to.x)),
                     pastEnd(std::max(from.y, to.y))),
                colour, true, clip);

  Rect area = fillArea(bounds(), clip);
  if (area.isEmpty()) return this;
  LineSegment segment{from.x, from.y, to.x, to.y};
  segment.clipTo(area.left, area.top, area.right, area.bottom);
  if (segment == LineSegment{}) return this;

  ImageLock hold(this);
  if (!hold.locked()) return this;
  std::int64_t dx = std::int64_t{segment.x1} - segment.x0;
  std::int64_t dy = std::int64_t{segment.y1} - segment.y0;
  bool majorX = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  std::int64_t majorStart = majorX ? segment.x0 : segment.y0;
  std::int64_t majorEnd = majorX ? segment.x1 : segment.y1;
  std::int64_t minorStart = majorX ? segment.y0 : segment.x0;
  std::int64_t minorEnd = majorX ? segment.y1 : segment.x1;
  if (majorEnd < majorStart) {
    std::swap(majorStart, majorEnd);
    std::swap(minorStart, minorEnd);
  }
  const std::int64_t step = (minorEnd - minorStart) * 65536 / (majorEnd - majorStart + 1);
  // A nearly flat segment that ends beyond a row or column of the clip is
  // moved onto it where the whole line meets it, which may lie far outside:
  // only the major coordinates inside the clip are walked, each pixel where
  // the walk from the start puts it.
  const std::int64_t first = std::max<std::int64_t>(majorStart, majorX ? area.left : area.top);
  const std::int64_t last =
      std::min<std::int64_t>(majorEnd, std::int64_t{majorX ? area.right : area.bottom} - 1);
  std::int64_t minor = minorStart * 65536 + (first - majorStart) * step;
  for (std::int64_t major = first; major <= last; ++major, minor += step) {
    // The clipper's truncated intersections may leave an end a pixel
    // outside the clip; such pixels are cut like any other.
    std::int64_t px = majorX ? major : minor >> 16;
    std::int64_t py = majorX ? minor >> 16 : major;
    if (px < area.left || px >= area.right || py < area.top || py >= area.bottom) continue;
    setPixel(Point(static_cast<std::int32_t>(px), static_cast<std::int32_t>(py)), colour);
  }
  return this;
}

Image* Image::ellipse(const Rect& area, Color32 colour, bool filled, const Rect* clip) {
  Point radii(static_cast<std::int32_t>(area.width() / 2), static_cast<std::int32_t>(area.height() / 2));
  return roundRect(area, radii, colour, filled, clip, false);
}

Image* Image::roundRect(const Rect& area, Point radii, Color32 colour, bool filled, const Rect* clip,
                        bool cornersOnly) {
  // A clip that misses the image leaves nothing to draw; its edges would
  // also cross, and the corner runs are pinned between them.
  const Rect clipArea = fillArea(bounds(), clip);
  if (area.isEmpty() || clipArea.isEmpty()) return this;
  ImageLock hold(this);
  if (!hold.locked()) return this;

  const std::int64_t left = area.left;
  const std::int64_t top = area.top;
  const std::int64_t right = area.right;
  const std::int64_t bottom = area.bottom;
  const std::int64_t w = area.width();
  const std::int64_t h = area.height();
  const std::int64_t rx = std::clamp<std::int64_t>(radii.x, 0, w / 2);
  const std::int64_t ry = std::clamp<std::int64_t>(radii.y, 0, h / 2);

  auto plot = [&](std::int64_t x, std::int64_t y) {
    if (x >= clipArea.left && x < clipArea.right && y >= clipArea.top && y < clipArea.bottom)
      setPixel(Point(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)), colour);
  };
  auto run = [&](std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
    line(Point(pinned(x0, clipArea.left, clipArea.right), pinned(y0, clipArea.top, clipArea.bottom)),
         Point(pinned(x1, clipArea.left, clipArea.right), pinned(y1, clipArea.top, clipArea.bottom)), colour,
         &clipArea);
  };
  auto corners = [&](std::int64_t ox, std::int64_t oy) {
    if (filled) {
      run(left + ox - 1, top + oy - 1, right - ox, top + oy - 1);
      run(left + ox - 1, bottom - oy, right - ox, bottom - oy);
    } else {
      plot(left + ox - 1, top + oy - 1);
      plot(right - ox, top + oy - 1);
      plot(left + ox - 1, bottom - oy);
      plot(right - ox, bottom - oy);
    }
  };

  // Midpoint ellipse over one quarter; the offsets count in from the corner.
  // A step at (x, y) draws on the rows top + ry - y and bottom - ry - 1 + y
  // and the columns left + rx - x and right - rx - 1 + x (a filled span
  // between them); runs of steps whose rows or whose columns all miss the
  // clip are jumped over, as a huge shape has billions of them.
  const std::int64_t clipLeft = clipArea.left;
  const std::int64_t clipTop = clipArea.top;
  const std::int64_t clipRight = clipArea.right;
  const std::int64_t clipBottom = clipArea.bottom;
  auto within = [](std::int64_t lo, std::int64_t hi, std::int64_t begin, std::int64_t end) {
    return lo < end && hi >= begin;
  };
  // Whether steps with y in [yLow, yHigh] and x in [xLow, xHigh] may draw in the clip.
  auto mayDraw = [&](std::int64_t yLow, std::int64_t yHigh, std::int64_t xLow, std::int64_t xHigh) {
    const bool rows = within(top + ry - yHigh, top + ry - yLow, clipTop, clipBottom) ||
                      within(bottom - ry - 1 + yLow, bottom - ry - 1 + yHigh, clipTop, clipBottom);
    // A span widens with x, so the widest one meets the clip if any does.
    const bool columns = filled
                             ? within(left + rx - xHigh, right - rx - 1 + xHigh, clipLeft, clipRight)
                             : within(left + rx - xHigh, left + rx - xLow, clipLeft, clipRight) ||
                                   within(right - rx - 1 + xLow, right - rx - 1 + xHigh, clipLeft, clipRight);
    return rows && columns;
  };

  // The longest jump the test allows, its length built bit by bit from the
  // top (every length tried is checked whole, so any answer is one the walk
  // may take), and where the test lands the other coordinate; 0 for none.
  auto furthest = [](auto&& allowed, std::int64_t& landing) {
    std::int64_t n = 0;
    for (std::int64_t bit = std::int64_t{1} << 32; bit > 0; bit /= 2) {
      std::int64_t at = 0;
      if (allowed(n + bit, at)) {
        n += bit;
        landing = at;
      }
    }
    return n;
  };

  const Wide rx2 = Wide{rx} * rx;
  const Wide ry2 = Wide{ry} * ry;
  std::int64_t x = 0;
  std::int64_t y = ry;
  Wide px = 0;
  Wide py = 2 * rx2 * ry;
  Wide d1 = rx2 / 4 - rx2 * ry + ry2;
  // Region 1 keeps d1 = ry2 (x + 1)^2 + rx2 y (y - 1) + rx2 / 4 - rx2 ry2,
  // px = 2 ry2 x and py = 2 rx2 y. A step moves y down when the midpoint
  // below it lies outside, which happens while y > below(x + 1): the last
  // row whose decision at that column stays inside (0 when none does).
  auto decision1 = [&](std::int64_t column, std::int64_t row) {
    return ry2 * column * column + rx2 * row * (row - 1) + rx2 / 4 - rx2 * ry2;
  };
  auto below = [&](std::int64_t column) {
    std::int64_t low = 0;
    std::int64_t high = ry;
    while (low < high) {
      const std::int64_t mid = low + (high - low + 1) / 2;
      if (decision1(column, mid) <= 0)
        low = mid;
      else
        high = mid - 1;
    }
    return low;
  };
  // Whether the walk from (x, y) reaches column x + n still in region 1 with
  // nothing drawn on the way, and the row it is on there. The walk follows
  // min(y, below(column)) while below drops by at most one a column: either
  // it stays within a row of y throughout, or the curve is no steeper than 1
  // at the far column (its slope grows with the column) and the walk is on
  // or under it at the start.
  auto jump1 = [&](std::int64_t n, bool onCurve, std::int64_t& row) {
    const std::int64_t column = x + n;
    if (column > rx + 1) return false;
    const std::int64_t limit = below(column);
    row = std::min(y, limit);
    const bool tracked =
        limit >= y - 1 || (onCurve && limit >= 1 && 2 * ry2 * column <= rx2 * (2 * limit - 1));
    return tracked && ry2 * column < rx2 * row && !mayDraw(row, y, x, column - 1);
  };
  if (py > 0) {
    do {
      if (!mayDraw(y, y, x, x)) {
        const bool onCurve = y <= below(x);
        std::int64_t row = y;
        const std::int64_t n =
            furthest([&](std::int64_t k, std::int64_t& at) { return jump1(k, onCurve, at); }, row);
        if (n > 0) {
          x += n;
          y = row;
          px = 2 * ry2 * x;
          py = 2 * rx2 * y;
          d1 = decision1(x + 1, y);
        }
      }
      const std::int64_t ox = rx + 1 - x;
      const std::int64_t oy = ry + 1 - y;
      if (!filled && x != 0) corners(ox, oy);
      if (d1 > 0) {
        // A span is drawn once, as its row is left.
        if (filled) corners(ox, oy);
        --y;
        py -= 2 * rx2;
        d1 -= py;
      }
      px += 2 * ry2;
      ++x;
      d1 += px + ry2;
    } while (px < py);
  }
  Wide d2 = d1 + ((3 * (rx2 - ry2)) / 2 - py - px) / 2;
  // Region 2 keeps d2 = decision2(x, y - 1), which differs from the scaled
  // ellipse at (x + 1/2, y - 1) by a constant; a step moves x right when the
  // next row's decision is negative, that is while x < right(y - 1): the
  // first column whose decision on that row is not negative.
  const std::int64_t startX = x;
  const std::int64_t startY = y;
  const Wide startD2 = d2;
  auto decision2 = [&](std::int64_t column, std::int64_t row) {
    return startD2 + ry2 * (Wide{column} * column + column - Wide{startX} * startX - startX) +
           rx2 * (Wide{row} * row - Wide{startY - 1} * (startY - 1));
  };
  const std::int64_t farColumn = rx + 2;
  auto rightOf = [&](std::int64_t row) {
    std::int64_t low = 0;
    std::int64_t high = farColumn + 1;  // none within reach
    while (low < high) {
      const std::int64_t mid = low + (high - low) / 2;
      if (decision2(mid, row) >= 0)
        high = mid;
      else
        low = mid + 1;
    }
    return low;
  };
  // As jump1, rows down instead of columns across: the walk follows
  // max(x, rightOf(row)) while rightOf grows by at most one a row.
  auto jump2 = [&](std::int64_t n, bool onCurve, bool shallow, std::int64_t& column) {
    const std::int64_t row = y - n;
    if (row < 1) return false;
    const std::int64_t limit = rightOf(row);
    if (limit > farColumn) return false;
    column = std::max(x, limit);
    const bool tracked = limit <= x + 1 || (onCurve && shallow);
    return tracked && !mayDraw(row + 1, y, x, column);
  };
  while (y >= 0) {
    if (y >= 2 && !mayDraw(y, y, x, x)) {
      const std::int64_t here = rightOf(y);
      const bool onCurve = x >= here;
      const bool shallow = here >= 1 && here <= farColumn && 2 * rx2 * y <= ry2 * (2 * Wide{here} - 1);
      std::int64_t column = x;
      const std::int64_t n =
          furthest([&](std::int64_t k, std::int64_t& at) { return jump2(k, onCurve, shallow, at); }, column);
      if (n > 0) {
        x = column;
        y -= n;
        px = 2 * ry2 * x;
        py = 2 * rx2 * y;
        d2 = decision2(x, y - 1);
      }
    }
    if (y != 0) corners(rx + 1 - x, ry + 1 - y);
    if (d2 < 0) {
      ++x;
      px += 2 * ry2;
      d2 += px;
    }
    --y;
    py -= 2 * rx2;
    d2 += rx2 - py;
  }

  // The middle column or row of an odd side, which the quarters leave out.
  if (w % 2 == 1 && rx == w / 2) {
    plot(left + rx, top);
    plot(left + rx, bottom - 1);
  }
  if (h % 2 == 1 && ry == h / 2) {
    plot(left, top + ry);
    plot(right - 1, top + ry);
  }

  if (filled) {
    rect(Rect(area.left, static_cast<std::int32_t>(top + ry), area.right, static_cast<std::int32_t>(bottom - ry)),
         colour, true, clip);
  } else if (!cornersOnly) {
    if (left + rx < right - rx - 1) {
      run(left + rx, top, right - rx - 1, top);
      run(left + rx, bottom - 1, right - rx - 1, bottom - 1);
    }
    if (top + ry < bottom - ry - 1) {
      run(left, top + ry, left, bottom - ry - 1);
      run(right - 1, top + ry, right - 1, bottom - ry - 1);
    }
  }
  return this;
}
