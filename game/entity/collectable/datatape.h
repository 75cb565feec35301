#pragma once
// A datatape: a readable data carrier. Reading it adds a brief, a titled
// text from the running mission's text table, to the World's briefs: the
// text under its "Text Label", the title under "title_" + the label. It is
// not used up and can be read again, which then finds the brief there.

#include <cstdint>

#include "game/entity/collectable/collectable.h"

class Datatape : public Collectable {
 public:
  class ClassTypeDatatape : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "Datatape"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeDatatape classType;

  Datatape();

  ClassType& getClassType() override { return classType; }
  // The collectable defaults and an empty label.
  void initDefaults() override;
  void stream(EntityStream& stream) override;

  String getUseAction() override { return "read"; }
  bool isUsable() override { return true; }
  std::int32_t getInventoryCategory() override { return 0; }
  // Like items, and only datatapes of the same label: a stack keeps one
  // label, and a tape merged into a stack of another would lose its text.
  bool canMergeWith(EntityHandle other) override;
  // "NoInfo" when the label names no text, "AlreadyUploaded" when a brief
  // of that title is there, "InfoUploaded" when the brief is added; all
  // without a flag. A user that is neither an actor nor alive: invalid
  // target. The second argument is ignored.
  ActionResult use(EntityHandle user, EntityHandle with) override;

  String textLabel;  // "Text Label"
};
