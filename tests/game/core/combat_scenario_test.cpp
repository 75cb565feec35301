// A scripted skirmish on a fixed seed: ten attacks covering every mode
// (single shots, a projectile volley, bursts at a target and at a point, a
// spray, a cone, a grenade's blast, a vehicle's ram), a refused attack and
// a reason message, shown through small combat and reason tables. The
// lines the players would see, the checksum bytes of every character and
// the generator's state are the same in two runs: every peer of a network
// game must compute exactly this. The values of each step are checked
// against the rules' formulas by the attack, hit-chance and damage tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>

#include "engine/file/string_file.h"
#include "engine/stream/binary_stream.h"
#include "game/core/attack.h"
#include "game/core/combat_geometry.h"
#include "game/core/damage.h"
#include "game/core/hit_chance.h"
#include "game/core/reason_message.h"
#include "game/entity/unusable/combat_fx.h"
#include "tests/game/core/combat_fixture.h"

namespace {

using namespace combat_test;

// A fighter whose hit points, crippled locations and knock-out go into its
// checksum fields.
class Trooper : public Fighter {
 public:
  void stream(EntityStream& s) override {
    Entity::stream(s);
    s.intField("Hit Points", hitPoints, 40, 0);
    crippled = crippledLocations;
    knockedOut = Actor::unconscious;
    s.intField("Crippled", crippled, 0, 0);
    s.intField("Knocked Out", knockedOut, 0, 0);
    s.intField("Radiation", radiation, 0, 0);
  }
  // Takes the damage and carries out the critical effects, as an actor does.
  void takeDamage(CombatMessage& message) override {
    Fighter::takeDamage(message);
    hitPoints -= message.damage;
    if (hitPoints <= 0) alive = false;
    applyCriticalEffects(message.critical, handle, message.location);
  }

  std::int32_t hitPoints = 40;
  std::int32_t crippled = 0;
  std::int32_t knockedOut = 0;
};

const std::string reasonTable = R"(
CombatFailBadRange = "Out of range."
CombatFailIsBlocked = "Something is in the way."
ent_trapFound = "A trap!"
log_trapFound = "<user> finds a trap."
log_userGainExperience = "<user> gains <amount> experience."
)";

std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string checksumBytes(Entity& e) {
  StringFile file;
  {
    BOStream out(true, &file);
    e.writeChecksumFields(out);
  }
  return std::string(file.string().text(), file.string().length());
}

