#pragma once
// The two small answers that entity operations give the game rules and the
// screens: what an action did or why it failed (ActionResult), and what a
// hit-chance or line-of-fire query found (LineOfFireResult). The defaults are
// the answers of an entity that does not implement the operation, so a
// caller never has to ask what kind of entity it talked to.

#include <cstdint>

#include "engine/string/string.h"
#include "game/world/entity_handle.h"

struct ActionResult {
  // Reason bits; bits 0x001 and 0x002 say "failed" and "set something off"
  // and have no text of their own: the key says why.
  enum : std::int32_t {
    BadItem = 0x004,
    BadAP = 0x008,
    NoAmmoLeft = 0x010,
    CannotDoThat = 0x020,
    DoesNothing = 0x040,
    InvalidTarget = 0x080,
    BadReachRange = 0x100,
  };

  std::int32_t flags = DoesNothing;
  // The object of the action; fills "<thing>".
  EntityHandle thing;
  // A number for "<amount>"; negative means none.
  std::int32_t amount = -1;
  // A hit location for "<location_string>"; 0 or less means none.
  std::int32_t location = -1;
  // The reason key; empty means "take it from the flags".
  String key;
  // The acting entity, set when the result is reported; fills "<user>".
  EntityHandle user;
  // Experience granted when the result is reported; the "<amount>" of the
  // line that tells it, and of the other lines while amount is negative.
  std::int32_t experience = 0;

  // An action that did what it was asked.
  static ActionResult success() {
    ActionResult result;
    result.flags = 0;
    return result;
  }
  // An action that failed with these flags and, when given, its reason key.
  static ActionResult failure(std::int32_t flags, const char* key = nullptr) {
    ActionResult result;
    result.flags = flags;
    if (key != nullptr) result.key = key;
    return result;
  }

  // The key of the first reason bit set, in the order BadItem, BadAP, ...,
  // BadReachRange; null when none of them is set.
  static const char* keyForFlags(std::int32_t flags);
  // key when it is set, else the key of the flags, else the empty text.
  String reasonKey() const;
  // Stores the user, then shows the result's texts to the player who owns
  // it and grants its experience (reason_message.h); nothing more for a
  // result without flags or key.
  void report(EntityHandle user);
};

struct LineOfFireResult {
  std::uint8_t chance = 0;
  std::int16_t rawChance = 0;
  // The eight lowest failure bits set: a query nobody answered reads as
  // failed.
  std::uint16_t failFlags = 0x00FF;
};
