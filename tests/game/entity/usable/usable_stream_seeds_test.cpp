// The seed corpus of the fuzz target usable_stream is the writers' own
// output: a class byte, a user byte, then the object's tagged record. The
// test builds the seeds and checks them against tests/fuzz/corpus/
// usable_stream/; with KEZ_WRITE_GOLDEN set it writes them there anew.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/game/entity/usable/usable_fixture.h"
#include "tests/support/fuzz_corpus.h"
#include "tests/support/item_fixtures.h"

namespace usable_test {
namespace {

struct UsableSeed {
  std::string name;
  std::string bytes;
};

std::string usableSeedBytes(Entity& object, std::uint8_t user) {
  const auto& classes = usableStreamClasses();
  const auto found = std::find(classes.begin(), classes.end(), &object.getClassType());
  std::string out(1, static_cast<char>(found - classes.begin()));
  out += static_cast<char>(user);
  return out + item_test::taggedBytes(object);
}

std::vector<UsableSeed> usableStreamSeeds() {
  std::vector<UsableSeed> seeds;
  UsableWorld w;
  Switch& lever = w.makeSwitch("sample_door");
  lever.use(UsingActor::make(1).handle, EntityHandle());
  seeds.push_back({"switch_on_tagged", usableSeedBytes(lever, 0)});
  Switch& untagged = w.makeSwitch("");
  untagged.isReuseable = false;
  seeds.push_back({"switch_untagged_out_of_reach", usableSeedBytes(untagged, 4)});
  ScienceSwitch& panel = w.makeScienceSwitch("sample_lab");
  panel.scienceDifficulty = 200;
  seeds.push_back({"science_switch_hard", usableSeedBytes(panel, 0)});
  ScienceSwitch& broken = w.makeScienceSwitch("sample_lab");
  broken.kill("Laser");
  seeds.push_back({"science_switch_broken", usableSeedBytes(broken, 1)});
  auto& alarm = *static_cast<Alarm*>(Alarm::classType.create(true));
  placeOnMap(alarm);
  alarm.playerIndex = 1;
  seeds.push_back({"alarm_by_an_enemy", usableSeedBytes(alarm, 1)});
  alarm.broken = 1;
  alarm.activated = true;
  seeds.push_back({"alarm_broken_and_set_off", usableSeedBytes(alarm, 0)});
  return seeds;
}

TEST(UsableStreamSeeds, TheCorpusHoldsTheWritersBytes) {
  const std::vector<UsableSeed> seeds = usableStreamSeeds();
  const std::vector<UsableSeed> again = usableStreamSeeds();
  ASSERT_EQ(seeds.size(), again.size());
  for (std::size_t i = 0; i < seeds.size(); ++i) EXPECT_EQ(seeds[i].bytes, again[i].bytes) << seeds[i].name;

  fuzz_corpus::expectStoredSeeds("usable_stream", seeds);
}

}  // namespace
}  // namespace usable_test
