/*
 * Changes the look of an actor who puts armour on or takes it off. onEquip and onUnequip leave the
 * general work to Collectable and, going by beenApplied, call dress, which picks a sprite by the
 * wearer's gender name and item type and the armour type.
 */
#include "game/entity/collectable/armour.h"

#include "game/core/sprite_set_rules.h"
#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"
#include "game/world/world.h"

Armour::ClassTypeArmour Armour::classType;

namespace {

const ClassRegistration armourRegistration(Armour::classType);

}  // namespace

// Referenced by the linker so that the class registers in every program
// that links the items.
extern "C" const int kezArmourClassLinked = 1;

Entity* Armour::ClassTypeArmour::create(bool addToWorld) const {
  return finishCreate(new Armour, addToWorld);
}

std::uint32_t Armour::ClassTypeArmour::getFlags() const { return entityClassFlags("Armour"); }

Armour::Armour() { className = "Armour"; }

const std::vector<String>& Armour::armourTypeChoices() {
  static const std::vector<String> choices = {"None",  "Leather", "Metal",  "Environmental",
                                              "Power", "Raider",  "Reaver", "Mutant"};
  return choices;
}

void Armour::dress(Entity& wearer, const String& armourType) {
  // Copied first, because setSprite starts "default" and so overwrites the name. If the new sprite
  // lacks this sequence, "default" keeps running.
  const String sequence = wearer.sequenceName;
  wearer.setSprite(characterSpritePath(wearer.getGenderName(), wearer.itemType, armourType));
  wearer.startDefaultSequence(sequence);
}

void Armour::onEquip(EntityHandle actor, std::int32_t slot) {
  Collectable::onEquip(actor, slot);
  // Tested after Collectable's part, so armour that was not applied leaves the look alone.
  if (beenApplied) dress(*actor.get(), itemType);
}

void Armour::onUnequip(EntityHandle actor) {
  // Armour that was not applied changed no look, so there is nothing to undo.
  if (!beenApplied) return;
  Collectable::onUnequip(actor);
  dress(*actor.get(), String());
}

void Armour::stream(EntityStream& s) {
  s.classMarker("Armour");
  s.group("Armour");
  // Only the editor gets this field here; for files this block adds no armour type.
  if (s.forEditor()) {
    const std::vector<String>& choices = armourTypeChoices();
    s.choiceField("Armour Type", itemType, "Armour", choices,
                  18 * static_cast<std::int32_t>(choices.size()) + 5, FieldFlags::classTemplate);
  }
  Collectable::stream(s);
}
