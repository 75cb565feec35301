// Entity copies (cloneEntity) hand their attribute records over instead of
// writing and reading their bytes. The copy must stay exactly what the
// bytes made of it: a copy writes the bytes its source writes (items and
// actors with fields off their defaults, their inventories, templates and
// overrides, inside and outside saved games), and a record handed over
// equals the one read from the source's bytes even for values the named
// fields change on the way (a "sex" without a text, the four robot slots
// under one name, either letter-case rule).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/file/string_file.h"
#include "engine/string/string.h"
#include "game/core/attributes.h"
#include "game/entity/entity_registry.h"
#include "game/entity/estream.h"
#include "game/world/world.h"
#include "tests/game/entity/actor_fixture.h"
#include "tests/support/entity_fixtures.h"
#include "tests/support/item_fixtures.h"

namespace {

// The global switches a copy may run under, back as they were.
class CloneSwitches {
 public:
  CloneSwitches(bool savedGame, bool overriding, std::int32_t caseRule)
      : savedGame_(savedGame), overriding_(entityOverride), caseRule_(String::caseSensitive) {
    entityOverride = overriding;
    String::caseSensitive = caseRule;
  }
  ~CloneSwitches() {
    entityOverride = overriding_;
    String::caseSensitive = caseRule_;
  }
  CloneSwitches(const CloneSwitches&) = delete;
  CloneSwitches& operator=(const CloneSwitches&) = delete;

 private:
  SavedGameScope savedGame_;
  bool overriding_;
  std::int32_t caseRule_;
};

// Every value of the record off its default, from a small generator of the
// test's own, with the odd values the named fields change when asked.
void scatterAttributes(Attributes& a, std::uint32_t seed, bool oddValues) {
  std::uint32_t state = seed;
  auto next = [&state]() {
    state = state * 1664525u + 1013904223u;
    return static_cast<std::int32_t>(state >> 20) - 2048;
  };
  a.temporaryEffect = (seed & 1) != 0;
  a.levSincePerk = next();
  for (auto& v : a.stats.values) v = next();
  for (auto& v : a.traits.values) v = next();
  for (auto& v : a.derived.values) v = next();
  for (auto& v : a.skills.values) v = next();
  for (auto& v : a.perks.values) v = next();
  for (auto& v : a.chems.values) v = next();
  for (std::size_t i = 0; i < Skills::count; ++i) a.skills.tags[i] = (next() & 1) != 0;
  for (std::size_t i = 0; i < OTraits::count; ++i) a.oTraits.flags[i] = (next() & 1) != 0;
  a.perks.values[7] = 0;
  a.stats.values[2] = 0;
  if (oddValues) {
    a.traits.values[Traits::sex] = 7;
    a.oTraits.flags[OTraits::skimrod1] = false;
    a.oTraits.flags[OTraits::skimrod2] = false;
    a.oTraits.flags[OTraits::skimrod3] = true;
    a.oTraits.flags[OTraits::skimrod4] = false;
  } else {
    a.traits.values[Traits::sex] = 2;
    a.traits.values[Traits::race] = 0;
    for (std::size_t i = OTraits::skimrod1; i <= OTraits::skimrod4; ++i) a.oTraits.flags[i] = true;
  }
}

std::string cloneTestBytes(EntityStreamStruct& record) {
  return entity_test::written([&](BOStream& out) { writeEntityFields(record, out, true); });
}

// The copy as the bytes make it, with no record handed over: the source
// written and read into a fresh entity of its class, as a copy does.
Entity* byteCopy(Entity& source, bool overriding) {
  const bool savedCloning = entityCloning;
  entityCloning = true;
  entityOverride = overriding;
  const std::string bytes = cloneTestBytes(source);
  Entity* copy = source.getClassType().create(true);
  const bool read = item_test::readTagged(*copy, bytes);
  entityOverride = false;
  entityCloning = savedCloning;
  EXPECT_TRUE(read);
  return copy;
}

struct CloneCase {
  const char* what;
  bool savedGame;
  bool overriding;
  std::int32_t caseRule;
};

const CloneCase cloneCases[] = {
    {"plain", false, false, 0},
    {"exact letter case", false, false, 1},
    {"saved game", true, false, 0},
    {"template override", false, true, 0},
};

TEST(EntityCloneHandOver, AHandedOverRecordEqualsTheOneReadFromTheSourcesBytes) {
  for (const CloneCase& c : cloneCases) {
    for (const bool odd : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (odd ? ", odd values" : ""));
      const CloneSwitches switches(c.savedGame, c.overriding, c.caseRule);
      Attributes source;
      scatterAttributes(source, odd ? 7u : 8u, odd);
      Attributes fromBytes;
      fromBytes.traits.values[Traits::race] = 3;  // not streamed: stays
      ASSERT_TRUE(item_test::readTagged(fromBytes, cloneTestBytes(source)));
      Attributes handed;
      handed.traits.values[Traits::race] = 3;
      EntityStream stream;
      ASSERT_TRUE(handed.copyStreamedFields(source, stream));
      EXPECT_TRUE(handed == fromBytes);
      EXPECT_EQ(handed.levSincePerk, fromBytes.levSincePerk);
      EXPECT_EQ(cloneTestBytes(handed), cloneTestBytes(fromBytes));
      // Another kind of record is not taken.
      Stats other;
      EXPECT_FALSE(handed.copyStreamedFields(other, stream));
    }
  }
}

