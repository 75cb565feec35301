#pragma once
// The combat table's words for a person of each gender (he, him, himself,
// his and two names for one), which every text naming a person by gender
// is filled with.

#include <string>

inline const std::string genderWordTexts = R"(
CombatSexMaleHe = he
CombatSexMaleHim = him
CombatSexMaleHimself = himself
CombatSexMaleHis = his
CombatSexMaleOther1 = man
CombatSexMaleOther2 = fellow
CombatSexFemaleHe = she
CombatSexFemaleHim = her
CombatSexFemaleHimself = herself
CombatSexFemaleHis = her
CombatSexFemaleOther1 = woman
CombatSexFemaleOther2 = lass
CombatSexThingHe = it
CombatSexThingHim = it
CombatSexThingHimself = itself
CombatSexThingHis = its
CombatSexThingOther1 = thing
CombatSexThingOther2 = object
)";
