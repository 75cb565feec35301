// The self-test classes: LinkHack's stream defaults against its values
// after initialisation, a written LinkHack read back into another, its
// block without the fields at their defaults, the checksum form of equal
// LinkHacks, what the editors list, the throw-away handle list, and the
// class reached by name through the registry and an entity file.

#include "game/entity/link_hack.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/entity/entity_registry.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/entity_fixtures.h"
#include "tests/support/estream_fixtures.h"
#include "tests/support/little_endian.h"

namespace {

using estream_test::namesOf;
using estream_test::readBlock;
using estream_test::taggedRecords;
using estream_test::writeBlock;
using little_endian::ByteBuilder;

LinkHack& make() { return *static_cast<LinkHack*>(LinkHack::classType.create(true)); }

// Every LinkHack field, for comparisons that name what differs.
void expectSameFields(const LinkHack& a, const LinkHack& b) {
  EXPECT_EQ(a.test, b.test);
  EXPECT_EQ(a.btest, b.btest);
  EXPECT_EQ(a.rtest, b.rtest);
  EXPECT_EQ(a.ctest, b.ctest);
  EXPECT_EQ(a.sgtest, b.sgtest);
  EXPECT_EQ(a.sttest, b.sttest);
  EXPECT_EQ(a.sprtest, b.sprtest);
  EXPECT_EQ(a.invtest, b.invtest);
  EXPECT_EQ(a.lsttest, b.lsttest);
  EXPECT_EQ(a.structTest.test, b.structTest.test);
  EXPECT_EQ(a.r2Test, b.r2Test);
  EXPECT_TRUE(a.frameTest.r == b.frameTest.r);
  EXPECT_TRUE(a.frameTest.t == b.frameTest.t);
  EXPECT_EQ(a.qualifiedNumber, b.qualifiedNumber);
  EXPECT_EQ(a.player, b.player);
}

// Every field away from its value after initialisation, and all but the
// flag (which has two values) away from its stream default.
void setSample(LinkHack& h) {
  h.test = -77;
  h.btest = true;
  h.rtest = -1.25f;
  h.ctest = ColorVector{0.1f, 0.2f, 0.3f};
  h.sgtest = ColorRemap{ColorVector{0.25f, 0.75f, 1.0f}, 0.125f, 0.875f};
  h.sttest = "changed";
  h.sprtest = "sprites/characters/TribalMale.spr";
  h.invtest = {{"entities/weapons/knife.ent", 3, 1}};
  h.lsttest = "op3";
  h.structTest.test = -5;
  h.r2Test = Rect(1, 2, 30, 40);
  h.frameTest.r.setRotationY(0.75f);
  h.frameTest.t = Vec3{4.0f, 5.0f, -6.0f};
  h.qualifiedNumber = QualifiedNumber{QualifiedNumber::equalTo, -3, 12};
  h.player = PlayerSelection{2, 5};
}

TEST(LinkHack, StreamDefaultsAndTheValuesAfterInitialisation) {
  const LinkHack constructed;
  EXPECT_EQ(constructed.className, "LinkHack");
  EXPECT_EQ(constructed.test, 10);
  EXPECT_TRUE(constructed.btest);
  EXPECT_EQ(constructed.rtest, 3.5f);
  EXPECT_EQ(constructed.ctest, (ColorVector{0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(constructed.sgtest, ColorRemap());
  EXPECT_EQ(constructed.sttest, "def");
  EXPECT_EQ(constructed.lsttest, "op2");
  EXPECT_EQ(constructed.structTest.test, 3089);
  EXPECT_EQ(constructed.qualifiedNumber, (QualifiedNumber{0, 1, 1}));
  EXPECT_EQ(constructed.player, (PlayerSelection{1, 0}));
  EXPECT_EQ(TestClass().test, 13);

  WorldScope scope;
  LinkHack& fresh = make();
  EXPECT_TRUE(fresh.handle.isValid());
  EXPECT_EQ(fresh.test, 5);
  EXPECT_FALSE(fresh.btest);
  EXPECT_EQ(fresh.rtest, 4.03f);
  EXPECT_NE(fresh.ctest, ColorVector::blue);
  EXPECT_NE(fresh.sgtest, ColorRemap());
  EXPECT_TRUE(fresh.sgtest.blend == 1.0f || fresh.sgtest.desaturation == 1.0f);
  EXPECT_TRUE(fresh.sgtest.blend == 0.5f || fresh.sgtest.desaturation == 0.5f);
  EXPECT_EQ(fresh.sttest, "string test");
  EXPECT_TRUE(fresh.sprtest.isEmpty());
  EXPECT_TRUE(fresh.invtest.empty());
  EXPECT_EQ(fresh.lsttest, "op1");
  EXPECT_EQ(fresh.structTest.test, 3089);
  EXPECT_EQ(fresh.qualifiedNumber, (QualifiedNumber{0, 1, 1}));
  EXPECT_EQ(fresh.player, (PlayerSelection{1, 0}));
}

TEST(LinkHack, AFreshOneReadsBackIntoAnotherWithoutItsDefaults) {
  WorldScope scope;
  LinkHack& written = make();
  const std::string block = writeBlock(written);

  // In the stream's order; the fields at their stream defaults are left
  // out, the nested record never is.
  const auto records = taggedRecords(block);
  EXPECT_EQ(namesOf(records), (std::vector<std::string>{"structTest", "lsttest", "test", "btest", "rtest",
                                                        "ctest", "sgtest", "sttest", "esbin"}));
  const std::vector<std::int32_t> types = {11, 9, 3, 1, 2, 5, 6, 4, 11};
  for (std::size_t i = 0; i < records.size() && i < types.size(); ++i)
    EXPECT_EQ(records[i].type, types[i]) << i;
  EXPECT_EQ(records[2].payload, ByteBuilder().i32(5).bytes());
  EXPECT_EQ(records[4].payload, ByteBuilder().f32(4.03f).bytes());

  // A second one, every field changed, takes every value of the first.
  LinkHack& read = make();
  setSample(read);
  ASSERT_TRUE(readBlock(read, block));
  expectSameFields(read, written);
  EXPECT_EQ(writeBlock(read), block);
}

TEST(LinkHack, EveryFieldKindSurvivesARoundTrip) {
  WorldScope scope;
  LinkHack& written = make();
  setSample(written);
  const std::string block = writeBlock(written);
  EXPECT_EQ(namesOf(taggedRecords(block)),
            (std::vector<std::string>{"structTest", "lsttest", "test", "rtest", "ctest", "sgtest", "sttest",
                                      "sprtest", "invtest", "frameTest", "r2Test", "player",
                                      "qualifiedNumber", "esbin"}));
  LinkHack& read = make();
  ASSERT_TRUE(readBlock(read, block));
  expectSameFields(read, written);
}

TEST(LinkHack, EqualOnesHaveTheSameChecksumForm) {
  WorldScope scope;
  LinkHack& a = make();
  LinkHack& b = make();
  // The entity's own fields are not LinkHack's to stream.
  b.internalName = "Another";
  b.entPath = "entities/other.ent";
  b.position = Vec3{10.0f, 0.0f, 3.0f};
  const std::string checksum = writeBlock(a, false);
  EXPECT_EQ(writeBlock(b, false), checksum);
  EXPECT_EQ(writeBlock(b), writeBlock(a));

  // Nested records are no part of the checksum form; every other field is.
  b.structTest.test = 1;
  EXPECT_EQ(writeBlock(b, false), checksum);
  b.r2Test.right = 1;
  EXPECT_NE(writeBlock(b, false), checksum);
}

TEST(LinkHack, TheEditorsListTheFieldsOfTheirKind) {
  WorldScope scope;
  LinkHack& h = make();
  const struct {
    bool instanceSelector;
    std::vector<std::string> names;
  } editors[] = {
      // The template editor: the nested record's group and field continue
      // the numbering; "frameTest", "r2Test" and "invlinks" are in none.
      {false,
       {"struct", "test", "lsttest", "test", "btest", "rtest", "testgropu", "ctest", "sgtest", "sttest",
        "sprtest", "invtest", "player", "qualifiedNumber"}},
      // The placement editor: the instance fields, no markers.
      {true, {"test", "btest"}},
  };
  for (const auto& editor : editors) {
    SCOPED_TRACE(editor.instanceSelector);
    EntityStream stream;
    stream.describe(h, {}, 0, editor.instanceSelector);
    std::vector<std::string> names;
    for (const FieldDescriptor& d : stream.descriptors) names.push_back(d.name.text());
    EXPECT_EQ(names, editor.names);
    if (editor.instanceSelector) continue;
    const FieldDescriptor& list = stream.descriptors[2];
    EXPECT_EQ(list.kind, FieldKind::choice);
    EXPECT_EQ(list.choiceValue, "op1");
    EXPECT_EQ(list.choices, (std::vector<String>{"op1", "op2", "op3"}));
    EXPECT_EQ(list.choiceExtent, 100);
    EXPECT_EQ(stream.descriptors[1].value.intValue, 3089);
  }
}

TEST(LinkHack, StoredLinksReadIntoAThrowAwayList) {
  WorldScope scope;
  LinkHack& plain = make();
  const std::string withoutLinks = writeBlock(plain);

  // The same record with handles under "invlinks".
  LinkHack& source = make();
  estream_test::FieldsOf withLinks([&](EntityStream& s) {
    source.stream(s);
    EntityHandleList links = {source.handle, plain.handle, EntityHandle(7, 3)};
    s.handleListField("invlinks", links, EntityHandleList(), 0);
  });
  const std::string block = writeBlock(withLinks);
  ASSERT_NE(namesOf(taggedRecords(block)), namesOf(taggedRecords(withoutLinks)));

  LinkHack& read = make();
  ASSERT_TRUE(readBlock(read, block));
  expectSameFields(read, plain);
  EXPECT_EQ(writeBlock(read), withoutLinks);
}

TEST(LinkHack, ReachedByItsClassNameThroughTheRegistryAndAnEntityFile) {
  EXPECT_EQ(LinkHack::classType.getName(), "LinkHack");
  EXPECT_EQ(LinkHack::classType.getFlags(), 0u);
  const std::int32_t number = findClassIndex("LinkHack");
  ASSERT_GE(number, 0);
  EXPECT_EQ(entityRegistry()[static_cast<std::size_t>(number)], &LinkHack::classType);
  EXPECT_EQ(LinkHack::classType.classIndex, number + 1);

  WorldScope scope;
  entity_test::DataTree tree;
  std::filesystem::create_directories(tree.root() / "entities");
  LinkHack& saved = make();
  setSample(saved);
  ASSERT_TRUE(saveEntityFile("entities/linkhack.ent", saved.handle));
  const std::string file = tree.read("entities/linkhack.ent");
  const std::string head = ByteBuilder().header("<entity>", 2).string("LinkHack").bytes();
  EXPECT_EQ(file.substr(0, head.size()), head);

  EntityHandle loaded = loadEntityFile("entities/linkhack.ent");
  ASSERT_TRUE(loaded.isValid());
  auto* again = dynamic_cast<LinkHack*>(loaded.get());
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, &saved);
  expectSameFields(*again, saved);
}

}  // namespace
