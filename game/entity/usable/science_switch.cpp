#include "game/entity/usable/science_switch.h"

#include <algorithm>
#include <cstdint>

#include "engine/math/saturating.h"
#include "game/core/attribute_groups.h"
#include "game/core/attributes.h"
#include "game/core/skill_roll.h"
#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"
#include "game/entity/estream.h"
#include "game/world/world.h"

ScienceSwitch::ClassTypeScienceSwitch ScienceSwitch::classType;

namespace {

const ClassRegistration scienceSwitchRegistration(ScienceSwitch::classType);

}  // namespace

extern "C" const int kezScienceSwitchClassLinked = 1;

Entity* ScienceSwitch::ClassTypeScienceSwitch::create(bool addToWorld) const {
  return finishCreate(new ScienceSwitch, addToWorld);
}

std::uint32_t ScienceSwitch::ClassTypeScienceSwitch::getFlags() const {
  return entityClassFlags("ScienceSwitch");
}

ScienceSwitch::ScienceSwitch() { className = "ScienceSwitch"; }

void ScienceSwitch::initDefaults() {
  Switch::initDefaults();
  on = true;
  scienceDifficulty = 0;
  scienceApplied = false;
}

void ScienceSwitch::stream(EntityStream& s) {
  s.classMarker("ScienceSwitch");
  s.group("ScienceSwitch");
  s.intField("Science Difficulty", scienceDifficulty, 0, FieldFlags::instance | FieldFlags::classTemplate);
  Switch::stream(s);
  // The plain switch asked for "Opened" or "Closed", which a science
  // switch's sprite lacks: an intact switch still shows "default" or "off".
  // Only passes that bring values in: a write that showed the position
  // again would destroy the overlay of a switch that is off.
  if (!s.bringsValuesIn()) return;
  if (isAlive()) {
    showPosition();
  } else if (broken != 0) {
    // The kill's reason is not stored: the plain "Death" shows it broken.
    startDefaultSequence("Death");
  }
}

void ScienceSwitch::showPosition() {
  if (on) {
    startDefaultSequence("default");
    return;
  }
  startDefaultSequence("off");
  if (overlay.isValid()) overlay.get()->destroy();
}

ActionResult ScienceSwitch::use(EntityHandle user, EntityHandle with) {
  ActionResult result = checkedUser(user);
  if (result.flags != 0) return result;
  if (!isAlive()) {
    result.flags |= 0x001;
    result.key = "brokenScience";
    return result;
  }
  if (!scienceApplied) {
    result.flags |= 0x001;
    result.key = "needsScience";
    return result;
  }
  const Attributes& skills = user.get()->getAttributes();
  // Held to 32 bits: the difficulty comes from data and may lie at either
  // end of the range.
  const std::int32_t chance = clampToInt32(std::int64_t{skills.skills[Skills::science]} - scienceDifficulty);
  const SkillRoll roll = rollSkillCheck(user, chance, skills.derived[Derived::criticalChance]);
  if ((roll.flags & SkillRoll::success) == 0) {
    result.flags |= 0x001;
    result.key = "failedScience";
    return result;
  }
  const ActionResult switched = switchUse(user, with);
  if (switched.flags != 0) {
    result.flags = switched.flags;
    return result;
  }
  result.key = "usedScience";
  result.experience = std::clamp(scienceDifficulty, minimumExperience, maximumExperience);
  showPosition();
  return result;
}

ActionResult ScienceSwitch::applySkill(const String& skill, EntityHandle user, EntityHandle tool) {
  if (skill == "science" && isAlive()) {
    scienceApplied = true;
    const ActionResult result = use(user, tool);
    scienceApplied = false;
    return result;
  }
  ActionResult result = namedResult();
  result.flags |= ActionResult::DoesNothing;
  return result;
}

void ScienceSwitch::kill(const String& reason) {
  if (!isAlive()) return;
  if (startDefaultSequence(String("Death") + reason)) {
    on = false;
    broken = 1;
    if (overlay.isValid()) overlay.get()->destroy();
    return;
  }
  showPosition();
}

void ScienceSwitch::setActivated(bool value) {
  if (!isAlive()) return;
  on = value;
  showPosition();
}
