#pragma once
// The sample mission's usable wall panels: a switch tagged to the door
// ("sample_door"), a science switch of its own tag and an alarm of the
// computer's side (player 2, the Raiders) in the yard.

class World;

// Places them in the World being made into the sample mission.
void placeSampleSwitches(World& world);
