#pragma once
// Fixtures of the attack rules' tests: a World made current with a map of
// 2 x 2 regions, a human and a computer player, the small game tables and
// language tables; scripted actors whose every answer the test sets; the
// least weapon; a reference generator that replays the World's draws; and
// a listener that records what the players would be shown.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "common/language.h"
#include "engine/map/map_object.h"
#include "engine/math/random.h"
#include "game/core/attributes.h"
#include "game/core/combat_message.h"
#include "game/core/combat_text.h"
#include "game/entity/actor/actor.h"
#include "game/entity/collectable/weapon.h"
#include "game/world/world.h"
#include "game/world/world_handler.h"
#include "tests/game/core/gender_words.h"
#include "tests/game/core/rules_fixture.h"
#include "tests/game/world/world_scope.h"

namespace combat_test {

// The World's generator, replayed: the draws of the rules in the order the
// test expects them.
class RefRandom {
 public:
  explicit RefRandom(std::uint32_t seed) : x_(seed) {}
  std::int32_t raw() {
    x_ = x_ * 214013u + 2531011u;
    ++count_;
    return static_cast<std::int32_t>((x_ >> 16) & 0x7fff);
  }
  // lo + v x (1/32767.5) x (hi - lo), the float 1/32767.5 as the rules use.
  float range(float lo, float hi) { return lo + static_cast<float>(raw()) * 0.000030518f * (hi - lo); }
  std::int32_t roll() { return static_cast<std::int32_t>(range(0.0f, 100.0f)); }
  float unit() { return static_cast<float>(raw()) * 0.000030518f; }
  std::uint32_t state() const { return x_; }
  int count() const { return count_; }

 private:
  std::uint32_t x_;
  int count_ = 0;
};

// The state after n draws from seed.
inline std::uint32_t advanced(std::uint32_t seed, int n) {
  for (int i = 0; i < n; ++i) seed = seed * 214013u + 2531011u;
  return seed;
}

// A seed whose n-th draw (counting from 1) is the raw value v; low picks
// among the 65,536 such seeds.
inline std::uint32_t seedGivingRaw(std::int32_t v, int n = 1, std::uint16_t low = 0) {
  std::uint32_t inverse = 214013u;
  for (int i = 0; i < 5; ++i) inverse *= 2u - 214013u * inverse;
  std::uint32_t x = static_cast<std::uint32_t>(v) << 16 | low;
  for (int i = 0; i < n; ++i) x = (x - 2531011u) * inverse;
  return x;
}

// The smallest raw value whose roll trunc(draw(0, 100)) is r.
inline std::int32_t rawForRoll(std::int32_t r) {
  for (std::int32_t v = 0; v < 32768; ++v)
    if (static_cast<std::int32_t>(0.0f + static_cast<float>(v) * 0.000030518f * 100.0f) == r) return v;
  return -1;
}

// An actor whose answers to the rules' questions the test sets.
class Fighter : public Actor {
 public:
  const Attributes& getAttributes() override { return attributes; }
  bool isAlive() override { return alive; }
  bool isDead() override { return !alive; }
  bool isHidden() override { return sneaking || Actor::isHidden(); }
  EntityHandle getActiveItem() override { return activeItem; }
  float getActionPoints() override { return actionPoints; }
  ActionResult canEquip(EntityHandle) override {
    ActionResult r;
    r.flags = mayEquip ? 0 : 0x001;
    return r;
  }
  bool isClimbing() override { return climbing; }
  bool canBeInterrupted() override { return interruptible; }
  bool isStanding() override { return !prone && !crouching; }
  bool isProne() override { return prone; }
  bool isCrouching() override { return crouching; }
  bool isFallen() override { return fallen; }
  bool isRightArmCrippled(bool) override { return rightArm; }
  bool isLeftArmCrippled(bool) override { return leftArm; }
  bool isRightLegCrippled(bool) override { return rightLeg; }
  bool isLeftLegCrippled(bool) override { return leftLeg; }
  bool isBlinded(bool) override { return blinded; }
  bool isWinded(bool) override { return winded; }
  bool isConcussed(bool) override { return concussed; }
  bool isImmobile(bool) override { return immobile; }
  bool isUnconscious() override { return unconscious; }
  bool isMale() override { return gender == 0; }
  bool isFemale() override { return gender == 1; }
  bool isHand2Active() override { return hand2Active; }
  String getCurrentAction() override { return currentAction; }
  void hearCombat(CombatMessage& message) override { heard.push_back(message); }
  void takeDamage(CombatMessage& message) override {
    damageTaken.push_back(message.damage);
    taken.push_back(message);
    takenAt.push_back(++events);
    if (dieOnDamage && message.damage > 0) alive = false;
  }
  void addRadiation(float amount) override { radiation += static_cast<std::int32_t>(amount); }
  void addPoison(float amount) override { poison += static_cast<std::int32_t>(amount); }
  bool addExperience(std::int32_t amount) override {
    experience += amount;
    return true;
  }

