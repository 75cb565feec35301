// The container's record: the stored fields read back with the inventory
// inline, the stored action gives way to "Is Open", a locked container
// becomes lockable, writing leaves a moving container as it is, a record
// cut anywhere reads safely; the fuzz target's seeds are the writers'
// bytes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "game/entity/collectable/generic_item.h"
#include "game/entity/collectable/inventory.h"
#include "tests/game/entity/usable/container_fixture.h"
#include "tests/game/entity/usable/container_stream_classes.h"
#include "tests/support/fuzz_corpus.h"
#include "tests/support/item_fixtures.h"
#include "tests/support/report_capture.h"

namespace container_test {
namespace {

// A locked chest of three stacks: 5 rounds, a key and a tape.
RecordingContainer& filledChest(ContainerWorld& w) {
  RecordingContainer& chest = w.container("vault");
  chest.maximumWeight = 40;
  chest.locked = true;
  chest.chanceToUnlock = 35;
  chest.soundType = "metalChest";
  struct Stack {
    Entity::ClassType& type;
    const char* name;
    std::int32_t count;
    const char* tag;
  };
  for (const Stack& s :
       {Stack{GenericItem::classType, "Rounds", 5, ""}, Stack{Keys::classType, "Key", 1, "shed"},
        Stack{Datatape::classType, "Tape", 1, ""}}) {
    auto& item = *static_cast<Collectable*>(s.type.create(true));
    item.displayName = s.name;
    item.count = s.count;
    item.tagName = s.tag;
    item.weight = 0.5f;
    if (auto* tape = dynamic_cast<Datatape*>(&item)) tape->textLabel = "gate";
    EntityHandle out;
    EXPECT_EQ(chest.addItem(item.handle, out, s.count, false).flags, 0);
  }
  return chest;
}

TEST(ContainerStream, FieldsAndTheInlineInventoryReadBack) {
  for (const bool open : {false, true}) {
    SCOPED_TRACE(open);
    ContainerWorld w;
    // The stored list of stacks is read in a game played alone.
    w.world().singlePlayer = 1;
    RecordingContainer& chest = filledChest(w);
    chest.open = open;
    // What is stored under "Action" is not what comes back.
    chest.state = "Opening";
    const std::string bytes = item_test::taggedBytes(chest);
    EXPECT_EQ(chest.state, String("Opening"));
    EXPECT_TRUE(item_test::hasRecord(bytes, "Action"));

    RecordingContainer& copy = w.container();
    const EntityHandle madeInventory = copy.inventory;
    ASSERT_TRUE(item_test::readTagged(copy, bytes));
    copy.postLoad();
    EXPECT_EQ(copy.maximumWeight, 40);
    EXPECT_TRUE(copy.locked);
    EXPECT_TRUE(copy.lockable);
    EXPECT_EQ(copy.chanceToUnlock, 35);
    EXPECT_EQ(copy.soundType, String("metalChest"));
    EXPECT_EQ(copy.getTagName(), String("vault"));
    EXPECT_EQ(copy.state, String(open ? "Opened" : "Closed"));
    EXPECT_EQ(copy.sequenceName, copy.state);
    EXPECT_EQ(copy.isActivated(), open);
    // The inventory came with the record; the one the copy made went.
    EXPECT_FALSE(EntityHandle(madeInventory).isValid());
    ASSERT_TRUE(copy.inventory.isValid());
    EXPECT_NE(copy.inventory, chest.inventory);
    std::vector<std::pair<std::string, std::int32_t>> held;
    for (EntityHandle item : copy.getItems())
      held.emplace_back(std::string(item.get()->className.text()), item.get()->getCount());
    EXPECT_EQ(held, (std::vector<std::pair<std::string, std::int32_t>>{
                        {"Datatape", 1}, {"Keys", 1}, {"GenericItem", 5}}));
    EXPECT_TRUE(copy.hasItemTagged("shed"));
    EXPECT_FLOAT_EQ(copy.inventory.get()->getWeight(), 3.5f);
  }
}

// A maximum weight below 0 lets nothing in, not even a weightless item:
// edited so, the container is warned of by name as it is read in. A
// maximum of 0 (the default, weightless items only) or above is not.
TEST(ContainerStream, AMaximumWeightBelowZeroIsWarnedOfAsItIsReadIn) {
  for (const std::int32_t maximum : {-1, -250, 0, 40}) {
    SCOPED_TRACE(maximum);
    ContainerWorld w;
    RecordingContainer& chest = w.container("vault");
    chest.displayName = "Ammo Crate";
    chest.maximumWeight = maximum;
    const std::string bytes = item_test::taggedBytes(chest);
    RecordingContainer& copy = w.container();
    ReportCapture warnings;
    ASSERT_TRUE(item_test::readTagged(copy, bytes));
    EXPECT_EQ(copy.maximumWeight, maximum);
    if (maximum < 0) {
      ASSERT_EQ(warnings.count(), 1u);
      EXPECT_NE(warnings.last().find("Ammo Crate"), std::string::npos) << warnings.last();
      EXPECT_NE(warnings.last().find(std::to_string(maximum)), std::string::npos) << warnings.last();
    } else {
      EXPECT_TRUE(warnings.empty()) << warnings.last();
    }
  }
}

// A container written by a writer that embedded, as its inventory, an
// item rather than an inventory (a damaged entity file): the item made
// for that link alone goes, and the container reads with an empty
// inventory of its own that takes items.
// Writes whatever its inventory link names inside its own record, as a
// damaged file may hold it.
class OwnsItsLink : public RecordingContainer {
 public:
  void getOwnedEntities(EntityHandleList& owned) override {
    Usable::getOwnedEntities(owned);
    if (inventory.isValid()) owned.push_back(inventory);
  }
};

// A container whose record embeds an item named "Stray" as its inventory.
OwnsItsLink& strayInventoryChest() {
  auto& writer = door_test::Maker<OwnsItsLink>::make();
  auto& stray = *static_cast<GenericItem*>(GenericItem::classType.create(true));
  stray.displayName = "Stray";
  writer.inventory = stray.handle;
  return writer;
}

TEST(ContainerStream, AnEmbeddedInventoryThatIsNoneGoes) {
  ContainerWorld w;
  w.world().singlePlayer = 1;
  const std::string bytes = item_test::taggedBytes(strayInventoryChest());
  ASSERT_TRUE(item_test::hasRecord(bytes, "Inventory"));

  const auto liveStrays = [&w] { return item_test::liveNamed(w.world(), "Stray"); };
  RecordingContainer& copy = w.container();
  ASSERT_TRUE(item_test::readTagged(copy, bytes));
  copy.postLoad();
  EXPECT_EQ(liveStrays(), 1u);
  ASSERT_NE(dynamic_cast<Inventory*>(copy.inventory.get()), nullptr);
  EntityHandle in;
  EXPECT_EQ(copy.addItem(w.stack(0.0f).handle, in, 1, true).flags, 0);
}

// A record cut at every length reads without harm; whatever it leaves is
// in one of the resting states.
TEST(ContainerStream, ARecordCutAnywhereReadsSafely) {
  ContainerWorld w;
  w.world().singlePlayer = 1;
  const std::string bytes = item_test::taggedBytes(filledChest(w));
  for (std::size_t length = 0; length < bytes.size(); length += 7) {
    SCOPED_TRACE(length);
    RecordingContainer& copy = w.container();
    item_test::readTagged(copy, bytes.substr(0, length));
    copy.postLoad();
    EXPECT_TRUE(copy.state == "Closed" || copy.state == "Opened");
    EXPECT_TRUE(!copy.locked || copy.lockable);
    copy.getItems();
    copy.destroy();
  }
}

// The seeds of the fuzz target container_stream: a class byte, a user byte
// (bit 0 out of reach, the rest its lockpick skill), then the writer's
// record. Kept in step here, and written anew with KEZ_WRITE_CORPUS=1.
TEST(ContainerStream, FuzzSeedsAreTheWritersBytes) {
  const auto seed = [](std::uint8_t type, std::uint8_t user, Entity& entity) {
    EXPECT_EQ(containerStreamClasses()[type], &entity.getClassType());
    return std::string(1, static_cast<char>(type)) + static_cast<char>(user) + item_test::taggedBytes(entity);
  };
  ContainerWorld w;
  std::vector<std::pair<std::string, std::string>> seeds;
  RecordingContainer& chest = filledChest(w);
  seeds.emplace_back("container_locked_three_stacks", seed(0, 160, chest));
  RecordingContainer& open = w.container();
  open.open = true;
  open.alwaysOpen = true;
  seeds.emplace_back("container_always_open_out_of_reach", seed(0, 1, open));
  seeds.emplace_back("container_item_as_inventory", seed(0, 160, strayInventoryChest()));
  auto& key = *static_cast<Keys*>(Keys::classType.create(true));
  key.tagName = "vault";
  seeds.emplace_back("keys_tagged", seed(2, 0, key));
  auto& tape = *static_cast<Datatape*>(Datatape::classType.create(true));
  tape.textLabel = "gate";
  seeds.emplace_back("datatape_labelled", seed(3, 0, tape));
  auto& stone = *static_cast<GenericItem*>(GenericItem::classType.create(true));
  stone.count = 7;
  seeds.emplace_back("generic_item_stack", seed(1, 0, stone));
  fuzz_corpus::expectStoredSeeds("container_stream", seeds);
}

}  // namespace
}  // namespace container_test
