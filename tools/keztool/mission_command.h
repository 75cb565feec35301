#pragma once
// keztool mission dump: a mission or saved game read with the World's own
// reader and printed section by section.

#include <span>

int runMission(std::span<char*> args);
