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

  // The row becomes the list's last item and a child of the list. A window
  // the list cannot hold as a child (one of its ancestors) is no item: the
  // list deletes its items. A row that is already an item keeps its place
  // and its selection: taking it out to add it again would lose both.
  void addItem(WWindow* row) {
    if (row == nullptr || std::find(items.begin(), items.end(), row) != items.end()) return;
    addChild(row);
    if (row->parent() == this) items.push_back(row);
  }
  // A row that leaves the list (deleted, closed or given to another
  // window) is no longer one of its items, nor the selected one: clear
  // would otherwise delete it a second time or delete what another window
  // owns.
  void removeChild(WWindow* child) override {
    items.erase(std::remove(items.begin(), items.end(), child), items.end());
    if (selected == child) selected = nullptr;
    WWindow::removeChild(child);
  }
  // Deletes every row; nothing is selected. The items are read afresh for
  // each row: a row's destruction may delete a later one or give it to
  // another window, which takes it out of the items.
  void clear() {
    selected = nullptr;
    while (!items.empty()) {
      WWindow* row = items.front();
      items.erase(items.begin());
      delete row;
    }
  }

  std::vector<WWindow*> items;
  WWindow* selected = nullptr;
};
