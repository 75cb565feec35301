#pragma once
// The record of one attack from its start to the message that reports it
// (CombatMessage), the critical effects inside it (CriticalResult), and the
// base of the message classes (Messages). Composing a combat message, with
// its text tables, is in combat_text.h.

#include <cstdint>
#include <vector>

#include "engine/math/vec3.h"
#include "engine/string/string.h"
#include "game/world/entity_handle.h"

// Base of the message classes: each composes its lines into a list and
// shows them.
class Messages {
 public:
  Messages() = default;
  Messages(const Messages&) = default;
  Messages& operator=(const Messages&) = default;
  virtual ~Messages();
  // Appends the message's lines to lines and shows them.
  virtual void compose(std::vector<String>& lines) = 0;
  // Composes into a fresh list, which is then dropped: composing shows.
  void display() {
    std::vector<String> lines;
    compose(lines);
  }
  // Whether this is a CombatMessage; the other message classes answer false.
  virtual bool isCombatMessage() const { return false; }
};

struct CriticalResult {
  // hitFlags: critical-hit effects, one bit per entry of the critical
  // weight table.
  enum : std::uint8_t {
    BypassArmour = 0x01,
    DoubleDamage = 0x02,
    KnockOver = 0x04,
    CrippleLocation = 0x08,
    DropRightWeapon = 0x10,
    DropLeftWeapon = 0x20,
    Knockout = 0x40,
    WeaponDamage = 0x80,
  };
  // megaFlags
  enum : std::uint8_t { MegaDamage = 0x01 };
  // fumbleFlags: critical-miss effects (nothing in combat sets them).
  enum : std::uint8_t {
    Fumble = 0x01,
    LoseAmmo = 0x02,
    DropAmmo = 0x04,
    LoseAP = 0x08,
    FumbleDropWeapon = 0x10,
    HitSelf = 0x20,
    FumbleWeaponDamage = 0x40,
    CriticalSelf = 0x80,
  };

  std::uint8_t hitFlags = 0;
  std::uint8_t megaFlags = 0;
  std::uint8_t fumbleFlags = 0;
  // Bit n - 1 for crippled body location n (1..8).
  std::uint8_t crippledMask = 0;
  std::uint16_t effectValue = 0;
  // Bit 0: the victim died.
  std::uint8_t victimDied = 0;

  // The critical-hit effects as one word: hitFlags low, megaFlags high.
  std::uint16_t hitEffects() const { return static_cast<std::uint16_t>(hitFlags | megaFlags << 8); }
  // crippledMask, effectValue and victimDied as one 32-bit value, from the
  // low byte up; zero exactly when all three are.
  std::uint32_t extraEffects() const {
    return static_cast<std::uint32_t>(crippledMask) | static_cast<std::uint32_t>(effectValue) << 8 |
           static_cast<std::uint32_t>(victimDied) << 24;
  }
};

class CombatMessage : public Messages {
 public:
  // Every field zero, one shot, no extras. Copies duplicate extras, so an
  // attack can hand a copy to another victim without sharing the list.
  CombatMessage() = default;
  CombatMessage(const CombatMessage&) = default;
  CombatMessage& operator=(const CombatMessage&) = default;
  ~CombatMessage() override;

  // The main line, then the extra lines of crippled locations, the effect
  // value and a death; each shown to the target and the attacker (a death
  // only in the general log), at a level by what happened.
  void compose(std::vector<String>& lines) override;
  bool isCombatMessage() const override { return true; }
  // The lines of the extra effects (crippled locations, the effect value,
  // the victim's death) in the victim's physical type.
  void addExtraLines(EntityHandle victim, const String& physicalType, std::vector<String>& lines);

  EntityHandle attacker;
  // Null for an attack on a point.
  EntityHandle target;
  // Its current weapon mode applies.
  EntityHandle weapon;
  // Carried along and copied; the attack rules neither read nor change it.
  EntityHandle extraHandle;
  // Start of a projectile's flight; (0, 0, 0) means the attacker's eye point.
  Vec3 launchPoint;
  Vec3 aimPoint;
  // The damage total; shots add to it, nothing resets it.
  std::int32_t damage = 0;
  CriticalResult critical;
  // The aimed hit location (0..8); 0 = not aimed.
  std::int32_t location = 0;
  // Shots fired; after resolution the shots that hit (0 = nothing hit).
  std::int32_t shots = 1;
  std::vector<std::int32_t> extras;
};
