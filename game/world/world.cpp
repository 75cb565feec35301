#include "game/world/world.h"

World* theWorld = nullptr;

World::~World() = default;
