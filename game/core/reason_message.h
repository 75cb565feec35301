#pragma once
// What an action result tells the player: a line in the message log
// ("log_" + key in the reason table, "game/reason.txt") and a text shown
// at the entity ("ent_" + key), with "<thing>", "<user>", "<amount>",
// "<location_string>" and the first person's gender tokens filled in; and
// the experience the action earned. Only for entities a human player owns:
// the results of any other entity are dropped silently.

#include <cstdint>
#include <vector>

#include "engine/string/string.h"
#include "game/core/action_result.h"
#include "game/core/combat_message.h"
#include "game/world/entity_handle.h"

class ReasonMessage : public Messages {
 public:
  // The result is borrowed: it must outlive the message.
  ReasonMessage(EntityHandle entity, ActionResult* result) : entity(entity), result(result) {}

  // Shows the texts directly; lines is not used.
  void compose(std::vector<String>& lines) override;
  // The text with its tokens filled in; "" (after a report) when a token
  // is left.
  String localise(const String& text);
  // localise, with "<amount>" filled by amount (left as it is when
  // negative).
  String localise(const String& text, std::int32_t amount);

  EntityHandle entity;
  ActionResult* result;
};

// Reports a result with no flags and this key for the entity: events
// without an action, such as a sneaking character being revealed.
void reportReason(EntityHandle entity, const String& key);
