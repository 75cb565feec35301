// The movie window: starts its player at the first draw, steps it every
// tick, skips on Enter, Escape, Space or a mouse press and closes when the movies have
// played or when it is told to stop.

#include "game/gui/movie_window.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/event/event_manager.h"
#include "engine/event/input_events.h"
#include "engine/event/keys.h"
#include "engine/format/image_format_manager.h"
#include "engine/gui/cursor.h"
#include "engine/style/style.h"
#include "engine/text/dictionary.h"
#include "engine/window/window_manager.h"
#include "platform/movie/movie_system.h"
#include "std_app/application.h"
#include "tests/engine/movie/movie_test_display.h"
#include "tests/engine/style/style_test_support.h"
#include "tests/support/report_capture.h"

namespace {

using movie_test::Rgb;

const Rgb kRed{200, 40, 40};
const Rgb kBlue{30, 60, 220};

class MovieWindowTest : public ::testing::Test {
 protected:
  MovieWindowTest() : display(Image32::create(Point(40, 30))) {
    folder.put("a.avi", movie_test::solidMovie({kRed}, 3, 20, 10));
    folder.put("b.avi", movie_test::solidMovie({kBlue}, 2, 20, 10));
    window.setMovies({String("a.avi"), String("b.avi")});
    window.modalRunning = true;
  }
  Rgb centre() { return movie_test::from32(movie_test::pixel32(display.getBackBuffer(), 20, 15)); }

