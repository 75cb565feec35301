// The seed corpus of the fuzz target item_stream is the writers' own
// output: a flag byte, the length of a Collectable's tagged record, that
// record, then an Inventory's tagged record with its stacks inline. The
// test builds the seeds and checks them against tests/fuzz/corpus/
// item_stream/; with KEZ_WRITE_GOLDEN set it writes them there anew.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/fuzz_corpus.h"
#include "tests/support/item_fixtures.h"

namespace {

using item_test::ItemWorld;

struct Seed {
  std::string name;
  std::string bytes;
};

std::string seedBytes(std::uint8_t flags, Collectable& item, Inventory& inventory) {
  const std::string first = item_test::taggedBytes(item);
  std::string out(1, static_cast<char>(flags));
  const auto n = static_cast<std::uint32_t>(first.size());
  for (int i = 0; i < 4; ++i) out += static_cast<char>((n >> (8 * i)) & 0xffu);
  return out + first + item_test::taggedBytes(inventory);
}

std::vector<Seed> itemStreamSeeds() {
  std::vector<Seed> seeds;
  ItemWorld w;
  EntityHandle held;

  Collectable& plain = w.item("");
  Inventory& empty = w.inventory();
  seeds.push_back({"empty", seedBytes(1, plain, empty)});

  Collectable& bolts = w.item("bolts", 7, 0.5f);
  bolts.nonLootableCount = 2;
  bolts.valueBase = 12;
  Inventory& three = w.inventory();
  three.addItem(w.item("a", 1, 1.0f).handle, held, 1, false);
  three.addItem(w.item("b", 2, 2.0f).handle, held, 2, false);
  three.addItem(w.item("c", 3, 3.0f).handle, held, 3, false);
  seeds.push_back({"single_player_three_stacks", seedBytes(1, bolts, three)});
  seeds.push_back({"template_over_three_stacks", seedBytes(1 | 4, bolts, three)});
  seeds.push_back({"multiplayer_three_stacks", seedBytes(1 | 2, bolts, three)});

  Collectable& relic = w.item("relic", 1, 4.0f);
  relic.unique = true;
  relic.breakItem();
  relic.requirements.stats[Stats::strength] = 6;
  relic.effect.stats[Stats::luck] = 2;
  relic.beenApplied = true;
  Inventory& mixed = w.inventory();
  Collectable& key = w.item("key");
  key.unique = true;
  key.tagName = "vault";
  mixed.addItem(key.handle, held, 1, false);
  item_test::TestItem& gun = w.testItem("gun", 2);
  gun.rounds = 5;
  gun.armed = true;
  mixed.addItem(gun.handle, held, 2, false);
  seeds.push_back({"unique_broken_and_loaded", seedBytes(1, relic, mixed)});
  return seeds;
}

TEST(ItemStreamSeeds, TheCorpusHoldsTheWritersBytes) {
  const std::vector<Seed> seeds = itemStreamSeeds();
  const std::vector<Seed> again = itemStreamSeeds();
  ASSERT_EQ(seeds.size(), again.size());
  for (std::size_t i = 0; i < seeds.size(); ++i) EXPECT_EQ(seeds[i].bytes, again[i].bytes) << seeds[i].name;

  fuzz_corpus::expectStoredSeeds("item_stream", seeds);
}

}  // namespace
