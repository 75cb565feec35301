#pragma once
// The sample data's sprite files, drawn here in palette layers: the beacon
// (a ground shadow, a post and a light, one frame) and a character
// ("sprites/characters/TribalMale.spr": a "default" record and the
// sequences an actor plays, named by posture and action (StandBreathe,
// StandCrouch, CrouchProne, StandWalk, StandMagiclow, the falls, Death ...)
// with release and sound frames; eight directions, the four layers base,
// skin, hair and team colour), and the blood pool of the wounded.

#include <vector>

#include "tools/keztool/sample_locale.h"

// The beacon's file "sprites/beacon.spr".
SampleFile sampleBeaconSprite();
// "sprites/misc/circle.spr": the ground marker of selected characters.
SampleFile sampleCircleSprite();
// The character's file.
SampleFile sampleCharacterSprite();
// "sprites/impactfx/Blood Pool.spr": the pool a wounded character leaves
// on the ground.
SampleFile sampleBloodPoolSprite();
