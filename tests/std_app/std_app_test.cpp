// Start-up and shutdown order of the application frame, with stand-ins for
// every manager: the "Done" lines, the cut-off when a step fails, the display
// mode fallbacks, sound start failure and the run-time mode change.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "main/startup_flags.h"
#include "std_app/std_app.h"
#include "tests/std_app/fake_services.h"
#include "tests/support/report_capture.h"

namespace {

using fakes::DisplayFake;
using fakes::FakeServices;
using fakes::makeImage;
using fakes::entriesWith;
using fakes::trace;
using Strings = std::vector<std::string>;

// The log lines in the order start-up writes them, fifteen in all, so an index here is also the
// number of lines written before that one. The tests below lean on both uses: changing the order
// or the count moves every index and every doneLines value.
const Strings allDoneLines = {
    "log: Done: fileManager.create()\n",       "log: Done: fileManager.setSearchPath()\n",
    "log: Done: options.loadConfig()\n",       "log: Done: eventManager.create()\n",
    "log: Done: timeManager.create()\n",       "log: Done: displayManager.create()\n",
    "log: Done: imageFormatManager.create()\n", "log: Done: renderManager.create()\n",
    "log: Done: styleManager.create()\n",      "log: Done: gameCursors.create()\n",
    "log: Done: gameData.create()\n",          "log: Done: displayManager.createDisplay()\n",
    "log: Done: display->setMode()\n",         "log: Done: renderManager.createRender()\n",
    "log: Done: new WWindowManager()\n",
};

// The lines a start-up leaves when it ends early: firstDoneLines(3) stops after
// options.loadConfig(). The iterator arithmetic has no check, so n must not exceed the fifteen
// lines there are.
Strings firstDoneLines(std::size_t n) { return Strings(allDoneLines.begin(), allDoneLines.begin() + n); }

TEST(StandardApplicationInit, RunsEveryStepInOrder) {
  FakeServices fakes;
  StandardApplication application(fakes.services());
  ASSERT_TRUE(application.init());

  // A "Done" line may cover more than one call: styleManager.create() is reported only after
  // loadStyle as well, and new WWindowManager() only after the display is opened and the cursor
  // mode set. The purge and the sound calls come after the last line and have none of their own.
  const Strings expected = {
      "world.new",
      "campaign.new",
      "fileManager.create created=1",
      allDoneLines[0],
      allDoneLines[1],
      "options.loadConfig",
      allDoneLines[2],
      "eventManager.create created=1",
      allDoneLines[3],
      "timeManager.create created=1",
      allDoneLines[4],
      "displayManager.create created=1",
      allDoneLines[5],
      "imageFormatManager.create created=1",
      allDoneLines[6],
      "renderManager.create created=1",
      allDoneLines[7],
      "styleManager.create created=1",
      "styleManager.loadStyle gui/def_style.cfg",
      allDoneLines[8],
      "gameCursors.load",
      allDoneLines[9],
      "gameData.create created=1",
      allDoneLines[10],
      "options.languageText title",
      "options.languageText copyright",
      "displayManager.createDisplay ''",
      allDoneLines[11],
      "display.setMode 800x600x32",
      allDoneLines[12],
      "renderManager.createRender display=1 hardware=0",
      allDoneLines[13],
      "windowManager.new style=1",
      "windowManager.openDisplay 1",
      "windowManager.setCursorMode hardware",
      allDoneLines[14],
      "render.purge",
      "sound.start",
      "sound.playRandomMusic",
  };
  // The whole list is compared, so an extra call fails the test just as a missing or misplaced one
  // does.
  EXPECT_EQ(trace(), expected);
  EXPECT_EQ(fakes.fileManager.searchPath(), "core");
  EXPECT_EQ(titleText, "text of title");
  EXPECT_EQ(noticeText, "text of copyright");
  EXPECT_EQ(buildDateText, "Jan 26 2001");
  EXPECT_EQ(versionText, "v1.17");
  ASSERT_NE(theWorld, nullptr);
  // The link between map and renderer goes both ways: the World's map holds the application's
  // renderer, and the renderer points back at that map.
  EXPECT_EQ(theWorld->mapManager().render(), application.render());
  EXPECT_EQ(application.render()->map, &theWorld->mapManager());
  EXPECT_NE(theCampaign, nullptr);
  application.uninit();
}

// The switch text goes in front unchanged, followed by a semicolon and "core". Nothing is trimmed
// or merged: "a;" keeps its own separator and gives "a;;core".
TEST(StandardApplicationInit, SearchPathPutsCoreLast) {
  const struct {
    const char* switchText;
    const char* expected;
  } cases[] = {{"", "core"}, {"mods/a", "mods/a;core"}, {"a;b", "a;b;core"}, {"a;", "a;;core"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.switchText);
    FakeServices fakes;
    // Has to be set before init, which builds the search path from it.
    searchPathSwitch = c.switchText;
    StandardApplication application(fakes.services());
    ASSERT_TRUE(application.init());
    EXPECT_EQ(fakes.fileManager.searchPath(), c.expected);
    application.uninit();
  }
}

// Each row breaks one step, then checks three things: the "Done" lines are an unbroken beginning
// of the full list, nothing was called after the broken step, and uninit can still follow a
// start-up that stopped halfway.
TEST(StandardApplicationInit, AFailingStepEndsStartUpWithNoFurtherLine) {
  struct FailCase {
    const char* name;
    void (*fail)(FakeServices&);
    std::size_t doneLines;  // "Done" lines written before init gave up
    const char* lastCall;   // the last thing start-up did
  };
  const FailCase cases[] = {
      {"file manager", [](FakeServices& f) { f.fileManager.result = false; }, 0, "fileManager.create created=1"},
      {"event manager", [](FakeServices& f) { f.eventManager.result = false; }, 3, "eventManager.create created=1"},
      {"time manager", [](FakeServices& f) { f.timeManager.result = false; }, 4, "timeManager.create created=1"},
      {"display manager", [](FakeServices& f) { f.displayManager.result = false; }, 5,
       "displayManager.create created=1"},
      {"image format manager", [](FakeServices& f) { f.imageFormatManager.result = false; }, 6,
       "imageFormatManager.create created=1"},
      {"render manager", [](FakeServices& f) { f.renderManager.result = false; }, 7,
       "renderManager.create created=1"},
      {"style manager create", [](FakeServices& f) { f.styleManager.result = false; }, 8,
       "styleManager.create created=1"},
      {"style file", [](FakeServices& f) { f.styleManager.loadResult = false; }, 8,
       "styleManager.loadStyle gui/def_style.cfg"},
      {"game data", [](FakeServices& f) { f.gameData.result = false; }, 10, "gameData.create created=1"},
      {"no display", [](FakeServices& f) { f.displayManager.display.reset(); }, 11,
       "displayManager.createDisplay ''"},
      // The renderer's line is written whether or not a renderer was made.
      {"no renderer", [](FakeServices& f) { f.renderManager.makesRender = false; }, 14,
       "log: Done: renderManager.createRender()\n"},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeServices fakes;
    c.fail(fakes);
    StandardApplication application(fakes.services());
    EXPECT_FALSE(application.init());
    EXPECT_EQ(entriesWith("log: "), firstDoneLines(c.doneLines));
    ASSERT_FALSE(trace().empty());
    EXPECT_EQ(trace().back(), c.lastCall);
    // Null in every row, as the window manager is the last thing to get a "Done" line and no row
    // gets that far.
    EXPECT_EQ(application.windowManager(), nullptr);

    // Shutdown still destroys every manager, the World and the Campaign last.
    trace().clear();
    application.uninit();
    Strings destroys = entriesWith("");
    // The managers go in the reverse of the order they were created in, from the style manager
    // back to the file manager; the World and the Campaign, made first, go after them.
    const Strings tail = {"styleManager.destroy",       "renderManager.destroy", "imageFormatManager.destroy",
                          "displayManager.destroy",     "timeManager.destroy",   "eventManager.destroy",
                          "fileManager.destroy",        "world.delete",          "campaign.destroy",
                          "campaign.delete"};
    // Guards the subtraction in the next check: with fewer than ten entries, end() minus ten would
    // point before the beginning.
    ASSERT_GE(destroys.size(), tail.size());
    // Only the last ten entries are compared, because what comes before them depends on how far
    // start-up got, for instance on whether a display was made.
    EXPECT_EQ(Strings(destroys.end() - static_cast<std::ptrdiff_t>(tail.size()), destroys.end()), tail);
    EXPECT_EQ(theWorld, nullptr);
    EXPECT_EQ(theCampaign, nullptr);
    // The created flags must be down again even for a manager whose own create failed, as in the
    // file manager's row.
    EXPECT_FALSE(fakes.fileManager.created);
    EXPECT_FALSE(fakes.eventManager.created);
    EXPECT_FALSE(fakes.timeManager.created);
  }
}

// A cursor load that fails is not in the table of failing steps: init still returns true, and even
// the gameCursors.create() line is written.
TEST(StandardApplicationInit, CursorsDoNotStopStartUp) {
  FakeServices fakes;
  fakes.gameCursors.result = false;
  StandardApplication application(fakes.services());
  EXPECT_TRUE(application.init());
  EXPECT_EQ(entriesWith("log: "), allDoneLines);
  application.uninit();
}

TEST(StandardApplicationUninit, TearsDownInOrder) {
  FakeServices fakes;
  {
    StandardApplication application(fakes.services());
    ASSERT_TRUE(application.init());
    // Drops the start-up entries, so that the positions taken below count from the start of the
    // shutdown.
    trace().clear();
    application.uninit();
    const Strings expected = {
        "options.saveConfig",    "display.destroy",        "windowManager.delete",   "sound.pauseMusic",
        "sound.shutdown",        "gameCursors.unload",     "styleManager.destroy",   "renderManager.destroy",
        "imageFormatManager.destroy", "displayManager.destroy", "timeManager.destroy", "eventManager.destroy",
        "fileManager.destroy",   "world.delete",           "campaign.destroy",       "campaign.delete",
    };
    // gameData.destroy is the game-data stand-in's too.
    Strings got = trace();
    // The game data's entry is taken out before the exact comparison and checked by its neighbours
    // instead: it must fall after the sound shutdown and before the cursors are unloaded.
    Strings withoutGameData;
    for (const std::string& entry : got) {
      if (entry != "gameData.destroy") withoutGameData.push_back(entry);
    }
    EXPECT_EQ(withoutGameData, expected);
    // An entry that is not found gets the position got.size(), beyond all others. A missing
    // gameData.destroy therefore fails the second comparison below rather than passing unseen.
    auto position = [&](const std::string& entry) { return std::find(got.begin(), got.end(), entry) - got.begin(); };
    EXPECT_LT(position("sound.shutdown"), position("gameData.destroy"));
    EXPECT_LT(position("gameData.destroy"), position("gameCursors.unload"));
    EXPECT_EQ(application.display(), nullptr);
    EXPECT_EQ(application.render(), nullptr);
    EXPECT_EQ(application.windowManager(), nullptr);
  }
  // The application held the only other reference of the display.
  EXPECT_EQ(fakes.displayManager.display->referenceCount(), 1);
}

// One start-up: the stored options and the full-screen flag going in, the modes the display takes,
// then what must have been asked for, what the options hold afterwards and what init returned.
struct ModeCase {
  const char* name;
  bool fullscreen;
  std::int32_t width, height, bpp;  // the display options before start-up
  // Called with width, height and depth, in that order; the answer decides whether the display
  // takes the mode.
  bool (*accepts)(std::int32_t, std::int32_t, std::int32_t);
  // Every mode asked for, in order, refused ones included; when start-up succeeds the last one is
  // the mode taken.
  Strings tried;
  std::int32_t finalWidth, finalHeight, finalBpp;
  bool started;
};

// Full screen asks for the stored mode, a window for 800x600x0; after a refusal come 800x600 at
// 32, 16 and then 0 bits until one is taken. In "fallback to 16 bits", 1024x768x32 fails on its
// width and 800x600x32 on its depth, so 800x600x16 is taken and written to the options. A window
// never writes its fallback there, so the stored full-screen mode survives.
TEST(StandardApplicationInit, DisplayModeFallbacks) {
  const ModeCase cases[] = {
      {"the options' mode", true, 1024, 768, 16, [](std::int32_t, std::int32_t, std::int32_t) { return true; },
       {"1024x768x16"}, 1024, 768, 16, true},
      {"a windowed start asks for 800x600x0 and keeps the stored mode", false, 1024, 768, 16,
       [](std::int32_t, std::int32_t, std::int32_t) { return true; }, {"800x600x0"}, 1024, 768, 16, true},
      {"fallback to 32 bits", true, 1024, 768, 16,
       [](std::int32_t w, std::int32_t, std::int32_t d) { return w == 800 && d == 32; },
       {"1024x768x16", "800x600x32"}, 800, 600, 32, true},
      {"fallback to 16 bits", true, 1024, 768, 32,
       [](std::int32_t w, std::int32_t, std::int32_t d) { return w == 800 && d == 16; },
       {"1024x768x32", "800x600x32", "800x600x16"}, 800, 600, 16, true},
      {"fallback to the desktop's depth", true, 1024, 768, 32,
       [](std::int32_t, std::int32_t, std::int32_t d) { return d == 0; },
       {"1024x768x32", "800x600x32", "800x600x16", "800x600x0"}, 800, 600, 0, true},
      {"a windowed start falls back too, still keeping the stored mode", false, 1024, 768, 32,
       [](std::int32_t, std::int32_t, std::int32_t d) { return d == 16; },
       {"800x600x0", "800x600x32", "800x600x16"}, 1024, 768, 32, true},
      {"every mode fails", true, 1024, 768, 32, [](std::int32_t, std::int32_t, std::int32_t) { return false; },
       {"1024x768x32", "800x600x32", "800x600x16", "800x600x0"}, 800, 600, 0, false},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeServices fakes;
    // The flag, the options and the display's answers are all put in place before init, which
    // reads them.
    fullscreen = c.fullscreen;
    fakes.options.display.width = c.width;
    fakes.options.display.height = c.height;
    fakes.options.display.bpp = c.bpp;
    fakes.display().accepts = c.accepts;
    ReportCapture warnings(warningRecord);
    ReportCapture fatals(fatalErrorRecord, 1);
    StandardApplication application(fakes.services());
    EXPECT_EQ(application.init(), c.started);

    Strings tried;
    // 16 is the length of "display.setMode " with its space, so what remains is the mode alone,
    // such as "1024x768x16".
    for (const std::string& entry : entriesWith("display.setMode ")) tried.push_back(entry.substr(16));
    EXPECT_EQ(tried, c.tried);
    EXPECT_EQ(fakes.options.display.width, c.finalWidth);
    EXPECT_EQ(fakes.options.display.height, c.finalHeight);
    EXPECT_EQ(fakes.options.display.bpp, c.finalBpp);
    if (c.started) {
      EXPECT_TRUE(warnings.empty());
      EXPECT_TRUE(fatals.empty());
    } else {
      // Compared whole, including the place in brackets, so a change to either the wording or that
      // place has to be made here too.
      EXPECT_EQ(warnings.texts(), Strings{"std_app(321): warning: Failed initial mode\n"});
      EXPECT_EQ(fatals.texts(), Strings{"std_app(322): **fatal error**: Failed mode\n"});
      // Twelve lines end with displayManager.createDisplay(); the display->setMode() line is
      // written only once some mode has been taken.
      EXPECT_EQ(entriesWith("log: "), firstDoneLines(12));
    }
    application.uninit();
  }
}

// A driver that fails to start clears both the sound and the music flag, yet music is still asked
// for. Sound switched off means no call at all, even though the driver would have started, and
// leaves the music flag on.
TEST(StandardApplicationInit, SoundStart) {
  const struct {
    const char* name;
    bool soundOn;
    bool starts;
    Strings calls;
    bool soundAfter, musicAfter;
  } cases[] = {
      {"a failed start plays silent and still asks for music", true, false,
       {"sound.start", "sound.playRandomMusic"}, false, false},
      {"a started driver gets the sound options", true, true,
       {"sound.start", "options.applySound", "sound.playRandomMusic"}, true, true},
      {"sound switched off", false, true, {}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeServices fakes;
    soundEnabled = c.soundOn;
    fakes.soundManager.result = c.starts;
    StandardApplication application(fakes.services());
    ASSERT_TRUE(application.init());
    Strings calls;
    for (const std::string& entry : trace()) {
      // rfind with position 0 can match only at the beginning, which makes it a prefix test. The
      // loop collects both kinds of entry in one pass, so that their order relative to each other
      // is kept.
      if (entry.rfind("sound.", 0) == 0 || entry == "options.applySound") calls.push_back(entry);
    }
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(soundEnabled, c.soundAfter);
    EXPECT_EQ(musicEnabled, c.musicAfter);
    application.uninit();
  }
}

// Four calls leave three entries: the second draw comes while the display cannot draw and must not
// add another refresh.
TEST(StandardApplicationFrame, FrameGoesThroughTheWindowManager) {
  FakeServices fakes;
  StandardApplication application(fakes.services());
  ASSERT_TRUE(application.init());
  trace().clear();
  application.processEvents();
  application.process();
  application.draw();
  fakes.display().drawable = false;
  application.draw();
  EXPECT_EQ(trace(), (Strings{"windowManager.purge", "windowManager.tick", "windowManager.refresh"}));
  application.uninit();
}

// One request made of a running application, with the display's answers to it and the calls that
// must follow.
struct SetModeCase {
  const char* name;
  bool fullscreenDisplay;
  std::int32_t width, height, depth;  // the request; the back buffer is 800x600 at 32 bits
  bool displayAccepts;
  bool newRenderer;
  bool result;
  Strings calls;
};

// A request equal to the current mode returns true without touching the display. The size comes
// from the back buffer, but the depth compared is the buffer's only in full screen; a window
// counts as depth 0. So 800x600x32 changes mode in a window although its buffer has 32 bits, while
// 800x600x0 does nothing. Only a mode that was taken redraws the windows, and a new renderer
// resizes the root before that.
TEST(StandardApplicationSetMode, SameModeGuardAndRebuild) {
  const SetModeCase cases[] = {
      {"the current full-screen mode does nothing", true, 800, 600, 32, true, false, true, {}},
      {"a window compares depth 0", false, 800, 600, 0, true, false, true, {}},
      {"a window asked for 32 bits changes mode", false, 800, 600, 32, true, false, true,
       {"display.setMode 800x600x32", "windowManager.invalidateAll"}},
      {"full screen asked for another depth changes mode", true, 800, 600, 16, true, false, true,
       {"display.setMode 800x600x16", "windowManager.invalidateAll"}},
      {"another size", true, 1024, 768, 32, true, false, true,
       {"display.setMode 1024x768x32", "windowManager.invalidateAll"}},
      {"a refused mode", true, 1024, 768, 32, false, false, false, {"display.setMode 1024x768x32"}},
      {"a new renderer resizes the root", true, 1024, 768, 32, true, true, true,
       {"display.setMode 1024x768x32", "windowManager.clearPendingRedraws", "windowManager.resizeRoot 1024x768",
        "windowManager.invalidateAll"}},
  };
  for (const SetModeCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeServices fakes;
    StandardApplication application(fakes.services());
    ASSERT_TRUE(application.init());
    DisplayFake& display = fakes.display();
    // The display's state is replaced only after init, so start-up runs as usual and the request
    // alone meets these values.
    display.backBuffer.reset(makeImage(800, 600, 32));
    display.fullscreen = c.fullscreenDisplay;
    display.newRenderer = c.newRenderer;
    display.accepts = [&c](std::int32_t, std::int32_t, std::int32_t) { return c.displayAccepts; };
    // Start-up set a mode of its own; without this its entry would stand among the calls compared
    // below.
    trace().clear();
    EXPECT_EQ(application.setMode(c.width, c.height, c.depth), c.result);
    EXPECT_EQ(trace(), c.calls);
    application.uninit();
  }
}

// A display that finds the mode but fails to open it has let its old window
// and buffers go: the mode it had is set again, and the request still fails.
TEST(StandardApplicationSetMode, AModeThatFailsToOpenGivesTheOldOneBack) {
  // The depth of the second call depends on the kind of display: full screen goes back to the
  // buffer's 32 bits, a window to 0. The redraw follows only when the old mode did open again.
  const struct {
    const char* name;
    bool fullscreen;
    bool oldModeOpens;
    Strings calls;
    std::int32_t width, height;  // the back buffer afterwards; 0 for none
  } cases[] = {
      {"full screen",
       true,
       true,
       {"display.setMode 1024x768x32", "display.setMode 800x600x32", "windowManager.invalidateAll"},
       800,
       600},
      {"a window",
       false,
       true,
       {"display.setMode 1024x768x32", "display.setMode 800x600x0", "windowManager.invalidateAll"},
       800,
       600},
      {"the old mode fails too",
       true,
       false,
       {"display.setMode 1024x768x32", "display.setMode 800x600x32"},
       0,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeServices fakes;
    StandardApplication application(fakes.services());
    ASSERT_TRUE(application.init());
    DisplayFake& display = fakes.display();
    display.backBuffer.reset(makeImage(800, 600, 32));
    display.fullscreen = c.fullscreen;
    // Plays a display that closes before it opens. The request for 1024x768 leaves no back buffer,
    // so the 800x600 of the second call cannot be read from it any more and must have been noted
    // before the first.
    display.accepts = [&display, &c](std::int32_t width, std::int32_t height, std::int32_t) {
      const bool opens = width == 800 && height == 600 && c.oldModeOpens;
      // Every attempt starts by closing what was open.
      display.backBuffer.reset(opens ? makeImage(800, 600, 32) : nullptr);
      return opens;
    };
    trace().clear();
    // False even where the old mode came back: the result speaks of the mode asked for, not of
    // whether a picture is left.
    EXPECT_FALSE(application.setMode(1024, 768, 32));
    EXPECT_EQ(trace(), c.calls);
    Image* back = display.getBackBuffer();
    // A missing back buffer is read as size 0, matching the row where the old mode fails too.
    EXPECT_EQ(back != nullptr ? back->width() : 0, c.width);
    EXPECT_EQ(back != nullptr ? back->height() : 0, c.height);
    // The guard is down: the next request is heard.
    display.accepts = [](std::int32_t, std::int32_t, std::int32_t) { return true; };
    trace().clear();
    EXPECT_TRUE(application.setMode(640, 480, 32));
    EXPECT_EQ(trace(), (Strings{"display.setMode 640x480x32", "windowManager.invalidateAll"}));
    application.uninit();
  }
}

// The display calls back into setMode while it is still changing mode; that inner request must
// return false and the outer one go through.
TEST(StandardApplicationSetMode, NestedChangeIsRefused) {
  FakeServices fakes;
  StandardApplication application(fakes.services());
  ASSERT_TRUE(application.init());
  // Starts at -1 so that a request never made differs from one refused, 0, and one accepted, 1.
  int nestedResult = -1;
  bool nestedAsked = false;
  fakes.display().duringSetMode = [&] {
    // Lets the hook ask once only. Were the inner request not refused, it would reach the display
    // and this hook again without end. The flag stays set, so the last setMode of the test runs
    // without an inner request.
    if (nestedAsked) return;
    nestedAsked = true;
    nestedResult = application.setMode(640, 480, 16) ? 1 : 0;
  };
  EXPECT_TRUE(application.setMode(1024, 768, 32));
  EXPECT_EQ(nestedResult, 0);
  // The guard is down again afterwards.
  EXPECT_TRUE(application.setMode(640, 480, 16));
  application.uninit();
}

// Start-up without a renderer returns false but leaves a display whose mode was set, so setMode
// can still be called on the application.
TEST(StandardApplicationSetMode, NewRendererNeededWithoutRenderer) {
  FakeServices fakes;
  fakes.renderManager.makesRender = false;
  StandardApplication application(fakes.services());
  ASSERT_FALSE(application.init());
  fakes.display().newRenderer = true;
  trace().clear();
  // The display takes the mode but wants a new renderer, and none can be made. The request fails
  // after that single call, with no window resized or redrawn.
  EXPECT_FALSE(application.setMode(1024, 768, 32));
  EXPECT_EQ(trace(), Strings{"display.setMode 1024x768x32"});
  // The guard was cleared on the way out.
  fakes.display().newRenderer = false;
  // The same request passes once no new renderer is wanted, even with neither a renderer nor a
  // window manager there.
  EXPECT_TRUE(application.setMode(1024, 768, 32));
  application.uninit();
}

}  // namespace
