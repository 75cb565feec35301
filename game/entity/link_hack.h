#pragma once
// The self-test classes of the entity stream: LinkHack, a registered entity
// class whose record names one field of nearly every kind, and TestClass, a
// minimal nested record. Together they exercise the whole field machinery
// (tagged read and write, the checksum form, copy and describe) with known
// defaults. No mission or menu makes them; the class is reached only by its
// name, through the registry and entity files.

#include <cstdint>

#include "engine/image/rect.h"
#include "engine/math/matrix34.h"
#include "game/entity/entity.h"

class TestClass : public EntityStreamStruct {
 public:
  static constexpr std::int32_t streamDefault = 13;

  explicit TestClass(std::int32_t value = streamDefault) : test(value) {}

  // Group "struct", then "test".
  void stream(EntityStream& stream) override;

  std::int32_t test;
};

class LinkHack : public Entity {
 public:
  class ClassTypeLinkHack : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "LinkHack"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeLinkHack classType;

  // The choices of "lsttest" and the height of their list.
  static const std::vector<String>& listChoices();
  static constexpr std::int32_t listChoiceExtent = 100;
  // The value the nested record holds from construction.
  static constexpr std::int32_t structTestValue = 3089;

  LinkHack();

  ClassType& getClassType() override { return classType; }
  // The entity's defaults, then each field's value after initialisation,
  // most of them away from their stream defaults.
  void initDefaults() override;
  // Only LinkHack's own fields; the entity's base fields are left out.
  void stream(EntityStream& stream) override;

  std::int32_t test = 10;
  bool btest = true;
  float rtest = 3.5f;
  ColorVector ctest = ColorVector::blue;
  ColorRemap sgtest;
  String sttest = "def";
  String sprtest;
  InventoryList invtest;
  String lsttest = "op2";
  TestClass structTest{structTestValue};
  Rect r2Test;
  Matrix34 frameTest;
  QualifiedNumber qualifiedNumber{QualifiedNumber::lessThan, 1, 1};
  PlayerSelection player{1, 0};
};
