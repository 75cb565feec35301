#pragma once
// The game's table of mouse cursors, read from "gui/cursors.cfg". Cursors
// need the image and cursor classes, which are not built yet: loading reads
// nothing and every entry stays empty.

class GameCursors {
 public:
  GameCursors() = default;
  GameCursors(const GameCursors&) = delete;
  GameCursors& operator=(const GameCursors&) = delete;
  virtual ~GameCursors() = default;

  // Fills the table; the result does not stop start-up.
  virtual bool load() { return true; }
  // Releases every cursor.
  virtual void unload() {}
};

extern GameCursors gameCursors;
