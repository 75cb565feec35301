#pragma once
// One line of a brain's reaction table: a way of behaving (attacking,
// fleeing, taking cover, ...) with how much the brain wants it now. Game
// events raise the desire by what the AI table gives per event, scaled by
// how strongly the brain's nature answers to this demeanour; over game time
// the desire relaxes back toward where it started. The brain's think runs
// the start function of a new winner once and its act function on every
// deciding think while it stays on top.

#include <functional>

#include "engine/string/string.h"
#include "game/world/entity_handle.h"

class BaseAI;

// A start or act function of a demeanour, run on the brain that owns it.
// A start result above 0 means the behaviour started; an act result of
// exactly 0 means it cannot go on.
using DemeanourFunction = std::function<float(BaseAI&, float)>;

class Demeanour {
 public:
  // desire += amount × susceptibility × (1 − desire); the new desire. With a
  // susceptibility and an amount within 0..1 the desire nears 1 and never
  // passes it; nothing clamps other values (a negative susceptibility
  // lowers the desire). A rise that would leave no finite number (a huge
  // or overshooting one) changes nothing.
  float raise(float amount);
  // Lets the desire fall back toward startingDesire by the rate scaled by
  // the Controller's move-type priority, then blends: blend 1 keeps the
  // fallen value (never below the start), blend 0 puts the desire back at
  // the start. An "Attack" desire above 0.5 stays at least 0.65 while the
  // Controller's group is alert. Nothing happens to a desire exactly at
  // its start.
  void relax(float rate, EntityHandle controller, float blend);

  String name;
  float startingDesire = 0.0f;
  float susceptibility = 0.0f;
  float desire = 0.0f;
  DemeanourFunction start;
  DemeanourFunction act;
};
