#pragma once
// The sample mission's containers: a metal chest in the room that holds a
// few stacks and the key of a second chest, a wooden one, locked and
// tagged "sample_locker", which holds a datatape whose text and title are
// in the mission's text table.

#include <string>
#include <vector>

class World;

// Places them in the World being made into the sample mission.
bool placeSampleContainers(World& world);
// The mission text table's lines of the datatape: its title and its text.
std::vector<std::string> sampleDatatapeTexts();
