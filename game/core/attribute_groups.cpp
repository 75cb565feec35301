// The groups' name tables, their operations and their field walks.

#include "game/core/attribute_groups.h"

#include <vector>

#include "engine/text/text_input_stream.h"

using attribute_names::Table;

// Succeeds only when the wanted character has been consumed, so a caller can stop at the first
// false. At the end of the input there is no character to return, which is why that failure leaves
// before the putback.
bool readSeparator(TIStream& input, char wanted) {
  char c = 0;
  input >> c;
  if (input.failed()) return false;
  if (c != wanted) {
    input.putback(c);
    input.setState(Stream::fail);
    return false;
  }
  return true;
}

// ---- Name tables ----

const Table<Stats::count>& Stats::nameTable() {
  // Built on the first call and shared by every later one, so the references handed out stay valid
  // and a lookup by name never rebuilds the Strings.
  static const Table<count> table(names);
  return table;
}

const Table<Traits::count>& Traits::nameTable() {
  static const Table<count> table(names);
  return table;
}

const Table<Derived::count>& Derived::nameTable() {
  static const Table<count> table(names);
  return table;
}

const Table<Skills::count>& Skills::nameTable() {
  static const Table<count> table(names);
  return table;
}

const Table<Skills::count>& Skills::tagNameTable() {
  static const Table<count> table = [] {
    // The views below only point at characters held here; being static, the texts outlive the
    // lambda. The entry for "smallGuns" becomes "tgsmallGuns".
    static std::array<std::string, count> texts;
    std::array<std::string_view, count> views;
    for (std::size_t i = 0; i < count; ++i) {
      texts[i] = "tg" + std::string(names[i]);
      // Taken after the assignment, since assigning to the string may move its characters.
      views[i] = texts[i];
    }
    return Table<count>(views);
  }();
  return table;
}

const Table<OTraits::count>& OTraits::nameTable() {
  static const Table<count> table(names);
  return table;
}

const Table<Perks::count>& Perks::nameTable() {
  static const Table<count> table(names);
  return table;
}

const Table<Chems::count>& Chems::nameTable() {
  static const Table<count> table(names);
  return table;
}

// ---- Stats ----

std::int32_t Stats::findOutOfRange(const Attributes&, const Attributes&) { return -1; }

void Stats::read(TIStream& input) {
  if (!readSeparator(input, '{')) return;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0 && !readSeparator(input, ',')) return;
    // Read into a local first, so a failed read cannot disturb the stored stat. With "{5,6;" the
    // first two stats become 5 and 6 and the other five keep their values.
    int value = 0;
    input >> value;
    if (input.failed()) return;
    values[i] = value;
  }
  // The result is not needed: without the closing brace all seven values are already stored, and
  // only the stream's failed state tells the caller.
  readSeparator(input, '}');
}

void Stats::stream(EntityStream& stream) { streamValues(stream, "Stats"); }

// ---- Traits ----

void Traits::stream(EntityStream& stream) {
  stream.group("Traits");
  // Stops before sex, the first of the last two entries: sex is handled as text below, and race is
  // left out.
  for (std::size_t i = 0; i < sex; ++i)
    stream.intField(nameTable()[i].text(), values[i], 0, FieldFlags::classTemplate);

  // "sex" travels and is edited as its text; a value without a text goes
  // out as the first.
  static const std::vector<String> choices = {String(sexNames[0].data()), String(sexNames[1].data()),
                                              String(sexNames[2].data())};
  static const std::vector<String> noChoices;
  const std::int32_t value = values[sex];
  // A value of 7 or -1 selects index 0, "male". If the field leaves that text unchanged, the loop
  // at the end then stores 0 in place of the odd number.
  String text = choices[value >= 0 && value < 3 ? static_cast<std::size_t>(value) : 0];
  const bool editor = stream.forEditor();
  stream.choiceField("sex", text, sexNames[0].data(), editor ? choices : noChoices,
                     editor ? sexChoiceExtent : 0, FieldFlags::classTemplate);
  // A text that is none of the three leaves the number as it was.
  for (std::size_t i = 0; i < choices.size(); ++i)
    if (text == choices[i]) values[sex] = static_cast<std::int32_t>(i);
}

