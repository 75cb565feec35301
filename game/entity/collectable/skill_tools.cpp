#include "game/entity/collectable/skill_tools.h"

#include <algorithm>

#include "engine/report/error_record.h"
#include "game/core/tables.h"
#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"

Lockpick::ClassTypeLockpick Lockpick::classType;
RepairObject::ClassTypeRepairObject RepairObject::classType;
SkillConsumable::ClassTypeSkillConsumable SkillConsumable::classType;

namespace {

const ClassRegistration lockpickRegistration(Lockpick::classType);
const ClassRegistration repairObjectRegistration(RepairObject::classType);
const ClassRegistration skillConsumableRegistration(SkillConsumable::classType);

// The editor lists the skill choices this tall.
constexpr std::int32_t skillTypeListHeight = 100;

}  // namespace

// Referenced by the linker so that the classes register in every program
// that links the items.
extern "C" const int kezSkillToolClassesLinked = 1;

// ---- The tool use ----

ActionResult SkillTool::toolResult() {
  ActionResult result = ActionResult::success();
  result.thing = handle;
  return result;
}

ActionResult SkillTool::use(EntityHandle user, EntityHandle target) {
  Entity* person = user.get();
  if (!person->isActor() && !person->isAlive()) {
    ActionResult result = toolResult();
    result.flags |= ActionResult::CannotDoThat;
    return result;
  }
  // Used where it lies, a tool names itself as its target: it takes no
  // skill of its own, and a kit would spend a use on nothing.
  if (target == handle) {
    ActionResult result = toolResult();
    result.flags |= ActionResult::DoesNothing;
    return result;
  }
  return target.get()->applySkill(toolSkill(), user, handle);
}

// ---- Lockpick ----

Entity* Lockpick::ClassTypeLockpick::create(bool addToWorld) const {
  return finishCreate(new Lockpick, addToWorld);
}

std::uint32_t Lockpick::ClassTypeLockpick::getFlags() const { return entityClassFlags("Lockpick"); }

Lockpick::Lockpick() { className = "Lockpick"; }

void Lockpick::initDefaults() {
  Collectable::initDefaults();
  electronic = false;
}

void Lockpick::stream(EntityStream& s) {
  s.group("Lockpick");
  s.boolField("Electronic", electronic, false, FieldFlags::classTemplate);
  Collectable::stream(s);
}

// ---- RepairObject ----

Entity* RepairObject::ClassTypeRepairObject::create(bool addToWorld) const {
  return finishCreate(new RepairObject, addToWorld);
}

std::uint32_t RepairObject::ClassTypeRepairObject::getFlags() const {
  return entityClassFlags("RepairObject");
}

RepairObject::RepairObject() { className = "RepairObject"; }

void RepairObject::initDefaults() {
  Collectable::initDefaults();
  difficulty = 0;
}

ActionResult RepairObject::applySkill(const String&, EntityHandle, EntityHandle) {
  ActionResult result = toolResult();
  result.key = "itemUsedUp";
  return result;
}

void RepairObject::stream(EntityStream& s) {
  s.intField("Difficulty", difficulty, 0, FieldFlags::classTemplate);
  Collectable::stream(s);
}

// ---- SkillConsumable ----

Entity* SkillConsumable::ClassTypeSkillConsumable::create(bool addToWorld) const {
  return finishCreate(new SkillConsumable, addToWorld);
}

std::uint32_t SkillConsumable::ClassTypeSkillConsumable::getFlags() const {
  return entityClassFlags("SkillConsumable");
}

SkillConsumable::SkillConsumable() { className = "SkillConsumable"; }

void SkillConsumable::initDefaults() {
  Collectable::initDefaults();
  // No skill until a designer picks one.
  itemType = "None";
  numberOfUses = 1;
  remainingUses = 1;
}

const std::vector<String>& SkillConsumable::skillTypeChoices() {
  static const std::vector<String> choices = {"None", "firstAid", "doctor", "repair"};
  return choices;
}

ActionResult SkillConsumable::applySkill(const String&, EntityHandle, EntityHandle) {
  ActionResult result = toolResult();
  // A count read from a file may already stand at the bottom of the range.
  if (remainingUses > INT32_MIN) --remainingUses;
  if (remainingUses <= 0) result.key = "itemUsedUp";
  return result;
}

std::int32_t SkillConsumable::activate(EntityHandle user) { return Tables::getActionCost(itemType, user); }

void SkillConsumable::stream(EntityStream& s) {
  Collectable::stream(s);
  s.group("Skill Consumable Type");
  // The list is the editors' alone; files carry the text.
  const bool editor = s.forEditor();
  static const std::vector<String> none;
  s.choiceField("skillType", itemType, "None", editor ? skillTypeChoices() : none, skillTypeListHeight,
                FieldFlags::classTemplate);
  s.intField("Number of uses", numberOfUses, 1, FieldFlags::classTemplate);
  s.intField("Remaining uses", remainingUses, 1, FieldFlags::classTemplate);
  if (s.mode == StreamMode::read) warnOfUselessSettings();
}

void SkillConsumable::warnOfUselessSettings() {
  // Either leaves the kit doing nothing it was made for, without a sign:
  // a file giving only the Entity's "Item Type" reads "None" here, for
  // "skillType" is read after it and wins. The modder hears of it as the
  // kit is read in.
  const std::vector<String>& skills = skillTypeChoices();
  if (std::find(skills.begin() + 1, skills.end(), itemType) == skills.end())
    reportWarning("game/entity/collectable/skill_tools", __LINE__,
                  "Skill consumable %s: skill type \"%s\" (its \"skillType\", read after \"Item Type\") is "
                  "none of firstAid, doctor and repair: it heals and repairs nothing",
                  displayName.text(), itemType.text());
  if (remainingUses <= 0)
    reportWarning("game/entity/collectable/skill_tools", __LINE__,
                  "Skill consumable %s: Remaining uses %d leaves it no use: it counts as used up and heals nobody",
                  displayName.text(), static_cast<int>(remainingUses));
}
