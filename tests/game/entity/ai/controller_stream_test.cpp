/*
 * Checks how a Controller stores and reads back its memory of threats and events, both as a bare
 * block and inside the tagged record of all its fields. Blocks are built byte by byte, then read
 * whole, cut short or with one number overwritten, and the test looks at the answer, the stream
 * position and what the Controller holds afterwards. A wrong tag is a quiet refusal, while a bad
 * count or length fails the stream with a warning. Controllers made with createInWorld are
 * destroyed by the test that made them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/file/string_file.h"
#include "engine/stream/binary_stream.h"
#include "game/entity/ai/controller.h"
#include "game/entity/unusable/spawn_point.h"
#include "game/entity/unusable/way_point.h"
#include "tests/game/entity/ai/squad_fixture.h"
#include "tests/support/entity_fixtures.h"
#include "tests/support/fuzz_corpus.h"
#include "tests/support/little_endian.h"
#include "tests/support/report_capture.h"

namespace {

using squad_test::SquadWorld;
using squad_test::zoneOf;

// Returns the bytes that writeExtra produces. The string is built with its length, because the
// block holds zero bytes that would otherwise end it early.
std::string controllerBlock(Controller& controller) {
  StringFile file;
  {
    BOStream out(true, &file);
    controller.writeExtra(out);
  }
  const String bytes = file.string();
  return std::string(bytes.text(), bytes.length());
}

// Reads the bytes into the Controller; answers the stream's position and
// whether it failed.
struct ReadOutcome {
  // What readExtra returned. It is false for a wrong tag as well as for damaged data; the failed
  // flag tells the two apart.
  bool answer;
  std::int32_t position;
  bool failed;
};
ReadOutcome readBlock(Controller& controller, const std::string& bytes) {
  StringFile file(entity_test::fromBytes(bytes));
  BIStream in(true, &file);
  const bool answer = controller.readExtra(in);
  // Noted before clearState, which wipes the flag.
  const bool failed = in.failed();
  in.clearState();
  return {answer, in.tell(), failed};
}

// A block of two threats and three events, built byte by byte as the
// format lays it out.
ByteBuilder sampleBlock(float firstWeight) {
  // A handle is stored as two 16-bit numbers with the second constructor argument first, so 5 and
  // 3 read back as EntityHandle(3, 5). The weight and the three floats of the last position
  // follow.
  ByteBuilder b;
  b.header("<controller>", 0).u32(2);
  b.u16(5).u16(3).f32(firstWeight).f32(1.25f).f32(2.5f).f32(-3.75f);
  b.u16(6).u16(1).f32(10.0f).f32(0.0f).f32(0.5f).f32(8.0f);
  b.header("<gameEvent>", 0).u32(3);
  // An event is its index, its name, two handles of which the second is the subject, three floats,
  // the value and a 64-bit time. The last event covers index -1, an empty name and a negative
  // time.
  b.i32(0).string("seeTarget").u16(5).u16(3).u16(6).u16(1).f32(1).f32(2).f32(3).f32(1.0f).i64(1000);
  b.i32(2).string("tookDamage").u16(0).u16(0).u16(5).u16(3).f32(4).f32(5).f32(6).f32(7.0f).i64(2000);
  b.i32(-1).string("").u16(7).u16(2).u16(0).u16(0).f32(0).f32(0).f32(0).f32(1.0f).i64(-1);
  return b;
}

// A playerIndex of -1 marks a Controller that serves no side yet, in contrast to the one the
// fixture binds to player 1.
TEST(Controller, AFreshControllerHasTheDefaults) {
  SquadWorld squad;
  Controller* c = Controller::createInWorld();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->getControllerType(), "Stationary");
  EXPECT_EQ(c->getAggression(), 10);
  EXPECT_EQ(c->getCommunication(), 10);
  EXPECT_EQ(c->getMobility(), 10);
  EXPECT_EQ(c->getMoveTypePriority(), 0);
  EXPECT_EQ(c->playerIndex, -1);
  EXPECT_FALSE(c->groupMove);
  EXPECT_FALSE(c->neverLeaveZone);
  EXPECT_TRUE(isEmptyZone(c->workingZone));
  EXPECT_TRUE(isEmptyZone(c->retreatZone));
  EXPECT_FALSE(c->isOnMap());
  // The side's own Controller serves it.
  EXPECT_EQ(squad.controller->playerIndex, 1);
  EXPECT_TRUE(squad.controller->isOnMap());
  c->destroy();
}

TEST(Controller, SettersStoreAndTheWorkingZoneReappliesTheMoveType) {
  SquadWorld squad;
  Controller& c = *squad.controller;
  struct Case {
    std::int32_t given;
    std::int32_t stored;
  };
  // Communication is held to 0 to 10, so 15 is stored as 10 and -3 as 0, while the two ends pass
  // unchanged.
  for (const Case& k : {Case{15, 10}, Case{-3, 0}, Case{0, 0}, Case{10, 10}, Case{4, 4}}) {
    SCOPED_TRACE(k.given);
    c.setCommunication(k.given);
    EXPECT_EQ(c.getCommunication(), k.stored);
  }
  // Aggression and Mobility are stored as given, even outside that range.
  c.setAggression(15);
  EXPECT_EQ(c.getAggression(), 15);
  c.setMobility(-2);
  EXPECT_EQ(c.getMobility(), -2);
  c.setKillTargetTag("boss", 3);
  EXPECT_EQ(c.getKillTargetTag(), "boss");

  // A Stationary squad of one holds one post; the route is rebuilt only by
  // what re-applies the move type.
  squad.member(Vec3{10, 0, 10});
  ASSERT_EQ(c.waypoints.size(), 1u);
  // Emptying the route by hand makes a rebuild visible: a setter that applies the move type brings
  // the one post back, one that just stores leaves the list empty.
  c.waypoints.clear();
  c.setRetreatZone(zoneOf(Vec3{1, 0, 1}, Vec3{2, 1, 2}, "Back"));
  EXPECT_TRUE(c.waypoints.empty());
  Zone back;
  c.getRetreatZone(back);
  EXPECT_EQ(back.name, "Back");
  c.setWorkingZone(zoneOf(Vec3{0, 0, 0}, Vec3{30, 4, 30}, "Work"));
  EXPECT_EQ(c.waypoints.size(), 1u);
  c.waypoints.clear();
  c.setMoveTargetTag("nothing");
  EXPECT_EQ(c.waypoints.size(), 1u);
}

TEST(Controller, TheBlockReadsAsLaidOutAndRoundTrips) {
  SquadWorld squad;
  Controller* c = Controller::createInWorld();
  const ByteBuilder stored = sampleBlock(4.0f);
  const ReadOutcome outcome = readBlock(*c, stored.bytes());
  EXPECT_TRUE(outcome.answer);
  EXPECT_FALSE(outcome.failed);
  // The read must stop exactly at the end of the block, neither short of it nor past it.
  EXPECT_EQ(outcome.position, static_cast<std::int32_t>(stored.size()));
  ASSERT_EQ(c->threats.size(), 2u);
  EXPECT_EQ(c->threats[0]->entity, EntityHandle(3, 5));
  EXPECT_EQ(c->threats[1]->weight, 10.0f);
  ASSERT_EQ(c->events.size(), 3u);
  EXPECT_EQ(c->events[1].name, "tookDamage");
  EXPECT_EQ(c->events[1].subject, EntityHandle(3, 5));
  EXPECT_EQ(c->events[1].value, 7.0f);
  EXPECT_EQ(c->events[1].time, 2000);
  EXPECT_EQ(c->events[2].index, -1);
  // Whole weights come back byte for byte.
  EXPECT_EQ(controllerBlock(*c), stored.bytes());
  c->destroy();
}

// Reading drops the fraction of a weight, so 3.7 becomes 3 and 9.99 becomes 9, while the position
// keeps its fractions.
TEST(Controller, AStoredWeightIsTruncatedAndThePositionKept) {
  SquadWorld squad;
  for (float weight : {3.7f, 5.1f, 9.99f}) {
    SCOPED_TRACE(weight);
    Controller* c = Controller::createInWorld();
    readBlock(*c, sampleBlock(weight).bytes());
    ASSERT_EQ(c->threats.size(), 2u);
    EXPECT_EQ(c->threats[0]->weight, static_cast<float>(static_cast<int>(weight)));
    EXPECT_EQ(c->threats[0]->lastPosition, (Vec3{1.25f, 2.5f, -3.75f}));
    c->destroy();
  }
}

TEST(Controller, ABlockReadOverThreatsKeepsTheListAtTen) {
  // The stored threats are appended to those the Controller holds: read
  // over a list that is not empty, the list must still come back to ten,
  // or the block it writes next is refused for its count.
  SquadWorld squad;
  ByteBuilder full;
  full.header("<controller>", 0).u32(10);
  // The stored handles run from EntityHandle(1, 100) to EntityHandle(1, 109), so none of them
  // matches the threat added below.
  for (std::uint16_t i = 0; i < 10; ++i)
    full.u16(static_cast<std::uint16_t>(100 + i)).u16(1).f32(10.0f).f32(0).f32(0).f32(0);
  full.header("<gameEvent>", 0).u32(0);
  Controller* c = Controller::createInWorld();
  // With ten threats read behind it this one makes eleven, one over the limit. It weighs 4 against
  // their 10, so a trim by weight would drop it.
  c->addThreat(EntityHandle(1, 90), 4, false);
  ASSERT_TRUE(readBlock(*c, full.bytes()).answer);
  EXPECT_EQ(c->threats.size(), Controller::maxThreats);
  // What it holds first stays first.
  EXPECT_EQ(c->threats.front()->entity, EntityHandle(1, 90));
  // A second Controller reads what the first one writes, which fails if the count in the block is
  // over ten.
  Controller* back = Controller::createInWorld();
  const ReadOutcome outcome = readBlock(*back, controllerBlock(*c));
  EXPECT_TRUE(outcome.answer);
  EXPECT_FALSE(outcome.failed);
  EXPECT_EQ(back->threats.size(), c->threats.size());
  c->destroy();
  back->destroy();
}

TEST(Controller, AWrongTagLeavesTheStreamAndTheMemory) {
  SquadWorld squad;
  Controller* c = Controller::createInWorld();
  // Two blank events serve as a marker: they must outlast both refused reads.
  c->events.resize(2);
  ByteBuilder other;
  other.header("<baseAI>", 0).u32(0);
  const ReadOutcome outcome = readBlock(*c, other.bytes());
  EXPECT_FALSE(outcome.answer);
  EXPECT_FALSE(outcome.failed);
  // Position 0 means that the tag was handed back, so the caller can still read the same bytes as
  // something else.
  EXPECT_EQ(outcome.position, 0);
  EXPECT_EQ(c->events.size(), 2u);

  // A wrong second tag keeps the threats and leaves the events.
  ByteBuilder half;
  half.header("<controller>", 0).u32(0).header("<other>", 0).u32(0);
  const ReadOutcome second = readBlock(*c, half.bytes());
  EXPECT_FALSE(second.failed);
  // The threat part is 12 bytes of tag, 3 more of header and 4 of count, 19 in all. The stream is
  // left there, at the start of the tag it did not accept.
  EXPECT_EQ(second.position, static_cast<std::int32_t>(std::string("<controller>").size() + 1 + 2 + 4));
  EXPECT_EQ(c->events.size(), 2u);
  c->destroy();
}

// Unlike a wrong second tag, a damaged event part must leave the threats untouched too, although
// they come first in the block.
TEST(Controller, HostileCountsAndLengthsAreRefusedWithoutTouchingTheMemory) {
  SquadWorld squad;
  // The tag has 11 characters and its header 3 more bytes, so the event count starts 14 past the
  // tag's beginning.
  const std::size_t eventsAt = sampleBlock(4).bytes().find("<gameEvent>") + 14;
  // Skips the event count and the first event's index, four bytes each, to reach the length of its
  // name.
  const std::size_t nameAt = eventsAt + 4 + 4;
  struct Case {
    const char* what;
    std::size_t at;
    std::uint32_t value;
  };
  const std::size_t threatCountAt = std::string("<controller>").size() + 3;
  // Ten threats and thirty events are the limits, so 11 and 31 are one too many. A count of 30 is
  // allowed but the block has bytes for three, and 0x80000000 is negative when read as a signed
  // length.
  for (const Case& k :
       {Case{"threats 0xFFFFFFFF", threatCountAt, 0xFFFFFFFFu}, Case{"threats 11", threatCountAt, 11},
        Case{"events 0xFFFFFFFF", eventsAt, 0xFFFFFFFFu}, Case{"events 31", eventsAt, 31},
        Case{"events beyond the bytes", eventsAt, 30}, Case{"name beyond the bytes", nameAt, 0x7FFFFFFFu},
        Case{"negative name", nameAt, 0x80000000u}}) {
    SCOPED_TRACE(k.what);
    Controller* c = Controller::createInWorld();
    // One threat of weight 2 and one named event stand for the old memory, unlike anything in the
    // block, so a partial read would show.
    c->addThreat(EntityHandle(), 2, false);
    c->events.resize(1);
    c->events[0].name = "kept";
    ByteBuilder bytes = sampleBlock(4);
    bytes.patch32(k.at, k.value);
    ReportCapture warnings;
    const ReadOutcome outcome = readBlock(*c, bytes.bytes());
    EXPECT_FALSE(outcome.answer);
    EXPECT_TRUE(outcome.failed);
    EXPECT_EQ(warnings.count(), 1u);
    ASSERT_EQ(c->threats.size(), 1u);
    EXPECT_EQ(c->threats[0]->weight, 2.0f);
    ASSERT_EQ(c->events.size(), 1u);
    EXPECT_EQ(c->events[0].name, "kept");
    c->destroy();
  }
}

TEST(Controller, ABlockCutAnywhereNeverChangesTheMemoryHalfway) {
  SquadWorld squad;
  const ByteBuilder whole = sampleBlock(4);
  ReportCapture warnings;
  // Tries each length from nothing to one byte short of the whole block, so the cut falls inside
  // each field once.
  for (std::size_t keep = 0; keep < whole.size(); ++keep) {
    SCOPED_TRACE(keep);
    Controller* c = Controller::createInWorld();
    readBlock(*c, whole.truncated(keep));
    // Either nothing or the whole threat part was taken; events only whole.
    EXPECT_TRUE(c->threats.empty() || c->threats.size() == 2u);
    EXPECT_TRUE(c->events.empty() || c->events.size() == 3u);
    c->destroy();
  }
}

TEST(Controller, TheTaggedFieldsRoundTrip) {
  SquadWorld squad;
  Controller* c = Controller::createInWorld();
  // The values differ from those of a fresh Controller, so a field that is not carried over shows
  // up in the copy.
  c->controllerType = "PerimeterZone";
  c->moveTargetTag = "patrol";
  c->moveTypePriority = 4;
  c->groupMove = true;
  c->workingZone.name = "Room";
  c->retreatZone.name = "Yard";
  c->neverLeaveZone = true;
  c->aggression = 7;
  c->communication = 3;
  c->mobility = 2;
  c->playerIndex = 2;
  c->position = Vec3{1, 2, 3};
  // The threat checks that the tagged record carries the memory block along with the named fields.
  c->addThreat(EntityHandle(), 6, false);
  StringFile file;
  {
    BOStream out(true, &file);
    ASSERT_TRUE(writeEntityFields(*c, out, false));
  }
  Controller* back = Controller::createInWorld();
  {
    StringFile in(file.string());
    BIStream input(true, &in);
    ASSERT_TRUE(readEntityFields(*back, input, false));
  }
  EXPECT_EQ(back->controllerType, "PerimeterZone");
  EXPECT_EQ(back->moveTargetTag, "patrol");
  EXPECT_EQ(back->moveTypePriority, 4);
  EXPECT_TRUE(back->groupMove);
  EXPECT_EQ(back->workingZone.name, "Room");
  EXPECT_EQ(back->retreatZone.name, "Yard");
  EXPECT_TRUE(back->neverLeaveZone);
  EXPECT_EQ(back->aggression, 7);
  EXPECT_EQ(back->communication, 3);
  EXPECT_EQ(back->mobility, 2);
  EXPECT_EQ(back->playerIndex, 2);
  EXPECT_EQ(back->position, (Vec3{1, 2, 3}));
  ASSERT_EQ(back->threats.size(), 1u);
  EXPECT_EQ(back->threats[0]->weight, 6.0f);
  c->destroy();
  back->destroy();
}

// The record of an entity as the tagged writer makes it.
std::string recordOf(Entity& entity) {
  StringFile file;
  {
    // The inner block ends the stream before the bytes are copied out.
    BOStream out(true, &file);
    writeEntityFields(entity, out, false);
  }
  return std::string(file.string().text(), file.string().length());
}

// The seeds of the fuzz target controller_stream are what the writers make
// of a Controller with a memory, a WayPoint and a SpawnPoint, each behind
// the byte that picks its class: kept in step with them here, and written
// anew with KEZ_WRITE_CORPUS=1.
TEST(Controller, FuzzSeedsAreTheWritersBytes) {
  SquadWorld squad;
  std::vector<std::pair<std::string, std::string>> seeds;
  Controller* c = Controller::createInWorld();
  // Reading the sample block is a short way to give this Controller two threats and three events.
  readBlock(*c, sampleBlock(4.0f).bytes());
  c->controllerType = "Waypoints";
  c->moveTargetTag = "patrol";
  c->workingZone.name = "Room";
  // The first byte picks the class: 0 for Controller, 1 for WayPoint, 2 for SpawnPoint. It is
  // built by count, as a "\0" literal would convert to an empty string.
  seeds.emplace_back("controller_with_memory", std::string(1, '\0') + recordOf(*c));
  // Ten threats at the full weight: read twice over one Controller, the
  // stored ten meet the ten it holds.
  Controller* full = Controller::createInWorld();
  // Ten different handles are needed to fill the list to its limit.
  for (std::uint16_t i = 0; i < 10; ++i)
    full->addThreat(EntityHandle(1, static_cast<std::uint16_t>(100 + i)), 10, false);
  seeds.emplace_back("controller_full_threats", std::string(1, '\0') + recordOf(*full));
  auto* point = static_cast<WayPoint*>(WayPoint::classType.create(true));
  point->waypointIndex = 2;
  point->nextWaypointList = "0 1";
  point->action = "Look Around";
  point->pauseTime = 4.0f;
  seeds.emplace_back("waypoint", std::string(1, '\1') + recordOf(*point));
  auto* spawn = static_cast<SpawnPoint*>(SpawnPoint::classType.create(true));
  spawn->type = SpawnPoint::typeSpecificTeam;
  spawn->desiredTeam = 2;
  seeds.emplace_back("spawn_point", std::string(1, '\2') + recordOf(*spawn));
  // The seeds hold copies of the bytes, so destroying the entities afterwards does not affect
  // them.
  fuzz_corpus::expectStoredSeeds("controller_stream", seeds);
  c->destroy();
  full->destroy();
  point->destroy();
  spawn->destroy();
}

}  // namespace
