#pragma once
// A list of rows, each a window of its own. So far it keeps its rows in
// order with the selected one; scrolling and drawing come with the window
// toolkit's widgets.

#include <algorithm>
#include <vector>

#include "engine/window/window.h"

class WListBox : public WWindow {
 public:
  WListBox(WWindow* parent, const Rect& rect) : WWindow(parent, rect) {}

  // The row becomes the list's last item and a child of the list.
  void addItem(WWindow* row) {
    if (row == nullptr) return;
    addChild(row);
    items.push_back(row);
  }
  // Deletes every row; nothing is selected.
  void clear() {
    selected = nullptr;
    std::vector<WWindow*> rows;
    rows.swap(items);
    for (WWindow* row : rows) delete row;
  }

  std::vector<WWindow*> items;
  WWindow* selected = nullptr;
};
