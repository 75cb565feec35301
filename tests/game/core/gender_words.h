#pragma once
// The combat table's words for a person of each gender (he, him, himself,
// his and two names for one), which every text naming a person by gender
// is filled with, and a holder that puts them in the combat table.

#include <string>

#include "common/language.h"
#include "game/core/combat_text.h"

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

// The combat table's words for each gender, which every reason or message
// naming a person is filled with: unless a combat table is there already,
// the words are, for the holder's life.
class GenderWords {
 public:
  GenderWords() : owned_(language.combatTable.Find("CombatSexMaleHe").isEmpty()) {
    if (owned_) language.combatTable.parse(genderWordTexts.c_str(), genderWordTexts.size(), "test");
    forgetGenderWords();
  }
  ~GenderWords() {
    if (owned_) language.combatTable.clear();
    forgetGenderWords();
  }
  GenderWords(const GenderWords&) = delete;
  GenderWords& operator=(const GenderWords&) = delete;

 private:
  bool owned_;
};
