#pragma once
// Ranking by distance where a distance may be no number: a position from a
// damaged file gives one, and compared as it is, it would count as equal to
// every distance (breaking a sort's order) or, met first, never be passed.

#include <cmath>

// Whether distance a ranks before distance b, nearest first: any number
// before no number, and two that are no number alike.
inline bool nearerThan(float a, float b) { return std::isnan(b) ? !std::isnan(a) : a < b; }
