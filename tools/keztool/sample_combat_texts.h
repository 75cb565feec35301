#pragma once
// The combat and reason tables of the sample data ("locale/game/combat.txt"
// and "locale/game/reason.txt"): a template for every key the combat and
// reason messages look up, some with numbered variants.

#include <string>
#include <vector>

// The physical types of the races, in the race table's order of first use.
const std::vector<std::string>& samplePhysicalTypes();

// The tables' lines, without the header comment and the sentinel.
std::vector<std::string> sampleCombatTexts();
std::vector<std::string> sampleReasonTexts();
