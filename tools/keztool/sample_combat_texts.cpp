/*
 * Builds two lists of lines, each line a key, an equals sign and a quoted template whose
 * placeholders in angle brackets stay in the text to be filled in later. Both builders append in
 * order, through entry() for a single text and addVariants() for a counted set of numbered ones.
 * The longest stretch is generated: every physical type is combined with the hit locations, two
 * extra amounts and the ways to die. That only works while the location arrays and the numbers in
 * the keys keep the same order. Each call makes a fresh list; only the list of types is kept
 * between calls.
 */
#include "tools/keztool/sample_combat_texts.h"

#include <cstdio>

#include "game/entity/actor/actor_names.h"

namespace {

// A key with a space in it is written braced.
std::string entry(const std::string& key, const std::string& text) {
  // The braces go round the whole key, not just the part with the space: the type "Hand Held Nuke"
  // at location 1 gives {CombatLocationHand Held Nuke01}. The text is put between the quotes
  // without any escaping; the templates here hold apostrophes but no double quotes, and new ones
  // must keep to that.
  const std::string written = key.find(' ') == std::string::npos ? key : "{" + key + "}";
  return written + " = \"" + text + "\"";
}

// Pads with a zero to two digits, so 3 gives "03" and 10 would give "10". The callers pass 1 to 8,
// far below what the buffer holds.
std::string twoDigits(int n) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02d", n);
  return buffer;
}

// What each hit location is called in a line, by location 1..8.
const char* const humanoidLocations[8] = {"in the torso",     "in the head",     "in the eyes",
                                          "in the right arm", "in the left arm", "in the groin",
                                          "in the left leg",  "in the right leg"};
// Entry for entry in the same order as the humanoid names, since one number picks from either
// array: location 6 is "in the groin" there and "underneath" here, location 7 "in the left leg"
// there and "in a hind limb" here. Reordering one array alone would make the same location mean
// different places.
const char* const otherLocations[8] = {"in the body",       "in the head",      "in the eyes",
                                       "in the right limb", "in the left limb", "underneath",
                                       "in a hind limb",    "in a fore limb"};

// Writes a set of texts for one key: first the count, then the texts numbered from 1. Two texts
// for CombatMissTarget give CombatMissTarget_Size = 2, CombatMissTarget_1 and CombatMissTarget_2.
// The bare key gets no line of its own. An empty list would leave just a size of 0.
void addVariants(std::vector<std::string>& lines, const std::string& key,
                 const std::vector<std::string>& texts) {
  // The count comes from the list itself, so adding a text cannot leave it stale. It is a bare
  // number without quotes and bypasses entry(), so the key is not braced here: keys passed in must
  // hold no space.
  lines.push_back(key + "_Size = " + std::to_string(texts.size()));
  // The index starts at 0 but the key's number at 1, so texts[0] is written under _1 and the last
  // text under the number given as the size.
  for (std::size_t i = 0; i < texts.size(); ++i)
    lines.push_back(entry(key + "_" + std::to_string(i + 1), texts[i]));
}

}  // namespace

// The hit-location part of sampleCombatTexts() and the locmap lines of the race table both loop
// over this list, so a type added here gets its lines in both tables, and a spelling changed here
// changes in both.
const std::vector<std::string>& samplePhysicalTypes() {
  // Built on the first call and kept until the program ends, which is why a reference to it can be
  // handed out.
  static const std::vector<std::string> types = {
      "Humanoid", "Skarnel", "Cockroach", "Skimrod", "Hand Held Nuke", "Dog",
      "Wasp",     "Vexback", "GiantRat",  "Oxlow",   "Komodo",         "GunTurret01",
      "Tank",     "Trekker", "Scouter",   "APC",     "DuneBuggy",      "Object"};
  return types;
}

