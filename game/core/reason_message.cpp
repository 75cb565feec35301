/*
 * Turns the result of an action into texts for the human player who owns the entity.
 * ActionResult::report hands the result to a ReasonMessage, whose compose looks up two templates
 * under the reason key: "log_" for a posted message and "ent_" for the listener. localise fills
 * their tokens from the result and drops a text it can't complete. Composing also grants the
 * experience, so it is more than display.
 */
#include "game/core/reason_message.h"

#include "common/language.h"
#include "game/core/combat_text.h"
#include "game/entity/entity.h"
#include "game/world/world.h"

namespace {

// The entity's localised name; an entity without one is reported on and
// named by its Display Name in square brackets.
String nameOf(Entity& entity, const char* report) {
  String name = language.entityName(entity);
  if (!name.isEmpty()) return name;
  entity.reportError("%s", report);
  return String("[") + entity.getDisplayName() + "]";
}

// A player index that names no player counts as not human.
bool ownedByHuman(EntityHandle handle) {
  if (!handle.isValid() || theWorld == nullptr) return false;
  const Player* owner = theWorld->getPlayer(handle.get()->playerIndex);
  return owner != nullptr && owner->isHuman();
}

String reasonDecimal(std::int32_t value) {
  String text;
  String::format(text, "%d", value);
  return text;
}

}  // namespace

// The reporter is stored even when there is nothing to report.
void ActionResult::report(EntityHandle reporter) {
  user = reporter;
  if (flags == 0 && key.isEmpty()) return;
  ReasonMessage(reporter, this).display();
}

void reportReason(EntityHandle entity, const String& key) {
  ActionResult result;
  result.flags = 0;
  result.key = key;
  result.report(entity);
}

void ReasonMessage::compose(std::vector<String>& lines) {
  (void)lines;
  // Also ensures that the entity dereferenced below is valid.
  if (!ownedByHuman(entity)) return;
  if (result->flags == 0 && result->key.isEmpty()) return;
  const String key = result->reasonKey();
  if (key.isEmpty()) return;
  Entity& subject = *entity.get();
  const String entText = language.reasonTable.Find(String("ent_") + key);
  const String logText = language.reasonTable.Find(String("log_") + key);
  // One of the two texts is enough; only a key with neither is reported.
  if (entText.isEmpty() && logText.isEmpty())
    subject.reportError("No localised message set for %s", key.text());
  // A text that lost its line to a token left unfilled shows nothing.
  if (!logText.isEmpty()) {
    const String line = localise(logText);
    if (!line.isEmpty()) subject.postMessage(line, 1, 0, combatTextColour);
  }
  if (!entText.isEmpty()) {
    const String line = localise(entText);
    if (!line.isEmpty()) subject.notifyListener(line, combatTextColour);
  }
  if (result->experience > 0 && theWorld != nullptr && !theWorld->multiplayer) {
    const String gained = language.reasonTable.Find("log_userGainExperience");
    if (!gained.isEmpty()) {
      // Its "<amount>" is the experience, also when the result counts
      // something else (the hit points a heal gave).
      const String line = localise(gained, result->experience);
      if (!line.isEmpty()) subject.postMessage(line, 1, 0, combatTextColour);
    }
    // Added even if the gain text is missing. Composing the same result twice would add it twice.
    subject.addExperience(result->experience);
  }
}

String ReasonMessage::localise(const String& source) {
  // A negative amount means none was set: with amount -1 and experience 50, "<amount>" becomes 50.
  return localise(source, result->amount >= 0 ? result->amount : result->experience);
}

String ReasonMessage::localise(const String& source, std::int32_t amount) {
  String text = source;
  if (result->thing.isValid())
    replaceToken(text, "<thing>", nameOf(*result->thing.get(), "No localised name found."));
  if (result->user.isValid())
    replaceToken(text, "<user>", nameOf(*result->user.get(), "No localised name set."));
  if (amount >= 0) replaceToken(text, "<amount>", reasonDecimal(amount));
  if (result->location > 0)
    replaceToken(text, "<location_string>", combatLocationText(result->thing, result->location));
  // Has to run before the check below, which would take sex tokens for unfilled ones.
  replaceSexTokens(result->thing, EntityHandle(), text);
  if (text.find("<") >= 0 && text.find(">") >= 0) {
    result->user.get()->reportError("Error, didnt replace tokens in string.");
    return String();
  }
  return text;
}
