#pragma once
// A window of the window tree. So far what the game's session and its
// screens need: the tree of children (the first child is the bottom-most),
// the window's rectangle in its parent's coordinates, the per-frame ticks,
// the modal run with its close code, and closing.
//
// A window is the target of the events and timers aimed at it (an
// EventHandler). It is created on the heap and owned by its parent: the parent's
// destruction deletes its children. A window without a parent is owned by
// whoever holds it.

#include <cstdint>
#include <vector>

#include "engine/event/event_handler.h"
#include "engine/image/rect.h"
#include "engine/math/saturating.h"

class WWindowManager;

class WWindow : public EventHandler {
 public:
  // The close codes every window understands; dialogs may use others.
  static constexpr std::int32_t closeOk = 4;
  static constexpr std::int32_t closeCancel = 16;

  // Added on top of the parent's children when a parent is given.
  explicit WWindow(WWindow* parent = nullptr);
  WWindow(WWindow* parent, const Rect& rect);
  WWindow(const WWindow&) = delete;
  WWindow& operator=(const WWindow&) = delete;
  // Leaves the parent, then deletes every child.
  virtual ~WWindow();

  // ---- The tree.

  // Links the child in (on top, or at the bottom), taking it from its
  // previous parent first; the child shares this window's manager. Null,
  // this window and its ancestors are ignored.
  virtual void addChild(WWindow* child, bool atBottom = false);
  // Unlinks a child of this window; anything else is ignored.
  virtual void removeChild(WWindow* child);
  WWindow* parent() const { return parent_; }
  // In paint order: the first is the bottom-most.
  const std::vector<WWindow*>& children() const { return children_; }

  // ---- Geometry.

  // Sets the size, keeping the top-left corner; always runs the hooks:
  // onResize, layout, then every child's onParentSizing and
  // onParentResized with the new size. A hook may add, close or delete
  // windows anywhere: a child that has left the window by its turn gets
  // no more hooks, and the walk stops once the window itself is deleted.
  virtual void resize(Point size);
  void moveTo(Point position);
  const Rect& rect() const { return rect_; }
  // Held to the 32-bit range: the edges of a window may lie further apart.
  std::int32_t width() const { return clampToInt32(rect_.width()); }
  std::int32_t height() const { return clampToInt32(rect_.height()); }

  // ---- Modal runs and closing.

  // Runs the window in its manager's modal loop until it closes; returns
  // the close code. A window without a manager cannot run, nor can one
  // that is closed (before the run, or by onModalStart): the code it has
  // is returned at once. A window deleted during its run, or by its
  // onModalStart, answers the code it had then.
  virtual std::int32_t runModal();
  virtual bool canClose() { return true; }
  // doClose, when canClose agrees.
  virtual void close(std::int32_t code);
  // Ends the window whatever it thinks of it: keeps the code, ends the
  // modal runs of the window and of every window below it, calls onClose,
  // leaves the parent and marks the window closed. The window is not
  // deleted here: its holder, or the manager it was run by, deletes it.
  // An onClose that deletes the window (or an ancestor) ends the close.
  virtual void doClose(std::int32_t code);
  // Set once the window has been closed.
  bool isClosed() const { return closed_; }
  // Whether the player's input is this window's: it is open, and no modal
  // window of its manager runs above it (the top modal window, if any, is
  // this window or one of its ancestors). The windows that listen for the
  // program's input events ask it first: a key meant for a dialog run over
  // them is not theirs.
  bool takesInput() const;

  // ---- Ticks and hooks.

  // Once a frame for every window of the tree, hidden ones included.
  virtual void onTick() {}
  // Once a frame for the modal window and its subtree.
  virtual void onModalTick() {}
  // onTick, then every child's tickAll, first to last.
  void tickAll();
  // onModalTick, then every child's tickModal, first to last.
  void tickModal();
  // Both walks tick the children the window has once its own hook has run,
  // in that order, each only if it is still a child when its turn comes
  // (one deleted or taken away meanwhile is skipped; one added by a later
  // tick waits for the next walk), and stop once a tick deletes the window.
  virtual void onClose() {}
  virtual void onModalStart() {}
  virtual void onResize(Point size) { (void)size; }
  virtual void layout() {}
  virtual void onParentSizing(Point parentSize) { (void)parentSize; }
  // Screens re-centre or re-size themselves here.
  virtual void onParentResized(Point parentSize) { (void)parentSize; }

  // The code given to close or doClose; the result of runModal.
  std::int32_t closeCode = 0;
  // True while a modal run of the window goes on; its manager's endModal
  // (through close or doClose) clears it and ends the run.
  bool modalRunning = false;
  // The manager whose loops run the window; copied from the parent.
  WWindowManager* manager = nullptr;

 private:
  // The manager along the whole subtree.
  void attachToManager();
  // Ends every modal run below and at this window.
  void endModalRuns();
  // Whether this window is the other or lies somewhere below it.
  bool isWithin(const WWindow* other) const;
  // The hook on this window, then the walk on its children.
  void walkTicks(void (WWindow::*hook)(), void (WWindow::*walk)());

  // A walk down this window under way (a tick, a resize); the innermost
  // one first.
  class Walk;
  Walk* walks_ = nullptr;

  // The manager's loops running for the window, nested ones included; a
  // window deleted while one runs must be forgotten by its manager.
  friend class WWindowManager;
  std::int32_t modalLoops_ = 0;

  WWindow* parent_ = nullptr;
  std::vector<WWindow*> children_;
  Rect rect_;
  bool closed_ = false;
};
