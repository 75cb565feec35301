// Every registered entity class through its tagged record: each field its
// editors offer is set to an odd value of its kind (the ends of an int,
// a negative zero, a float near its limit or below normal, an empty or a
// long text with quote marks, separators, line ends and bytes above 0x7F),
// the record written, read into a fresh entity of the class and written
// again. Only a field whose reader corrects an odd value as damage may
// change on that first read, whether it was written or left out as equal
// to its default; from then on the writes agree byte for byte, and so do
// the checksum forms, which carry every field whatever its default. Entity
// files, with what the entity owns embedded and its post-load run, read
// back as written once the post-load has settled them, and so do the
// World's class-number records of missions and saved games.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/file/string_file.h"
#include "engine/stream/binary_stream.h"
#include "game/entity/entity_registry.h"
#include "game/entity/estream.h"
#include "game/world/world.h"
#include "tests/support/estream_fixtures.h"
#include "tests/support/item_fixtures.h"
#include "tests/support/report_capture.h"

namespace {

using item_test::ItemWorld;

const float oddReals[] = {0.1f, -0.0f, 1e-7f, 3.4e38f, -123.5f, 1e-45f};
const std::int32_t oddInts[] = {
    std::numeric_limits<std::int32_t>::min(), -1, std::numeric_limits<std::int32_t>::max(), 7, 0, -65536};
const std::string oddTexts[] = {
    "",  "say \"hi\", {then} \\ go;\r\nnext\tline \xC3\xA9\xFF", std::string(300, 'x') + "\x80", "a/b//c=d#e",
    "0",
};

template <typename T, std::size_t n>
const T& pick(const T (&values)[n], std::size_t variant, std::size_t field) {
  return values[(variant + field) % n];
}

String textOf(const std::string& bytes) {
  return String::fromBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

// The descriptor's slot of its kind holding an odd value; false for the
// kinds that carry no value the copy can set.
bool oddValue(FieldDescriptor& d, std::size_t variant, std::size_t field) {
  const String text = textOf(pick(oddTexts, variant, field));
  const float real = pick(oddReals, variant, field);
  const std::int32_t number = pick(oddInts, variant, field);
  switch (d.kind) {
    case FieldKind::checkBox:
      d.value.boolValue = d.value.boolValue != 0 ? 0 : 1;
      return true;
    case FieldKind::real:
      d.value.realValue = real;
      return true;
    case FieldKind::integer:
      d.value.intValue = number;
      return true;
    case FieldKind::text:
      d.textValue = text;
      return true;
    case FieldKind::color:
      d.colour = ColorVector{real, -real, pick(oddReals, variant + 1, field)};
      return true;
    case FieldKind::colorRemap:
      d.colourRemap.color = ColorVector{real, 0.5f, -real};
      d.colourRemap.blend = pick(oddReals, variant + 2, field);
      d.colourRemap.desaturation = -real;
      return true;
    case FieldKind::inventory:
      d.entries = {InventoryEntry{text, number, -number / 2}};
      return true;
    case FieldKind::sprite:
      d.spriteValue = text;
      return true;
    case FieldKind::choice:
      // Another entry of the list, or a text outside it.
      d.choiceValue =
          d.choices.empty() || variant % 2 != 0 ? text : d.choices[(variant + field) % d.choices.size()];
      return true;
    case FieldKind::pathText:
      d.text16Value = text;
      return true;
    case FieldKind::player:
      d.playerValue =
          PlayerSelection{static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(255 - field)};
      return true;
    case FieldKind::qualifiedNumber:
      d.qualifiedNumber =
          QualifiedNumber{static_cast<std::uint8_t>(field % 3), static_cast<std::int16_t>(number),
                          static_cast<std::int16_t>(-32768)};
      return true;
    case FieldKind::unit:
      d.text19Value = text;
      return true;
    case FieldKind::quantityType:
      d.pairFirst = text;
      d.pairSecond = textOf(pick(oddTexts, variant + 1, field));
      return true;
    case FieldKind::zone:
      d.zoneValue = text;
      return true;
    case FieldKind::modifier:
      d.modifierValue = ModifierValue{static_cast<std::uint8_t>(number), static_cast<std::int16_t>(number),
                                      static_cast<std::int16_t>(-32768)};
      return true;
    case FieldKind::random:
      d.randomRange = RandomRange{static_cast<std::int16_t>(number), 32767};
      return true;
    case FieldKind::missionFile:
      d.text25Value = text;
      return true;
    case FieldKind::soundFile:
      d.text26Value = text;
      return true;
    default:
      // Markers, fields without an editor form, and entity paths: a path
      // copied in loads its file, which this data folder does not hold.
      return false;
  }
}

// Sets every field the sheet shows to an odd value; the number set.
int scatterFields(Entity& entity, std::size_t variant) {
  EntityStream describing;
  describing.describe(entity, {}, 0, false);
  const std::vector<FieldDescriptor> sheet = describing.descriptors;
  int set = 0;
  for (std::size_t i = 0; i < sheet.size(); ++i) {
    FieldDescriptor source = sheet[i];
    if (!oddValue(source, variant, i)) continue;
    FieldDescriptor previous;
    EntityStream copying;
    copying.copyField(entity, static_cast<std::int32_t>(i), 0, &source, &previous, false);
    ++set;
  }
  return set;
}

// The names of the records that differ between two tagged blocks, in
// order: changed, left out or added.
std::set<std::string> changedRecords(const std::string& before, const std::string& after) {
  std::map<std::string, std::string> a;
  std::map<std::string, std::string> b;
  for (const auto& r : estream_test::taggedRecords(before))
    a[r.name] = std::to_string(r.type) + ":" + r.payload;
  for (const auto& r : estream_test::taggedRecords(after))
    b[r.name] = std::to_string(r.type) + ":" + r.payload;
  std::set<std::string> out;
  for (const auto& [name, payload] : a)
    if (!b.contains(name) || b[name] != payload) out.insert(name);
  for (const auto& [name, payload] : b)
    if (!a.contains(name)) out.insert(name);
  return out;
}

// The tagged block of an entity file: after its header and class name.
std::string fieldsOfFile(const std::string& file) {
  const std::size_t header = std::string("<entity>").size() + 3;
  if (file.size() < header + 4) return std::string();
  std::uint32_t length = 0;
  std::memcpy(&length, file.data() + header, 4);
  return file.substr(std::min(file.size(), header + 4 + length));
}

std::string joined(const std::set<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += "[" + n + "]";
  return out;
}

// The value a sheet entry shows, as bytes: floats by their bits, so that a
// sign of zero counts.
template <typename T>
std::string bitsOf(const T& value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

std::string shownValue(const FieldDescriptor& d) {
  const auto text = [](const String& t) { return std::string(t.text(), t.length()); };
  switch (d.kind) {
    case FieldKind::checkBox:
      return bitsOf(d.value.boolValue);
    case FieldKind::real:
      return bitsOf(d.value.realValue);
    case FieldKind::integer:
      return bitsOf(d.value.intValue);
    case FieldKind::color:
      return bitsOf(d.colour.r) + bitsOf(d.colour.g) + bitsOf(d.colour.b);
    case FieldKind::colorRemap:
      return bitsOf(d.colourRemap.color.r) + bitsOf(d.colourRemap.color.g) + bitsOf(d.colourRemap.color.b) +
             bitsOf(d.colourRemap.blend) + bitsOf(d.colourRemap.desaturation);
    case FieldKind::inventory: {
      std::string out;
      for (const InventoryEntry& e : d.entries)
        out += text(e.entPath) + bitsOf(e.count) + bitsOf(e.nonLootableCount) + "|";
      return out;
    }
    case FieldKind::player:
      return bitsOf(d.playerValue.mode) + bitsOf(d.playerValue.playerIndex);
    case FieldKind::qualifiedNumber:
      return bitsOf(d.qualifiedNumber.mode) + bitsOf(d.qualifiedNumber.first) +
             bitsOf(d.qualifiedNumber.second);
    case FieldKind::quantityType:
      return text(d.pairFirst) + "|" + text(d.pairSecond);
    case FieldKind::modifier:
      return bitsOf(d.modifierValue.operation) + bitsOf(d.modifierValue.minimum) +
             bitsOf(d.modifierValue.maximum);
    case FieldKind::random:
      return bitsOf(d.randomRange.minimum) + bitsOf(d.randomRange.maximum);
    default:
      return text(d.textValue) + "|" + text(d.spriteValue) + "|" + text(d.choiceValue) + "|" +
             text(d.pathValue) + "|" + text(d.text16Value) + "|" + text(d.text19Value) + "|" +
             text(d.zoneValue) + "|" + text(d.text25Value) + "|" + text(d.text26Value);
  }
}

// The names of the sheet entries whose values differ between two entities
// of one class.
std::set<std::string> changedValues(Entity& before, Entity& after) {
  EntityStream first;
  first.describe(before, {}, 0, false);
  EntityStream second;
  second.describe(after, {}, 0, false);
  std::set<std::string> out;
  const std::size_t n = std::min(first.descriptors.size(), second.descriptors.size());
  for (std::size_t i = 0; i < n; ++i)
    if (shownValue(first.descriptors[i]) != shownValue(second.descriptors[i]))
      out.insert(first.descriptors[i].name.text());
  if (first.descriptors.size() != second.descriptors.size()) out.insert("(sheet length)");
  return out;
}

// Fields whose reader takes an odd value as damage and stores a working
// one instead: such a field may change on the first read, never after it.
bool correctedOnRead(const std::string& className, const std::string& field) {
  static const std::set<std::pair<std::string, std::string>> corrected = {
      {"Light", "Rate of change (ms)"},  // held to the least step
      {"AmbientFX", "Minimum Time"},     // no time below zero
      {"AmbientFX", "Maximum Time"},
  };
  // An actor out cold for a time below zero would never wake.
  if (field == "UnconciousTime") return true;
  return corrected.contains({className, field});
}

// The class the registry tests register to refuse its own writes.
bool writesOnPurposeBroken(const std::string& className) { return className == "TestBrokenWriter"; }

TEST(EntityClassRoundTrip, EveryFieldOfEveryClassReadsBackAsWritten) {
  ReportCapture reports;  // what the odd values make the classes say
  int classes = 0;
  // Three spreads of the odd values over the fields, then one more with
  // the saved-game additions.
  for (std::size_t variant = 0; variant < 4; ++variant) {
    const bool savedGame = variant == 3;
    const SavedGameScope scope(savedGame);
    ItemWorld w;
    buildClassNameTable();
    for (Entity::ClassType* type : entityRegistry()) {
      const std::string className = type->getName().text();
      if (writesOnPurposeBroken(className)) continue;
      Entity* written = type->create(true);
      if (written == nullptr) continue;
      SCOPED_TRACE(className + " variant " + std::to_string(variant) + (savedGame ? " saved game" : ""));
      if (variant == 0 && !savedGame) ++classes;
      scatterFields(*written, variant);
      const std::string first = estream_test::writeBlock(*written);

      Entity* read = type->create(true);
      ASSERT_NE(read, nullptr);
      EXPECT_TRUE(estream_test::readBlock(*read, first));
      const std::string second = estream_test::writeBlock(*read);
      for (const std::string& field : changedRecords(first, second))
        EXPECT_TRUE(correctedOnRead(className, field)) << field;
      // Values left out as equal to their defaults come back as those.
      for (const std::string& field : changedValues(*written, *read))
        EXPECT_TRUE(correctedOnRead(className, field)) << field;

      Entity* again = type->create(true);
      ASSERT_NE(again, nullptr);
      EXPECT_TRUE(estream_test::readBlock(*again, second));
      EXPECT_EQ(joined(changedRecords(second, estream_test::writeBlock(*again))), "");
      EXPECT_TRUE(estream_test::writeBlock(*again) == second);
      EXPECT_TRUE(estream_test::writeBlock(*again, false) == estream_test::writeBlock(*read, false));

      // The entity file of the entity read, with what it owns embedded,
      // through the registry and the post-load, which may settle the
      // state the fields leave (a broken door closes, a think is set on
      // this World's clock): once settled, a file reads back as written.
      EntityHandle loaded = entity_test::readEntityFileBytes(entity_test::entityFileBytes(read->handle));
      ASSERT_TRUE(loaded.isValid());
      const std::string settled = entity_test::entityFileBytes(loaded);
      EntityHandle reloaded = entity_test::readEntityFileBytes(settled);
      ASSERT_TRUE(reloaded.isValid());
      EXPECT_EQ(
          joined(changedRecords(fieldsOfFile(settled), fieldsOfFile(entity_test::entityFileBytes(reloaded)))),
          "");
      reloaded.get()->destroy();
      loaded.get()->destroy();
      again->destroy();
      read->destroy();
      written->destroy();
    }
  }
  // Every class of the game is linked into this program.
  EXPECT_GT(classes, 50);
}

}  // namespace
