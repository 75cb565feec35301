/*
 * Defines both message classes' virtual destructors out of line, each defaulted.
 */
#include "game/core/combat_message.h"

Messages::~Messages() = default;

CombatMessage::~CombatMessage() = default;