// Appends the main lines, the amounts, the critical effects, the lines for each physical type and
// the gender words, in that order. The strings that start with two slashes are part of the result
// and head the sections in the written table.
std::vector<std::string> sampleCombatTexts() {
  std::vector<std::string> lines;
  lines.push_back("// Main lines: Combat + Hit/CriticalHit/Miss/CriticalMiss + Self/Target + Location.");
  // Hits on another, from a graze to a heavy blow as the damage grows.
  addVariants(lines, "CombatHitTarget",
              {"<attacker> grazes <target> for <amount_string>.<critical_string>",
               "<attacker> hits <target> for <amount_string>.<critical_string>",
               "<attacker> strikes <target> hard for <amount_string>.<critical_string>"});
  // Ordered from the mildest up like the list above, but with two steps instead of three. The sets
  // need not be equally long, because each one carries its own size.
  addVariants(lines, "CombatHitTargetLocation",
              {"<attacker> grazes <target> <location_string> for <amount_string>.<critical_string>",
               "<attacker> hits <target> <location_string> for <amount_string>.<critical_string>"});
  // A lone text goes under the bare key with no size line. Without a target to name, the template
  // says "something" instead of using the target placeholder.
  lines.push_back(entry("CombatHit", "<attacker> hits something for <amount_string>.<critical_string>"));
  lines.push_back(entry("CombatHitLocation",
                        "<attacker> hits something <location_string> for <amount_string>.<critical_string>"));
  // The critical templates put a colon before the critical text and the full stop after it. The
  // effect texts further down therefore begin with a space and have no stop: " a vicious wound"
  // makes the line end in ": a vicious wound."
  lines.push_back(
      entry("CombatCriticalHitLocation",
            "<attacker> lands a critical hit <location_string> for <amount_string>:<critical_string>."));
  // The Self templates name the attacker once and then use a reflexive placeholder in place of the
  // target, so the name is not repeated.
  lines.push_back(
      entry("CombatHitSelf", "<attacker> hurts <sex1_himself> for <amount_string>.<critical_string>"));
  lines.push_back(
      entry("CombatHitSelfLocation",
            "<attacker> hurts <sex1_himself> <location_string> for <amount_string>.<critical_string>"));
  lines.push_back(
      entry("CombatCriticalHitTarget",
            "<attacker> lands a critical hit on <target> for <amount_string>:<critical_string>."));
  lines.push_back(entry("CombatCriticalHitTargetLocation",
                        "<attacker> lands a critical hit on <target> <location_string> for "
                        "<amount_string>:<critical_string>."));
  lines.push_back(
      entry("CombatCriticalHit", "<attacker> lands a critical hit for <amount_string>:<critical_string>."));
  lines.push_back(entry("CombatCriticalHitSelf",
                        "<attacker> critically hurts <sex1_himself> for <amount_string>:<critical_string>."));
  lines.push_back(entry("CombatCriticalHitSelfLocation",
                        "<attacker> critically hurts <sex1_himself> <location_string> for "
                        "<amount_string>:<critical_string>."));
  // Two wordings of the same event, not steps of strength as in the hit lists.
  addVariants(lines, "CombatMissTarget",
              {"<attacker> misses <target>.", "<target> dodges <attacker>'s attack."});
  lines.push_back(entry("CombatMiss", "<attacker> misses."));
  lines.push_back(entry("CombatMissSelf", "<attacker> misses <sex1_himself>."));
  lines.push_back(
      entry("CombatCriticalMissTarget", "<attacker> fumbles the attack on <target>:<critical_string>."));
  lines.push_back(entry("CombatCriticalMiss", "<attacker> fumbles:<critical_string>."));
  // The same text as the line before, as neither names a target; the key still needs its own line.
  lines.push_back(entry("CombatCriticalMissSelf", "<attacker> fumbles:<critical_string>."));

  lines.push_back("// Amounts.");
  // The amount texts are bare phrases without a capital or a full stop, because they stand in the
  // middle of a main line: "for no damage." or "for 1 point."
  lines.push_back(entry("CombatAmountNoDamage", "no damage"));
  lines.push_back(entry("CombatAmountSingleDamage", "1 point"));
  // The singular has its number written out above; here the placeholder carries it, so an amount
  // of 12 reads "12 points" or "12 points of damage".
  addVariants(lines, "CombatAmountMultipleDamage", {"<amount> points", "<amount> points of damage"});

  lines.push_back("// Critical hits and misses.");
  // A joining word rather than an effect. It has a space in front and none behind, since each
  // effect text brings its own: " a vicious wound", " and" and " a devastating blow" run together
  // with single spaces.
  lines.push_back(entry("CriticalHitMultiple", " and"));
  lines.push_back(entry("CriticalHitBypassArmour", " the blow finds a gap in <sex1_his> armour"));
  lines.push_back(entry("CriticalHitDoubleDamage", " a vicious wound"));
  lines.push_back(entry("CriticalHitKnockOver", " <sex1_he> is knocked over"));
  lines.push_back(entry("CriticalHitDropWeapon", " <sex1_he> drops <sex1_his> weapon"));
  lines.push_back(entry("CriticalHitKnockout", " <sex1_he> is knocked out"));
  lines.push_back(entry("CriticalHitWeaponDamage", " <sex1_his> weapon is damaged"));
  lines.push_back(entry("CriticalHitMegaDamage", " a devastating blow"));
  // These fit behind the colon of the fumble templates, as in "fumbles: the attack goes nowhere."
  lines.push_back(entry("CriticalMissFumble", " the attack goes nowhere"));
  lines.push_back(entry("CriticalMissLoseAmmo", " <sex1_he> wastes ammunition"));
  lines.push_back(entry("CriticalMissDropAmmo", " <sex1_he> drops ammunition"));
  lines.push_back(entry("CriticalMissLoseAP", " <sex1_he> loses time"));
  lines.push_back(entry("CriticalMissDropWeapon", " <sex1_he> drops <sex1_his> weapon"));
  lines.push_back(entry("CriticalMissHitSelf", " <sex1_he> hits <sex1_himself>"));
  lines.push_back(entry("CriticalMissWeaponDamage", " <sex1_he> damages <sex1_his> weapon"));
  lines.push_back(entry("CriticalMissCriticalSelf", " <sex1_he> badly hurts <sex1_himself>"));

  lines.push_back("// Hit locations and extra lines by physical type.");
  // Each type yields 26 lines: 8 location names, 8 crippling lines, 2 amount lines and 8 deaths.
  // With 18 types that makes 468.
  for (const std::string& type : samplePhysicalTypes()) {
    // Only the exact name "Humanoid" gets the arm and leg wording; every other type, vehicles and
    // "Object" included, shares the general one.
    const char* const* names = type == "Humanoid" ? humanoidLocations : otherLocations;
    // Locations count from 1 and the array from 0, hence n - 1: CombatLocationDog03 is "in the
    // eyes". The fixed "0" is enough for two digits because n stops at 8. It is needed even where
    // the type ends in digits itself: GunTurret01 gives CombatLocationGunTurret0101.
    for (int n = 1; n <= 8; ++n)
      lines.push_back(entry("CombatLocation" + type + "0" + std::to_string(n), names[n - 1]));
    // Uses the same number and the same words as the location line, so ExtraDog03 reads "is
    // crippled in the eyes."
    for (int n = 1; n <= 8; ++n)
      lines.push_back(
          entry("Extra" + type + twoDigits(n), std::string("<person> is crippled ") + names[n - 1] + "."));
    // Numbers 09 and 10 follow on from the eight locations but name no place; they report an
    // amount instead.
    lines.push_back(entry("Extra" + type + "09", "<person> suffers <amount_string> more."));
    lines.push_back(entry("Extra" + type + "10", "<person> suffers <amount_string> more."));
    // A dead victim's current action is the way it died: none for an
    // ordinary death (or one its sprite set cannot show), else the variant
    // of "Death" the killing blow picked.
    using namespace ActorNames;
    // The endings are taken from the ActorNames constants instead of being spelled again, so these
    // keys follow the constants if their text changes. All eight deaths share one wording.
    for (const String& action : {String(), Explode, Electrify, Fire, Melt, Cutinhalf, Riddled, Bighole})
      lines.push_back(entry("Extra" + type + "Death" + action.text(), "<person> falls and does not get up."));
  }

  lines.push_back("// Gender words.");
  // In each row the first string goes into the key and the other six are the words, in the order
  // of the forms below.
  const char* const genders[3][7] = {
      {"Male", "he", "him", "himself", "his", "man", "fellow"},
      {"Female", "she", "her", "herself", "her", "woman", "lass"},
      {"Thing", "it", "it", "itself", "its", "thing", "object"},
  };
  // Form f pairs with column f + 1, as column 0 holds the key part: for "Female", f = 3 gives
  // CombatSexFemaleHis = "her". A form added here needs a word in each row and a higher loop
  // limit.
  const char* const forms[6] = {"He", "Him", "Himself", "His", "Other1", "Other2"};
  for (const auto& gender : genders)
    for (int f = 0; f < 6; ++f)
      lines.push_back(entry(std::string("CombatSex") + gender[0] + forms[f], gender[f + 1]));
  return lines;
}