  movie_test::MovieFolder folder;
  movie_test::TestDisplay display;
  ReportCapture warnings;
  WMovieWindow window{&display};
};

TEST_F(MovieWindowTest, FirstDrawStartsAndShowsTheFirstFrame) {
  window.onTick();
  EXPECT_FALSE(window.isPlaying());
  EXPECT_EQ(MoviePlayer::openMovie(), nullptr);
  window.draw();
  EXPECT_TRUE(window.isPlaying());
  EXPECT_TRUE(movie_test::near(centre(), kRed, 8));
  EXPECT_EQ(window.takeDirtyRegion().area(), 20 * 10);
  EXPECT_TRUE(window.dirtyRegion().empty());
  // A second draw does not start again.
  window.draw();
  EXPECT_EQ(plat::movieCurrentFrame(MoviePlayer::openMovie()), 1u);
}

TEST_F(MovieWindowTest, TicksStepThePlayerAndTheEndClosesTheWindow) {
  window.draw();
  // Frames 2 and 3 of the first movie, then the second's first at once.
  std::uint32_t frames[] = {1100, 1200, 1200};
  for (std::uint32_t t : frames) {
    movie_test::now = t;
    window.onTick();
    ASSERT_TRUE(window.modalRunning) << t;
  }
  EXPECT_TRUE(movie_test::near(centre(), kBlue, 8));
  // Its last frame ends the list: the window closes, the frame stays.
  movie_test::now = 1300;
  window.onTick();
  EXPECT_TRUE(movie_test::near(centre(), kBlue, 8));
  EXPECT_FALSE(window.modalRunning);
  EXPECT_FALSE(window.isPlaying());
  EXPECT_EQ(MoviePlayer::openMovie(), nullptr);
  EXPECT_TRUE(warnings.empty());
}

TEST_F(MovieWindowTest, KeysAndMouseSkipToTheNextMovie) {
  window.draw();
  window.onKeyPress(32);
  EXPECT_EQ(MoviePlayer::playlistIndex(), 1);
  window.onTick();
  EXPECT_TRUE(movie_test::near(centre(), kBlue, 8));
  EXPECT_TRUE(window.modalRunning);
  window.onMousePress();
  window.onTick();
  EXPECT_FALSE(window.modalRunning);
  EXPECT_EQ(MoviePlayer::openMovie(), nullptr);
}

TEST_F(MovieWindowTest, StopClosesAtTheNextTick) {
  window.draw();
  window.stop();
  EXPECT_TRUE(window.modalRunning);
  window.onTick();
  EXPECT_FALSE(window.modalRunning);
  EXPECT_EQ(MoviePlayer::openMovie(), nullptr);
  // A closed window does not start again.
  window.draw();
  EXPECT_EQ(MoviePlayer::openMovie(), nullptr);
}

// Told to stop before it was first drawn, the window closes at its next
// tick without opening a movie (which would stop every sound first), in a
// modal frame as in a tick of its own.
TEST_F(MovieWindowTest, AStopBeforeTheFirstDrawClosesWithoutPlaying) {
  for (const bool modalFrame : {false, true}) {
    SCOPED_TRACE(modalFrame ? "modal frame" : "tick");
    WMovieWindow stopped(&display);
    stopped.setMovies({String("a.avi")});
    stopped.modalRunning = true;
    stopped.stop();
    if (modalFrame) {
      stopped.onModalTick();
    } else {
      stopped.onTick();
    }
    EXPECT_TRUE(stopped.isClosed());
    EXPECT_EQ(stopped.closeCode, WWindow::closeCancel);
    EXPECT_FALSE(stopped.isPlaying());
    EXPECT_EQ(MoviePlayer::openMovie(), nullptr);
    EXPECT_FALSE(movie_test::near(centre(), kRed, 8));
  }
}

TEST_F(MovieWindowTest, EveryEndClosesTheWindowWithCancel) {
  // The list played to its end.
  window.draw();
  window.onKeyPress(keySpace);
  window.onKeyPress(keySpace);
  window.onTick();
  EXPECT_TRUE(window.isClosed());
  EXPECT_EQ(window.closeCode, WWindow::closeCancel);

  // A stop request.
  WMovieWindow stopped(&display);
  stopped.setMovies({String("a.avi")});
  stopped.draw();
  stopped.stop();
  stopped.onTick();
  EXPECT_TRUE(stopped.isClosed());
  EXPECT_EQ(stopped.closeCode, WWindow::closeCancel);
}

TEST_F(MovieWindowTest, AListThatCannotOpenClosesTheWindowAtItsFirstDraw) {
  struct Case {
    const char* what;
    std::vector<String> movies;
  };
  const Case cases[] = {{"empty list", {}}, {"missing first file", {String("missing.avi"), String("a.avi")}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WMovieWindow other(&display);
    other.setMovies(c.movies);
    other.modalRunning = true;
    other.draw();
    EXPECT_TRUE(other.isClosed());
    EXPECT_FALSE(other.modalRunning);
    EXPECT_FALSE(other.isPlaying());
    EXPECT_EQ(other.closeCode, WWindow::closeCancel);
    EXPECT_EQ(MoviePlayer::openMovie(), nullptr);
  }
}

// A main loop that nothing runs.
struct QuietLoop : Application {
  bool processEvents() override { return false; }
  void process() override {}
  void draw() override {}
  bool init() override { return true; }
  void uninit() override {}
};

TEST_F(MovieWindowTest, AWindowMadeWithoutADisplayPlaysOnItsManagersDisplay) {
  QuietLoop application;
  WWindowManager manager(application, nullptr);
  manager.openDisplay(&display);
  WWindow client;
  client.manager = &manager;
  // As the campaign makes it: no display, then a child of the client.
  auto* movie = new WMovieWindow(nullptr);
  client.addChild(movie);
  movie->setMovies({String("a.avi")});
  movie->draw();
  EXPECT_TRUE(movie->isPlaying());
  EXPECT_FALSE(movie->isClosed());
  EXPECT_TRUE(movie_test::near(centre(), kRed, 8));
  EXPECT_TRUE(warnings.empty());
}

// A main loop that ticks the windows each frame and nothing else, 100 ms
// apart; a bound stops a run that would wait for ever.
struct MovieFrames : Application {
  bool processEvents() override { return false; }
  void process() override {
    movie_test::now += 100;
    if (manager != nullptr) manager->tick();
    if (++frames >= bound) quit();
  }
  void draw() override {
    if (manager != nullptr) manager->refresh();
    if (script) script(frames);
  }
  bool init() override { return true; }
  void uninit() override {}
  WWindowManager* manager = nullptr;
  // Run at the end of each frame with the frame's number.
  std::function<void(int)> script;
  int frames = 0;
  int bound = 200;
};

// As the campaign plays its queued movie: a window under the manager, run
// modally by a main loop that ticks the windows each frame and nothing else.
// The window starts its movies in its first frame, plays them to the end and
// ends the run; a bound stops a run that would wait for ever.
TEST_F(MovieWindowTest, AModalRunPlaysTheMoviesAndEnds) {
  MovieFrames application;
  WWindowManager manager(application, nullptr);
  application.manager = &manager;
  manager.openDisplay(&display);
  WWindow client;
  client.manager = &manager;
  manager.setRoot(&client);
  auto* movie = new WMovieWindow(nullptr);
  client.addChild(movie);
  movie->setMovies({String("a.avi"), String("b.avi")});
  std::unique_ptr<WMovieWindow> owned(movie);
  const std::int32_t code = movie->runModal();
  manager.setRoot(nullptr);

  EXPECT_EQ(code, WWindow::closeCancel);
  EXPECT_LT(application.frames, application.bound);
  EXPECT_FALSE(application.quitRequested());
  // The last frame of the last movie stays on the screen.
  EXPECT_TRUE(movie_test::near(centre(), kBlue, 8));
  EXPECT_EQ(MoviePlayer::openMovie(), nullptr);
  EXPECT_TRUE(warnings.empty());
}

// A display whose screen is an image of its own: a flush copies the given
// areas of the back buffer onto it, as the window system puts them on view,
// and notes the colour then seen at the screen's centre.
class ScreenDisplay : public movie_test::TestDisplay {
 public:
  explicit ScreenDisplay(Point size) : TestDisplay(Image32::create(size)), screen(Image32::create(size)) {}
  ~ScreenDisplay() override { screen->release(); }
  void flush(RectList dirty, const RectList*) override {
    for (const Rect& r : dirty) getBackBuffer()->copyTo(screen, r.topLeft(), &r, nullptr);
    seenAtCentre.push_back(movie_test::from32(movie_test::pixel32(screen, 20, 15)));
  }
  Rgb seen(Point at) const { return movie_test::from32(movie_test::pixel32(screen, at.x, at.y)); }

  Image32* screen;
  std::vector<Rgb> seenAtCentre;
};

// The player sees the movies: the window puts every frame it draws on the
// screen (the window manager presents nothing for it), and the margins
// around a movie smaller than the window turn black instead of keeping the
// last picture of the mission before it.
TEST_F(MovieWindowTest, AModalRunPutsTheMoviesOnTheScreen) {
  ScreenDisplay shown(Point(40, 30));
  const Rect whole(0, 0, 40, 30);
  const Color32 missionGreen = Color32::rgb(0, 160, 0);
  shown.getBackBuffer()->rect(whole, missionGreen, true);
  shown.screen->rect(whole, missionGreen, true);
  MovieFrames application;
  WWindowManager manager(application, nullptr);
  application.manager = &manager;
  manager.openDisplay(&shown);
  WWindow client;
  client.manager = &manager;
  client.resize(Point(40, 30));
  manager.setRoot(&client);
  auto* movie = new WMovieWindow(nullptr);
  movie->resize(Point(40, 30));
  client.addChild(movie);
  movie->setMovies({String("a.avi"), String("b.avi")});
  std::unique_ptr<WMovieWindow> owned(movie);
  EXPECT_EQ(movie->runModal(), WWindow::closeCancel);
  manager.setRoot(nullptr);

  ASSERT_FALSE(shown.seenAtCentre.empty());
  EXPECT_TRUE(movie_test::near(shown.seenAtCentre.front(), kRed, 8));
  // The last frame of the last movie is what stays on view.
  EXPECT_TRUE(movie_test::near(shown.seenAtCentre.back(), kBlue, 8));
  // The 20 × 10 movies sit in the middle of the 40 × 30 window.
  for (const Point margin : {Point(0, 0), Point(39, 29), Point(5, 15), Point(20, 2)}) {
    SCOPED_TRACE(testing::Message() << margin.x << ", " << margin.y);
    EXPECT_TRUE(movie_test::near(shown.seen(margin), Rgb{0, 0, 0}, 0));
  }
  EXPECT_TRUE(warnings.empty());
}

// A window run modally on its own, in no window's tree (an introduction
// before any screen exists), gets no tick of the root's tree: it plays its
// movies to the end and ends its run just the same.
TEST_F(MovieWindowTest, AWindowRunOnItsOwnPlaysTheMoviesAndEnds) {
  MovieFrames application;
  WWindowManager manager(application, nullptr);
  application.manager = &manager;
  manager.openDisplay(&display);
  window.modalRunning = false;
  window.manager = &manager;
  const std::int32_t code = window.runModal();

  EXPECT_EQ(code, WWindow::closeCancel);
  EXPECT_LT(application.frames, application.bound);
  EXPECT_FALSE(application.quitRequested());
  EXPECT_TRUE(movie_test::near(centre(), kBlue, 8));
  EXPECT_EQ(MoviePlayer::openMovie(), nullptr);
}

// A display that may draw the cursor itself, noting each cursor it is
// handed.
class CursorDisplay : public movie_test::TestDisplay {
 public:
  CursorDisplay(bool drawsCursors)
      : TestDisplay(Image32::create(Point(40, 30))), drawsCursors(drawsCursors) {}
  bool setHardwareCursor(Cursor* cursor) override {
    handed.push_back(cursor);
    return drawsCursors;
  }
  bool drawsCursors;
  std::vector<Cursor*> handed;
};

// A display that draws the cursor itself would draw it over the movies: it
// is hidden from the first frame until the window closes, and the style's
// standard cursor is then handed back. Where the screens draw the cursor,
// the movies run above them and none is drawn.
// Gives the style a standard cursor read from the test's folder.
void loadStandardCursor(movie_test::MovieFolder& folder, Style& style) {
  folder.tree.write("data/movie_arrow.bmp", style_test::bmp24(4, 4));
  // The cursor's picture is read through the file manager's folder.
  const bool filesWereCreated = fileManager.created;
  fileManager.created = true;
  imageFormatManager.created = true;
  const bool formatsCreated = imageFormatManager.create();
  fileManager.created = filesWereCreated;
  ASSERT_TRUE(formatsCreated);
  Dictionary file;
  file.insert("cursor_normal", "Cursor(movie_arrow.bmp, Point(0, 0))");
  style.loadCursors(file, "movie_style.cfg");
}

TEST_F(MovieWindowTest, TheDisplaysCursorIsHiddenWhileTheMoviesPlay) {
  Style style;
  loadStandardCursor(folder, style);
  Cursor* normal = style.normalCursor();
  ASSERT_NE(normal, nullptr);

  struct Case {
    const char* what;
    bool drawsCursors;
    std::vector<String> movies;
    std::vector<Cursor*> handedWhilePlaying;
    std::vector<Cursor*> handedAtTheEnd;
  };
  const Case cases[] = {
      {"the display draws it", true, {String("a.avi")}, {nullptr}, {nullptr, normal}},
      {"nothing to play", true, {String("missing.avi")}, {nullptr, normal}, {nullptr, normal}},
      {"the screens draw it", false, {String("a.avi")}, {nullptr}, {nullptr}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CursorDisplay shown(c.drawsCursors);
    QuietLoop application;
    WWindowManager manager(application, &style);
    manager.openDisplay(&shown);
    WWindow client;
    client.manager = &manager;
    auto* movie = new WMovieWindow(nullptr);
    std::unique_ptr<WMovieWindow> owned(movie);
    client.addChild(movie);
    movie->setMovies(c.movies);
    EXPECT_TRUE(shown.handed.empty());
    movie->draw();
    EXPECT_EQ(shown.handed, c.handedWhilePlaying);
    movie->onKeyPress(keySpace);
    movie->onTick();
    EXPECT_TRUE(movie->isClosed());
    EXPECT_EQ(shown.handed, c.handedAtTheEnd);
  }
}

// A run can end without the window closing: the player quits the program,
// or the screen the window plays in closes (its session ended) and ends the
// runs of every window below it. The window then goes while its movie plays;
// the cursor it took from the display must come back with it, or the screens
// after it (which hand the display their cursor only once) show none.
TEST_F(MovieWindowTest, AWindowEndedFromOutsideGivesTheCursorBack) {
  Style style;
  loadStandardCursor(folder, style);
  Cursor* normal = style.normalCursor();
  ASSERT_NE(normal, nullptr);

  struct Case {
    const char* what;
    std::function<void(MovieFrames&, WWindow& client)> end;
  };
  const Case cases[] = {
      {"the program quits", [](MovieFrames& application, WWindow&) { application.quit(); }},
      {"the screen above closes",
       [](MovieFrames&, WWindow& client) { client.doClose(WWindow::closeCancel); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CursorDisplay shown(true);
    MovieFrames application;
    WWindowManager manager(application, &style);
    application.manager = &manager;
    manager.openDisplay(&shown);
    WWindow client;
    client.manager = &manager;
    manager.setRoot(&client);
    auto* movie = new WMovieWindow(nullptr);
    client.addChild(movie);
    // Long enough to be playing still when the run is ended.
    movie->setMovies({String("a.avi"), String("b.avi"), String("a.avi")});
    application.script = [&](int frame) {
      if (frame == 2) c.end(application, client);
    };
    {
      std::unique_ptr<WMovieWindow> owned(movie);
      movie->runModal();
      manager.setRoot(nullptr);
      ASSERT_FALSE(movie->isClosed());
      ASSERT_TRUE(movie->isPlaying());
      EXPECT_EQ(shown.handed, std::vector<Cursor*>{nullptr});
    }
    EXPECT_EQ(shown.handed, (std::vector<Cursor*>{nullptr, normal}));
    EXPECT_EQ(MoviePlayer::openMovie(), nullptr);
  }
}

// The player's keys and mouse presses reach the window as the program's
// input events: a skip key or a press skips to the next movie.
TEST_F(MovieWindowTest, TheInputEventsSkipToTheNextMovie) {
  const auto press = [](std::uint8_t key) {
    eventManager.postEvent(KeyPressEvent(0, 0, key, 0));
    eventManager._flushEvents();
  };
  const auto click = [] {
    MouseButtonPayload payload;
    payload.button = keyLButton;
    eventManager.postEvent(MousePressEvent(payload));
    eventManager._flushEvents();
  };
  window.setMovies({String("a.avi"), String("b.avi"), String("a.avi")});
  window.draw();
  press('a');
  EXPECT_EQ(MoviePlayer::playlistIndex(), 0);
  press(keyEscape);
  EXPECT_EQ(MoviePlayer::playlistIndex(), 1);
  click();
  EXPECT_EQ(MoviePlayer::playlistIndex(), 2);

  press(keySpace);
  EXPECT_TRUE(window.isPlaying());
  EXPECT_EQ(MoviePlayer::playlistIndex(), 3);
  // A closed window hears nothing more.
  window.onTick();
  ASSERT_TRUE(window.isClosed());
  press(keySpace);
  click();
  EXPECT_EQ(MoviePlayer::openMovie(), nullptr);
}

TEST_F(MovieWindowTest, OnlyTheSkipKeysSkip) {
  struct Case {
    std::int32_t key;
    std::int32_t index;
  };
  const Case cases[] = {{keyReturn, 1}, {keyEscape, 1}, {keySpace, 1},   {keyNumpadEnter, 1},
                        {'a', 0},       {'Q', 0},       {keyNumpad0, 0}, {200, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    WMovieWindow other(&display);
    other.setMovies({String("a.avi"), String("b.avi")});
    other.draw();
    other.onKeyPress(c.key);
    EXPECT_EQ(MoviePlayer::playlistIndex(), c.index);
  }
}

TEST_F(MovieWindowTest, AWindowWhoseMoviesCannotOpenClosesAtItsFirstTick) {
  WMovieWindow other(&display);
  other.setMovies({String("missing.avi")});
  other.modalRunning = true;
  other.draw();
  EXPECT_EQ(warnings.countContaining("Couldn't open bink file"), 1u);
  other.onTick();
  EXPECT_FALSE(other.modalRunning);
}

// Only one movie plays at a time: a window that starts later takes the movie
// over. The windows whose movies were taken over close by a stop, by a tick or
// by going away without stopping or stepping the movie the last one plays.
TEST_F(MovieWindowTest, ClosingAWindowLeavesTheMovieAnotherPlays) {
  const auto startOther = [&](WMovieWindow& other) {
    other.setMovies({String("b.avi")});
    other.modalRunning = true;
    other.draw();
    ASSERT_TRUE(other.isPlaying());
  };
  WMovieWindow stopped(&display);
  WMovieWindow ticked(&display);
  auto dropped = std::make_unique<WMovieWindow>(&display);
  startOther(stopped);
  startOther(ticked);
  startOther(*dropped);
  window.draw();
  plat::Movie* playing = MoviePlayer::openMovie();
  ASSERT_NE(playing, nullptr);
  ASSERT_TRUE(movie_test::near(centre(), kRed, 8));

  stopped.stop();
  stopped.onTick();
  EXPECT_FALSE(stopped.modalRunning);
  EXPECT_EQ(MoviePlayer::openMovie(), playing);

  movie_test::now = 1100;
  ticked.onTick();
  EXPECT_FALSE(ticked.modalRunning);
  EXPECT_EQ(MoviePlayer::openMovie(), playing);
  EXPECT_EQ(plat::movieCurrentFrame(playing), 1u);

  dropped.reset();
  EXPECT_EQ(MoviePlayer::openMovie(), playing);

  // The last window plays its list to the end as if alone.
  std::uint32_t frames[] = {1100, 1200, 1200};
  for (std::uint32_t t : frames) {
    movie_test::now = t;
    window.onTick();
    ASSERT_TRUE(window.modalRunning) << t;
  }
  EXPECT_TRUE(movie_test::near(centre(), kBlue, 8));
  movie_test::now = 1300;
  window.onTick();
  EXPECT_FALSE(window.modalRunning);
  EXPECT_EQ(MoviePlayer::openMovie(), nullptr);
  EXPECT_TRUE(warnings.empty());
}

TEST(MovieWindow, DestroyingAPlayingWindowClosesItsMovie) {
  movie_test::MovieFolder folder;
  folder.put("a.avi", movie_test::solidMovie({kRed}, 3, 20, 10));
  movie_test::TestDisplay display(Image32::create(Point(40, 30)));
  {
    WMovieWindow window(&display);
    window.setMovies({String("a.avi")});
    window.draw();
    EXPECT_NE(MoviePlayer::openMovie(), nullptr);
  }
  EXPECT_EQ(MoviePlayer::openMovie(), nullptr);
}

}  // namespace
