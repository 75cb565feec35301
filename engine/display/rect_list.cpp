#include "engine/display/rect_list.h"

namespace {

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
  std::vector<Rect> pieces{rect};
  std::vector<Rect> left;
  for (const Rect& held : rects_) {
    // The pieces lie inside the rectangle: a held one apart from it leaves
    // them as they are.
    if (!overlaps(rect, held)) continue;
    left.clear();
    for (const Rect& piece : pieces) cutAway(piece, held, left);
    pieces.swap(left);
    if (pieces.empty()) return;
  }
  rects_.insert(rects_.end(), pieces.begin(), pieces.end());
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
  std::int64_t sum = 0;
  for (const Rect& r : rects_) sum += r.width() * r.height();
  return sum;
}

bool RectList::intersects(const Rect& rect) const {
  // An empty rectangle covers no pixel; the edge test alone would let one
  // lying inside a listed rectangle count.
  if (rect.isEmpty()) return false;
  for (const Rect& held : rects_)
    if (overlaps(held, rect)) return true;
  return false;
}
