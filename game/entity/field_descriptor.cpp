/*
 * Fills a descriptor as a choice, leaving the slots of other kinds untouched.
 */
#include "game/entity/field_descriptor.h"

void FieldDescriptor::setChoice(const String& name, const String& chosen,
                                const std::vector<String>& choiceList, std::int32_t listHeight,
                                const String& secondText) {
  kind = FieldKind::choice;
  this->name = name;
  caption = secondText;
  // Stored without a lookup, so the text may be absent from choiceList.
  choiceValue = chosen;
  choiceExtent = listHeight;
  choices = choiceList;
}
