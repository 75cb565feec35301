#pragma once
// Fixtures of the healing, dose, ally and quantity tests: an actor that
// records what it asks of combat (damage, death, the knock-out and the
// knock-down, which the combat tests cover) and the random status changes
// it makes; a healing item with a number of uses; a Geiger
// counter; and the reason texts of the keys these tests look for.

#include <string>
#include <vector>

#include "common/language.h"
#include "game/core/combat_text.h"
#include "game/entity/actor/actor_names.h"
#include "tests/game/core/rules_fixture.h"
#include "tests/game/entity/actor_fixture.h"
#include "tests/game/world/world_fixtures.h"

namespace care_test {

using actor_test::ActorWorld;

// "log_<key>" is the key itself, so a log line names what was reported; the
// messages name their person with the gender words.
class CareTexts {
 public:
  CareTexts() {
    std::string text;
    for (const char* key : {"heal",
                            "healFull",
                            "healDoesntNeed",
                            "healBandaged",
                            "healRequiresFirstAid",
                            "healRequiresDoctor",
                            "healCriticalFail",
                            "healFail",
                            "healLocation",
                            "healAllCripples",
                            "tookDamage",
                            "itemUsedUp",
                            "radAdded1",
                            "radAdded2",
                            "radFeelBetter",
                            "radDamage",
                            "geigerClick1",
                            "geigerClick2",
                            "poison",
                            "feelBetter1",
                            "poisonDamage",
                            "overdose",
                            "overdoseDeath",
                            "overdoseDamage",
                            "doesNothing",
                            "invalidTarget"})
      text += std::string("log_") + key + " = \"" + key + "\"\n";
    language.reasonTable.clear();
    language.reasonTable.parse(text.c_str(), text.size(), "test");
    forgetGenderWords();
  }
  ~CareTexts() {
    language.reasonTable.clear();
    forgetGenderWords();
  }
  CareTexts(const CareTexts&) = delete;
  CareTexts& operator=(const CareTexts&) = delete;

 private:
  actor_test::GenderWords genderWords_;
};

// What the actor asked of combat, in order.
struct AskedDamage {
  EntityHandle attacker;
  std::int32_t rounds;
  std::int32_t damage;
  std::int32_t location;
  std::string type;
  bool zeroDirection;
  bool operator==(const AskedDamage&) const = default;
};

class CareActor : public actor_test::TestActor {
 public:
  static CareActor& make() { return *static_cast<CareActor*>(finishCreate(new CareActor, true)); }

  // Recorded; the hit points fall and nothing else happens.
  void onAttacked(EntityHandle attacker, std::int32_t rounds, std::int32_t damage, std::int32_t location,
                  const String& type, const Vec3* direction) override {
    const bool zero =
        direction != nullptr && direction->x == 0.0f && direction->y == 0.0f && direction->z == 0.0f;
    damages.push_back({attacker, rounds, damage, location, type.text(), zero});
    status.hitPoints -= damage;
  }
  void onKilled(EntityHandle killer, std::int32_t rounds, std::int32_t damage, const String& type) override {
    deaths.push_back({killer, rounds, damage, 0, type.text(), false});
  }
  void kill(const String& deathType) override { kills.emplace_back(deathType.text()); }
  ActionResult knockOut(std::int32_t extra, bool forced, bool permanent) override {
    knockOuts.push_back({extra, forced, permanent});
    return Actor::knockOut(extra, forced, permanent);
  }
  ActionResult knockDown(const Vec3& direction, std::int32_t duration, bool out, bool forced) override {
    knockDowns.push_back({direction, duration, out, forced});
    return Actor::knockDown(direction, duration, out, forced);
  }
  std::int32_t applyStatusChange(std::int32_t low, std::int32_t high, const String& name) override {
    statusChanges.push_back({low, high, name.text()});
    return Actor::applyStatusChange(low, high, name);
  }

