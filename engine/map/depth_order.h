#pragma once
// Ordering map objects for drawing: a larger depth lies further back on
// screen and is drawn earlier.

#include <vector>

class MapObjectCore;

// Sorts by far depth, largest first; the order of equal depths is left
// open (it only decides which of two equally deep objects draws first).
void sortByFarKey(std::vector<MapObjectCore*>& objects);
