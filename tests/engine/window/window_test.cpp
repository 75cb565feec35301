#include "engine/window/window.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "common/wmisc_gui.h"
#include "engine/gui/list_box.h"
#include "engine/report/exception.h"
#include "engine/window/window_manager.h"
#include "std_app/application.h"
#include "tests/support/report_capture.h"

namespace {

// Notes what happens to it in one shared log.
class NotingWindow : public WWindow {
 public:
  NotingWindow(WWindow* parent, std::string name, std::vector<std::string>& log, const Rect& rect = Rect())
      : WWindow(parent, rect), name_(std::move(name)), log_(log) {}
  ~NotingWindow() override { log_.push_back(name_ + " deleted"); }
  void onTick() override { log_.push_back(name_ + " tick"); }
  void onModalTick() override { log_.push_back(name_ + " modal"); }
  void onClose() override { log_.push_back(name_ + " close"); }
  void onResize(Point size) override { log_.push_back(name_ + " resize " + std::to_string(size.x)); }
  void layout() override { log_.push_back(name_ + " layout"); }
  void onParentResized(Point size) override { log_.push_back(name_ + " parent " + std::to_string(size.x)); }
  bool canClose() override { return closable; }
  bool closable = true;

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

TEST(Window, ChildrenAreHeldInPaintOrderAndDeletedWithTheirParent) {
  std::vector<std::string> log;
  auto* root = new NotingWindow(nullptr, "root", log);
  auto* top = new NotingWindow(root, "top", log);
  auto* bottom = new NotingWindow(nullptr, "bottom", log);
  root->addChild(bottom, true);
  auto* grandchild = new NotingWindow(top, "grandchild", log);
  EXPECT_EQ(root->children(), (std::vector<WWindow*>{bottom, top}));
  EXPECT_EQ(grandchild->parent(), top);
  root->addChild(nullptr);
  root->addChild(root);
  EXPECT_EQ(root->children().size(), 2u);
  // A window's own ancestor cannot become its child: the tree would close
  // into a ring that every walk down it follows for ever.
  grandchild->addChild(root);
  grandchild->addChild(top);
  EXPECT_EQ(root->parent(), nullptr);
  EXPECT_EQ(top->parent(), root);
  EXPECT_TRUE(grandchild->children().empty());

  // Moving a child takes it from its old parent.
  bottom->addChild(grandchild);
  EXPECT_TRUE(top->children().empty());

  log.clear();
  root->tickAll();
  EXPECT_EQ(log, (std::vector<std::string>{"root tick", "bottom tick", "grandchild tick", "top tick"}));
  log.clear();
  delete root;
  EXPECT_EQ(
      log, (std::vector<std::string>{"root deleted", "bottom deleted", "grandchild deleted", "top deleted"}));
}

// Notes its ticks of either kind by name, its parent's size hooks as
// "name sizing" and "name resized", its close as "name close" and its
// deletion as "~name"; its next tick, size hook or close may run an action
// on the tree, and so may its deletion.
class ActingWindow : public WWindow {
 public:
  ActingWindow(WWindow* parent, std::string name, std::vector<std::string>& log)
      : WWindow(parent), name_(std::move(name)), log_(log) {}
  ~ActingWindow() override {
    log_.push_back("~" + name_);
    if (onDeletion) onDeletion();
  }
  void onTick() override { act(name_); }
  void onModalTick() override { act(name_); }
  void onParentSizing(Point) override { act(name_ + " sizing"); }
  void onParentResized(Point) override { act(name_ + " resized"); }
  void onClose() override { act(name_ + " close"); }
  std::function<void()> action;
  std::function<void()> onDeletion;

