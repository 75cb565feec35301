#pragma once
// The sample data's sprite files, drawn here in palette layers: the beacon
// (a ground shadow, a post and a light, one frame) and a character
// ("sprites/characters/TribalMale.spr": a "default" record and the
// sequences an actor plays, named by posture and action (StandBreathe,
// StandCrouch, CrouchProne, StandWalk, StandMagiclow, the falls, Death ...)
// with release and sound frames; eight directions, the four layers base,
// skin, hair and team colour), and the blood pool of the wounded.

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/image/color32.h"
#include "tools/keztool/sample_locale.h"

// The beacon's file "sprites/beacon.spr".
SampleFile sampleBeaconSprite();
// "sprites/misc/circle.spr": the ground marker of selected characters.
SampleFile sampleCircleSprite();
// The character's file.
SampleFile sampleCharacterSprite();
// The same character in leather armour, "sprites/characters/LeatherMale.spr"
// (where the sprite-set rules look for a male of the race "KEZ" in
// "Leather" armour).
SampleFile sampleLeatherCharacterSprite();
// An item lying on the floor: a box of the colour, width x height pixels.
SampleFile sampleItemSprite(const char* path, Color32 colour, std::int32_t width, std::int32_t height);
// "sprites/impactfx/Blood Pool.spr": the pool a wounded character leaves
// on the ground.
SampleFile sampleBloodPoolSprite();
// A door leaf of the colour at path: the sequences a door plays ("Closed",
// "OpeningIn"/"Out", "OpenedIn"/"Out", "ClosingIn"/"Out", "Death"), the
// leaf narrowing as it opens, with the door's sound event at the start of
// opening, closing and breaking; sx, sy, sz its cell sizes.
SampleFile sampleDoorSprite(const char* path, Color32 colour, std::uint8_t sx, std::uint8_t sy,
                            std::uint8_t sz);
// The sample mission's door leaves: a wooden door and a rotating metal one.
inline constexpr const char* sampleDoorSpritePath = "sprites/doors/sample_door.spr";
inline constexpr const char* sampleRotatingDoorSpritePath = "sprites/doors/sample_rotating_door.spr";

// The usable objects' wall panels under "sprites/usable/": the switch
// ("switch.spr": Closed, Opening, Opened, Closing, the moves with a click),
// the science switch ("science_switch.spr": default, off, Death) and the
// alarm ("alarm.spr").
SampleFile sampleSwitchSprite();
SampleFile sampleScienceSwitchSprite();
SampleFile sampleAlarmSprite();

// A chest of the colour at path: the sequences a container plays
// ("Closed", "Opening", "Opened", "Closing"), the lid rising as it opens,
// with the container's sound event at the start of opening and closing.
SampleFile sampleContainerSprite(const char* path, Color32 colour);
// The sample mission's chests: a metal chest and a wooden one.
inline constexpr const char* sampleMetalChestSpritePath = "sprites/usable/sample_metal_chest.spr";
inline constexpr const char* sampleWoodenChestSpritePath = "sprites/usable/sample_wooden_chest.spr";
// A world object of the colour at path, sx x sy x sz cells drawn in a
// width x height frame: step 0 lit, step 1 dark (off), step 2 its wreck;
// each sequence is a name and the steps it shows.
SampleFile sampleObjectSprite(const char* path, Color32 colour, std::uint8_t sx, std::uint8_t sy, std::uint8_t sz,
                              std::int32_t width, std::int32_t height,
                              const std::vector<std::pair<const char*, std::vector<std::int16_t>>>& sequences);
