#pragma once
// One entry of an editor's property sheet: what a record's field is called,
// which editor form shows it (its kind) and its value in the slot of that
// kind. The entity stream fills descriptors when it describes a record and
// exchanges one slot with the record when it copies a field.
//
// The editors show each kind in a window of its own:
//   kind 9  inventory list    WInventoryWindow ("Count:", "Non Lootable Count:")
//   kind 12 choice            a pull-down list that adds choiceExtent to the
//                             layout offset below it
//   kind 16 player selection  WPlayerSelectWindow
//   kind 17 qualified number  WQualifiedNumberWindow
//   kind 18 unit              WUnitSelectWindow
//   kind 19 quantity type     WQuantityTypeWindow
//   kind 20 zone              WLocationWindow
//   kind 21 modifier value    WSetModifierWindow
//   kind 22 random range      WRandomWindow

#include <cstdint>
#include <vector>

#include "engine/image/color_vector.h"
#include "engine/string/string.h"
#include "game/entity/estream_values.h"
#include "game/entity/qualified_number.h"

// The editor form of a descriptor. Kinds 7 and 8 are not used.
enum class FieldKind : std::int32_t {
  empty = 0,  // a field with no editor form (frame, rectangle, handle list)
  group = 1,  // a group header
  checkBox = 2,
  real = 3,
  integer = 4,
  text = 5,
  color = 6,
  inventory = 9,
  colorRemap = 10,
  sprite = 11,
  choice = 12,
  entityPath = 13,
  classMarker = 14,
  pathText = 15,
  player = 16,
  qualifiedNumber = 17,
  unit = 18,
  quantityType = 19,
  zone = 20,
  modifier = 21,
  random = 22,
  missionFile = 23,
  soundFile = 24,
};

// The four-byte scalar slot: one member per kind that uses it (2, 3, 4).
struct FieldValue {
  std::uint8_t boolValue = 0;
  float realValue = 0.0f;
  std::int32_t intValue = 0;
};

class FieldDescriptor {
 public:
  FieldDescriptor() = default;

  // Makes this a choice (kind 12): its name, second text (the caption),
  // chosen text and list height, and a copy of the list of choices.
  void setChoice(const String& name, const String& chosen, const std::vector<String>& choiceList,
                 std::int32_t listHeight, const String& secondText);

  FieldKind kind = FieldKind::empty;
  String name;
  String caption;

  // The value slots; the comment gives the kinds that use each.
  FieldValue value;        // 2, 3, 4
  ColorVector colour;      // 6
  ColorRemap colourRemap;  // 10
  String textValue;        // 5
  InventoryList entries;   // 9
  String spriteValue;      // 11
  String text25Value;      // 23
  String text26Value;      // 24
  String choiceValue;      // 12, with choiceExtent and choices
  std::int32_t choiceExtent = 0;
  std::vector<String> choices;
  String pathValue;                                                  // 13
  String text16Value;                                                // 15
  PlayerSelection playerValue{1, 0};                                 // 16
  QualifiedNumber qualifiedNumber{QualifiedNumber::lessThan, 1, 1};  // 17
  String text19Value;                                                // 18
  String pairFirst = "Alive";                                        // 19
  String pairSecond;                                                 // 19
  String zoneValue;                                                  // 20
  ModifierValue modifierValue;                                       // 21
  RandomRange randomRange;                                           // 22
};
