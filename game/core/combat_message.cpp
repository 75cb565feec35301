#include "game/core/combat_message.h"

Messages::~Messages() = default;

CombatMessage::~CombatMessage() = default;

// The lines come from the combat table with the attack rules; until then a
// message composes nothing.
void CombatMessage::compose(std::vector<String>&) {}
