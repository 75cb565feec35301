// Reads arbitrary bytes as the tagged records of a Weapon (its six modes
// nested, its loaded stack inline), an Ammo stack and an Armour in a World
// of their own, then asks what actors, the attack rules and the AI ask of
// them: the weapon's modes and damage, the rounds' damage types and blast,
// the weapon loading the rounds from a user that holds them, the armour
// worn and taken off, and the weapon handed a command with a fuzzed opcode
// and word. Layout: a flag byte (bit 0 single player, bit 1 multiplayer),
// the command's opcode, its 32-bit word, then the records, each a 32-bit
// length and its bytes (a missing record is empty): the weapon's, the
// rounds', the armour's. Whatever is read, the current mode must end
// inside the counted modes, each item written and read again must write
// the same bytes, and loading or unloading neither makes nor loses rounds.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/report/error_record.h"
#include "game/entity/collectable/ammo.h"
#include "game/entity/collectable/armour.h"
#include "game/entity/collectable/weapon.h"
#include "game/net/command.h"
#include "game/world/world_handler.h"
#include "tests/fuzz/accepting_handler.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/item_fixtures.h"

namespace {

std::uint32_t loadWord(const std::uint8_t* at) {
  std::uint32_t word = 0;
  for (int i = 0; i < 4; ++i) word |= static_cast<std::uint32_t>(at[i]) << (8 * i);
  return word;
}

// The records one after the other: each call hands out the next.
class Records {
 public:
  Records(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::string next() {
    if (size_ - at_ < 4) return std::string();
    const std::uint32_t length = loadWord(data_ + at_);
    at_ += 4;
    const std::size_t taken = length < size_ - at_ ? length : size_ - at_;
    std::string record(reinterpret_cast<const char*>(data_) + at_, taken);
    at_ += taken;
    return record;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

void checkCurrentMode(Weapon& weapon) {
  const std::int32_t count = weapon.getWeaponModeCount();
  fuzz::check(count >= 0 && count <= Weapon::modeCount);
  weapon.getWeaponMode();
  fuzz::check(weapon.currentMode >= 0 && weapon.currentMode < (count > 0 ? count : 1));
}

// Everything the rules ask of a weapon, for the user.
void askWeapon(Weapon& weapon, EntityHandle user) {
  checkCurrentMode(weapon);
  weapon.getMinDamage(user);
  weapon.getMaxDamage(user);
  weapon.getAverageDamage();
  weapon.getRange();
  weapon.getModeRange(user);
  weapon.activate(user);
  weapon.isAimedShot(user);
  weapon.isModeReady();
  weapon.getUseAction();
  weapon.isExplosive();
  weapon.getDamageRating();
  weapon.selectStrongestMode();
  checkCurrentMode(weapon);
  weapon.selectConeMode();
  checkCurrentMode(weapon);
  weapon.selectModeForRange(static_cast<float>(weapon.minDamage % 16), user);
  checkCurrentMode(weapon);
}

// Reads the record into a new entity of the class; the entity written
// and read again must write the same bytes.
template <class Item>
Item& readItem(const std::string& record) {
  auto& item = *static_cast<Item*>(Item::classType.create(true));
  item_test::readTagged(item, record);
  const std::string written = item_test::taggedBytes(item);
  auto& again = *static_cast<Item*>(Item::classType.create(true));
  item_test::readTagged(again, written);
  fuzz::check(item_test::taggedBytes(again) == written);
  again.destroy();
  return item;
}

// The rounds the user holds and the weapon has loaded, or -1 when a count
// read is one no loading could keep whole (negative, or so large that sums
// would overflow), where the counts are not compared.
std::int64_t roundsInPlay(Entity& user, Weapon& weapon) {
  std::int64_t total = 0;
  bool plausible = weapon.magazineCapacity >= 0;
  auto add = [&](Entity* item) {
    if (item == nullptr || !item->isAmmo()) return;
    const std::int32_t count = item->getCount();
    plausible = plausible && count >= 0 && count < (1 << 24);
    total += count;
  };
  for (EntityHandle item : user.getItems()) add(item.get());
  add(weapon.ammo.get());
  return plausible ? total : -1;
}

// What a weapon's user and the rules ask of a stack of rounds.
void askRounds(Ammo& rounds, Weapon& weapon) {
  rounds.getWeight();
  rounds.isExplosive();
  rounds.getDamageBaseType();
  rounds.getDamageSpecialType();
  rounds.getAmmoVariant();
  rounds.canMergeWith(rounds.handle);
  if (weapon.ammo.isValid()) {
    rounds.canMergeWith(weapon.ammo);
    weapon.ammo.get()->canMergeWith(rounds.handle);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6 || size > (1u << 20)) return 0;
  warningRecord.handler = fuzz::quiet;
  {
    fuzz::ListeningWorld run;
    World& world = run.world;
    world.singlePlayer = (data[0] & 1u) != 0 ? 1 : 0;
    world.multiplayer = (data[0] & 2u) != 0 ? 1 : 0;
    Command command;
    command.opcode = data[1];
    command.flagWord = loadWord(data + 2);
    Records records(data + 6, size - 6);

    item_test::RulesActor& user =
        *static_cast<item_test::RulesActor*>(item_test::RulesActor::classType.create(true));
    user.attributes.stats[Stats::strength] = static_cast<std::int32_t>(command.flagWord % 11);

    // The weapon with its six modes and its loaded stack, the loose rounds
    // and the armour.
    Weapon* weapon = &readItem<Weapon>(records.next());
    Ammo& rounds = readItem<Ammo>(records.next());
    Armour& armour = readItem<Armour>(records.next());

    askWeapon(*weapon, user.handle);
    askRounds(rounds, *weapon);

    // The user takes the rounds, and the weapon loads what the user holds.
    EntityHandle held;
    user.addItem(rounds.handle, held, rounds.getCount(), false);
    EntityHandleList items = user.getItems();
    weapon->getAmmoHandle(items);
    const std::int64_t before = roundsInPlay(user, *weapon);
    for (EntityHandle item : items)
      if (item.get() != nullptr && item.get()->isAmmo()) weapon->loadAmmo(user.handle, item);
    const std::int64_t loaded = roundsInPlay(user, *weapon);
    fuzz::check(before < 0 || loaded < 0 || loaded == before);
    askWeapon(*weapon, user.handle);
    weapon->useAmmo();

    // Worn in the slot the word names, then taken off.
    armour.onEquip(user.handle, static_cast<std::int32_t>(command.flagWord % 4));
    armour.getWeight();
    armour.onUnequip(user.handle);

    command.item = weapon->handle;
    weapon->doAction(command);
    checkCurrentMode(*weapon);
    if (command.type() == CommandType::SetCalledShot && !weapon->canCallShot())
      fuzz::check(!weapon->targeted);
    const std::int64_t fired = roundsInPlay(user, *weapon);
    weapon->unloadAmmo(user.handle, true);
    const std::int64_t unloaded = roundsInPlay(user, *weapon);
    fuzz::check(fired < 0 || unloaded < 0 || unloaded == fired);
    for (EntityHandle item : user.getItems())
      if (item.get() != nullptr && item.get()->isExplosive()) item.get()->expendExplosive();
    if (weapon->isExplosive()) {
      const std::int32_t rating = weapon->getDamageRating();
      fuzz::check(weapon->expendExplosive() == rating);
    }
  }
  return 0;
}
