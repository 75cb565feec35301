// The seed corpus of the fuzz target weapon_stream is the writers' own
// output (see tests/support/weapon_fixtures.h for the layout): the pistol
// with a disabled third mode, a grenade, weapons with a stored mode out of
// range, each with a fire-mode, called-shot or foreign command. The test
// builds the seeds and checks them against tests/fuzz/corpus/weapon_stream/;
// with KEZ_WRITE_GOLDEN set it writes them there anew.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/net/command.h"
#include "tests/support/weapon_fixtures.h"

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

  Weapon& pistol = weapon_test::fixturePistol();
  const std::string pistolBytes = taggedBytes(pistol);
  seeds.push_back(
      {"pistol_cycle_forwards", weaponStreamInput(1, cycle, commandWord(0, false), {pistolBytes})});
  seeds.push_back(
      {"pistol_cycle_backwards", weaponStreamInput(3, cycle, commandWord(0, true), {pistolBytes})});
  seeds.push_back(
      {"pistol_called_shot", weaponStreamInput(1, calledShot, commandWord(1, false), {pistolBytes})});

  Weapon& grenade = weapon_test::fixtureGrenade();
  seeds.push_back({"grenade_called_shot",
                   weaponStreamInput(1, calledShot, commandWord(1, false), {taggedBytes(grenade)})});

  Weapon& stale = weapon_test::fixturePistol();
  stale.currentMode = 4;
  seeds.push_back({"stored_mode_4", weaponStreamInput(1, cycle, commandWord(0, true), {taggedBytes(stale)})});
  stale.currentMode = -3;
  seeds.push_back(
      {"stored_mode_negative", weaponStreamInput(1, move, commandWord(7, false), {taggedBytes(stale)})});

  auto& empty = *static_cast<Weapon*>(Weapon::classType.create(true));
  seeds.push_back({"no_modes", weaponStreamInput(0, cycle, 0, {taggedBytes(empty)})});
  return seeds;
}

std::string weaponSeedFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(WeaponStreamSeeds, TheCorpusHoldsTheWritersBytes) {
  const std::vector<WeaponSeed> seeds = weaponStreamSeeds();
  const std::vector<WeaponSeed> again = weaponStreamSeeds();
  ASSERT_EQ(seeds.size(), again.size());
  for (std::size_t i = 0; i < seeds.size(); ++i) EXPECT_EQ(seeds[i].bytes, again[i].bytes) << seeds[i].name;

  const char* source = std::getenv("KEZ_SOURCE_DIR");
  if (source == nullptr) GTEST_SKIP() << "KEZ_SOURCE_DIR is not set";
  const std::filesystem::path corpus = std::filesystem::path(source) / "tests/fuzz/corpus/weapon_stream";
  const bool write = std::getenv("KEZ_WRITE_GOLDEN") != nullptr;
  if (write) std::filesystem::create_directories(corpus);
  for (const WeaponSeed& seed : seeds) {
    SCOPED_TRACE(seed.name);
    const std::filesystem::path path = corpus / seed.name;
    if (write) {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(seed.bytes.data(), static_cast<std::streamsize>(seed.bytes.size()));
    }
    EXPECT_EQ(weaponSeedFileBytes(path), seed.bytes);
  }
}

}  // namespace
