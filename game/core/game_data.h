#pragma once
// The game's fixed tables: the AI table and the race table, read once at
// start-up from "tables/aitable.txt" and "tables/races.txt". So far the two
// files are read and checked; their lists are not built yet.

#include "engine/object/object_manager.h"

class GameData : public ObjectManager {
 public:
  String className() const override { return "GameData"; }

  // Reads both tables; false (with a warning) when one cannot be read.
  bool create() override;
  // The tables live until the program ends.
  void destroy() override {}
};

extern GameData gameData;
