#pragma once
// A dirty region: an ordered list of rectangles that never overlap one
// another. Adding a rectangle adds only the part of it not yet covered, cut
// into rectangles; subtracting cuts the listed rectangles into the pieces
// that remain.

#include <cstddef>
#include <vector>

#include "engine/image/rect.h"

class RectList {
 public:
  RectList() = default;

  // Empty rectangles (left not below right, or top not below bottom) are
  // ignored.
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
  // The summed area of the rectangles.
  std::int64_t area() const;

 private:
  std::vector<Rect> rects_;
};
