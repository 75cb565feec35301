#pragma once
// A window that plays a list of movies over the display and closes itself
// when they have played or when it is told to stop. Enter (either), Escape,
// Space or any mouse press skips to the next movie.

#include <cstdint>
#include <vector>

#include "engine/display/rect_list.h"
#include "engine/movie/movie_player.h"
#include "engine/string/string.h"
#include "engine/window/window.h"

class Display;
class KeyPressEvent;
class MousePressEvent;

class WMovieWindow : public WWindow {
 public:
  // The movies play on the display's back buffer; without one, on that of
  // the window manager the window has when it is first drawn.
  // Listens for the player's key and mouse presses.
  explicit WMovieWindow(Display* display);
  // Closes the player and gives the display its cursor back.
  ~WMovieWindow() override;

  // The movie names, played in order from the first draw on.
  void setMovies(const std::vector<String>& names) { movies_ = names; }
  // The first draw hides the cursor, blacks the window out, starts the
  // player and shows its first frame; a list that cannot be opened closes
  // the window with closeCancel at once.
  void draw();
  // A frame step, then the finished test: a player that has finished (or a
  // stop request) closes the window with closeCancel.
  void onTick() override;
  // Draws the window while it runs modally: the window manager draws no
  // window tree, so a modal frame is where the window first draws and its
  // movies start. Without it, a window run modally would wait for ever.
  // A window that got no tick since its last modal frame (run on its own,
  // in no tree the manager ticks) takes its frame step here as well, or
  // its movies would never go on nor end. What the frame changed is then
  // put on the screen: nobody else presents the back buffer.
  void onModalTick() override;
  void onKeyPress(std::int32_t key);
  void onMousePress();
  // The window closes on its next tick; told before its first draw, it
  // opens no movie.
  void stop() { stopRequested_ = true; }
  // Closes the player as the window closes, puts the last frame drawn on
  // the screen and shows the cursor again.
  void onClose() override;

  bool isPlaying() const { return playing_; }
  MoviePlayer& player() { return player_; }
  // The areas drawn since they were last put on the screen (or taken by
  // takeDirtyRegion).
  const RectList& dirtyRegion() const { return dirty_; }
  RectList takeDirtyRegion();

 private:
  // The frame step and the finished test of a tick.
  void step();
  // The display the movies play on: the one given, else the manager's.
  Display* targetDisplay() const;
  // Fills the window's area of the back buffer with black, so that the
  // margins around a movie smaller than the window show no remains of the
  // screen before it.
  void blackOut(Display* display);
  // Puts the areas drawn since the last time on the screen.
  void present();
  // A display that draws the cursor itself would draw it over the movies:
  // it is taken from the display for the playback, and the manager style's
  // standard cursor, the one the screens show, is handed back at the close.
  // Where the screens draw the cursor, none is drawn while the movies run
  // above them.
  void hideCursor(Display* display);
  void showCursor();
  // The program's input events, handed to onKeyPress and onMousePress.
  void onKeyPressEvent(const KeyPressEvent& event);
  void onMousePressEvent(const MousePressEvent& event);

  Display* display_;
  bool stopRequested_ = false;
  bool playing_ = false;
  bool closed_ = false;
  // Set by a tick, cleared by the modal frame that follows it.
  bool ticked_ = false;
  // The display's own cursor was taken away for the playback.
  bool cursorHidden_ = false;
  std::vector<String> movies_;
  MoviePlayer player_;
  RectList dirty_;
};