TEST(EntityCloneHandOver, AnItemsCopyWritesTheBytesOfItsSource) {
  for (const CloneCase& c : cloneCases) {
    SCOPED_TRACE(c.what);
    item_test::ItemWorld w;
    const CloneSwitches switches(c.savedGame, false, c.caseRule);
    item_test::TestItem& item = w.testItem("Laser rifle", 5);
    item.weight = 4.5f;
    // A template read leaves the non-lootable part alone: the copy keeps
    // its own then.
    item.nonLootableCount = c.overriding ? 0 : 2;
    item.valueBase = 700;
    item.rankRequired = 3;
    item.lootable = false;
    item.rounds = 12;
    item.tagName = "rifle";
    item.entPath = "entities/rifle.ent";
    item.overridden = 1;
    scatterAttributes(item.requirements, 11u, false);
    scatterAttributes(item.effect, 12u, false);
    entityOverride = c.overriding;
    EntityHandle copy = cloneEntity(item);
    entityOverride = false;
    ASSERT_TRUE(copy.isValid());
    auto* made = static_cast<item_test::TestItem*>(copy.get());
    EXPECT_EQ(made->rounds, 12);
    EXPECT_EQ(made->overridden, 1);
    EXPECT_TRUE(made->requirements == item.requirements);
    EXPECT_TRUE(made->effect == item.effect);
    EXPECT_TRUE(cloneTestBytes(*made) == cloneTestBytes(item));
    EXPECT_TRUE(cloneTestBytes(*made) == cloneTestBytes(*byteCopy(item, c.overriding)));
    EXPECT_EQ(RecordHandOver::current(), nullptr);
  }
}