 private:
  void act(std::string note) {
    log_.push_back(std::move(note));
    // The action may delete this window: it runs from a copy of its own.
    if (!action) return;
    const std::function<void()> run = std::move(action);
    action = nullptr;
    run();
  }
  std::string name_;
  std::vector<std::string>& log_;
};

// A child's own destruction may delete a later sibling, give it to another
// window or add a window to the parent that is going. Each child is deleted
// once, one given away is left to its new parent, and one added on the way
// goes with the rest; under the address sanitizer nothing deleted is read.
TEST(Window, ChildrenActingOnTheTreeAsTheyGoAreDeletedOnce) {
  using Strings = std::vector<std::string>;
  struct Case {
    const char* how;
    void (*action)(WWindow* parent, ActingWindow* later, WWindow* other, Strings& log);
    Strings deleted;
    std::size_t keptByOther;
  };
  const Case cases[] = {
      {"a later sibling deleted",
       [](WWindow*, ActingWindow* later, WWindow*, Strings&) { delete later; },
       {"~first", "~later", "~last"},
       0},
      {"a later sibling given to another window",
       [](WWindow*, ActingWindow* later, WWindow* other, Strings&) { other->addChild(later); },
       {"~first", "~last"},
       1},
      {"a window added to the parent",
       [](WWindow* parent, ActingWindow*, WWindow*, Strings& log) { new ActingWindow(parent, "added", log); },
       {"~first", "~later", "~last", "~added"},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Strings log;
    WWindow other;
    auto* parent = new WWindow();
    auto* first = new ActingWindow(parent, "first", log);
    auto* later = new ActingWindow(parent, "later", log);
    new ActingWindow(parent, "last", log);
    const auto action = c.action;
    first->onDeletion = [parent, later, &other, &log, action] { action(parent, later, &other, log); };
    delete parent;
    EXPECT_EQ(log, c.deleted);
    ASSERT_EQ(other.children().size(), c.keptByOther);
    if (c.keptByOther > 0) {
      EXPECT_EQ(other.children()[0]->parent(), &other);
    }
  }
}

// A tick may delete, add or move windows anywhere in the tree, the ticking
// window and its ancestors included. The walk goes on in the order it
// began with, skips those deleted before their turn, leaves those added to
// the next walk and stops below a deleted window; under the address
// sanitizer it reads no deleted window.
TEST(Window, TicksThatDeleteOrAddWindowsLeaveTheWalkSound) {
  // root: a, b (b1, b2), c.
  struct Tree {
    ActingWindow* root;
    ActingWindow* a;
    ActingWindow* b;
    ActingWindow* b1;
    ActingWindow* b2;
    ActingWindow* c;
  };
  using Strings = std::vector<std::string>;
  struct Case {
    const char* how;
    ActingWindow* Tree::*actor;
    void (*action)(Tree& tree, Strings& log);
    Strings walk;
    Strings next;
  };
  const Case cases[] = {
      {"a later sibling deleted",
       &Tree::a,
       [](Tree& t, Strings&) { delete t.c; },
       {"root", "a", "~c", "b", "b1", "b2"},
       {"root", "a", "b", "b1", "b2"}},
      {"a later sibling below deleted",
       &Tree::b1,
       [](Tree& t, Strings&) { delete t.b2; },
       {"root", "a", "b", "b1", "~b2", "c"},
       {"root", "a", "b", "b1", "c"}},
      {"an earlier sibling deleted",
       &Tree::b,
       [](Tree& t, Strings&) { delete t.a; },
       {"root", "a", "b", "~a", "b1", "b2", "c"},
       {"root", "b", "b1", "b2", "c"}},
      {"the ticking window deleted",
       &Tree::a,
       [](Tree& t, Strings&) { delete t.a; },
       {"root", "a", "~a", "b", "b1", "b2", "c"},
       {"root", "b", "b1", "b2", "c"}},
      {"the parent deleted",
       &Tree::b1,
       [](Tree& t, Strings&) { delete t.b; },
       {"root", "a", "b", "b1", "~b", "~b1", "~b2", "c"},
       {"root", "a", "c"}},
      {"the root deleted",
       &Tree::b1,
       [](Tree& t, Strings&) {
         delete t.root;
         t.root = nullptr;
       },
       {"root", "a", "b", "b1", "~root", "~a", "~b", "~b1", "~b2", "~c"},
       {}},
      {"a window added",
       &Tree::a,
       [](Tree& t, Strings& log) { new ActingWindow(t.root, "d", log); },
       {"root", "a", "b", "b1", "b2", "c"},
       {"root", "a", "b", "b1", "b2", "c", "d"}},
      {"a later sibling moved to the bottom",
       &Tree::a,
       [](Tree& t, Strings&) { t.root->addChild(t.c, true); },
       {"root", "a", "b", "b1", "b2", "c"},
       {"root", "c", "a", "b", "b1", "b2"}},
      {"a later sibling closed and deleted by its holder",
       &Tree::a,
       [](Tree& t, Strings&) {
         t.b->doClose(WWindow::closeCancel);
         delete t.b;
       },
       {"root", "a", "b close", "~b", "~b1", "~b2", "c"},
       {"root", "a", "c"}},
  };
  for (const Case& c : cases) {
    for (bool modal : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.how << (modal ? ", modal ticks" : ", ticks"));
      Strings log;
      Tree tree{};
      tree.root = new ActingWindow(nullptr, "root", log);
      tree.a = new ActingWindow(tree.root, "a", log);
      tree.b = new ActingWindow(tree.root, "b", log);
      tree.b1 = new ActingWindow(tree.b, "b1", log);
      tree.b2 = new ActingWindow(tree.b, "b2", log);
      tree.c = new ActingWindow(tree.root, "c", log);
      const auto walk = [&] { modal ? tree.root->tickModal() : tree.root->tickAll(); };
      const auto action = c.action;
      (tree.*c.actor)->action = [&tree, &log, action] { action(tree, log); };
      walk();
      EXPECT_EQ(log, c.walk);
      if (tree.root != nullptr) {
        log.clear();
        walk();
        EXPECT_EQ(log, c.next);
      }
      delete tree.root;
    }
  }
}

TEST(Window, ResizeRunsItsHooksAndTellsTheChildren) {
  std::vector<std::string> log;
  NotingWindow root(nullptr, "root", log, Rect(10, 20, 110, 120));
  new NotingWindow(&root, "child", log);
  log.clear();
  root.resize(Point(300, 200));
  EXPECT_EQ(root.rect(), Rect(10, 20, 310, 220));
  EXPECT_EQ(log, (std::vector<std::string>{"root resize 300", "root layout", "child parent 300"}));
  // The same size runs them again.
  log.clear();
  root.resize(Point(300, 200));
  EXPECT_EQ(log.size(), 3u);
  root.moveTo(Point(0, 0));
  EXPECT_EQ(root.rect(), Rect(0, 0, 300, 200));
}

// A child's size hook may delete or close windows of the tree, the resized
// window included: the walk skips children that left before their turn,
// gives a child that left in its sizing hook no resized hook and stops
// once the resized window is deleted; under the address sanitizer it reads
// no deleted window.
TEST(Window, SizeHooksThatDeleteWindowsLeaveTheResizeSound) {
  struct Tree {
    WWindow* root;
    ActingWindow* a;
    ActingWindow* b;
    ActingWindow* c;
  };
  using Strings = std::vector<std::string>;
  struct Case {
    const char* how;
    ActingWindow* Tree::*actor;
    void (*action)(Tree& tree);
    Strings walk;
    ActingWindow* Tree::*closed = nullptr;  // out of the tree, deleted by the test
  };
  const Case cases[] = {
      {"a later sibling deleted",
       &Tree::a,
       [](Tree& t) { delete t.c; },
       {"a sizing", "~c", "a resized", "b sizing", "b resized"}},
      {"a later sibling closed",
       &Tree::a,
       [](Tree& t) { t.c->doClose(WWindow::closeCancel); },
       {"a sizing", "c close", "a resized", "b sizing", "b resized"},
       &Tree::c},
      {"the sized child deleted",
       &Tree::b,
       [](Tree& t) { delete t.b; },
       {"a sizing", "a resized", "b sizing", "~b", "c sizing", "c resized"}},
      {"the resized window deleted",
       &Tree::a,
       [](Tree& t) {
         delete t.root;
         t.root = nullptr;
       },
       {"a sizing", "~a", "~b", "~c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Strings log;
    Tree tree{};
    tree.root = new WWindow(nullptr);
    tree.a = new ActingWindow(tree.root, "a", log);
    tree.b = new ActingWindow(tree.root, "b", log);
    tree.c = new ActingWindow(tree.root, "c", log);
    const auto action = c.action;
    (tree.*c.actor)->action = [&tree, action] { action(tree); };
    tree.root->resize(Point(40, 30));
    EXPECT_EQ(log, c.walk);
    delete tree.root;
    if (c.closed != nullptr) delete (tree.*c.closed);
  }
}

// Sizes and positions are held to the 32-bit range: a window resized or
// moved near its end keeps its edge at the end instead of wrapping round to
// the other side, and its width and height stay the true ones as far as
// the range reaches.
TEST(Window, GeometryNearTheEndsOfTheRangeIsHeld) {
  constexpr std::int32_t lo = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t hi = std::numeric_limits<std::int32_t>::max();
  struct Case {
    const char* how;
    Rect start;
    bool resizing;
    Point argument;
    Rect expected;
    std::int32_t width;
  };
  const Case cases[] = {
      {"resized to 0", Rect(10, 20, 110, 70), true, Point(0, 0), Rect(10, 20, 10, 20), 0},
      {"resized below 0", Rect(10, 20, 110, 70), true, Point(-30, -5), Rect(10, 20, -20, 15), -30},
      {"grown past the end", Rect(hi - 10, hi - 20, hi - 5, hi - 10), true, Point(100, 100),
       Rect(hi - 10, hi - 20, hi, hi), 10},
      {"shrunk past the start", Rect(lo + 10, lo + 20, lo + 15, lo + 30), true, Point(-100, -100),
       Rect(lo + 10, lo + 20, lo, lo), -10},
      {"moved near the end", Rect(0, 0, 100, 50), false, Point(hi - 5, lo), Rect(hi - 5, lo, hi, lo + 50), 5},
      {"wider than the range moved", Rect(lo, 0, hi, 10), false, Point(-1, 5), Rect(-1, 5, hi, 15), hi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    WWindow window(nullptr, c.start);
    if (c.resizing)
      window.resize(c.argument);
    else
      window.moveTo(c.argument);
    EXPECT_EQ(window.rect(), c.expected);
    EXPECT_EQ(window.width(), c.width);
  }
}

TEST(Window, CloseCodesAndTheClosingOfASubtree) {
  std::vector<std::string> log;
  NotingWindow root(nullptr, "root", log);
  auto* dialog = new NotingWindow(&root, "dialog", log);
  auto* inner = new NotingWindow(dialog, "inner", log);
  dialog->modalRunning = true;
  inner->modalRunning = true;

  dialog->closable = false;
  dialog->close(WWindow::closeOk);
  EXPECT_FALSE(dialog->isClosed());
  EXPECT_EQ(dialog->closeCode, 0);

  // doClose asks nobody; it ends the modal runs below too and leaves the
  // parent, without deleting the window.
  log.clear();
  dialog->doClose(WWindow::closeCancel);
  EXPECT_TRUE(dialog->isClosed());
  EXPECT_EQ(dialog->closeCode, 16);
  EXPECT_FALSE(dialog->modalRunning);
  EXPECT_FALSE(inner->modalRunning);
  EXPECT_EQ(dialog->parent(), nullptr);
  EXPECT_TRUE(root.children().empty());
  EXPECT_EQ(log, std::vector<std::string>{"dialog close"});
  // Without a manager nothing runs modally: the code it has comes back.
  EXPECT_EQ(dialog->runModal(), 16);
  delete dialog;
}

// A close hook may delete the closing window, alone or with its parent, or
// a window beside it. The close ends with the window's deletion: under the
// address sanitizer it reads nothing of it afterwards. A window that
// outlives its hook leaves its parent and is closed as always.
TEST(Window, ACloseHookThatDeletesWindowsEndsTheCloseSound) {
  struct Tree {
    WWindow* root;
    ActingWindow* screen;
    ActingWindow* dialog;
    ActingWindow* sibling;
  };
  using Strings = std::vector<std::string>;
  struct Case {
    const char* how;
    void (*action)(Tree& tree);
    Strings log;
    bool dialogLives;
  };
  const Case cases[] = {
      {"the closing window deleted",
       [](Tree& t) {
         delete t.dialog;
         t.dialog = nullptr;
       },
       {"dialog close", "~dialog"},
       false},
      {"its parent deleted",
       [](Tree& t) {
         delete t.screen;
         t.screen = nullptr;
         t.dialog = nullptr;
         t.sibling = nullptr;
       },
       {"dialog close", "~screen", "~dialog", "~sibling"},
       false},
      {"a sibling deleted",
       [](Tree& t) {
         delete t.sibling;
         t.sibling = nullptr;
       },
       {"dialog close", "~sibling"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Strings log;
    Tree tree{};
    tree.root = new WWindow(nullptr);
    tree.screen = new ActingWindow(tree.root, "screen", log);
    tree.dialog = new ActingWindow(tree.screen, "dialog", log);
    tree.sibling = new ActingWindow(tree.screen, "sibling", log);
    const auto action = c.action;
    tree.dialog->action = [&tree, action] { action(tree); };
    tree.dialog->close(WWindow::closeOk);
    EXPECT_EQ(log, c.log);
    ASSERT_EQ(tree.dialog != nullptr, c.dialogLives);
    if (tree.screen != nullptr) {
      const std::vector<WWindow*> left =
          tree.sibling != nullptr ? std::vector<WWindow*>{tree.sibling} : std::vector<WWindow*>{};
      EXPECT_EQ(tree.screen->children(), left);
    }
    if (tree.dialog != nullptr) {
      EXPECT_TRUE(tree.dialog->isClosed());
      EXPECT_EQ(tree.dialog->parent(), nullptr);
      EXPECT_EQ(tree.dialog->closeCode, WWindow::closeOk);
      delete tree.dialog;
    }
    delete tree.root;
  }
}

// A main loop that counts its frames and ticks the windows; a bound ends a
// run that would never finish.
class CountingLoop : public Application {
 public:
  bool processEvents() override { return false; }
  void process() override {
    if (manager != nullptr) manager->tick();
    if (++frames >= bound) quit();
  }
  void draw() override {}
  bool init() override { return true; }
  void uninit() override {}

  WWindowManager* manager = nullptr;
  int frames = 0;
  int bound = 50;
};

// A manager whose loop counts its frames, and a root window it runs.
struct ModalRig {
  ModalRig() {
    loop.manager = &manager;
    root.manager = &manager;
  }
  CountingLoop loop;
  WWindowManager manager{loop, nullptr};
  WWindow root;
};

// A window that is closed when its run would begin (closed earlier, or by
// its own start hook) has no run left: it answers its code at once, where a
// loop would wait for a close that has already happened.
TEST(Window, AWindowClosedBeforeItsRunAnswersAtOnce) {
  class ClosingAtStart : public WWindow {
   public:
    using WWindow::WWindow;
    void onModalStart() override { close(closeOk); }
  };
  struct Case {
    const char* how;
    bool closedBefore;
  };
  const Case cases[] = {{"closed before the run", true}, {"closed by its start hook", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    ModalRig rig;
    WWindow* dialog = c.closedBefore ? new WWindow(&rig.root) : new ClosingAtStart(&rig.root);
    if (c.closedBefore) dialog->close(WWindow::closeOk);
    EXPECT_EQ(dialog->runModal(), WWindow::closeOk);
    EXPECT_EQ(rig.loop.frames, 0);
    EXPECT_FALSE(rig.loop.quitRequested());
    EXPECT_FALSE(dialog->modalRunning);
    EXPECT_EQ(rig.manager.modalWindow(), nullptr);
    delete dialog;
  }
}

// A start hook that deletes its window, closed first or not, leaves no run:
// runModal answers the code the window had, and under the address
// sanitizer reads nothing of it.
TEST(Window, AWindowDeletedByItsStartHookAnswersAtOnce) {
  class DeletedAtStart : public WWindow {
   public:
    DeletedAtStart(WWindow* parent, bool closing) : WWindow(parent), closing_(closing) {}
    void onModalStart() override {
      if (closing_) close(closeOk);
      delete this;
    }

   private:
    bool closing_;
  };
  struct Case {
    const char* how;
    bool closing;
    std::int32_t code;
  };
  const Case cases[] = {{"deleted", false, 0}, {"closed, then deleted", true, WWindow::closeOk}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    ModalRig rig;
    WWindow* dialog = new DeletedAtStart(&rig.root, c.closing);
    EXPECT_EQ(dialog->runModal(), c.code);
    EXPECT_EQ(rig.loop.frames, 0);
    EXPECT_TRUE(rig.root.children().empty());
    EXPECT_EQ(rig.manager.modalWindow(), nullptr);
  }
}

// Runs the step set for each of its ticks, counted from 1.
class ScriptWindow : public WWindow {
 public:
  using WWindow::WWindow;
  void onTick() override {
    const auto step = steps.find(++ticks);
    if (step != steps.end()) step->second();
  }
  std::map<int, std::function<void()>> steps;
  int ticks = 0;
};

// A window deleted while its modal loop runs (by a tick, alone or with its
// parent, closed first or not) ends that loop and leaves the modal stack:
// the window below it is on top again, its runModal answers the code the
// window had, and under the address sanitizer nothing reads the deleted
// window.
TEST(Window, AWindowDeletedDuringItsModalRunEndsTheRun) {
  struct Case {
    const char* how;
    void (*end)(WWindow* screen, WWindow* dialog);
    std::int32_t code;
  };
  const Case cases[] = {
      {"deleted", [](WWindow*, WWindow* dialog) { delete dialog; }, 0},
      {"closed, then deleted before its loop unwinds",
       [](WWindow*, WWindow* dialog) {
         dialog->close(WWindow::closeOk);
         delete dialog;
       },
       WWindow::closeOk},
      {"deleted with its parent", [](WWindow* screen, WWindow*) { delete screen; }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    ModalRig rig;
    rig.manager.setRoot(&rig.root);
    auto* screen = new WWindow(&rig.root);
    auto* dialog = new WWindow(screen);
    auto* script = new ScriptWindow(&rig.root);
    WWindow outer;
    outer.manager = &rig.manager;
    std::int32_t dialogCode = -1;
    WWindow* topAfterDeletion = nullptr;
    // The dialog runs from inside the outer window's loop and goes two
    // frames later; the outer window closes the frame after.
    script->steps[1] = [&] { dialogCode = dialog->runModal(); };
    script->steps[3] = [&] {
      EXPECT_EQ(rig.manager.modalWindow(), dialog);
      c.end(screen, dialog);
      topAfterDeletion = rig.manager.modalWindow();
    };
    script->steps[4] = [&] { outer.close(WWindow::closeCancel); };
    EXPECT_EQ(outer.runModal(), WWindow::closeCancel);
    EXPECT_EQ(topAfterDeletion, &outer);
    EXPECT_EQ(dialogCode, c.code);
    EXPECT_EQ(rig.loop.frames, 4);
    EXPECT_FALSE(rig.loop.quitRequested());
    EXPECT_EQ(rig.manager.modalWindow(), nullptr);
    rig.manager.setRoot(nullptr);
  }
}

TEST(Window, TheSkinnedWidgetsAndTheListBox) {
  WWindow screen;
  auto* status = new WKEZStatus(&screen);
  status->setMessage("Loading");
  status->setProgress(3, 4);
  EXPECT_EQ(status->message, "Loading");
  EXPECT_FLOAT_EQ(status->progress, 0.75f);

  auto* title = new WKEZLargeText(&screen, Rect(0, 50, 800, 75), "misc_victory");
  EXPECT_EQ(title->text, "misc_victory");
  auto* close = new WKEZButton(&screen, Rect(280, 540, 520, 570), "genericGui_close", WWindow::closeOk);
  close->press();
  EXPECT_TRUE(screen.isClosed());
  EXPECT_EQ(screen.closeCode, WWindow::closeOk);

  auto* list = new WListBox(&screen, Rect(125, 200, 675, 530));
  list->addItem(new WKEZMediumText(nullptr, Rect(), "team"));
  list->addItem(new WKEZMediumText(nullptr, Rect(), "player"));
  list->addItem(nullptr);
  ASSERT_EQ(list->items.size(), 2u);
  EXPECT_EQ(list->children(), list->items);
  list->selected = list->items[1];
  list->clear();
  EXPECT_TRUE(list->items.empty());
  EXPECT_TRUE(list->children().empty());
  EXPECT_EQ(list->selected, nullptr);
}

TEST(Window, ARowThatLeavesTheListBoxIsNoLongerOneOfItsItems) {
  struct Case {
    const char* how;
    void (*leave)(WWindow* row, WWindow* elsewhere);
  };
  const Case cases[] = {
      {"deleted", [](WWindow* row, WWindow*) { delete row; }},
      {"closed and deleted by its holder",
       [](WWindow* row, WWindow*) {
         row->doClose(WWindow::closeCancel);
         delete row;
       }},
      {"given to another window", [](WWindow* row, WWindow* elsewhere) { elsewhere->addChild(row); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    WWindow elsewhere;
    WListBox list(nullptr, Rect(0, 0, 100, 100));
    auto* kept = new WKEZMediumText(nullptr, Rect(), "kept");
    auto* leaving = new WKEZMediumText(nullptr, Rect(), "leaving");
    list.addItem(kept);
    list.addItem(leaving);
    list.selected = leaving;
    c.leave(leaving, &elsewhere);
    EXPECT_EQ(list.items, std::vector<WWindow*>{kept});
    EXPECT_EQ(list.selected, nullptr);
    // Clearing deletes only what the list still holds.
    list.clear();
    EXPECT_TRUE(list.items.empty());
    EXPECT_TRUE(list.children().empty());
  }
  // A row added again stays one item, in its place, and stays selected.
  WListBox list(nullptr, Rect(0, 0, 100, 100));
  auto* row = new WKEZMediumText(nullptr, Rect(), "row");
  auto* below = new WKEZMediumText(nullptr, Rect(), "below");
  list.addItem(row);
  list.addItem(below);
  list.selected = row;
  list.addItem(row);
  EXPECT_EQ(list.items, (std::vector<WWindow*>{row, below}));
  EXPECT_EQ(list.children(), list.items);
  EXPECT_EQ(list.selected, row);
  // A window that cannot become a row (the list's own holder) is no item:
  // clearing the list would delete it.
  WWindow holder;
  auto* held = new WListBox(&holder, Rect(0, 0, 100, 100));
  held->addItem(&holder);
  EXPECT_TRUE(held->items.empty());
  held->clear();
  EXPECT_EQ(holder.children(), std::vector<WWindow*>{held});
}

// A row whose destruction takes a later row with it, as a row that owns its
// neighbour may: it deletes that row or hands it to another window.
class RowTakingAnother : public WWindow {
 public:
  explicit RowTakingAnother(std::function<void()> onDelete) : WWindow(nullptr, Rect()), onDelete_(std::move(onDelete)) {}
  ~RowTakingAnother() override { onDelete_(); }

 private:
  std::function<void()> onDelete_;
};

TEST(Window, ClearingTheListBoxLeavesARowThatAnEarlierOneTookAway) {
  for (const bool delivered : {false, true}) {
    SCOPED_TRACE(delivered ? "given to another window" : "deleted");
    WWindow elsewhere;
    WListBox list(nullptr, Rect(0, 0, 100, 100));
    auto* later = new WWindow(nullptr, Rect());
    list.addItem(new RowTakingAnother([&elsewhere, later, delivered] {
      if (delivered) {
        elsewhere.addChild(later);
      } else {
        delete later;
      }
    }));
    list.addItem(later);
    list.clear();
    EXPECT_TRUE(list.items.empty());
    EXPECT_TRUE(list.children().empty());
    EXPECT_EQ(elsewhere.children(), delivered ? std::vector<WWindow*>{later} : std::vector<WWindow*>{});
  }
}

TEST(Window, AnExceptionIsShownWithItsText) {
  ReportCapture warnings;
  showException(nullptr, XNetwork("net_lostSession"));
  ASSERT_EQ(warnings.count(), 1u);
  EXPECT_NE(warnings.last().find("net_lostSession"), std::string::npos);
}

}  // namespace
