// Reads arbitrary bytes as the tagged records of a VehicleWeapon, two
// CaptureItems and a FlagPoint in a World of their own, runs postLoad, then
// plays them: the turret ordered at a point and thinking until it faces it
// (bounded), the enemy flag picked up, carried, dropped and picked up
// again, and the own flag used at home. Layout: the user's player index
// byte, the team bytes of the World's three players, then the records, each
// a 32-bit length and its bytes (a missing record is empty): the turret's,
// the own flag's, the enemy flag's, the flag point's. Whatever is read,
// each record written and read again writes the same bytes, a user never
// holds more than one token, and no score goes to a record that does not
// exist.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/report/error_record.h"
#include "game/entity/collectable/vehicle_weapon.h"
#include "game/entity/unusable/capture_item.h"
#include "game/world/world_handler.h"
#include "tests/fuzz/accepting_handler.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/item_fixtures.h"

namespace {

// A character that gives items up as an actor does.
class CaptureStreamUser : public item_test::RulesActor {
 public:
  static CaptureStreamUser& make() {
    return *static_cast<CaptureStreamUser*>(finishCreate(new CaptureStreamUser, true));
  }
  ActionResult transferItem(EntityHandle item, EntityHandle& out, std::int32_t count) override {
    if (!containsItem(item)) return ActionResult::failure(ActionResult::BadItem);
    ActionResult result = inventory.get()->removeItem(item, out, count);
    if (result.flags == 0) out.get()->onRemovedFromInventory(handle);
    return result;
  }
  // The line of fire is always clear, so that the turret's attack fires.
  LineOfFireResult checkFireLineAt(const Vec3&) override {
    LineOfFireResult clear;
    clear.failFlags = 0;
    return clear;
  }
  std::size_t tokens() {
    std::size_t n = 0;
    for (EntityHandle item : getItems())
      if (item.isValid() && item.get()->isCaptureItem()) ++n;
    return n;
  }
};

std::string nextCaptureRecord(const std::uint8_t* data, std::size_t size, std::size_t& at) {
  if (size - at < 4) return std::string();
  std::uint32_t length = 0;
  for (int i = 0; i < 4; ++i)
    length |= static_cast<std::uint32_t>(data[at + static_cast<std::size_t>(i)]) << (8 * i);
  at += 4;
  const std::size_t taken = length < size - at ? length : size - at;
  std::string record(reinterpret_cast<const char*>(data) + at, taken);
  at += taken;
  return record;
}

template <class Item>
Item& readCaptureRecord(const std::string& record) {
  auto& item = *static_cast<Item*>(Item::classType.create(true));
  item_test::readTagged(item, record);
  item.postLoad();
  const std::string written = item_test::taggedBytes(item);
  auto& again = *static_cast<Item*>(Item::classType.create(true));
  item_test::readTagged(again, written);
  fuzz::check(item_test::taggedBytes(again) == written);
  again.destroy();
  return item;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4 || size > (1u << 20)) return 0;
  warningRecord.handler = fuzz::quiet;
  {
    fuzz::ListeningWorld run;
    World& world = run.world;
    world.players.resize(3);
    for (std::size_t i = 0; i < 3; ++i) world.players[i].team = data[1 + i];
    std::size_t at = 4;

    VehicleWeapon& turret = readCaptureRecord<VehicleWeapon>(nextCaptureRecord(data, size, at));
    CaptureItem& own = readCaptureRecord<CaptureItem>(nextCaptureRecord(data, size, at));
    CaptureItem& enemy = readCaptureRecord<CaptureItem>(nextCaptureRecord(data, size, at));
    readCaptureRecord<FlagPoint>(nextCaptureRecord(data, size, at));

    CaptureStreamUser& user = CaptureStreamUser::make();
    user.playerIndex = static_cast<std::int8_t>(data[0]);
    turret.attached = user.handle;

    // The turret turns toward a point and, if it gets there, attacks it.
    turret.attackPoint(
        Vec3{static_cast<float>(data[1]) - 128.0f, 0.0f, static_cast<float>(data[2]) - 128.0f});
    for (int i = 0; i < 80 && !turret.destReached; ++i) turret.think();
    turret.onSequenceRelease(SequenceRelease{});

    // The enemy flag: picked up, carried, dropped by its carrier, picked up
    // again; the own flag used wherever it lies.
    enemy.use(user.handle, EntityHandle());
    fuzz::check(user.tokens() <= 1);
    user.position = Vec3{3.0f, 0.0f, 3.0f};
    enemy.think();
    enemy.use(user.handle, EntityHandle());
    fuzz::check(user.tokens() <= 1);
    enemy.use(user.handle, EntityHandle());
    fuzz::check(user.tokens() <= 1);
    own.use(user.handle, EntityHandle());
    own.use(user.handle, EntityHandle());
    fuzz::check(user.tokens() <= 1);
  }
  return 0;
}