// ---- Derived ----

void Derived::stream(EntityStream& stream) { streamValues(stream, "Derived"); }

// ---- Skills ----

void Skills::addToAll(std::int32_t n) {
  for (std::int32_t& v : values) v = addSaturated(v, n);
}

bool Skills::isTagged(const String& name) const {
  // Tests the index before using it, because an unknown name gives -1, which the cast would turn
  // into a huge subscript.
  const std::int32_t i = indexOf(name);
  return i >= 0 && tags[static_cast<std::size_t>(i)];
}

void Skills::setTagged(const String& name, bool flag) {
  for (std::size_t i = 0; i < count; ++i)
    if (nameTable()[i] == name) tags[i] = flag;
}

// Adds onto the present values, so a second call would count the stats and the tag bonus twice.
// With strength 5 and agility 6, unarmed gains 2 * (5 + 6) = 22, or 42 when tagged.
void Skills::addStatBonuses(const Stats& stats) {
  // Wide, and each skill held to the int range: stats outside the racial
  // caps may be any int.
  const std::int64_t s = stats[Stats::strength], p = stats[Stats::perception], e = stats[Stats::endurance],
                     c = stats[Stats::charisma], i = stats[Stats::intelligence], a = stats[Stats::agility],
                     l = stats[Stats::luck];
  std::int64_t bonus[count] = {};
  bonus[smallGuns] = 4 * a;
  bonus[bigGuns] = 2 * a;
  bonus[energyWeapons] = 2 * a;
  bonus[unarmed] = 2 * (s + a);
  bonus[meleeWeapons] = 2 * (s + a);
  bonus[throwing] = 4 * a;
  bonus[firstAid] = 2 * (p + i);
  bonus[doctor] = p + i;
  bonus[sneak] = 3 * a;
  bonus[lockpick] = p + a;
  bonus[steal] = 3 * a;
  bonus[traps] = p + a;
  bonus[science] = 4 * i;
  bonus[repair] = 3 * i;
  bonus[pilot] = 2 * (p + a);
  bonus[barter] = 4 * c;
  bonus[gambling] = 3 * l + 2 * i;
  bonus[outdoorsman] = 2 * (e + i);
  for (std::size_t k = 0; k < count; ++k) values[k] = addSaturated(values[k], bonus[k] + (tags[k] ? 20 : 0));
}

void Skills::stream(EntityStream& stream) {
  streamValues(stream, "Skills");
  // The flags follow the values under their own "tg" names, as the plain skill names are already
  // used by the value fields.
  stream.group("Tag Skills");
  for (std::size_t i = 0; i < count; ++i)
    stream.boolField(tagNameTable()[i].text(), tags[i], false, FieldFlags::classTemplate);
}

// ---- OTraits ----

std::int32_t OTraits::get(const String& name) const {
  // For "Skimrod" this sees the first slot only; the other three can be told apart by index alone.
  const std::int32_t i = indexOf(name);
  return i >= 0 && flags[static_cast<std::size_t>(i)] ? 1 : 0;
}

void OTraits::set(const String& name, std::int32_t value) {
  for (std::size_t i = 0; i < count; ++i)
    if (nameTable()[i] == name) flags[i] = value != 0;
}

std::int32_t OTraits::traitsAvailable() const {
  std::int32_t taken = 0;
  // The four robot slots lie below the limit and count too: setting "Skimrod" by name takes four
  // choices, and the result falls to -2.
  for (std::size_t i = 0; i < choosableCount; ++i)
    if (flags[i]) ++taken;
  return 2 - taken;
}

void OTraits::stream(EntityStream& stream) {
  stream.group("Optional Traits");
  for (std::size_t i = 0; i < count; ++i)
    stream.boolField(nameTable()[i].text(), flags[i], false, FieldFlags::classTemplate);
}

// ---- Perks and Chems ----

void Perks::stream(EntityStream& stream) { streamValues(stream, "Perks"); }

void Chems::stream(EntityStream& stream) { streamValues(stream, "Chems"); }
