#pragma once
// Which sprite file shows a character, and what its sprite set can show:
// the postures it has and the items it has animations for. The rules
// compare type names as texts: character types are the race table's race
// types (plus the sprite set "RobotBehemoth"), item types the "Item Type"
// of armour or of the item in hand ("None" for no item).
//
// The paths are returned in the exact letter case the data tree must use
// ("sprites/Skimrod/", "VexBack").

#include "engine/string/string.h"

// The sprite file of a character of that gender name ("Male", "Female",
// "Thing", joined into the path as it stands) and type wearing that armour;
// empty when the type has no sprite set.
String characterSpritePath(const String& gender, const String& characterType, const String& armourType);
// Whether the sprite set has the posture ("Prone", "Crouch", ...):
// creatures, turrets and vehicles have none of their own, civilians cannot
// lie down or crouch.
bool spriteSetHasPosture(const String& characterType, const String& posture);
// Whether the sprite set has an animation for the item in hand in that
// posture.
bool hasWeaponAnimation(const String& characterType, const String& itemType, const String& posture);
// Whether the item can be used lying prone.
bool canUseWeaponProne(const String& characterType, const String& itemType);
