// The editor modes: describe builds one descriptor per selected field and
// marker at its number, copy exchanges one field's value with a descriptor
// at the same number. Both count alike, so the number a property sheet
// shows is the number copy acts on.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/estream_fixtures.h"

namespace estream_test {
namespace {

struct Expected {
  FieldKind kind;
  const char* name;
};

// The template editor's sheet of EveryFieldRecord: markers, and the fields
// carrying flag 2, in walk order.
const std::vector<Expected> templateSheet = {
    {FieldKind::classMarker, "EveryFieldRecord"},
    {FieldKind::checkBox, "Flag"},
    {FieldKind::real, "Real"},
    {FieldKind::integer, "Number"},
    {FieldKind::text, "Text"},
    {FieldKind::color, "Colour"},
    {FieldKind::colorRemap, "Remap"},
    {FieldKind::sprite, "Sprite"},
    {FieldKind::choice, "Choice"},
    {FieldKind::entityPath, "EntPath"},
    {FieldKind::group, "Placement"},
    {FieldKind::empty, ""},  // frame: no editor form
    {FieldKind::empty, ""},  // ImageRect
    {FieldKind::empty, ""},  // Links
    {FieldKind::pathText, "Path"},
    {FieldKind::player, "Player"},
    {FieldKind::qualifiedNumber, "Qualified"},
    {FieldKind::unit, "Set Unit"},
    {FieldKind::quantityType, "Quantity"},
    {FieldKind::zone, "Working Zone"},
    {FieldKind::modifier, "Set Modifier"},
    {FieldKind::random, "Random"},
    {FieldKind::missionFile, "MissionFile"},
    {FieldKind::soundFile, "Sound File"},
};

// Turns a name into the number that describe gives it and copyField expects: "Flag" is 1, "Number"
// 3, "Choice" 8. An unknown name is recorded as a failure and yields 0, which keeps the callers'
// indexing in range.
std::size_t indexOf(const char* name) {
  for (std::size_t i = 0; i < templateSheet.size(); ++i)
    if (std::string(templateSheet[i].name) == name) return i;
  ADD_FAILURE() << name;
  return 0;
}

// first is how many descriptors were already there before the walk; they are skipped, not checked.
// The size must match exactly, so a surplus descriptor at the end is caught too.
void expectSheet(const std::vector<FieldDescriptor>& sheet, const std::vector<Expected>& expected,
                 std::size_t first = 0) {
  // A fatal assertion leaves only this helper. It keeps the loop from reading past a short sheet,
  // but the calling test carries on.
  ASSERT_EQ(sheet.size(), first + expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(sheet[first + i].kind, expected[i].kind);
    EXPECT_EQ(sheet[first + i].name, expected[i].name);
    EXPECT_TRUE(sheet[first + i].caption.isEmpty());
  }
}

TEST(EntityStreamDescribe, TemplateSheetNumbersMarkersAndSelectedFields) {
  EveryFieldRecord record;
  record.setSample();
  EntityStream stream;
  // The arguments are the sheet to extend, the first number to give out, and whether the placement
  // sheet is wanted instead of the template one.
  stream.describe(record, {}, 0, false);
  expectSheet(stream.descriptors, templateSheet);
  // The counter ends one past the last number given out: 24 entries take numbers 0 to 23.
  EXPECT_EQ(stream.counter, static_cast<std::int32_t>(templateSheet.size()));

  const auto& sheet = stream.descriptors;
  // A descriptor has separate slots for the different kinds of value, so each field is read from
  // the member its kind fills.
  EXPECT_EQ(sheet[indexOf("Flag")].value.boolValue, 0);
  EXPECT_EQ(sheet[indexOf("Real")].value.realValue, -2.25f);
  EXPECT_EQ(sheet[indexOf("Number")].value.intValue, -123456);
  EXPECT_EQ(sheet[indexOf("Text")].textValue, "Rusty Nail");
  EXPECT_EQ(sheet[indexOf("Colour")].colour, (ColorVector{0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(sheet[indexOf("Remap")].colourRemap, record.remap);
  EXPECT_EQ(sheet[indexOf("Sprite")].spriteValue, "sprites/characters/TribalMale.spr");
  EXPECT_EQ(sheet[indexOf("EntPath")].pathValue, "entities/characters/scout.ent");
  EXPECT_EQ(sheet[indexOf("Path")].text16Value, "maps/a.map");
  EXPECT_EQ(sheet[indexOf("Player")].playerValue, (PlayerSelection{3, 7}));
  EXPECT_EQ(sheet[indexOf("Qualified")].qualifiedNumber, record.qualified);
  EXPECT_EQ(sheet[indexOf("Set Unit")].text19Value, "Squad 2");
  EXPECT_EQ(sheet[indexOf("Quantity")].pairFirst, "Dead");
  EXPECT_EQ(sheet[indexOf("Quantity")].pairSecond, "Raiders");
  EXPECT_EQ(sheet[indexOf("Working Zone")].zoneValue, "Bunker");
  EXPECT_EQ(sheet[indexOf("Set Modifier")].modifierValue, record.modifier);
  EXPECT_EQ(sheet[indexOf("Random")].randomRange, record.random);
  EXPECT_EQ(sheet[indexOf("MissionFile")].text25Value, "missions/m01.mis");
  EXPECT_EQ(sheet[indexOf("Sound File")].text26Value, "sound/door.wav");

  // A choice goes through setChoice: chosen text, list and list height.
  const FieldDescriptor& choice = sheet[indexOf("Choice")];
  EXPECT_EQ(choice.choiceValue, "High");
  EXPECT_EQ(choice.choices, EveryFieldRecord::choiceList);
  EXPECT_EQ(choice.choiceExtent, EveryFieldRecord::choiceHeight);
}

TEST(EntityStreamDescribe, FreshDescriptorsHoldTheStartingValues) {
  EveryFieldRecord record;
  EntityStream stream;
  stream.describe(record, {}, 0, false);
  // The frame is the entry right after the "Placement" group, number 10 + 1 = 11. It has no editor
  // form, so the walk makes a descriptor for it without filling any slot, and the starting values
  // stay visible.
  const FieldDescriptor& frame = stream.descriptors[indexOf("Placement") + 1];
  EXPECT_EQ(frame.kind, FieldKind::empty);
  EXPECT_EQ(frame.colourRemap, (ColorRemap{ColorVector::white, 0.0f, 0.0f}));
  EXPECT_EQ(frame.playerValue, (PlayerSelection{1, 0}));
  EXPECT_EQ(frame.qualifiedNumber, (QualifiedNumber{QualifiedNumber::lessThan, 1, 1}));
  EXPECT_EQ(frame.pairFirst, "Alive");
  EXPECT_TRUE(frame.pairSecond.isEmpty());
  EXPECT_EQ(frame.modifierValue, ModifierValue());
  EXPECT_EQ(frame.randomRange, RandomRange());
  EXPECT_EQ(frame.choiceExtent, 0);
  EXPECT_TRUE(frame.choices.empty() && frame.entries.empty());
}

TEST(EntityStreamDescribe, PlacementSheetHasInstanceFieldsAndNoMarkers) {
  EveryFieldRecord record;
  record.setSample();
  EntityStream stream;
  // The last argument selects the placement sheet. Markers are neither listed nor counted there,
  // so "Number" is 0 and "Items" 1, while on the template sheet "Number" is 3. A number is only
  // meaningful together with the sheet it came from.
  stream.describe(record, {}, 0, true);
  expectSheet(stream.descriptors, {{FieldKind::integer, "Number"}, {FieldKind::inventory, "Items"}});
  EXPECT_EQ(stream.descriptors[1].entries, record.items);
}

TEST(EntityStreamDescribe, StartsFromTheGivenSheetAtTheGivenNumber) {
  std::vector<FieldDescriptor> before(2);
  before[0].name = "outer 0";
  before[1].name = "outer 1";
  EveryFieldRecord record;
  EntityStream stream;
  // The walk appends to the two given descriptors and numbers from 2, so descriptor index and
  // number stay equal: the class marker lands at 2 and the sheet ends with 26 entries.
  stream.describe(record, before, 2, false);
  EXPECT_EQ(stream.descriptors[0].name, "outer 0");
  EXPECT_EQ(stream.descriptors[1].name, "outer 1");
  expectSheet(stream.descriptors, templateSheet, 2);
}

TEST(EntityStreamCopy, ExchangesOneFieldAtItsNumber) {
  EveryFieldRecord record;
  record.setSample();
  EntityStream describing;
  describing.describe(record, {}, 0, false);

  // Every field with a slot takes its sheet entry's value back unchanged,
  // and gives its old value to the target.
  for (std::size_t i = 0; i < describing.descriptors.size(); ++i) {
    SCOPED_TRACE(i);
    FieldDescriptor target;
    EntityStream copying;
    copying.copyField(record, static_cast<std::int32_t>(i), 0, &describing.descriptors[i], &target, false);
    EXPECT_EQ(copying.counter, describing.counter);  // markers and fields count alike
  }
  // A second, untouched sample gives the values to compare with, since record itself has been
  // written to by the loop.
  EveryFieldRecord sample;
  sample.setSample();
  EXPECT_EQ(record.number, sample.number);
  EXPECT_EQ(record.zone, sample.zone);

  FieldDescriptor source;
  source.value.intValue = 99;
  FieldDescriptor target;
  EntityStream copying;
  // The exchange goes both ways: 99 moves from source into the record, and the record's old
  // -123456 moves into target.
  copying.copyField(record, static_cast<std::int32_t>(indexOf("Number")), 0, &source, &target, false);
  EXPECT_EQ(record.number, 99);
  EXPECT_EQ(target.value.intValue, -123456);
  EXPECT_EQ(target.kind, FieldKind::empty);  // only the slot moves
}

TEST(EntityStreamCopy, ChoiceExchangesOnlyItsChosenText) {
  EveryFieldRecord record;
  record.setSample();
  FieldDescriptor source;
  source.choiceValue = "Low";
  // Both descriptors bring a list of their own, to show that a choice moves its text alone. The
  // source's list is not taken over, and the target keeps its list and its height of 3.
  source.choices = {"elsewhere"};
  FieldDescriptor target;
  target.choices = {"kept"};
  target.choiceExtent = 3;
  EntityStream copying;
  copying.copyField(record, static_cast<std::int32_t>(indexOf("Choice")), 0, &source, &target, false);
  EXPECT_EQ(record.choice, "Low");
  EXPECT_EQ(target.choiceValue, "High");
  EXPECT_EQ(target.choices, std::vector<String>{"kept"});
  EXPECT_EQ(target.choiceExtent, 3);
}

TEST(EntityStreamCopy, FieldsWithoutASlotExchangeNothingButCount) {
  EveryFieldRecord record;
  record.setSample();
  // A copy taken before the pass, because the frame must be compared with what it held before
  // number 11 was asked for.
  const Matrix34 frameBefore = record.frame;
  FieldDescriptor source;
  source.textValue = "should not land";
  FieldDescriptor target;
  EntityStream copying;
  const auto frameIndex = static_cast<std::int32_t>(indexOf("Placement") + 1);
  copying.copyField(record, frameIndex, 0, &source, &target, false);
  EXPECT_TRUE(record.frame.r == frameBefore.r && record.frame.t == frameBefore.t);
  EXPECT_EQ(copying.counter, static_cast<std::int32_t>(templateSheet.size()));

  // A text code without a slot in the string field: nothing moves either.
  String odd = "odd";
  // The template flag makes the walk select this field, so it takes number 0 even though its type
  // code has no slot. Describe and copy must agree on that, or every field after it would be off
  // by one.
  FieldsOf fields(
      [&](EntityStream& s) { s.stringField("Odd", odd, "", StreamType::none, FieldFlags::classTemplate); });
  EntityStream oddCopy;
  oddCopy.copyField(fields, 0, 0, &source, &target, false);
  EXPECT_EQ(odd, "odd");
  EXPECT_EQ(oddCopy.counter, 1);
  EntityStream oddDescribe;
  // Describing still yields one descriptor, of kind empty, which matches the counter of 1 from the
  // copy above.
  oddDescribe.describe(fields, {}, 0, false);
  ASSERT_EQ(oddDescribe.descriptors.size(), 1u);
  EXPECT_EQ(oddDescribe.descriptors[0].kind, FieldKind::empty);
}

TEST(EntityStreamCopy, PlacementNumbersSkipMarkers) {
  EveryFieldRecord record;
  record.setSample();
  FieldDescriptor source;
  source.entries = {{"y", 1, 1}};
  FieldDescriptor target;
  EntityStream copying;
  // On the placement sheet number 1 is "Items"; on the template sheet the same number would be
  // "Flag". The sample's two items go to the target, and the counter stops at 2 because markers
  // are not counted.
  copying.copyField(record, 1, 0, &source, &target, true);
  EXPECT_EQ(record.items, (InventoryList{{"y", 1, 1}}));
  EXPECT_EQ(target.entries.size(), 2u);
  EXPECT_EQ(copying.counter, 2);
}

TEST(EntityStreamCopy, QuantityTypeExchangesBothTexts) {
  EveryFieldRecord record;
  record.setSample();
  FieldDescriptor source;
  source.pairFirst = "Alive";
  source.pairSecond = "Guards";
  FieldDescriptor target;
  EntityStream copying;
  // Both texts belong to one field at number 18, so a single pass has to move them together.
  // Moving one alone would leave "Alive" paired with "Raiders".
  copying.copyField(record, static_cast<std::int32_t>(indexOf("Quantity")), 0, &source, &target, false);
  EXPECT_EQ(record.quantity, QuantityType("Alive", "Guards"));
  EXPECT_EQ(target.pairFirst, "Dead");
  EXPECT_EQ(target.pairSecond, "Raiders");
}

}  // namespace
}  // namespace estream_test
