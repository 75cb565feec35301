#include "engine/window/window.h"

#include <algorithm>

#include "engine/math/saturating.h"
#include "engine/window/window_manager.h"

WWindow::WWindow(WWindow* parent) : WWindow(parent, Rect()) {}

WWindow::WWindow(WWindow* parent, const Rect& rect) : rect_(rect) {
  if (parent != nullptr) parent->addChild(this, false);
}

// A walk of a window's hooks: it learns here whether the window was deleted
// under it, and finds the children still there, since a hook may add,
// close or delete windows anywhere.
class WWindow::Walk {
 public:
  explicit Walk(WWindow* window) : window_(window), outer_(window->walks_) { window->walks_ = this; }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;
  ~Walk() {
    if (!windowDeleted) window_->walks_ = outer_;
  }

  // Whether the child is still one of the window's; a child that left may
  // be gone, so it is looked for rather than asked for its parent.
  bool holds(const WWindow* child) const {
    return !windowDeleted &&
           std::find(window_->children_.begin(), window_->children_.end(), child) != window_->children_.end();
  }

  // Visits, in the order of the walk's start, each child the window still
  // holds at its turn; nothing once the window is gone.
  template <typename Visit>
  void eachChild(Visit visit) {
    if (windowDeleted) return;
    const std::vector<WWindow*> children = window_->children_;
    for (WWindow* child : children)
      if (holds(child)) visit(child);
  }

  bool windowDeleted = false;
  // The window's close code when it was deleted.
  std::int32_t closeCode = 0;

 private:
  WWindow* window_;
  Walk* outer_;
  friend class WWindow;
};

WWindow::~WWindow() {
  for (Walk* walk = walks_; walk != nullptr; walk = walk->outer_) {
    walk->windowDeleted = true;
    walk->closeCode = closeCode;
  }
  if (modalLoops_ > 0 && manager != nullptr) manager->forgetWindow(this);
  if (parent_ != nullptr) parent_->removeChild(this);
  // Each child leaves the list and forgets this window before it goes, so
  // that it does not try to leave a parent that is being destroyed. The
  // list is read afresh for each: a child's destruction may delete a later
  // sibling, give it to another window or add one here.
  while (!children_.empty()) {
    WWindow* child = children_.front();
    children_.erase(children_.begin());
    child->parent_ = nullptr;
    delete child;
  }
}

void WWindow::addChild(WWindow* child, bool atBottom) {
  if (child == nullptr) return;
  // The window itself or one of its ancestors would close the tree into a
  // ring, which every walk down it (ticks, attachment, destruction) would
  // follow without end.
  if (isWithin(child)) return;
  if (child->parent_ != nullptr) child->parent_->removeChild(child);
  if (atBottom)
    children_.insert(children_.begin(), child);
  else
    children_.push_back(child);
  child->parent_ = this;
  child->attachToManager();
}

void WWindow::removeChild(WWindow* child) {
  const auto found = std::find(children_.begin(), children_.end(), child);
  if (found == children_.end()) return;
  children_.erase(found);
  child->parent_ = nullptr;
}

void WWindow::attachToManager() {
  if (parent_ != nullptr) manager = parent_->manager;
  for (WWindow* child : children_) child->attachToManager();
}

void WWindow::resize(Point size) {
  // A held sum: a window near the end of the range stops there instead of
  // wrapping round to the far side.
  const Point corner = rect_.topLeft() + size;
  rect_.right = corner.x;
  rect_.bottom = corner.y;
  Walk walk(this);
  onResize(size);
  if (walk.windowDeleted) return;
  layout();
  walk.eachChild([&](WWindow* child) {
    child->onParentSizing(size);
    if (walk.holds(child)) child->onParentResized(size);
  });
}

void WWindow::moveTo(Point position) {
  // The size is kept as far as the range reaches; the wide size, not the
  // held one, so a window wider than the range keeps its far edge at the end.
  rect_ = Rect(position.x, position.y, clampToInt32(std::int64_t{position.x} + rect_.width()),
               clampToInt32(std::int64_t{position.y} + rect_.height()));
}

std::int32_t WWindow::runModal() {
  // A closed window has left the tree and nothing closes it again: its loop
  // would run until the application quits.
  if (manager == nullptr || closed_) return closeCode;
  // The start hook may close the window, or delete it: then it has no run,
  // and answers the code it had.
  {
    Walk walk(this);
    onModalStart();
    if (walk.windowDeleted) return walk.closeCode;
  }
  if (closed_) return closeCode;
  // The window may be deleted during its run: the manager keeps its code.
  return manager->runModalLoop(*this);
}

void WWindow::close(std::int32_t code) {
  if (canClose()) doClose(code);
}

void WWindow::endModalRuns() {
  const bool wasRunning = modalRunning;
  modalRunning = false;
  if (wasRunning && manager != nullptr) manager->endModal(this);
  for (WWindow* child : children_) child->endModalRuns();
}

void WWindow::doClose(std::int32_t code) {
  closeCode = code;
  endModalRuns();
  // onClose may delete the window, or an ancestor and the window with it:
  // the close is over then, and nothing of the window is read.
  Walk walk(this);
  onClose();
  if (walk.windowDeleted) return;
  if (parent_ != nullptr) parent_->removeChild(this);
  closed_ = true;
}

bool WWindow::takesInput() const {
  if (closed_) return false;
  const WWindow* top = manager != nullptr ? manager->modalWindow() : nullptr;
  return top == nullptr || isWithin(top);
}

bool WWindow::isWithin(const WWindow* other) const {
  for (const WWindow* window = this; window != nullptr; window = window->parent_)
    if (window == other) return true;
  return false;
}

void WWindow::tickAll() { walkTicks(&WWindow::onTick, &WWindow::tickAll); }

void WWindow::tickModal() { walkTicks(&WWindow::onModalTick, &WWindow::tickModal); }

void WWindow::walkTicks(void (WWindow::*hook)(), void (WWindow::*walk)()) {
  Walk guard(this);
  (this->*hook)();
  guard.eachChild([&](WWindow* child) { (child->*walk)(); });
}