TEST(EntityCloneHandOver, AnActorsCopyWithItsInventoryWritesTheBytesOfItsSource) {
  for (const CloneCase& c : cloneCases) {
    SCOPED_TRACE(c.what);
    actor_test::ActorWorld w;
    // The stored inventory list is read only while a game is played.
    w.world().singlePlayer = 1;
    const CloneSwitches switches(c.savedGame, false, c.caseRule);
    actor_test::TestActor& actor = w.actor();
    actor.displayName = "Raider";
    scatterAttributes(actor.attributes.base, 21u, false);
    scatterAttributes(actor.attributes.modifiers, 22u, false);
    EntityHandle held;
    Collectable& coins = w.item("coins", 7);
    scatterAttributes(coins.effect, 23u, false);
    actor.addItem(coins.handle, held, 7, false);
    // More stacks than a copy holds its handed-over records in place.
    for (std::uint32_t i = 0; i < 3; ++i) {
      const std::string name = "gem " + std::to_string(i);
      Collectable& gem = w.item(name.c_str(), 1);
      scatterAttributes(gem.requirements, 30u + i, false);
      actor.addItem(gem.handle, held, 1, false);
    }
    entityOverride = c.overriding;
    EntityHandle copy = cloneEntity(actor);
    entityOverride = false;
    ASSERT_TRUE(copy.isValid());
    auto* made = dynamic_cast<Actor*>(copy.get());
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->attributes.base == actor.attributes.base);
    EXPECT_NE(made->getInventoryHandle(), actor.getInventoryHandle());
    EXPECT_TRUE(cloneTestBytes(*made) == cloneTestBytes(*byteCopy(actor, c.overriding)));
    // A template read takes the inventory's stacks as new items (their
    // non-lootable parts stay behind); otherwise the copy is the source.
    if (!c.overriding) {
      EXPECT_TRUE(cloneTestBytes(*made) == cloneTestBytes(actor));
    }
  }
}

TEST(EntityCloneHandOver, ACopyOfOddValuesIsWhatTheBytesMakeOfThem) {
  // Outside a saved game: the flag stays as the last load or save in the
  // process left it.
  const CloneSwitches switches(false, false, String::caseSensitive);
  item_test::ItemWorld w;
  Collectable& item = w.item("Odd", 3);
  scatterAttributes(item.effect, 31u, true);
  EntityHandle copy = cloneEntity(item);
  ASSERT_TRUE(copy.isValid());
  // The byte path, with no copy being made: a fresh item reads the source.
  Collectable& fromBytes = *static_cast<Collectable*>(Collectable::classType.create(true));
  ASSERT_TRUE(item_test::readTagged(fromBytes, cloneTestBytes(item)));
  const Attributes& handed = static_cast<Collectable*>(copy.get())->effect;
  EXPECT_TRUE(handed == fromBytes.effect);
  EXPECT_EQ(handed.traits.values[Traits::sex], 0);
  for (std::size_t i = OTraits::skimrod1; i <= OTraits::skimrod4; ++i) EXPECT_TRUE(handed.oTraits.flags[i]);
}

// Bytes that carry a handed-over record outside a copy, or of another copy,
// read as a record without a block: every field at its default.
TEST(EntityCloneHandOver, AHandOverRecordOutsideItsCopyReadsAsDefaults) {
  item_test::ItemWorld w;
  Collectable& item = w.item("Marked", 2);
  scatterAttributes(item.requirements, 41u, false);
  std::string marked;
  {
    RecordHandOver handOver;
    marked = cloneTestBytes(item);
  }
  Collectable& outside = *static_cast<Collectable*>(Collectable::classType.create(true));
  outside.requirements.stats.values[0] = 9;
  ASSERT_TRUE(item_test::readTagged(outside, marked));
  EXPECT_EQ(outside.requirements.stats.values[0], 0);
  EXPECT_EQ(outside.count, 2);
  RecordHandOver another;
  another.startReading();
  Collectable& other = *static_cast<Collectable*>(Collectable::classType.create(true));
  ASSERT_TRUE(item_test::readTagged(other, marked));
  EXPECT_TRUE(other.requirements == Attributes());
}