// Writes the refusals of an attack one by one, then turns a table of action results into two lines
// per row.
std::vector<std::string> sampleReasonTexts() {
  std::vector<std::string> lines;
  lines.push_back("// Why an attack is refused.");
  addVariants(lines, "CombatFailIsBlocked", {"Something is in the way.", "There is no clear shot."});
  lines.push_back(entry("CombatFailIsDead", "There is nothing left to shoot at."));
  // The keys do not share one prefix: this one, CombatBadStats and CombatTooInjured go without the
  // "Fail" the others carry, so they are spelled out in full.
  lines.push_back(entry("CombatBadWeapon", "<sex1_he> cannot attack with that."));
  lines.push_back(entry("CombatFailBadAmmo", "Out of ammunition."));
  addVariants(lines, "CombatFailBadRange", {"Out of range.", "Too far away."});
  lines.push_back(entry("CombatFailBadTarget", "That is not a target."));
  lines.push_back(entry("CombatFailBadSequence", "<sex1_he> is busy."));
  lines.push_back(entry("CombatFailBadAP", "Not enough action points."));
  lines.push_back(entry("CombatBadStats", "<sex1_he> is not able to."));
  lines.push_back(entry("CombatTooInjured", "<sex1_he> is too badly hurt."));

  lines.push_back("// What an action did: the text at the entity and the log line.");
  // key is written without its prefix, which the loop below adds. ent is a short remark with no
  // placeholders; log is a sentence that may use the user, thing or amount placeholder.
  const struct {
    const char* key;
    const char* ent;
    const char* log;
  } results[] = {
      // The keys of the reason bits: many results that set them name no
      // thing (an item the actor does not hold, a reload with nothing to
      // load), so their texts use no "<thing>" either.
      {"doesNothing", "Nothing happens.", "<user> achieves nothing."},
      {"badItem", "That will not work.", "<user> cannot use that like this."},
      {"badAP", "Not enough action points.", "<user> has not enough action points."},
      {"noAmmoLeft", "Out of ammunition.", "<user> has no ammunition left."},
      {"cannotDoThat", "I cannot do that.", "<user> cannot do that."},
      {"invalidTarget", "Not on that.", "<user> cannot do that to it."},
      {"badReachRange", "Too far away.", "<user> cannot reach it."},
      // Refused orders: out of reach, a weapon the actor may not use, a
      // slot or item that will not change, a full container, a theft seen.
      {"outOfRange", "Too far away.", "<user> cannot reach that from here."},
      {"itemNotAllowed", "Not like this.", "<user> cannot use that weapon like this."},
      {"badRequirements", "I am not able to.", "<user> lacks what that weapon takes."},
      {"leftArmBroken", "My arm is crippled.", "<user> cannot use that with a crippled left arm."},
      {"rightArmBroken", "My arm is crippled.", "<user> cannot use that with a crippled right arm."},
      {"legBroken", "My leg is crippled.", "<user> cannot kick with a crippled leg."},
      {"invalidSlot", "Not there.", "<user> cannot put that there."},
      {"cannotRemove", "It will not come away.", "<user> cannot let go of that."},
      {"tooHeavy", "Too heavy.", "<user> cannot fit that much weight in there."},
      {"stealCaught", "Caught!", "<user> is caught stealing."},
      {"alreadyDone", "Already done.", "<thing> needs nothing more."},
      {"badLocation", "Not there.", "<user> cannot reach <thing> there."},
      {"trapFound", "A trap!", "<user> finds a trap."},
      {"revealed", "Spotted!", "<user> has been spotted."},
      {"radiation", "Radiation!", "<user> takes <amount> radiation."},
      {"overdose", "Overdose!", "<user> has taken too much."},
      {"outOfTime", "Time is up.", "<user> has run out of time."},
      // Its thing is the skill's target, which may be gone by then.
      {"skillOutOfReach", "I cannot reach it.", "<user> cannot reach it any more."},
      // Told without a thing: these use no "<thing>", which some results
      // leave unset.
      {"gainExperience", "Experience!", "The squad gains <amount> experience."},
      {"weaponFull", "It is full.", "<user> cannot load any more."},
      {"wrongAmmo", "Wrong ammunition.", "<user> has the wrong ammunition."},
      {"badCount", "Not that many.", "<user> has not that many."},
      {"encumbered", "Too heavy!", "<user> is carrying too much."},
      {"encumberedNot", "Lighter now.", "<user> can move freely again."},
      {"brokenItem", "It is broken.", "<user> finds it broken."},
      {"itemOff", "Switched off.", "<user> switches it off."},
      {"itemUsedUp", "All used up.", "<user> has used it up."},
      {"geigerOn", "Clicking.", "<user> switches on the counter."},
      {"addicted", "I need more.", "<user> is addicted."},
      {"overdoseDeath", "Too much...", "<user> dies of an overdose."},
      {"poison", "Poisoned!", "<user> is poisoned."},
      {"poisonDamage", "The poison burns.", "<user> suffers from poison."},
      {"radDamage", "I feel sick.", "<user> suffers from radiation."},
      {"radFeelBetter", "I feel better.", "<user> recovers from radiation."},
      {"radAdded1", "Radiation!", "<user> is exposed to radiation."},
      {"radAdded2", "More radiation!", "<user> is exposed to more radiation."},
      {"geigerClick1", "Click.", "<user>'s counter clicks."},
      {"geigerClick2", "Click click click.", "<user>'s counter clicks fast."},
      {"overdoseDamage", "I feel ill.", "<user> suffers from an overdose."},
      {"isLocked", "It is locked.", "<user> finds it locked."},
      {"nowLocked", "Locked.", "<user> locks it."},
      {"nowUnlocked", "Unlocked.", "<user> unlocks it."},
      {"lockpickLocked", "Locked.", "<user> picks it locked."},
      {"lockpickUnlocked", "Open!", "<user> picks the lock."},
      {"lockpickFail", "It will not open.", "<user> fails to pick the lock."},
      {"lockpickImpossible", "This lock is beyond me.", "<user> cannot pick this lock."},
      {"needsScience", "It needs science.", "<user> needs science for that."},
      {"usedScience", "Done.", "<user> works the machine."},
      {"failedScience", "It did not work.", "<user> fails to work the machine."},
      {"brokenScience", "It is broken.", "<user> finds the machine broken."},
      {"alarmBroke", "The alarm is broken.", "<user> breaks the alarm."},
      {"repair", "Repaired.", "<user> repairs it."},
      {"repairFail", "Still broken.", "<user> fails to repair it."},
      {"repairDoesntNeed", "It is not broken.", "<user> finds nothing to repair."},
      {"sneakRevealed", "Spotted!", "<user> has been seen sneaking."},
      {"overwatchEnabled", "Watching.", "<user> keeps watch."},
      {"overwatchRequiresAP", "Not enough action points.", "<user> has no points left to keep watch."},
      {"trapAlreadyDisarm", "Already disarmed.", "<user> finds the trap disarmed already."},
      {"trapBooby", "Booby trapped!", "<user> sets off a booby trap."},
      {"trapCannot", "I cannot do that.", "<user> cannot work this trap."},
      {"trapCannotLay", "Not here.", "<user> cannot lay a trap here."},
      {"trapCritical", "Oops!", "<user> sets the trap off."},
      {"trapDisarm", "Disarmed.", "<user> disarms the trap."},
      {"trapFailDisarm", "It will not come apart.", "<user> fails to disarm the trap."},
      {"trapFailScience", "It did not work.", "<user> fails to work the trap."},
      {"trapFailWarning", "Careful!", "<user> nearly sets the trap off."},
      {"trapScience", "Done.", "<user> works the trap."},
      {"NoInfo", "Nothing on it.", "<user> finds nothing on the tape."},
      {"InfoUploaded", "Uploaded.", "<user> uploads the tape."},
      {"AlreadyUploaded", "I know this.", "<user> has read this tape already."},
      {"feelBetter1", "The poison fades.", "<user> recovers from the poison."},
      {"heal", "Better.", "<user> tends the wounds."},
      {"healFull", "Good as new.", "<user> heals the wounds fully."},
      {"healLocation", "It works again.", "<user> mends a crippled limb."},
      {"healAllCripples", "All mended.", "<user> mends every crippled limb."},
      {"healDoesntNeed", "No need.", "<user> finds nothing to heal."},
      {"healBandaged", "Bandaged enough.", "<user> can bandage no more."},
      {"healRequiresFirstAid", "I need a first aid kit.", "<user> needs a first aid kit."},
      {"healRequiresDoctor", "I need a doctor's bag.", "<user> needs a doctor's bag."},
      {"healFail", "It did not help.", "<user> fails to heal."},
      {"healCriticalFail", "That made it worse.", "<user> makes a mess of it."},
      {"tookDamage", "Ouch!", "<user> does more harm than good."},
      {"sneak", "Sneaking.", "<user> moves quietly."},
      {"cannotSneak", "I cannot sneak.", "<user> cannot sneak."},
      {"failedSneak", "Too noisy.", "<user> fails to sneak."},
      {"doorBlocked", "Something is in the way.", "<user> finds the way blocked."},
  };
  // The row doesNothing becomes ent_doesNothing = "Nothing happens." and log_doesNothing = "<user>
  // achieves nothing." Both lines come from one row, so neither can be forgotten.
  for (const auto& r : results) {
    lines.push_back(entry(std::string("ent_") + r.key, r.ent));
    lines.push_back(entry(std::string("log_") + r.key, r.log));
  }
  // Stands outside the table because it has a log line only, and a row would also write an ent_
  // line. It credits one user, where log_gainExperience speaks of the squad.
  lines.push_back(entry("log_userGainExperience", "<user> gains <amount> experience."));
  return lines;
}
