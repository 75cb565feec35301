// The seed corpus of the fuzz target weapon_stream is the writers' own
// output (see tests/support/weapon_fixtures.h for the layout): the pistol
// with a disabled third mode and rounds loaded, a grenade, weapons with a
// stored mode out of range, each with loose rounds that load in part, swap
// for the loaded variant, are of another type or find the magazine full,
// or come as a unique stack too large to load, a weapon that embeds an
// armour where its rounds belong, an armour, and a fire-mode,
// called-shot or foreign command. The test builds the seeds and checks them
// against tests/fuzz/corpus/weapon_stream/; with KEZ_WRITE_GOLDEN set it
// writes them there anew.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game/net/command.h"
#include "tests/support/fuzz_corpus.h"
#include "tests/support/weapon_fixtures.h"
#include "tests/support/weapon_rounds.h"

namespace {

struct WeaponSeed {
  std::string name;
  std::string bytes;
};

std::uint32_t commandWord(std::uint32_t value, bool backwards) { return value << 3 | (backwards ? 1u : 0u); }

std::vector<WeaponSeed> weaponStreamSeeds() {
  using item_test::taggedBytes;
  using weapon_test::weaponStreamInput;
  constexpr auto cycle = static_cast<std::uint8_t>(CommandType::CycleFireMode);
  constexpr auto calledShot = static_cast<std::uint8_t>(CommandType::SetCalledShot);
  constexpr auto move = static_cast<std::uint8_t>(CommandType::Move);
  std::vector<WeaponSeed> seeds;
  item_test::ItemWorld w;

  using weapon_test::fixtureRounds;
  const std::string armour = taggedBytes(weapon_test::fixtureArmour());

  // 5 of the pistol's 12 rounds loaded, of the variant "Ball".
  Weapon& pistol = weapon_test::fixturePistol();
  setLoadedRounds(pistol, 5);
  static_cast<Ammo*>(pistol.ammo.get())->ammoVariant = "Ball";
  const std::string pistolBytes = taggedBytes(pistol);
  const std::string ball = taggedBytes(fixtureRounds("9mm", "Ball", 20));
  const std::string piercing = taggedBytes(fixtureRounds("9mm", "Armour Piercing", 20));
  const std::string rockets = taggedBytes(fixtureRounds("Rocket", "Explosive", 6));
  seeds.push_back({"pistol_cycle_forwards",
                   weaponStreamInput(1, cycle, commandWord(0, false), {pistolBytes, ball, armour})});
  seeds.push_back({"pistol_cycle_backwards",
                   weaponStreamInput(3, cycle, commandWord(0, true), {pistolBytes, piercing, armour})});
  seeds.push_back({"pistol_called_shot",
                   weaponStreamInput(1, calledShot, commandWord(1, false), {pistolBytes, rockets, armour})});

  // A unique stack of more rounds than the magazine has room for, which
  // cannot be split and is not loaded.
  Ammo& uniqueBall = fixtureRounds("9mm", "Ball", 50);
  uniqueBall.unique = true;
  seeds.push_back(
      {"pistol_unique_rounds",
       weaponStreamInput(1, cycle, commandWord(0, false), {pistolBytes, taggedBytes(uniqueBall), armour})});

  Weapon& grenade = weapon_test::fixtureGrenade();
  seeds.push_back({"grenade_called_shot", weaponStreamInput(1, calledShot, commandWord(1, false),
                                                            {taggedBytes(grenade), rockets, armour})});

  Weapon& stale = weapon_test::fixturePistol();
  setLoadedRounds(stale, 12);
  stale.currentMode = 4;
  seeds.push_back({"stored_mode_4",
                   weaponStreamInput(1, cycle, commandWord(0, true), {taggedBytes(stale), ball, armour})});
  stale.currentMode = -3;
  seeds.push_back({"stored_mode_negative", weaponStreamInput(1, move, commandWord(7, false),
                                                             {taggedBytes(stale), piercing, armour})});

  // An armour embedded where the loaded rounds belong.
  weapon_test::LooseWeapon& loose = weapon_test::LooseWeapon::make();
  loose.ammoType = "9mm";
  loose.magazineCapacity = 12;
  loose.modes[0].enabled = true;
  loose.modes[0].ammoUsage = 1;
  loose.ammo = weapon_test::fixtureArmour().handle;
  seeds.push_back({"armour_as_rounds",
                   weaponStreamInput(1, cycle, commandWord(0, false), {taggedBytes(loose), ball, armour})});

  auto& empty = *static_cast<Weapon*>(Weapon::classType.create(true));
  auto& noRounds = *static_cast<Ammo*>(Ammo::classType.create(true));
  auto& noArmour = *static_cast<Armour*>(Armour::classType.create(true));
  seeds.push_back(
      {"no_modes",
       weaponStreamInput(0, cycle, 0, {taggedBytes(empty), taggedBytes(noRounds), taggedBytes(noArmour)})});
  return seeds;
}

TEST(WeaponStreamSeeds, TheCorpusHoldsTheWritersBytes) {
  const std::vector<WeaponSeed> seeds = weaponStreamSeeds();
  const std::vector<WeaponSeed> again = weaponStreamSeeds();
  ASSERT_EQ(seeds.size(), again.size());
  for (std::size_t i = 0; i < seeds.size(); ++i) EXPECT_EQ(seeds[i].bytes, again[i].bytes) << seeds[i].name;

  fuzz_corpus::expectStoredSeeds("weapon_stream", seeds);
}

}  // namespace