// The files a copy's embedded entities load or apply while the copy is read
// come from the data folders: records in them that carry the copy's mark
// (a damaged or hostile file) are read as they stand, never taken for the
// copy's sources.
TEST(EntityCloneHandOver, AFileReadWhileACopyIsReadIsNotTheCopysOwnBytes) {
  item_test::ItemWorld w;
  Collectable& item = w.item("Marked", 2);
  scatterAttributes(item.requirements, 42u, false);
  scatterAttributes(item.effect, 43u, false);
  RecordHandOver handOver;
  // The file's attribute records name this copy's sources.
  w.tree.write("entities/marked.ent", entity_test::entityFileBytes(item.handle));
  handOver.startReading();
  struct Case {
    const char* what;
    Collectable* (*read)(item_test::ItemWorld&);
  };
  const Case cases[] = {
      {"an entity file loaded",
       [](item_test::ItemWorld&) {
         return static_cast<Collectable*>(loadEntityFile("entities/marked.ent").get());
       }},
      {"an entity's own file applied over it",
       [](item_test::ItemWorld& world) {
         Collectable& placed = world.item("Placed", 1);
         placed.entPath = "entities/marked.ent";
         applyEntityPathOverride(&placed);
         return &placed;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Collectable* read = c.read(w);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->nullFlag, 0);
    EXPECT_TRUE(read->requirements == Attributes());
    EXPECT_TRUE(read->effect == Attributes());
    EXPECT_EQ(read->displayName, "Marked");
  }
  // The copy still takes its own marks once the files are read.
  EXPECT_TRUE(handOver.reading());
}

// An item that, as a copy reads it, makes a copy of another entity: a copy
// begun while another is under way must not take the buffers and streams
// the outer copy is still reading with.
class CopyingItem : public item_test::TestItem {
 public:
  class ClassTypeCopyingItem : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override { return finishCreate(new CopyingItem, addToWorld); }
    String getName() const override { return "TestCopyingItem"; }
    std::uint32_t getFlags() const override { return 0; }
  };
  static inline ClassTypeCopyingItem classType;

  CopyingItem() { className = "TestCopyingItem"; }
  ClassType& getClassType() override { return classType; }
  void stream(EntityStream& s) override {
    if (s.mode == StreamMode::read && entityCloning && partner.isValid()) inner = cloneEntity(*partner.get());
    item_test::TestItem::stream(s);
  }

  static inline EntityHandle partner;
  EntityHandle inner;
};

TEST(EntityCloneHandOver, CopiesInTurnAndCopiesWithinCopiesWriteTheBytesOfTheirSources) {
  item_test::ItemWorld w;
  // A large copy, then a small one that reuses what the large one grew.
  item_test::TestItem& large = w.testItem(std::string(3000, 'L').c_str(), 9);
  large.tagName = "large";
  scatterAttributes(large.requirements, 51u, false);
  scatterAttributes(large.effect, 52u, false);
  Collectable& small = w.item("s", 2);
  for (Entity* source :
       {static_cast<Entity*>(&large), static_cast<Entity*>(&small), static_cast<Entity*>(&large)}) {
    EntityHandle copy = cloneEntity(*source);
    ASSERT_TRUE(copy.isValid());
    EXPECT_TRUE(cloneTestBytes(*copy.get()) == cloneTestBytes(*source));
    EXPECT_TRUE(cloneTestBytes(*copy.get()) == cloneTestBytes(*byteCopy(*source, false)));
  }

  // The outer copy reads its fields after the inner copy was made.
  auto& outer = *static_cast<CopyingItem*>(CopyingItem::classType.create(true));
  outer.displayName = "Outer";
  outer.count = 4;
  outer.rounds = 6;
  scatterAttributes(outer.effect, 53u, false);
  CopyingItem::partner = large.handle;
  EntityHandle copy = cloneEntity(outer);
  CopyingItem::partner = EntityHandle();
  ASSERT_TRUE(copy.isValid());
  auto* made = static_cast<CopyingItem*>(copy.get());
  EXPECT_TRUE(cloneTestBytes(*made) == cloneTestBytes(outer));
  ASSERT_TRUE(made->inner.isValid());
  EXPECT_TRUE(cloneTestBytes(*made->inner.get()) == cloneTestBytes(large));
  EXPECT_EQ(RecordHandOver::current(), nullptr);
}

}  // namespace
