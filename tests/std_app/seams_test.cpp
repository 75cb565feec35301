// The least forms that start-up stands on until their subsystems are
// built: the display device choice, the null display and renderer, the
// map's renderer, the style manager, the menu root and the game tables.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <random>

#include "engine/display/display_manager.h"
#include "engine/display/null_display.h"
#include "engine/event/event_manager.h"
#include "engine/event/input_events.h"
#include "engine/event/keys.h"
#include "engine/file/manager/file_manager.h"
#include "engine/format/image_format_manager.h"
#include "engine/map/map_manager.h"
#include "engine/render/render_manager.h"
#include "engine/style/style_manager.h"
#include "engine/window/window_manager.h"
#include "game/core/game_data.h"
#include "main_menu/menu_manager.h"
#include "main_menu/run_menus.h"
#include "std_app/application.h"
#include "tests/support/named_display_device.h"
#include "tests/support/report_capture.h"

namespace {

TEST(DisplayManagerSeam, DeviceChoice) {
  const struct {
    const char* name;
    const char* requested;
    bool firstPreferred, secondPreferred;
    int expectFirst, expectSecond;  // displays made by each device
  } cases[] = {
      {"empty name, none preferred: the first", "", false, false, 1, 0},
      {"empty name: the first preferred", "", false, true, 0, 1},
      {"by name", "one", false, true, 1, 0},
      {"unknown name: none", "three", true, true, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DisplayManager manager;
    auto* first = new NamedDevice("one", c.firstPreferred);
    auto* second = new NamedDevice("two", c.secondPreferred);
    manager.addDevice(first);
    manager.addDevice(second);
    Display* display = manager.createDisplay(c.requested);
    EXPECT_EQ(first->made, c.expectFirst);
    EXPECT_EQ(second->made, c.expectSecond);
    EXPECT_EQ(display != nullptr, c.expectFirst + c.expectSecond > 0);
    if (display) display->release();
    first->release();
    second->release();
  }
  DisplayManager empty;
  EXPECT_EQ(empty.createDisplay(String()), nullptr);
}

TEST(DisplayManagerSeam, CreateNeedsTheEventManagerAndRegistersTheNullDisplay) {
  DisplayManager manager;
  bool wasCreated = eventManager.created;
  {
    eventManager.created = false;
    ReportCapture fatals(fatalErrorRecord, 1);
    EXPECT_FALSE(manager.create());
    EXPECT_EQ(fatals.texts(), std::vector<std::string>{"display_manager(40): **fatal error**: eventManager not created\n"});
  }
  eventManager.created = true;
  EXPECT_TRUE(manager.create());
  Display* display = manager.createDisplay(String());
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(display->className(), "NullDisplay");
  EXPECT_TRUE(display->setMode(800, 600, 0));
  EXPECT_FALSE(display->isFullscreen());
  EXPECT_FALSE(display->canDraw());
  EXPECT_EQ(display->getBackBuffer(), nullptr);
  display->release();
  eventManager.created = wasCreated;
}

class CountingRender : public NullRender {
 public:
  void purge() override { ++purges; }
  int purges = 0;
};

TEST(MapManagerSeam, SetRenderHoldsOneReferenceAndPurges) {
  auto* first = new CountingRender;
  auto* second = new CountingRender;
  {
    MapManager map;
    map.setRender(first);
    EXPECT_EQ(first->referenceCount(), 2);
    EXPECT_EQ(first->map, &map);
    EXPECT_EQ(first->purges, 1);
    map.setRender(second);
    EXPECT_EQ(first->referenceCount(), 1);
    EXPECT_EQ(first->map, nullptr);
    EXPECT_EQ(second->referenceCount(), 2);
    EXPECT_EQ(second->purges, 1);
  }
  EXPECT_EQ(second->referenceCount(), 1);
  first->release();
  second->release();
}

TEST(RenderManagerSeam, SoftwareRendererForAnyDisplay) {
  RenderManager manager;
  EXPECT_EQ(manager.createRender(nullptr, false), nullptr);
  manager.create();
  NullDisplay display;
  Render* render = manager.createRender(&display, true);
  ASSERT_NE(render, nullptr);
  render->release();
}

TEST(StyleManagerSeam, LoadNeedsTheImageFormatManager) {
  StyleManager manager;
  bool wasCreated = imageFormatManager.created;
  {
    imageFormatManager.created = false;
    ReportCapture fatals(fatalErrorRecord, 1);
    EXPECT_FALSE(manager.loadStyle("gui/def_style.cfg"));
    EXPECT_EQ(fatals.texts(),
              std::vector<std::string>{"style_manager(32): **fatal error**: imageFormatManager not created\n"});
    EXPECT_EQ(manager.findStyle(String()), nullptr);
  }
  imageFormatManager.created = true;
  EXPECT_TRUE(manager.loadStyle("gui/def_style.cfg"));
  EXPECT_NE(manager.findStyle(String()), nullptr);
  EXPECT_EQ(manager.findStyle("other"), nullptr);
  imageFormatManager.created = wasCreated;
}

// A style file that is not there (a name mistyped in kez.cfg) still gives a
// style, without cursors, and the player is told which file was missed.
TEST(StyleManagerSeam, AMissingStyleFileIsTold) {
  StyleManager manager;
  bool wasCreated = imageFormatManager.created;
  imageFormatManager.created = true;
  ReportCapture warnings;
  EXPECT_TRUE(manager.loadStyle("gui/no_such_style.cfg"));
  EXPECT_NE(manager.findStyle(String()), nullptr);
  EXPECT_EQ(warnings.countContaining("The style file gui/no_such_style.cfg could not be read"), 1u);
  imageFormatManager.created = wasCreated;
}

// Counts frames; the loop stops by itself after a bound.
class FrameCounter : public Application {
 public:
  bool processEvents() override { return false; }
  void process() override {
    if (manager) manager->tick();
    if (++frames > 10) quit();
  }
  void draw() override {}
  bool init() override { return true; }
  void uninit() override {}
  WWindowManager* manager = nullptr;
  int frames = 0;
};

// Without a window system nobody could close the window: the root closes
// after its first frame.
TEST(MenuSeam, MenuRootClosesAfterItsFirstFrameWhereNobodyCanCloseTheWindow) {
  FrameCounter application;
  WWindowManager manager(application, nullptr);
  application.manager = &manager;
  runMenus(manager, nullptr);
  EXPECT_EQ(application.frames, 1);
  EXPECT_EQ(menuRoot, nullptr);
  EXPECT_EQ(manager.modalWindow(), nullptr);
}

// A window that counts its two kinds of tick.
class TickCounter : public WWindow {
 public:
  using WWindow::WWindow;
  void onTick() override { ++ticks; }
  void onModalTick() override { ++modalTicks; }
  int ticks = 0;
  int modalTicks = 0;
};

// The root's whole tree ticks every frame (a session's client runs the
// World so), whatever modal window is on top; the top one also gets its
// modal tick. Without a root nothing ticks the tree.
TEST(WindowManagerSeam, TheRootsTreeTicksUnderTheTopModalWindow) {
  FrameCounter application;
  WWindowManager manager(application, nullptr);
  application.manager = &manager;
  TickCounter root;
  auto* child = new TickCounter(&root);
  TickCounter modal;
  root.manager = &manager;
  modal.manager = &manager;
  manager.setRoot(&root);
  manager.runModalLoop(modal);
  EXPECT_EQ(root.ticks, 11);
  EXPECT_EQ(child->ticks, 11);
  EXPECT_EQ(modal.modalTicks, 11);
  EXPECT_EQ(root.modalTicks, 0);
  EXPECT_EQ(modal.ticks, 0);

  manager.tick();
  EXPECT_EQ(root.ticks, 12);
  manager.setRoot(nullptr);
  manager.tick();
  EXPECT_EQ(root.ticks, 12);
}

// A front end left open for weeks counts more frames than an int holds: the
// window manager's and the menu root's counts come round to the smallest
// value and the frames go on.
TEST(MenuSeam, TheFrameCountsRunOnPastTheirLargestValue) {
  constexpr int most = std::numeric_limits<int>::max();
  constexpr int least = std::numeric_limits<int>::min();
  FrameCounter application;
  WWindowManager manager(application, nullptr);
  WMenuManager root(manager, nullptr);
  manager.setFrames(most);
  root.setFrames(most);
  for (int expected : {least, least + 1}) {
    manager.refresh();
    root.onModalTick();
    EXPECT_EQ(manager.frames(), expected);
    EXPECT_EQ(root.frames(), expected);
  }
}

TEST(MenuSeam, EscapeClosesTheMenuRootOtherKeysDoNot) {
  FrameCounter application;
  WWindowManager manager(application, nullptr);
  WMenuManager root(manager, nullptr);
  EXPECT_FALSE(root.staysOpen());
  const struct {
    std::uint8_t key;
    bool stillRunning;
  } cases[] = {{keyPrintScreen, true}, {0x1e, true}, {keyEscape, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.key));
    root.modalRunning = true;
    eventManager.postEvent(KeyPressEvent(0, 0, c.key, 0));
    eventManager._flushEvents();
    EXPECT_EQ(root.modalRunning, c.stillRunning);
  }
}

TEST(GameDataSeam, ReadsBothTables) {
  namespace fs = std::filesystem;
  std::random_device random;
  fs::path folder = fs::temp_directory_path() / ("kez_game_data_" + std::to_string(random()));
  fs::create_directories(folder / "tables");
  String savedPath = fileManager.searchPath();
  fileManager.setSearchPath((folder.string() + "/").c_str());

  const struct {
    const char* name;
    bool ai, races;
    const char* warning;
  } cases[] = {
      {"no tables", false, false, "warning: Couldnt find file aitables.txt\n"},
      {"no race table", true, false, "warning: Couldnt find file races.txt\n"},
      {"both", true, true, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(folder / "tables" / "aitable.txt");
    fs::remove(folder / "tables" / "races.txt");
    // Tables with every list, so that a complete pair reads without a
    // warning.
    if (c.ai)
      std::ofstream(folder / "tables" / "aitable.txt")
          << "natures = { Calm }\nevents = { Shot }\ndemeanours = { Relaxed }\n"
             "demeanours_versus_natures = { { 5 } }\ndemeanours_versus_events = { { 3 } }\n";
    if (c.races)
      std::ofstream(folder / "tables" / "races.txt")
          << "usable_races = { KEZ }\npunch_entities = { jab }\npunch_table = { { 0 0 0 0 0 0 } }\n"
             "kick_entities = { kick }\nkick_table = { { 0 0 0 0 0 0 } }\n";
    ReportCapture warnings(warningRecord);
    GameData data;
    EXPECT_EQ(data.create(), c.warning == nullptr);
    if (c.warning) {
      ASSERT_EQ(warnings.count(), 1u);
      EXPECT_NE(warnings.last().find(c.warning), std::string::npos) << warnings.last();
      EXPECT_EQ(warnings.last().rfind("game/core/game_data(", 0), 0u) << warnings.last();
    } else {
      EXPECT_TRUE(warnings.empty()) << (warnings.empty() ? "" : warnings.last());
      // Read through the file manager: the lists are there.
      EXPECT_EQ(data.natures.size(), 1u);
      EXPECT_EQ(data.punchTable.size(), 1u);
      EXPECT_EQ(data.getRaceIndex("KEZ"), 0);
    }
  }
  fileManager.setSearchPath(savedPath);
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

}  // namespace
