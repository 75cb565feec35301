#pragma once
// A dirty region: an ordered list of rectangles that never overlap one
// another. Adding a rectangle adds only the part of it not yet covered, cut
// into rectangles, and joins it with a neighbour it touches where that keeps
// the list short; subtracting cuts the listed rectangles into the pieces
// that remain.

#include <cstddef>
#include <vector>

#include "engine/image/rect.h"

class RectList {
 public:
  RectList() = default;

  // Empty rectangles (left not below right, or top not below bottom) are
  // ignored. A neighbour sharing a whole side is joined with the rectangle;
  // one beside it sharing only its top or bottom is joined when the joined
  // rectangle is larger than that neighbour, so the list may then cover a
  // strip more than was added (a redraw of a little more, never less).
  void addRect(const Rect& rect);
  // addRect of every rectangle of the other list, in its order.
  void addList(const RectList& other);
  // Removes the area of every rectangle of the other list.
  void subtractList(const RectList& other);
  // A copy with every rectangle moved by the offset.
  RectList translated(Point offset) const;
  // Keeps only the parts inside the rectangle.
  void clipTo(const Rect& bounds);
  // Whether any rectangle of the list overlaps the rectangle (rectangles
  // that only touch do not overlap, and an empty one overlaps nothing).
  bool intersects(const Rect& rect) const;
  void clear() { rects_.clear(); }

  bool empty() const { return rects_.empty(); }
  std::size_t size() const { return rects_.size(); }
  const Rect& operator[](std::size_t i) const { return rects_[i]; }
  std::vector<Rect>::const_iterator begin() const { return rects_.begin(); }
  std::vector<Rect>::const_iterator end() const { return rects_.end(); }
  // The summed area of the rectangles, held at the largest count.
  std::int64_t area() const;

 private:
  // Joins the rectangle with the held one at index that touches its left or
  // right side into joined, when they share a top or a bottom and the join
  // is worth it; false leaves the list as it was.
  bool mergeBeside(std::size_t index, const Rect& rect, const Rect& joined);

  std::vector<Rect> rects_;
};
