#include "game/gui/movie_window.h"

WMovieWindow::~WMovieWindow() {
  if (playing_) player_.close();
}

void WMovieWindow::draw() {
  if (playing_ || closed_) return;
  playing_ = true;
  player_.start(display_, movies_);
  player_.drawFrame(dirty_);
}

void WMovieWindow::onTick() {
  if (!playing_ || closed_) return;
  if (!stopRequested_) player_.drawFrame(dirty_);
  if (stopRequested_)
    close(closeCancel);
  else if (player_.isFinished())
    close(closeOk);
}

void WMovieWindow::onKeyPress(std::int32_t key) {
  (void)key;
  if (playing_ && !closed_) player_.nextFile();
}

void WMovieWindow::onMousePress() {
  if (playing_ && !closed_) player_.nextFile();
}

void WMovieWindow::onClose() {
  if (playing_) player_.close();
  playing_ = false;
  closed_ = true;
}

RectList WMovieWindow::takeDirtyRegion() {
  RectList out = dirty_;
  dirty_.clear();
  return out;
}
