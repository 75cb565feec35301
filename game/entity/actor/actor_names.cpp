/*
 * Defines the shared name texts and two helpers that classify a posture by comparing it with them.
 * The header has to come first: a namespace-scope const is private to its source file unless an
 * earlier extern declaration gives it external linkage.
 */
#include "game/entity/actor/actor_names.h"

namespace ActorNames {

const String Stand = "Stand", Crouch = "Crouch", Prone = "Prone", Death = "Death";
const String Breathe = "Breathe", Fidget = "Fidget", Armed = "Armed", Burrowed = "Burrowed";
const String Walk = "Walk", Run = "Run", Climb = "Climb", Climbup = "Climbup", Climbdown = "Climbdown";
const String Attack = "Attack", Recoil = "Recoil", DodgeOne = "DodgeOne", DodgeTwo = "DodgeTwo",
             Pickup = "Pickup";
const String Fallback = "Fallback", Fallforward = "Fallforward", Fallenback = "Fallenback",
             Fallenforward = "Fallenforward", Getupback = "Getupback", Getupforward = "Getupforward";
const String Magic = "Magic", Magichigh = "Magichigh", Magiclow = "Magiclow";
const String Arming = "Arming", Unarming = "Unarming", Unarmed = "Unarmed";
const String BurrowIn = "BurrowIn", BurrowOut = "BurrowOut";
const String Explode = "Explode", Electrify = "Electrify", Fire = "Fire", Melt = "Melt",
             Cutinhalf = "Cutinhalf", Riddled = "Riddled", Bighole = "Bighole";
// These texts drop the identifier's suffix, so normalDamage holds "normal", which differs from
// Normal's "Normal" below in its first letter's case.
const String normalDamage = "normal", explodeDamage = "explode", electricalDamage = "electrical",
             fireDamage = "fire", energyDamage = "energy";
const String Human = "Human", Humanoid = "Humanoid", Critter = "Critter", Dummy = "Dummy", KEZ = "KEZ",
             Heavy = "Heavy", Light = "Light", Normal = "Normal";
const String None = "None";

// Compares the whole name, so a joined sequence name such as "StandWalk" gives false.
bool isPostureName(const String& name) {
  return name == Stand || name == Crouch || name == Prone || name == Death;
}

// Nothing is rejected: "Prone", "Death" and even a non-posture such as "Walk" fall through to 2.
int stanceOf(const String& posture) {
  if (posture == Stand) return 0;
  if (posture == Crouch) return 1;
  return 2;
}

}  // namespace ActorNames
