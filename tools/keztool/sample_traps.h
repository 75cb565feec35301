#pragma once
// The sample mission's traps: a pressure mine of the Wardens (the human
// player's side) on the Raiders' patrol route, which goes off under the
// first Raider who walks onto it, with its blast effect and light; and a
// trigger mine of the Wardens by the water with the remote trigger that
// sets it off, lying in the room.

#include <vector>

#include "engine/math/vec3.h"
#include "game/world/entity_handle.h"
#include "tools/keztool/sample_locale.h"

class World;

// On the patrol line between the first two "patrol" waypoints.
inline constexpr Vec3 samplePressureMinePosition{90.0f, 0.25f, 84.0f};
inline constexpr Vec3 sampleTriggerMinePosition{44.0f, 0.25f, 68.0f};
inline constexpr Vec3 sampleTrapTriggerPosition{65.5f, 0.25f, 60.5f};
// A box of rations on the room's floor, booby-trapped by the Raiders.
inline constexpr Vec3 sampleBoobyTrapPosition{64.0f, 0.25f, 67.0f};
// The frequency the trigger mine answers to.
inline constexpr int sampleTriggerFrequency = 7;
inline constexpr const char* sampleMineSprite = "sprites/items/sample_mine.spr";
inline constexpr const char* sampleTriggerSprite = "sprites/items/sample_trap_trigger.spr";
inline constexpr const char* sampleBlastSprite = "sprites/impactfx/sample_blast.spr";

// The sprites of the mines, the trigger and the blast.
std::vector<SampleFile> sampleTrapSprites();
// Places the mines, unarmed, and the trigger in the room. Made before the
// characters, the mines think before them within a tick.
void placeSampleTraps(World& world);
// Arms every mine for the Warden layer.
void armSampleTraps(World& world, EntityHandle layer);
// Puts a box of rations on the room's floor with an Item Trap of the
// layer's side (the Raiders) in it: a Warden who picks it up spots the trap
// ("trapFound") and the box stays; touching it again sets it off.
void placeSampleBoobyTrap(World& world, EntityHandle layer);
