#pragma once
// The path finder's neighbour question: which single-unit steps can a
// walker of a given box take from here? Eight steps on the same level, one
// down and one up, over ladders, one-unit ledges and one-unit drops, never
// cutting a corner. One walk of the map answers all 36 candidate positions
// around the walker; evaluate then derives the permitted steps.
//
// Cell n stands for the step (dx, dy, dz), dx and dz in -1..1, dy in -2..1:
// n = (dx + 1) * 12 + (dy + 2) * 3 + (dz + 1). x varies slowest and z
// fastest, so the layers dy = -2, -1, 0, +1 are the four rows of each x
// slice. Only the level ring and the cells straight down (16) and up (22)
// can become passable; the path finder takes a step's target as the min
// corner of its cell's box.

#include <cstdint>

#include "engine/map/map_search.h"

struct DirCell {
  MapBox box;  // the walker's box moved by the cell's step
  std::uint8_t occupied = 0;
  std::uint8_t passable = 0;
  // The walker can stand on it.
  std::uint8_t solid = 0;
  // The first object found in the cell; later ones do not change it.
  MapObjectCore* object = nullptr;
};

class DirSearch : public MapSearch {
 public:
  static constexpr int cellCount = 36;
  static constexpr int cellNumber(int dx, int dy, int dz) { return (dx + 1) * 12 + (dy + 2) * 3 + (dz + 1); }
  static constexpr int stepDownCell = 16;  // (0, -1, 0)
  static constexpr int stepUpCell = 22;    // (0, +1, 0)

  // walker: the mover's box at the node; exclude: the mover's own object.
  // includeEntities 0: actors, and with openDoors unlocked usable doors, do
  // not occupy cells. findLadders: look for a ladder in the step ahead.
  DirSearch(const MapBox& walker, MapObjectCore* exclude, bool includeEntities, bool findLadders,
            bool openDoors);

  void visit(MapObjectCore* object) override;
  // After the walk: fills passable and firstPassable.
  void evaluate();

  DirCell cells[cellCount];
  // The grown box without the two layers below the feet: an object outside
  // it can only touch the two lower layers.
  MapBox reach;
  // The lowest passable cell after evaluate; cellCount when none.
  std::int32_t firstPassable = cellCount;
  // Some cell at dy -1 or 0 is occupied.
  std::uint8_t groundContact = 0;
  std::uint8_t includeEntities;
  // An aligned ladder stands in the step (+1, 0) or (0, +1).
  std::uint8_t ladderAhead = 0;
  std::uint8_t findLadders;
  std::uint8_t openDoors;
};
