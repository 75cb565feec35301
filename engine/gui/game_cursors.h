#pragma once
// The game's table of mouse cursors, read from "gui/cursors.cfg": the
// in-game pointers (hand, skill, use, attack ...) the map screens ask for
// by name. No screen asks for one yet, and the menus point with the
// style's standard cursors, so loading reads nothing and the table stays
// empty; start-up goes on whatever loading returns.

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