  Attributes attributes;
  bool alive = true;
  bool sneaking = false;
  EntityHandle activeItem;
  float actionPoints = 10.0f;
  bool mayEquip = true;
  bool climbing = false;
  bool interruptible = true;
  bool prone = false;
  bool crouching = false;
  bool fallen = false;
  bool rightArm = false, leftArm = false, rightLeg = false, leftLeg = false;
  bool blinded = false, winded = false, concussed = false, immobile = false, unconscious = false;
  // 0 male, 1 female, 2 neither.
  int gender = 0;
  bool hand2Active = false;
  bool dieOnDamage = false;
  String currentAction = "Stand";
  std::vector<CombatMessage> heard;
  std::vector<CombatMessage> taken;
  // The damage of each hit, as it arrived.
  std::vector<std::int32_t> damageTaken;
  // When each damage came, counted over all fighters.
  std::vector<int> takenAt;
  static inline int events = 0;
  std::int32_t radiation = 0;
  std::int32_t poison = 0;
  std::int32_t experience = 0;
};

// Something that is not an actor: a crate, a door.
class Thing : public Entity {
 public:
  bool isAlive() override { return alive; }
  void hearCombat(CombatMessage& message) override { heard.push_back(message); }
  void takeDamage(CombatMessage& message) override { taken.push_back(message); }

  bool alive = true;
  std::vector<CombatMessage> heard;
  std::vector<CombatMessage> taken;
};

// What the players would be shown.
class Listener : public WorldHandler {
 public:
  struct Line {
    EntityHandle entity;
    std::int32_t level;
    std::string text;
  };
  void onEntityMessage(EntityHandle entity, std::int32_t level, const String& text, std::uint8_t,
                       std::uint32_t colour) override {
    entityLines.push_back(Line{entity, level, text.text()});
    colours.push_back(colour);
  }
  void onMessage(const String& text, std::int32_t level, std::uint8_t, std::uint32_t) override {
    logLines.push_back(Line{EntityHandle(), level, text.text()});
  }
  void onEntityText(EntityHandle entity, const String& text, std::uint32_t) override {
    entityTexts.push_back(Line{entity, 0, text.text()});
  }
  bool onEntitySpeech(EntityHandle, const String& text, std::uint32_t) override {
    worldLines.push_back(text.text());
    return true;
  }

