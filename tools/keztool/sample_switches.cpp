/*
 * Creates three usable wall panels from their class records, sets what is particular to each, and
 * sends each through one helper for its name, sprite, tag and position.
 */
#include "tools/keztool/sample_switches.h"

#include "game/entity/usable/alarm.h"
#include "game/entity/usable/science_switch.h"
#include "game/entity/usable/switch.h"
#include "game/world/world.h"

namespace {

void place(Entity& entity, const char* name, const char* sprite, const char* tag, const Vec3& at) {
  entity.displayName = name;
  entity.tagName = tag;
  entity.setSprite(sprite);
  entity.position = at;
  // Position is assigned first, since this call takes no arguments and works from the entity's own
  // state.
  entity.updateMapPosition();
}

}  // namespace

void placeSampleSwitches(World&) {
  auto* lever = static_cast<Switch*>(Switch::classType.create(true));
  place(*lever, "Door Switch", "sprites/usable/switch.spr", "sample_door", Vec3{67.0f, 0.25f, 61.0f});
  // Started after place, which gives the lever the sprite holding this sequence.
  lever->startDefaultSequence("Closed");

  auto* panel = static_cast<ScienceSwitch*>(ScienceSwitch::classType.create(true));
  panel->scienceDifficulty = 30;
  place(*panel, "Lab Console", "sprites/usable/science_switch.spr", "sample_lab", Vec3{60.5f, 0.25f, 62.0f});
  panel->startDefaultSequence("default");

  auto* alarm = static_cast<Alarm*>(Alarm::classType.create(true));
  alarm->playerIndex = 2;
  place(*alarm, "Raiders' Alarm", "sprites/usable/alarm.spr", "", Vec3{82.0f, 0.25f, 82.0f});
}