  struct KnockOut {
    std::int32_t extra;
    bool forced;
    bool permanent;
  };
  struct KnockDown {
    Vec3 direction;
    std::int32_t duration;
    bool knockedOut;
    bool forced;
  };
  struct StatusChange {
    std::int32_t low;
    std::int32_t high;
    std::string name;
  };
  std::vector<AskedDamage> damages;
  std::vector<AskedDamage> deaths;
  std::vector<std::string> kills;
  std::vector<KnockOut> knockOuts;
  std::vector<KnockDown> knockDowns;
  std::vector<StatusChange> statusChanges;
};

// A living care actor of the player at the point, with 100 hit points of
// a maximum of 100 and no heal-rate widening, of the default race. A
// TestActor in place of the CareActor takes its damage, knock-outs and
// death through the actor's own combat.
template <typename Made = CareActor>
Made& careActor(ActorWorld&, const Vec3& at = Vec3{10.0f, 0.0f, 10.0f}, std::int32_t player = 1) {
  Made& made = Made::make();
  made.playerIndex = player;
  made.position = at;
  made.setSprite(String());
  made.updateMapPosition();
  // A new character of the default race: its stats have room to move.
  made.itemType = ActorNames::KEZ;
  made.attributes.initNewCharacter(ActorNames::KEZ);
  made.attributes.recompute();
  ActorWorld::setMaximum(made, Derived::maxActionPoints, 10);
  ActorWorld::setMaximum(made, Derived::maxHitPoints, 100);
  ActorWorld::setMaximum(made, Derived::healRate, 1);
  made.status.hitPoints = 100;
  made.status.actionPoints = 10.0f;
  return made;
}

// Sets an effective skill (or any group value) through the base layer.
template <typename Group>
void setEffective(Actor& actor, Group Attributes::*group, std::size_t index, std::int32_t value) {
  actor.attributes.recompute();
  (actor.attributes.base.*group)[index] += value - (actor.attributes.effective.*group)[index];
  actor.attributes.recompute();
}

// A skill consumable: each use takes one; the last reports "itemUsedUp".
// Its uses left answer as its ammunition count.
class HealKit : public Collectable {
 public:
  static HealKit& make(std::int32_t uses) {
    auto& kit = *static_cast<HealKit*>(finishCreate(new HealKit, true));
    kit.uses = uses;
    return kit;
  }
  ActionResult applySkill(const String& skill, EntityHandle user, EntityHandle target) override {
    calls.push_back({skill.text(), user, target});
    ActionResult result = ActionResult::success();
    result.thing = handle;
    if (--uses <= 0) result.key = "itemUsedUp";
    return result;
  }
  std::int32_t getAmmoCount() override { return uses; }
  // A kit for either healing skill.
  bool providesSkill(const String& skill) override { return skill == "firstAid" || skill == "doctor"; }

  struct Call {
    std::string skill;
    EntityHandle user;
    EntityHandle target;
  };
  std::int32_t uses = 1;
  std::vector<Call> calls;
};

// The patient healed by the healer with a new kit of the uses; a kit that
// outlives the heal is destroyed (nobody carries it).
inline ActionResult healWithKit(Actor& patient, Actor& healer, const char* skill, std::int32_t uses) {
  HealKit& kit = HealKit::make(uses);
  const ActionResult result = patient.heal(skill, healer.handle, kit.handle);
  if (kit.pendingRemoval == 0) kit.destroy();
  return result;
}

// A Geiger counter, switched on or off.
class Geiger : public Collectable {
 public:
  static Geiger& make(bool on) {
    auto& counter = *static_cast<Geiger*>(finishCreate(new Geiger, true));
    counter.on = on;
    return counter;
  }
  bool isGeiger() override { return true; }
  bool isArmed() override { return on; }
  bool on = false;
};

inline std::int32_t countLines(const std::vector<std::string>& lines, const std::string& key) {
  std::int32_t n = 0;
  for (const std::string& line : lines)
    if (line == key) ++n;
  return n;
}

}  // namespace care_test
