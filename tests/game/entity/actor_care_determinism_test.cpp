// Lockstep: the same healings, doses and ally checks run twice from the
// same frame seeds leave the same results and the same actors, byte for
// byte in the World's Entities section; every draw (the healer's rolls,
// the amounts healed, the crippled locations, the damage of a failed
// doctoring) comes from the World's generator.

#include <gtest/gtest.h>

#include <sstream>

#include "tests/game/entity/actor_care_fixture.h"
#include "tests/game/entity/entities_section.h"

namespace {

using namespace care_test;

struct CareOutcome {
  std::string entities;
  std::string results;
  std::uint32_t generator = 0;
  bool operator==(const CareOutcome&) const = default;
};

CareOutcome runCare(std::int32_t frameSeed) {
  rules_test::GameDataScope data;
  CareTexts texts;
  ActorWorld w;
  w.world().earlyCampaign = 1;
  CareActor& patient = careActor(w);
  CareActor& healer = careActor(w, Vec3{11.0f, 0.0f, 10.0f});
  CareActor& leader = careActor(w, Vec3{15.0f, 0.0f, 10.0f});
  setEffective(leader, &Attributes::perks, 80, 1);
  setEffective(healer, &Attributes::skills, Skills::firstAid, 45);
  setEffective(healer, &Attributes::skills, Skills::doctor, 35);
  setEffective(healer, &Attributes::derived, Derived::criticalChance, 10);

  std::ostringstream results;
  w.frames.onFrame = [&](std::int32_t tick) {
    w.world().baseSeed = frameSeed + tick * 7919;
    if (tick % 3 != 0 || tick > 150) return;
    switch ((tick / 3) % 6) {
      case 0:
        patient.status.hitPoints = std::min(patient.status.hitPoints, 40);
        patient.status.bandageLevel = 0;
        [[fallthrough]];
      case 1: {
        const ActionResult r = healWithKit(patient, healer, "firstAid", 2);
        results << r.key.text() << ':' << r.amount << ':' << r.location << ':' << r.experience << ';';
        break;
      }
      case 2: {
        patient.unconscious = 1;
        const ActionResult r = healWithKit(patient, healer, "doctor", 1);
        results << r.key.text() << ':' << r.amount << ':' << r.location << ':' << r.experience << ';';
        break;
      }
      case 3:
        patient.addRadiation(static_cast<float>(tick));
        break;
      case 4:
        patient.addPoison(7.0f);
        break;
      default:
        patient.addOverdose(3.0f);
        break;
    }
    results << patient.status.hitPoints << '/' << patient.crippledLocations << ' ';
  };
  w.ticks(200);
  CareOutcome outcome;
  outcome.entities = entity_test::entitiesSection(w.world());
  outcome.results = results.str();
  outcome.generator = w.world().random.seed();
  return outcome;
}

TEST(CareDeterminism, TheSameFramesHealAndDoseAlikeByteForByte) {
  const CareOutcome first = runCare(4321);
  const CareOutcome second = runCare(4321);
  EXPECT_TRUE(first.entities == second.entities);
  EXPECT_EQ(first.results, second.results);
  EXPECT_EQ(first.generator, second.generator);
  // The run healed: some first aid and some doctoring did something.
  EXPECT_NE(first.results.find("heal"), std::string::npos);
  // Other seeds, other rolls.
  const CareOutcome other = runCare(77);
  EXPECT_NE(first.results, other.results);
}

}  // namespace
