#include "engine/display/rect_list.h"

#include <algorithm>
#include <limits>

namespace {

// A side is at most 2^32 - 1 wide, so the product fits 64 unsigned bits.
std::uint64_t areaOf(const Rect& r) {
  if (r.isEmpty()) return 0;
  return static_cast<std::uint64_t>(r.width()) * static_cast<std::uint64_t>(r.height());
}

bool overlaps(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The parts of `piece` outside `hole`: at most four rectangles, the bands
// above and below the hole across the piece's width, then the parts left
// and right of it.
void cutAway(const Rect& piece, const Rect& hole, std::vector<Rect>& out) {
  if (!overlaps(piece, hole)) {
    out.push_back(piece);
    return;
  }
  Rect middle = piece;
  if (hole.top > piece.top) {
    out.emplace_back(piece.left, piece.top, piece.right, hole.top);
    middle.top = hole.top;
  }
  if (hole.bottom < piece.bottom) {
    out.emplace_back(piece.left, hole.bottom, piece.right, piece.bottom);
    middle.bottom = hole.bottom;
  }
  if (hole.left > piece.left) out.emplace_back(piece.left, middle.top, hole.left, middle.bottom);
  if (hole.right < piece.right) out.emplace_back(hole.right, middle.top, piece.right, middle.bottom);
}

}  // namespace

void RectList::addRect(const Rect& rect) {
  if (rect.isEmpty()) return;
  const std::int32_t l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
  for (std::size_t i = 0; i < rects_.size();) {
    const Rect held = rects_[i];
    if (held.left >= l && held.right <= r && held.top >= t && held.bottom <= b) {
      rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    if (overlaps(rect, held)) {
      // Only the parts outside the held one are new: the sides within its
      // rows, then the full-width bands above and below.
      const std::int32_t top = std::max(t, held.top), bottom = std::min(b, held.bottom);
      if (l < held.left) addRect(Rect(l, top, held.left, bottom));
      if (held.right < r) addRect(Rect(held.right, top, r, bottom));
      if (t < held.top) addRect(Rect(l, t, r, held.top));
      if (held.bottom < b) addRect(Rect(l, held.bottom, r, b));
      return;
    }
    if (held.right == l) {
      if (mergeBeside(i, rect, Rect(held.left, t, r, b))) return;
    } else if (held.left == r) {
      if (mergeBeside(i, rect, Rect(l, t, held.right, b))) return;
    }
    if (held.left == l && held.right == r && (held.top == b || held.bottom == t)) {
      rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(i));
      addRect(Rect(l, std::min(t, held.top), r, std::max(b, held.bottom)));
      return;
    }
    ++i;
  }
  rects_.push_back(rect);
}

bool RectList::mergeBeside(std::size_t index, const Rect& rect, const Rect& joined) {
  const Rect held = rects_[index];
  const bool sameTop = held.top == rect.top, sameBottom = held.bottom == rect.bottom;
  if (!sameTop && !sameBottom) return false;
  if (sameTop && sameBottom) {
    rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(index));
    addRect(joined);
    return true;
  }
  // The joined rectangle also takes in the strip beside the shorter of the
  // two; that is worth it only when it holds more than the one it replaces,
  // which keeps its part outside the new rectangle's rows.
  if (areaOf(joined) <= areaOf(held)) return false;
  rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(index));
  if (sameTop) {
    addRect(Rect(held.left, rect.bottom, held.right, held.bottom));
  } else {
    addRect(Rect(held.left, held.top, held.right, rect.top));
  }
  addRect(joined);
  return true;
}

void RectList::addList(const RectList& other) {
  // A list added to itself would grow while it is read.
  std::vector<Rect> copy = other.rects_;
  for (const Rect& rect : copy) addRect(rect);
}

void RectList::subtractList(const RectList& other) {
  std::vector<Rect> holes = other.rects_;
  for (const Rect& hole : holes) {
    std::vector<Rect> left;
    for (const Rect& piece : rects_) cutAway(piece, hole, left);
    rects_.swap(left);
  }
}

RectList RectList::translated(Point offset) const {
  RectList moved;
  moved.rects_.reserve(rects_.size());
  for (const Rect& r : rects_) moved.rects_.push_back(r.translated(offset));
  return moved;
}

void RectList::clipTo(const Rect& bounds) {
  std::vector<Rect> kept;
  for (const Rect& r : rects_) {
    Rect inside = r.intersect(bounds);
    if (!inside.isEmpty()) kept.push_back(inside);
  }
  rects_.swap(kept);
}

std::int64_t RectList::area() const {
  // Apart from one another the rectangles cover at most the 2^64 points of
  // the plane, so the unsigned sum cannot wrap; a whole-plane list is held
  // at the largest signed count.
  std::uint64_t sum = 0;
  for (const Rect& r : rects_) sum += areaOf(r);
  constexpr auto most = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::int64_t>(std::min(sum, most));
}

bool RectList::intersects(const Rect& rect) const {
  // An empty rectangle covers no pixel; the edge test alone would let one
  // lying inside a listed rectangle count.
  if (rect.isEmpty()) return false;
  for (const Rect& held : rects_)
    if (overlaps(held, rect)) return true;
  return false;
}