std::string runSkirmish() {
  CombatWorld cw;
  TableScope combat(language.combatTable, combatTexts);
  TableScope reasons(language.reasonTable, reasonTable);
  seedCombatTextRandom(20240601);
  cw.world().random.setSeed(90210);
  cw.world().gameSettings.difficulty = 2;

  std::vector<Trooper*> troopers;
  const auto trooper = [&](const char* name, const Vec3& at, std::int32_t player, int gender) -> Trooper& {
    auto* t = new Trooper;
    cw.world().allocateEntity(t);
    t->initDefaults();
    t->playerIndex = player;
    t->internalName = name;
    t->displayName = name;
    t->gender = gender;
    t->attributes.stats[Stats::perception] = 6;
    t->attributes.stats[Stats::luck] = 6;
    for (std::size_t s = Skills::smallGuns; s <= Skills::throwing; ++s) t->attributes.skills[s] = 65;
    t->attributes.derived[Derived::normalThresh] = 2;
    t->attributes.derived[Derived::normalResist] = 10;
    t->attributes.derived[Derived::criticalChance] = 8;
    troopers.push_back(t);
    return cw.place(*t, at);
  };
  Trooper& ash = trooper("Ash", {20.0f, 0.0f, 20.0f}, CombatWorld::human, 1);
  Trooper& bram = trooper("Bram", {20.0f, 0.0f, 24.0f}, CombatWorld::human, 0);
  Trooper& cole = trooper("Cole", {30.0f, 0.0f, 21.0f}, CombatWorld::computer, 0);
  Trooper& dina = trooper("Dina", {31.0f, 0.0f, 23.5f}, CombatWorld::computer, 1);
  Trooper& eli = trooper("Eli", {33.0f, 0.0f, 19.0f}, CombatWorld::computer, 0);
  Trooper& fay = trooper("Fay", {21.5f, 0.0f, 21.0f}, CombatWorld::human, 1);
  Trooper& tank = trooper("Tank", {18.0f, 0.0f, 30.0f}, CombatWorld::human, 2);
  fay.crouching = true;
  cole.attributes.oTraits.flags[OTraits::jinxed] = true;
  cole.attributes.stats[Stats::luck] = 0;

  const auto weapon = [&](Trooper& holder, const char* spread, float range, std::int32_t lo,
                          std::int32_t hi) -> Weapon& {
    Weapon& w = cw.weapon();
    w.modes[0].spread = spread;
    w.modes[0].maximumRange = range;
    w.minDamage = lo;
    w.maxDamage = hi;
    for (Actor::HandSlot& slot : holder.handSlots)
      if (!slot.item.isValid()) {
        slot.item = w.handle;
        break;
      }
    return w;
  };
  Weapon& pistol = weapon(ash, "None", 20.0f, 4, 9);
  Weapon& rifle = weapon(ash, "Straight", 30.0f, 6, 12);
  rifle.modes[0].hasProjectile = true;
  rifle.modes[0].rangeClass = "Long";
  Weapon& smg = weapon(bram, "Burst", 20.0f, 3, 6);
  Weapon& minigun = weapon(ash, "Spray", 25.0f, 2, 5);
  Weapon& flamer = weapon(bram, "Cone", 8.0f, 5, 8);
  Weapon& grenade = weapon(bram, "None", 20.0f, 8, 14);
  grenade.modes[0].hasProjectile = true;
  grenade.damageRadius = 2.0f;
  Weapon& ram = weapon(tank, "None", 3.0f, 10, 15);
  Weapon& knife = weapon(cole, "None", 20.0f, 3, 5);

  std::ostringstream out;
  const auto show = [&](const char* what, CombatMessage& m) {
    out << "== " << what << ": shots " << m.shots << ", damage " << m.damage << ", critical "
        << m.critical.hitEffects() << "/" << static_cast<int>(m.critical.fumbleFlags) << "\n";
  };
  const auto land = [&]() {
    for (const World::EntityEntry& entry : cw.world().entities)
      if (auto* fx = dynamic_cast<CombatFX*>(entry.entity); fx != nullptr && !fx->landed)
        fx->projectileArrived();
  };
  const auto attack = [&](const char* what, Trooper& a, Entity* target, Weapon& w, const Vec3& aim,
                          std::int32_t shots, std::int32_t location, const char* kind) {
    CombatMessage m;
    m.attacker = a.handle;
    m.target = target != nullptr ? target->handle : EntityHandle();
    m.weapon = w.handle;
    m.aimPoint = aim;
    m.shots = shots;
    m.location = location;
    resolveAttack(m, kind);
    show(what, m);
    land();
    m.display();
  };

  attack("pistol at Cole's head", ash, &cole, pistol, cole.position, 1, 2, "None");
  attack("pistol at Dina", ash, &dina, pistol, dina.position, 1, 0, "None");
  attack("rifle volley at Eli", ash, &eli, rifle, eli.position, 3, 0, "Straight");
  attack("burst at Cole", bram, &cole, smg, cole.position, 10, 0, "Burst");
  attack("burst at a point", bram, nullptr, smg, {31.0f, 0.0f, 22.0f}, 10, 0, "Burst");
  attack("spray at Dina", ash, &dina, minigun, dina.position, 12, 0, "Spray");
  attack("cone at Eli", bram, &eli, flamer, eli.position, 3, 0, "Cone");
  attack("grenade at Dina", bram, &dina, grenade, dina.position, 1, 0, "None");
  attack("ram into Cole", tank, &cole, ram, cole.position, 1, 0, "vehicle");
  attack("Cole's knife at Ash", cole, &ash, knife, ash.position, 1, 7, "None");

  // A refused shot and a reason.
  const LineOfFireResult refusal = checkLineOfFire(ash, eli, eli.position, flamer, "", true, false);
  out << "== refusal: " << refusal.failFlags << "\n";
  CombatResultMessage(ash.handle, refusal).display();
  ActionResult found;
  found.key = "trapFound";
  found.experience = 25;
  found.report(ash.handle);

  out << "== lines\n";
  const auto nameOf = [](EntityHandle h) { return std::string(h.get()->internalName.text()); };
  for (const Listener::Line& line : cw.listener.entityLines)
    out << nameOf(line.entity) << " " << line.level << ": " << line.text << "\n";
  for (const Listener::Line& line : cw.listener.logLines)
    out << "log " << line.level << ": " << line.text << "\n";
  for (const Listener::Line& line : cw.listener.entityTexts)
    out << nameOf(line.entity) << " says: " << line.text << "\n";
  out << "== checksums\n";
  for (Trooper* t : troopers) out << t->internalName.text() << " " << hex(checksumBytes(*t)) << "\n";
  out << "== generator " << cw.world().random.seed() << "\n";
  return out.str();
}

TEST(CombatScenario, TwoRunsAgreeByteForByte) {
  const std::string first = runSkirmish();
  EXPECT_EQ(runSkirmish(), first);
}

}  // namespace

TEST(CombatScenario, ASegmentToTheEdgeOfTheIntRangeKeepsItsBoundsOrdered) {
  // A shot's end from a peer's order may lie where the cells saturate: the
  // search box's far corner must not wrap round past the top of the range.
  const Vec3 from{1.0f, 1.0f, 1.0f};
  const Vec3 ends[] = {{1e30f, 0.0f, 0.0f}, {0.0f, 1e30f, 0.0f}, {0.0f, 0.0f, 1e30f}, {1e30f, 1e30f, 1e30f}};
  for (const Vec3& end : ends) {
    SCOPED_TRACE(testing::Message() << end.x << "," << end.y << "," << end.z);
    const BlockSearch search = blockSegment(from, end, nullptr);
    EXPECT_LE(search.box.x0, search.box.x1);
    EXPECT_LE(search.box.y0, search.box.y1);
    EXPECT_LE(search.box.z0, search.box.z1);
    if (end.x > 0.0f) {
      EXPECT_EQ(search.box.x1, INT32_MAX);
    }
  }
}
