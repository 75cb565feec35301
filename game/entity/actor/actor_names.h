#pragma once
// The names an actor is animated and compared by. Sequence names are built
// by joining a posture, an action, the active item's type and its mode's
// animation name ("Stand" + "Walk" = "StandWalk"), and the actor's state
// is kept as these texts, so every spelling here is a contract with the
// character sprite sets and with stored actors: "Unconcious" among them.
// One String each, made once for the whole program.

#include "engine/string/string.h"

namespace ActorNames {

// Postures, also the first part of every sequence name.
extern const String Stand, Crouch, Prone, Death;
// Idle actions.
extern const String Breathe, Fidget, Armed, Burrowed;
// Movement.
extern const String Walk, Run, Climb, Climbup, Climbdown;
// Combat and reactions.
extern const String Attack, Recoil, DodgeOne, DodgeTwo, Pickup;
// Knocked down: falling, lying and getting up, on the back or the front.
extern const String Fallback, Fallforward, Fallenback, Fallenforward, Getupback, Getupforward;
// Using something: "Magic" is the action; only the sequence name carries
// the height of the hands.
extern const String Magic, Magichigh, Magiclow;
// A turret's states.
extern const String Arming, Unarming, Unarmed;
// Burrowing.
extern const String BurrowIn, BurrowOut;
// The variants of the "Death" action, one for each way of dying.
extern const String Explode, Electrify, Fire, Melt, Cutinhalf, Riddled, Bighole;
// The damage types that change how an actor is hurt or dies.
extern const String normalDamage, explodeDamage, electricalDamage, fireDamage, energyDamage;
// Race and body kinds.
extern const String Human, Humanoid, Critter, Dummy, KEZ, Heavy, Light, Normal;
extern const String None;

// "Stand", "Crouch", "Prone" or "Death".
bool isPostureName(const String& name);
// 0 for "Stand", 1 for "Crouch", 2 for any other posture.
int stanceOf(const String& posture);

}  // namespace ActorNames