  std::vector<Line> entityLines;
  std::vector<std::uint32_t> colours;
  std::vector<Line> logLines;
  std::vector<Line> entityTexts;
  std::vector<std::string> worldLines;
};

// A combat table that tells hits, misses, the damage, criticals and the
// crippled parts of a humanoid, in words of each gender.
inline const std::string combatTexts = genderWordTexts + R"(
CombatHitTarget_Size = 3
CombatHitTarget_1 = "<attacker> grazes <target> for <amount_string>.<critical_string>"
CombatHitTarget_2 = "<attacker> hits <target> for <amount_string>.<critical_string>"
CombatHitTarget_3 = "<attacker> hammers <target> for <amount_string>.<critical_string>"
CombatHitTargetLocation = "<attacker> hits <target> <location_string> for <amount_string>.<critical_string>"
CombatCriticalHitTarget = "<attacker> critically hits <target> for <amount_string>:<critical_string>."
CombatCriticalHitTargetLocation = "<attacker> critically hits <target> <location_string> for <amount_string>:<critical_string>."
CombatHit = "<attacker> hits for <amount_string>.<critical_string>"
CombatCriticalHit = "<attacker> critically hits for <amount_string>:<critical_string>."
CombatMissTarget_Size = 2
CombatMissTarget_1 = "<attacker> misses <target>."
CombatMissTarget_2 = "<target> ducks under <attacker>'s shot."
CombatMiss = "<attacker> hits nothing."
CombatCriticalMissTarget = "<attacker> fumbles the attack on <target>."
CombatCriticalMiss = "<attacker> fumbles."
CombatAmountNoDamage = "no damage"
CombatAmountSingleDamage = "1 point"
CombatAmountMultipleDamage = "<amount> points"
CombatLocationHumanoid02 = "in <sex1_his> head"
CombatLocationHumanoid07 = "in <sex1_his> left leg"
CriticalHitMultiple = " and"
CriticalHitBypassArmour = " through <sex1_his> armour"
CriticalHitDoubleDamage = " a deep wound"
CriticalHitKnockOver = " <sex1_he> falls over"
CriticalHitDropWeapon = " <sex1_he> drops <sex1_his> weapon"
CriticalHitKnockout = " <sex1_he> is knocked out"
CriticalHitWeaponDamage = " <sex1_his> weapon breaks"
CriticalHitMegaDamage = " a devastating blow"
ExtraHumanoid01 = "<person> is crippled in the torso."
ExtraHumanoid02 = "<person> is crippled in the head."
ExtraHumanoid03 = "<person> is blinded."
ExtraHumanoid04 = "<person>'s right arm is crippled."
ExtraHumanoid05 = "<person>'s left arm is crippled."
ExtraHumanoid06 = "<person> is crippled in the groin."
ExtraHumanoid07 = "<person>'s left leg is crippled."
ExtraHumanoid08 = "<person>'s right leg is crippled."
ExtraHumanoidDeathStand = "<person> falls and does not get up."
)";

// Sets a language table from text for the life of the scope; the gender
// words are looked up afresh inside it and after it.
class TableScope {
 public:
  TableScope(Dictionary& table, const std::string& text) : table_(table) {
    table_.clear();
    table_.parse(text.c_str(), text.size(), "test");
    forgetGenderWords();
  }
  ~TableScope() {
    table_.clear();
    forgetGenderWords();
  }
  TableScope(const TableScope&) = delete;
  TableScope& operator=(const TableScope&) = delete;

 private:
  Dictionary& table_;
};

// A combat World: the map, the players (1 the human, 2 a computer side on
// another team), the game tables, and helpers that make and place entities.
class CombatWorld {
 public:
  static constexpr std::int32_t human = 1;
  static constexpr std::int32_t computer = 2;

  CombatWorld() {
    World& w = scope.world;
    w.mapManager().setBounds(MapBox{0, 0, 0, 512, 256, 512});
    w.mapManager().buildGrid();
    w.players.resize(3);
    w.players[2].setType(Player::typeAI);
    w.players[2].name = "Raiders";
    w.players[1].team = 1;
    w.players[2].team = 2;
    w.alignment[1][2] = w.alignment[2][1] = -10;
    w.gameSettings.difficulty = 1;
    w.gameSettings.hardCore = false;
    w.multiplayer = 0;
    w.random.setSeed(1);
    w.worldHandler = &listener;
  }
  // Falls the test never ticks to their end, and entities it takes off
  // the map, are given back before the World ends.
  ~CombatWorld() {
    giveBackEntities(scope.world);
    scope.world.worldHandler = nullptr;
    for (MapObject& placement : placements) scope.world.mapManager().unfileFromSubcells(&placement);
  }
  CombatWorld(const CombatWorld&) = delete;
  CombatWorld& operator=(const CombatWorld&) = delete;

