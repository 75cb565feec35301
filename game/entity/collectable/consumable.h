#pragma once
// A consumable: a drug, a medicine or food that a character takes or gives
// to another. One use adds overdose points to the target, changes one of
// its status values at once by a random amount, may make it addicted, and
// starts a chain of up to three timed effects (primary, secondary, final),
// followed by the addiction effect when the use addicted. Each effect lends
// attribute modifiers for its game minutes or hours and applies its status
// changes once. The used item carries the chain itself: it attaches to the
// target, stays in the World outside any inventory and advances the chain
// at its game think until it destroys itself. In turn-based play game time
// moves only as the turns change, and the chain with it.

#include <array>
#include <cstdint>
#include <vector>

#include "game/core/actor_status.h"
#include "game/core/attributes.h"
#include "game/entity/collectable/collectable.h"

// One link of the chain: the modifiers it lends while it runs (taken back
// at its end only when their temporary-effect flag is set) and the status
// changes it applies once as it starts.
struct ConsumableEffect {
  bool enabled = true;
  Attributes attributes;
  ActorStatus status;
  std::int32_t duration = 0;
  String durationType = "Minutes";
};

class Consumable : public Collectable {
 public:
  class ClassTypeConsumable : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "Consumable"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeConsumable classType;

  // The chain's links: effects[state] is the one running.
  enum : std::int32_t { primaryEffect, secondaryEffect, finalEffect, addictionEffect, effectCount };

  Consumable();

  ClassType& getClassType() override { return classType; }
  // The Collectable defaults, then an item that changes hit points by 0
  // with every effect enabled for no time.
  void initDefaults() override;
  // Advances the chain: the running effect's temporary modifiers go, the
  // next enabled effect starts (the addiction effect after the final one
  // when the use addicted); after the last the item unregisters from its
  // target and is destroyed.
  void gameThink() override;
  String getUseAction() override { return "useOn"; }
  bool needsUseTarget() override { return true; }
  // Taken one at a time out of the stack.
  bool isSingleUse() override { return true; }
  bool isUsable() override { return true; }
  std::int32_t getInventoryCategory() override { return 2; }
  // The use on a target: see the .cpp for its steps. Flag 0x80 when user
  // or target is neither an actor nor alive, flag 64 (the item lost) for a
  // rabid user; key "addicted" when the use addicted.
  ActionResult use(EntityHandle user, EntityHandle target) override;

  // ---- What the actors weigh when they choose an item; each answers 0
  // for an item that changes another status value, and for a user with
  // nothing to measure against (no maximum hit points, no radiation, no
  // poison), so that no comparison ever meets a NaN.
  float getHealValue(EntityHandle user) override;
  // 1 when the primary effect lends temporary stat points (strength,
  // perception, endurance, agility and luck summed above 0).
  float getCureValue(EntityHandle user) override;
  // The poison cure, which the actor's antidote choice asks through this
  // slot.
  float getBoostValue(EntityHandle user) override { return poisonCureValue(user); }
  float getRadCureValue(EntityHandle user) override;
  virtual float poisonCureValue(EntityHandle user);

  void stream(EntityStream& stream) override;

  // The status names a use may change at once.
  static const std::vector<String>& effectedAttributeChoices();
  // "Minutes", "Hours".
  static const std::vector<String>& durationTypeChoices();

  String effectedAttribute = "hitPoints";
  std::int32_t randomMin = 0;
  std::int32_t randomMax = 0;
  std::int32_t overdosePoints = 0;
  std::array<ConsumableEffect, effectCount> effects;
  std::int32_t chanceOfAddiction = 0;
  // The addiction roll of the running use succeeded; streamed with the
  // running chain, so that a saved game keeps it.
  bool addicted = false;
  std::int32_t state = 0;

 private:
  // An effect lending modifiers for no time: warned of as it is read.
  void warnOfEffectsLentForNoTime();
  // Starts effects[index] on the target: its end scheduled in game time
  // (halved for the target's traits), its modifiers lent, its status
  // changes applied.
  void applyEffect(std::int32_t index, Entity& target);
  // The full length of effects[index] in seconds.
  std::int64_t effectSeconds(std::int32_t index) const;
  // Game time of the end of an effect of so many seconds begun at now.
  static std::int64_t effectEnd(std::int64_t now, std::int64_t seconds);
  // The first enabled effect of first..finalEffect, or -1.
  std::int32_t nextEnabledEffect(std::int32_t first) const;
  // The middle of the random change: (min + max) / 2, truncated.
  std::int64_t meanChange() const;
  // (cur - m) / cur, or 1 - min((m - cur) / cur, 0.1) once the cure would
  // overshoot; 0 for cur <= 0.
  float cureValue(std::int32_t current) const;
};
