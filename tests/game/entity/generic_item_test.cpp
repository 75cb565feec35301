// Generic items, keys and datatapes: what each answers, the key handing
// the use to its target, reading a datatape into the World's briefs, and
// the records of the three classes read back.

#include "game/entity/collectable/generic_item.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/entity/collectable/datatape.h"
#include "game/entity/entity_class_flags.h"
#include "tests/support/item_fixtures.h"

namespace item_test {
namespace {

// A target that records the uses it receives and answers with its own
// result.
class KeyTarget : public Entity {
 public:
  static KeyTarget& make() { return *static_cast<KeyTarget*>(finishCreate(new KeyTarget, true)); }
  ActionResult use(EntityHandle user, EntityHandle with) override {
    users.push_back(user);
    withs.push_back(with);
    return ActionResult::failure(0x001, "nowLocked");
  }
  std::vector<EntityHandle> users;
  std::vector<EntityHandle> withs;
};

template <class T>
T& makeItem() {
  return *static_cast<T*>(T::classType.create(true));
}

TEST(GenericItems, EachClassAnswersAsItsKind) {
  ItemWorld w;
  auto& plain = makeItem<GenericItem>();
  auto& key = makeItem<Keys>();
  auto& tape = makeItem<Datatape>();
  struct Case {
    Entity* item;
    const char* className;
    bool usable;
    bool key;
    bool target;
    const char* action;
  };
  const Case cases[] = {
      {&plain, "GenericItem", false, false, false, nullptr},
      {&key, "Keys", true, true, true, "useOn"},
      {&tape, "Datatape", true, false, false, "read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.className);
    EXPECT_EQ(c.item->getClassType().getName(), String(c.className));
    EXPECT_EQ(c.item->getClassType().getFlags(), EntityClassFlags::Placeable);
    EXPECT_TRUE(c.item->isCollectable());
    EXPECT_EQ(c.item->isUsable(), c.usable);
    EXPECT_EQ(c.item->isKey(), c.key);
    EXPECT_EQ(c.item->needsUseTarget(), c.target);
    EXPECT_EQ(c.item->getInventoryCategory(), 0);
    if (c.action != nullptr) {
      EXPECT_EQ(c.item->getUseAction(), String(c.action));
    }
    // The collectable defaults: one item.
    EXPECT_EQ(c.item->getCount(), 1);
  }
  EXPECT_TRUE(tape.textLabel.isEmpty());
}

// The key hands the use to its target with its own handle and returns the
// target's answer unchanged, checking neither user nor target; it is not
// used up.
TEST(GenericItems, AKeyPassesItsUseToTheTarget) {
  ItemWorld w;
  auto& key = makeItem<Keys>();
  key.tagName = "vault";
  key.count = 2;
  auto& target = KeyTarget::make();
  auto& user = w.actor();
  const ActionResult r = key.use(user.handle, target.handle);
  EXPECT_EQ(r.flags, 1);
  EXPECT_EQ(r.key, String("nowLocked"));
  EXPECT_EQ(target.users, (std::vector<EntityHandle>{user.handle}));
  EXPECT_EQ(target.withs, (std::vector<EntityHandle>{key.handle}));
  EXPECT_EQ(key.getCount(), 2);
  EXPECT_TRUE(key.handle.isValid());
}

// A key used on a key (or on itself) would hand the use back and forth
// without end: the target key does nothing with it.
TEST(GenericItems, AKeyUsedOnAKeyDoesNothing) {
  ItemWorld w;
  auto& key = makeItem<Keys>();
  auto& other = makeItem<Keys>();
  key.tagName = "vault";
  other.tagName = "vault";
  auto& user = w.actor();
  for (Entity* target : {static_cast<Entity*>(&other), static_cast<Entity*>(&key)}) {
    const ActionResult r = key.use(user.handle, target->handle);
    EXPECT_EQ(r.flags, ActionResult::DoesNothing);
    EXPECT_TRUE(key.handle.isValid());
    EXPECT_TRUE(other.handle.isValid());
  }
}

// A World's mission text table with a titled text, a text without a title
// and a title without a text.
void missionTexts(World& world) {
  world.speechDictionary.insert("title_gate", "Gate codes");
  world.speechDictionary.insert("gate", "The gate opens at dawn.");
  world.speechDictionary.insert("notes", "Scribbles.");
  world.speechDictionary.insert("diary", "Dear diary.");
  world.speechDictionary.insert("title_blank", "Blank");
}

TEST(GenericItems, ReadingDatatapesAddsEachTitleOnce) {
  struct Read {
    const char* label;
    const char* key;
    std::size_t briefs;
  };
  const Read reads[] = {
      {"blank", "NoInfo", 0},
      {"unknown", "NoInfo", 0},
      {"gate", "InfoUploaded", 1},
      {"gate", "AlreadyUploaded", 1},
      // No title: a brief of the empty title, once; another label without
      // a title then finds it there.
      {"notes", "InfoUploaded", 2},
      {"diary", "AlreadyUploaded", 2},
  };
  ItemWorld w;
  missionTexts(w.world());
  auto& reader = w.actor();
  for (const Read& read : reads) {
    SCOPED_TRACE(read.label);
    auto& tape = makeItem<Datatape>();
    tape.textLabel = read.label;
    const ActionResult r = tape.use(reader.handle, EntityHandle());
    EXPECT_EQ(r.flags, 0);
    EXPECT_EQ(r.key, String(read.key));
    EXPECT_EQ(r.thing, tape.handle);
    EXPECT_EQ(w.world().briefKeys.size(), read.briefs);
    EXPECT_TRUE(tape.handle.isValid());
  }
  ASSERT_EQ(w.world().briefKeys.size(), 2u);
  EXPECT_EQ(w.world().briefKeys[0], String("Gate codes"));
  EXPECT_EQ(w.world().briefLines[0], (BriefLines{"The gate opens at dawn."}));
  EXPECT_TRUE(w.world().briefKeys[1].isEmpty());
  EXPECT_EQ(w.world().briefLines[1], (BriefLines{"Scribbles."}));
}

TEST(GenericItems, ADatatapeNeedsALivingOrActingReader) {
  ItemWorld w;
  missionTexts(w.world());
  auto& tape = makeItem<Datatape>();
  tape.textLabel = "gate";
  auto& stone = makeItem<GenericItem>();
  const ActionResult r = tape.use(stone.handle, EntityHandle());
  EXPECT_EQ(r.flags, ActionResult::InvalidTarget);
  EXPECT_TRUE(w.world().briefKeys.empty());
  // A dead actor is still an actor: it reads.
  auto& dead = w.actor();
  dead.hitPoints = 0;
  EXPECT_EQ(tape.use(dead.handle, EntityHandle()).key, String("InfoUploaded"));
}

// Datatapes of one kind but different labels carry different texts: put
// into one inventory they stay two stacks, and each still adds its brief.
// Tapes of the same label stack as any like items do.
TEST(GenericItems, DatatapesOfDifferentLabelsDoNotStack) {
  ItemWorld w;
  missionTexts(w.world());
  auto& gate = makeItem<Datatape>();
  auto& sameGate = makeItem<Datatape>();
  auto& diary = makeItem<Datatape>();
  for (Datatape* tape : {&gate, &sameGate, &diary}) tape->displayName = "Datatape";
  gate.textLabel = "gate";
  sameGate.textLabel = "gate";
  diary.textLabel = "notes";
  EXPECT_TRUE(gate.canMergeWith(sameGate.handle));
  EXPECT_FALSE(gate.canMergeWith(diary.handle));
  EXPECT_FALSE(diary.canMergeWith(gate.handle));
  // Another item of the same name and tag is no datatape.
  auto& plain = makeItem<GenericItem>();
  plain.displayName = "Datatape";
  EXPECT_FALSE(gate.canMergeWith(plain.handle));

  Inventory& pack = w.inventory();
  EntityHandle out;
  ASSERT_EQ(pack.addItem(gate.handle, out, 1, false).flags, 0);
  ASSERT_EQ(pack.addItem(diary.handle, out, 1, false).flags, 0);
  const EntityHandleList held = pack.getItems();
  ASSERT_EQ(held.size(), 2u);
  auto& reader = w.actor();
  for (EntityHandle item : held) {
    EXPECT_EQ(item.get()->getCount(), 1);
    EXPECT_EQ(item.get()->use(reader.handle, EntityHandle()).key, String("InfoUploaded"));
  }
  EXPECT_EQ(w.world().briefKeys.size(), 2u);
}

// The records: a datatape stores its label in a group of its own before
// the collectable's; a generic item and a key store the collectable's
// alone.
TEST(GenericItems, RecordsReadBack) {
  ItemWorld w;
  auto& tape = makeItem<Datatape>();
  tape.textLabel = "gate";
  tape.count = 3;
  tape.weight = 0.25f;
  const std::string tapeBytes = taggedBytes(tape);
  EXPECT_TRUE(hasRecord(tapeBytes, "Text Label"));
  auto& tapeCopy = makeItem<Datatape>();
  ASSERT_TRUE(readTagged(tapeCopy, tapeBytes));
  EXPECT_EQ(tapeCopy.textLabel, String("gate"));
  EXPECT_EQ(tapeCopy.count, 3);
  EXPECT_FLOAT_EQ(tapeCopy.weight, 0.25f);

  auto& key = makeItem<Keys>();
  key.tagName = "vault";
  key.count = 2;
  const std::string keyBytes = taggedBytes(key);
  EXPECT_FALSE(hasRecord(keyBytes, "Keys"));
  auto& keyCopy = makeItem<Keys>();
  ASSERT_TRUE(readTagged(keyCopy, keyBytes));
  EXPECT_EQ(keyCopy.getTagName(), String("vault"));
  EXPECT_EQ(keyCopy.count, 2);
  // The same fields as a plain generic item's.
  auto& plain = makeItem<GenericItem>();
  plain.tagName = "vault";
  plain.count = 2;
  EXPECT_EQ(taggedBytes(plain), keyBytes);
}

}  // namespace
}  // namespace item_test