  World& world() { return scope.world; }

  // Files the entity at position with a box of sx x sy x sz map units whose
  // ground centre is the position.
  template <typename E>
  E& place(E& e, const Vec3& position, std::int32_t sx = 4, std::int32_t sy = 12, std::int32_t sz = 4) {
    e.position = position;
    const auto x = static_cast<std::int32_t>(position.x * 4.0f);
    const auto y = static_cast<std::int32_t>(position.y * 4.0f);
    const auto z = static_cast<std::int32_t>(position.z * 4.0f);
    e.box = MapBox{x - sx / 2, y, z - sz / 2, x - sx / 2 + sx, y + sy, z - sz / 2 + sz};
    world().mapManager().updateObject(&e, e.box);
    return e;
  }

  // A fighter of the player standing at position: a human by default, skill
  // 50 in every weapon skill, perception 5 and luck 5.
  Fighter& fighter(const Vec3& position, std::int32_t player = human) {
    auto* f = static_cast<Fighter*>(finish(new Fighter));
    f->playerIndex = player;
    f->attributes.stats[Stats::perception] = 5;
    f->attributes.stats[Stats::luck] = 5;
    for (std::size_t s = Skills::smallGuns; s <= Skills::throwing; ++s) f->attributes.skills[s] = 50;
    f->internalName = "Fighter";
    f->displayName = "Fighter";
    return place(*f, position);
  }

  Thing& thing(const Vec3& position) {
    auto* t = static_cast<Thing*>(finish(new Thing));
    t->internalName = "Crate";
    return place(*t, position);
  }

  // A weapon of one enabled mode: "Short" range 20, "Ranged Single" (4
  // action points), spread "None", damage 10..20, no ammunition needed.
  Weapon& weapon() {
    auto* w = static_cast<Weapon*>(Weapon::classType.create(true));
    WeaponMode& mode = w->modes[0];
    mode.enabled = true;
    mode.rangeClass = "Short";
    mode.maximumRange = 20.0f;
    mode.spread = "None";
    mode.actionCost = "Ranged Single";
    w->minDamage = 10;
    w->maxDamage = 20;
    w->internalName = "Pistol";
    return *w;
  }

  // A placed object (a tile placement) with the tile flags.
  MapObject& wall(const MapBox& box, std::uint16_t flags = 0) {
    MapObject& placement = placements.emplace_back();
    placement.box = box;
    placement.flags = flags;
    placement.mapFlags = MapObjectCore::placedBit;
    world().mapManager().fileInSubcells(&placement);
    return placement;
  }

  rules_test::GameDataScope gameData;
  WorldScope scope;
  Listener listener;
  std::deque<MapObject> placements;

 private:
  Entity* finish(Entity* e) {
    world().allocateEntity(e);
    e->initDefaults();
    return e;
  }
};

// A message from attacker with weapon at target, one shot.
inline CombatMessage attackMessage(Entity& attacker, Entity& target, Entity& weapon) {
  CombatMessage m;
  m.attacker = attacker.handle;
  m.target = target.handle;
  m.weapon = weapon.handle;
  m.aimPoint = target.position;
  return m;
}

// A fighter shooting a computer-less human target 4 units along x with a
// weapon of fixed damage 10 in its first hand, so that each damage draw
// gives 10; msg is the one-shot attack message.
struct Shot {
  CombatWorld cw;
  Fighter& a = cw.fighter({10.0f, 0.0f, 10.0f});
  Fighter& t = cw.fighter({14.0f, 0.0f, 10.0f});
  Weapon& w = cw.weapon();
  CombatMessage msg;

  Shot() {
    w.minDamage = w.maxDamage = 10;
    a.handSlots[0].item = w.handle;
    msg = attackMessage(a, t, w);
  }
};

}  // namespace combat_test
