#pragma once
// The texts of combat: the lines that tell who hit whom where and for how
// much, with critical effects and what became of the victim, and the line
// that says why an attack was refused. Each is a template of the
// language's combat table ("game/combat.txt") or reason table
// ("game/reason.txt") found by a key built from words, with tokens in angle
// brackets filled in:
//   "<attacker>", "<target>", "<person>"   localised entity names
//   "<amount_string>", "<location_string>", "<critical_string>"  pieces
//   "<amount>"                            a number
//   "<sex1_he>" ... "<sex1_other2>", "<sex2_he>" ... "<sex2_other2>"
//       the gender words of the first and second person, "CombatSex" +
//       "Male"/"Female"/"Thing" + "He"/"Him"/"Himself"/"His"/"Other1"/
//       "Other2" in the combat table
// A key + "_Size" holds the number of numbered variants key + "_" + n.
// A line that still holds "<" once filled is dropped with the entity
// report "Error, didnt replace tokens in string.".
//
// The choice among variants uses a generator of its own, seeded from the
// clock: it is not the World's, so the texts a peer shows take no part in
// the lockstep game state.

#include <cstdint>
#include <vector>

#include "engine/string/string.h"
#include "game/core/action_result.h"
#include "game/core/combat_message.h"
#include "game/world/entity_handle.h"

class Dictionary;
class Random;

// Opaque white, the colour of combat and reason lines.
inline constexpr std::uint32_t combatTextColour = 0xFFFFFFFFu;

// The variant generator: seeded on first use with the clock's seconds x
// 214013 + 2531011.
Random& combatTextRandom();
// Seeds it now (tests, replays of a text sequence).
void seedCombatTextRandom(std::uint32_t seed);
// Forgets the gender words, so the next replacement looks them up again
// (they are otherwise kept from their first use to the end of the run).
void forgetGenderWords();

// Replaces key by the table's text for it. selector 0..1 picks among the
// key's numbered variants from the first to the last (above 1 counts as
// 1); a negative selector picks one at random. A missing variant falls
// back on the bare key; a missing text is reported as a World message and
// leaves key empty.
void findCombatString(const Dictionary& table, String& key, float selector);
// Replaces every token in text by with, as String::replaceAll does, unless
// that would make a message longer than maxMessageLength (or the text's
// own length, when longer): a word of the tables that holds many tokens of
// the next replacement grows the text at every step. Such a replacement is
// left out with a warning, and the token left in the text drops its line.
constexpr std::uint32_t maxMessageLength = std::uint32_t{1} << 16;
void replaceToken(String& text, const String& token, const String& with);
// Fills the gender tokens: "<sex1_...>" with the first entity's words,
// "<sex2_...>" with the second's. Tokens left for a second person that is
// not there, or left at the end, are reported as World messages.
void replaceSexTokens(EntityHandle first, EntityHandle second, String& text);

// The pieces of a combat message.
String combatMainText(CombatMessage& message);
String combatAmountText(std::int32_t amount);
// "" for a location below 1.
String combatLocationText(EntityHandle target, std::int32_t location);
String combatCriticalText(const CriticalResult& effects, EntityHandle attacker, EntityHandle target);

// Why an attack was refused: the reason text of the lowest failure bit of
// a line-of-fire result, shown to the attacker.
class CombatResultMessage : public Messages {
 public:
  CombatResultMessage() = default;
  CombatResultMessage(EntityHandle attacker, const LineOfFireResult& result)
      : attacker(attacker), result(result) {}

  void compose(std::vector<String>& lines) override;

  EntityHandle attacker;
  LineOfFireResult result;
};

// The reason key of the lowest failure bit of a line-of-fire result, null
// when none of the ten bits is set.
const char* combatFailureKey(std::uint16_t failFlags);
