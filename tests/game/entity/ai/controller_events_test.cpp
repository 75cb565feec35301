#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <vector>

#include "common/language.h"
#include "engine/file/string_file.h"
#include "engine/stream/binary_stream.h"
#include "game/core/game_data.h"
#include "game/entity/ai/controller.h"
#include "tests/game/entity/ai/squad_fixture.h"
#include "tests/support/report_capture.h"

namespace {

using squad_test::MemberBrain;
using squad_test::SquadMember;
using squad_test::SquadWorld;

// The AI table's event names for one test, put back after.
class EventNames {
 public:
  EventNames() : saved_(gameData.events) {
    gameData.events = {"seeTarget", "seeCorpse", "tookDamage", "hearCombat", "ovverideFlee", "seeTrap"};
  }
  ~EventNames() { gameData.events = saved_; }
  EventNames(const EventNames&) = delete;
  EventNames& operator=(const EventNames&) = delete;

 private:
  std::vector<String> saved_;
};

GameEvent eventOf(const char* name, EntityHandle source, EntityHandle subject, std::int64_t time) {
  GameEvent e;
  e.name = name;
  e.index = gameData.getEventIndex(name);
  e.source = source;
  e.subject = subject;
  e.time = time;
  return e;
}

std::size_t heardCount(SquadMember& m) { return SquadWorld::brainOf(m).heard.size(); }

TEST(ControllerEvents, CommunicateDecidesWhoHears) {
  EventNames names;
  struct Case {
    const char* name;
    std::int32_t communicate;
    bool sourceAsleep;
    // Heard by: the source, a member 10 from the source, one 12 from the
    // source but 5 from the subject, one far from both.
    std::vector<std::size_t> heard;
  };
  const std::vector<Case> cases = {
      {"0: only the source, even asleep", 0, true, {1, 0, 0, 0}},
      {"3: within 11 of the source or the subject", 3, false, {1, 1, 1, 0}},
      {"10: everybody", 10, false, {1, 1, 1, 1}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SquadWorld squad;
    Controller& c = *squad.controller;
    SquadMember& source = squad.member(Vec3{100, 0, 100});
    SquadMember& near = squad.member(Vec3{110, 0, 100});
    SquadMember& byTheSubject = squad.member(Vec3{100, 0, 112});
    SquadMember& far = squad.member(Vec3{300, 0, 300});
    SquadMember& subject = squad.member(Vec3{95, 0, 115}, false);
    SquadWorld::brainOf(source).sleeping = k.sourceAsleep;
    c.setCommunication(k.communicate);
    c.rememberEvent(eventOf("hearCombat", source.handle, subject.handle, 10), source.handle, subject.handle);
    EXPECT_EQ(heardCount(source), k.heard[0]);
    EXPECT_EQ(heardCount(near), k.heard[1]);
    EXPECT_EQ(heardCount(byTheSubject), k.heard[2]);
    EXPECT_EQ(heardCount(far), k.heard[3]);
  }
}

TEST(ControllerEvents, ACommunicateFarAboveTenStillReachesByItsSquare) {
  EventNames names;
  // A mission file's "Communicate" reaches the field as it stands (only
  // the script setter holds it to 0..10). Its range is c x c + 2 units:
  // 65536 gives 4294967298 and 46341 gives 2147488283, both far beyond a
  // member 10 units from the source and one about 283 units away.
  for (const std::int32_t communicate : {65536, 46341, 11}) {
    SCOPED_TRACE(communicate);
    SquadWorld squad;
    Controller& c = *squad.controller;
    SquadMember& source = squad.member(Vec3{100, 0, 100});
    SquadMember& near = squad.member(Vec3{110, 0, 100});
    SquadMember& far = squad.member(Vec3{300, 0, 300});
    c.communication = communicate;
    c.rememberEvent(eventOf("hearCombat", source.handle, EntityHandle(), 10), source.handle, EntityHandle());
    EXPECT_EQ(heardCount(source), 1u);
    EXPECT_EQ(heardCount(near), 1u);
    // 11 x 11 + 2 = 123 units: the member about 283 units away does not
    // hear.
    EXPECT_EQ(heardCount(far), communicate == 11 ? 0u : 1u);
  }
}

TEST(ControllerEvents, SleepersHearOnlyTheirOwnEvents) {
  EventNames names;
  SquadWorld squad;
  Controller& c = *squad.controller;
  SquadMember& sleeper = squad.member(Vec3{10, 0, 10});
  SquadMember& other = squad.member(Vec3{11, 0, 10});
  SquadWorld::brainOf(sleeper).sleeping = true;
  c.rememberEvent(eventOf("seeTarget", other.handle, EntityHandle(), 5), other.handle, EntityHandle());
  EXPECT_EQ(heardCount(sleeper), 0u);
  EXPECT_EQ(heardCount(other), 1u);
  c.rememberEvent(eventOf("tookDamage", sleeper.handle, EntityHandle(), 6), sleeper.handle, EntityHandle());
  EXPECT_EQ(heardCount(sleeper), 1u);
  // An alarm wakes the squad.
  c.onAlarm(EntityHandle());
  EXPECT_FALSE(SquadWorld::brainOf(sleeper).sleeping);
}

TEST(ControllerEvents, AMemberWhoseBrainIsAControllerIsPassedOver) {
  // A damaged saved game may name a Controller as a member's brain, its
  // own or another squad's: handing the event there would spread it again,
  // and back, without end.
  EventNames names;
  for (const bool own : {true, false}) {
    SCOPED_TRACE(own ? "its own Controller" : "another squad's");
    SquadWorld squad;
    Controller& c = *squad.controller;
    squad.world().players[2].setTypeAI();
    auto& other = *static_cast<Controller*>(squad.world().players[2].controller.get());
    SquadMember& first = squad.member(Vec3{10, 0, 10});
    SquadMember& damaged = squad.member(Vec3{11, 0, 10});
    SquadMember& last = squad.member(Vec3{12, 0, 10});
    squad.world().players[2].addMember(last.handle);
    damaged.attached = own ? c.handle : other.handle;
    // The other squad's member has a brain that names this Controller.
    last.attached = c.handle;
    c.rememberEvent(eventOf("seeTarget", first.handle, EntityHandle(), 5), first.handle, EntityHandle());
    EXPECT_EQ(heardCount(first), 1u);
    EXPECT_EQ(c.events.size(), 1u);
    EXPECT_TRUE(other.events.empty());
  }
}

TEST(ControllerEvents, TheMemoryKeepsThirtyEventsOfTwoMinutes) {
  EventNames names;
  SquadWorld squad;
  Controller& c = *squad.controller;
  squad.world().gameTime = 1000;
  for (int i = 0; i < 31; ++i)
    c.rememberEvent(eventOf("seeTarget", EntityHandle(), EntityHandle(), i + 1), {}, {});
  ASSERT_EQ(c.events.size(), 30u);
  EXPECT_EQ(c.events.front().time, 2);
  // Old events stay until the next one arrives.
  squad.world().gameTime = 122005;
  EXPECT_EQ(c.events.size(), 30u);
  c.rememberEvent(eventOf("seeTarget", EntityHandle(), EntityHandle(), 122005), {}, {});
  // Events older than 122005 - 120000 = 2005 ms go: all but the new one.
  ASSERT_EQ(c.events.size(), 1u);
  EXPECT_EQ(c.events.front().time, 122005);
}

TEST(ControllerEvents, ThreatWeightsFollowTheUpdateRule) {
  SquadWorld squad;
  struct Case {
    float weight;
    std::int32_t v;
    bool lower;
    float expected;
  };
  for (const Case& k : {Case{5, 3, false, 5.1f}, Case{5, 7, false, 7}, Case{5, 3, true, 3},
                        Case{9.5f, 3, false, 9.5f}, Case{1, 0, false, 1.1f}, Case{10, 12, false, 10}}) {
    SCOPED_TRACE(testing::Message() << k.weight << " with " << k.v << (k.lower ? " lowering" : ""));
    ThreatRecord record(EntityHandle(), 0);
    record.weight = k.weight;
    record.update(k.v, k.lower);
    EXPECT_FLOAT_EQ(record.weight, k.expected);
  }
}

TEST(ControllerEvents, AnEleventhThreatDropsTheOldestUnlessItIsAtTen) {
  SquadWorld squad;
  Controller& c = *squad.controller;
  std::vector<SquadMember*> foes;
  for (int i = 0; i < 12; ++i) foes.push_back(&squad.member(Vec3{static_cast<float>(i) + 1, 0, 5}, false));
  for (int i = 0; i < 10; ++i) c.addThreat(foes[i]->handle, i == 0 ? 10 : 3, false);
  ASSERT_EQ(c.threats.size(), 10u);
  EXPECT_EQ(c.threats.front()->entity, foes[9]->handle);
  // The oldest has weight 10: it goes to the front, the next oldest goes.
  c.addThreat(foes[10]->handle, 4, false);
  ASSERT_EQ(c.threats.size(), 10u);
  EXPECT_EQ(c.threats.front()->entity, foes[0]->handle);
  EXPECT_EQ(c.threats[1]->entity, foes[10]->handle);
  for (const auto& r : c.threats) EXPECT_FALSE(r->entity == foes[1]->handle);
  // A known entity moves to the front with its weight updated.
  c.addThreat(foes[5]->handle, 3, false);
  EXPECT_EQ(c.threats.front()->entity, foes[5]->handle);
  EXPECT_FLOAT_EQ(c.threats.front()->weight, 3.1f);

  EXPECT_FLOAT_EQ(c.getMemberPriority(foes[0]->handle), 1.0f);
  EXPECT_FLOAT_EQ(c.getMemberPriority(foes[11]->handle), 0.1f);
}

TEST(ControllerEvents, TenThreatsAtTheFullWeightStillKeepTheListAtTen) {
  // Ten records at 10 (as a saved block may hold them) and an eleventh of
  // any weight: the trim's passes turn the ten round once, and the list
  // must still come back to ten, or the next saved block is refused.
  for (const std::int32_t weight : {3, 10}) {
    SCOPED_TRACE(weight);
    SquadWorld squad;
    Controller& c = *squad.controller;
    std::vector<SquadMember*> foes;
    for (int i = 0; i < 13; ++i) foes.push_back(&squad.member(Vec3{static_cast<float>(i) + 1, 0, 5}, false));
    for (int i = 0; i < 10; ++i) c.addThreat(foes[i]->handle, 10, false);
    c.addThreat(foes[10]->handle, weight, false);
    c.addThreat(foes[11]->handle, weight, false);
    c.addThreat(foes[12]->handle, weight, false);
    EXPECT_EQ(c.threats.size(), Controller::maxThreats);
    // A record below the full weight is the one that goes.
    if (weight < 10) {
      for (const auto& r : c.threats) EXPECT_EQ(r->weight, 10.0f);
    }

    StringFile file;
    {
      BOStream out(true, &file);
      ASSERT_TRUE(c.writeExtra(out));
    }
    Controller* back = Controller::createInWorld();
    StringFile bytes(file.string());
    BIStream in(true, &bytes);
    EXPECT_TRUE(back->readExtra(in));
    EXPECT_FALSE(in.failed());
    EXPECT_EQ(back->threats.size(), c.threats.size());
    back->destroy();
  }
}

TEST(ControllerEvents, AlertWindowAndTimeSinceDamage) {
  EventNames names;
  SquadWorld squad;
  Controller& c = *squad.controller;
  SquadMember& m = squad.member(Vec3{5, 0, 5});
  SquadMember& foe = squad.member(Vec3{8, 0, 5}, false);
  // Nothing qualifying: alert.
  EXPECT_TRUE(c.hasAlertedMember());
  EXPECT_EQ(c.getThreatMask(m.handle), -1);
  c.setAggression(10);
  c.setMoveTypePriority(4);
  squad.world().gameTime = 50000;
  c.rememberEvent(eventOf("tookDamage", m.handle, foe.handle, 50000), m.handle, foe.handle);
  struct Case {
    std::int64_t now;
    bool alert;
  };
  // (10 - 4 + 10) x 1500 = 24000 ms.
  for (const Case& k : {Case{50000, true}, Case{74000, true}, Case{74001, false}}) {
    SCOPED_TRACE(k.now);
    squad.world().gameTime = k.now;
    EXPECT_EQ(c.hasAlertedMember(), k.alert);
  }
  EXPECT_EQ(c.getThreatMask(m.handle), 74001 - 50000);
  EXPECT_EQ(c.getThreatMask(foe.handle), -1);
  // A dead subject does not count.
  foe.alive = false;
  EXPECT_TRUE(c.hasAlertedMember());
}

TEST(ControllerEvents, TheAlertWindowHoldsForExtremeSettingsAndTimes) {
  EventNames names;
  // Settings as a mission file or a script leaves them, and event times as
  // a damaged saved block brings them back (the memory is pruned only when
  // the next event arrives).
  struct Case {
    const char* name;
    std::int32_t aggression;
    std::int32_t priority;
    std::int64_t eventTime;
    bool alert;
  };
  constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t least = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t earliest = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t latest = std::numeric_limits<std::int64_t>::max();
  const std::vector<Case> cases = {
      // (2147483647 - 0 + 10) x 1500 ms: about 102 years, so alert.
      {"the greatest aggression", most, 0, 40000, true},
      // (10 - -2147483648 + 10) x 1500 ms: alert too.
      {"the least priority", 10, least, 40000, true},
      // (-2147483648 - 10 + 10) x 1500 ms: a negative window, never alert.
      {"the least aggression", least, 10, 50000, false},
      // 50000 - (-2^63) ms ago is far outside 30000 ms.
      {"an event at the earliest time", 10, 0, earliest, false},
      // An event after the clock has not happened: a squad that counted it
      // as within the window stayed alert (and its members' Attack above
      // its floor) until the clock came that far, for ever at the latest
      // time.
      {"an event at the latest time", 10, 0, latest, false},
      {"an event a moment after the clock", 10, 0, 50001, false},
      {"an event at the clock", 10, 0, 50000, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SquadWorld squad;
    Controller& c = *squad.controller;
    SquadMember& m = squad.member(Vec3{5, 0, 5});
    SquadMember& foe = squad.member(Vec3{8, 0, 5}, false);
    c.aggression = k.aggression;
    c.moveTypePriority = k.priority;
    squad.world().gameTime = 50000;
    c.events.push_back(eventOf("tookDamage", m.handle, foe.handle, k.eventTime));
    EXPECT_EQ(c.hasAlertedMember(), k.alert);
  }
}

TEST(ControllerEvents, AClockNearItsStartKeepsTheNewestEvent) {
  // A campaign's or a damaged saved game's clock close to the lowest time:
  // two minutes before it lie before the clock's range, so nothing is that
  // old, and the event just made stays.
  EventNames names;
  SquadWorld squad;
  Controller& c = *squad.controller;
  const std::int64_t now = std::numeric_limits<std::int64_t>::min() + 1000;
  squad.world().gameTime = now;
  c.rememberEvent(eventOf("seeTarget", EntityHandle(), EntityHandle(), now), {}, {});
  ASSERT_EQ(c.events.size(), 1u);
  EXPECT_EQ(c.events.front().time, now);
}

TEST(ControllerEvents, TheTimeSinceDamageHoldsForAnyRememberedTime) {
  EventNames names;
  SquadWorld squad;
  Controller& c = *squad.controller;
  SquadMember& m = squad.member(Vec3{5, 0, 5});
  SquadMember& foe = squad.member(Vec3{8, 0, 5}, false);
  // A clock before the calendar's first day, and a hurt at the latest time
  // a damaged saved block may bring back: the difference lies below the
  // 64-bit range and stops at its end.
  squad.world().gameTime = -5000;
  c.events.push_back(eventOf("tookDamage", m.handle, foe.handle, std::numeric_limits<std::int64_t>::max()));
  EXPECT_EQ(c.getThreatMask(m.handle), std::numeric_limits<std::int64_t>::min());
  // A time the clock has not reached yet reads as that much before it.
  c.events.back().time = 1000;
  EXPECT_EQ(c.getThreatMask(m.handle), -6000);
}

TEST(ControllerEvents, TheNearestCorpseAndASeenCorpseOnlyOnce) {
  EventNames names;
  SquadWorld squad;
  Controller& c = *squad.controller;
  SquadMember& m = squad.member(Vec3{5, 0, 5});
  SquadMember& bodyA = squad.member(Vec3{20, 0, 5}, false);
  SquadMember& bodyB = squad.member(Vec3{9, 0, 5}, false);
  bodyA.alive = bodyB.alive = false;
  c.notifyEvent(eventOf("seeCorpse", m.handle, bodyA.handle, 1));
  c.notifyEvent(eventOf("seeCorpse", m.handle, bodyB.handle, 2));
  c.notifyEvent(eventOf("seeCorpse", m.handle, bodyA.handle, 3));
  EXPECT_EQ(c.events.size(), 2u);
  EXPECT_EQ(c.pickCorpse(m.handle, ""), bodyB.handle);
  EXPECT_TRUE(c.pickCorpse(m.handle, "medkit").isNull());
  // A looter reports known corpses again.
  SquadWorld::brainOf(m).nature = "Looter";
  c.notifyEvent(eventOf("seeCorpse", m.handle, bodyA.handle, 4));
  EXPECT_EQ(c.events.size(), 3u);
  // Traps are ignored.
  c.notifyEvent(eventOf("seeTrap", m.handle, bodyA.handle, 5));
  EXPECT_EQ(c.events.size(), 3u);
}

TEST(ControllerEvents, ACorpseThatIsGoneIsNeverTheNearest) {
  // A remembered body that has left the World (removed, or taken away by a
  // trigger) resolves to the null entity: ranked where that entity stands,
  // near a member by the map's origin it hid every other corpse, and the
  // member found none to eat or look into.
  EventNames names;
  SquadWorld squad;
  Controller& c = *squad.controller;
  SquadMember& m = squad.member(Vec3{2, 0, 2});
  SquadMember& far = squad.member(Vec3{40, 0, 40}, false);
  SquadMember& gone = squad.member(Vec3{3, 0, 3}, false);
  far.alive = gone.alive = false;
  c.notifyEvent(eventOf("seeCorpse", m.handle, far.handle, 1));
  c.notifyEvent(eventOf("seeCorpse", m.handle, gone.handle, 2));
  ASSERT_EQ(c.pickCorpse(m.handle, ""), gone.handle);
  gone.attached.get()->destroy();
  gone.destroy();
  EXPECT_EQ(c.pickCorpse(m.handle, ""), far.handle);
}

TEST(ControllerEvents, APositionThatIsNoNumberIsNeverTheNearest) {
  EventNames names;
  SquadWorld squad;
  Controller& c = *squad.controller;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  SquadMember& m = squad.member(Vec3{50, 0, 50});
  SquadMember& foe = squad.member(Vec3{60, 0, 50}, false);
  SquadMember& lost = squad.member(Vec3{nan, 0, 50}, false);
  m.playerIndex = 1;
  foe.playerIndex = lost.playerIndex = 2;
  // The lost one is the newest threat, at the front of the list.
  c.addThreat(foe.handle, 5, false);
  c.addThreat(lost.handle, 5, false);
  EXPECT_EQ(c.pickTarget(m.handle, true), foe.handle);
  // Alone it is still the one there is.
  foe.alive = false;
  EXPECT_EQ(c.pickTarget(m.handle, true), lost.handle);

  // The lost corpse was seen first.
  SquadMember& lostBody = squad.member(Vec3{50, nan, 50}, false);
  SquadMember& body = squad.member(Vec3{70, 0, 50}, false);
  lostBody.alive = body.alive = false;
  c.notifyEvent(eventOf("seeCorpse", m.handle, lostBody.handle, 1));
  c.notifyEvent(eventOf("seeCorpse", m.handle, body.handle, 2));
  EXPECT_EQ(c.pickCorpse(m.handle, ""), body.handle);
}

// A dead member whose tagged item lies in its pack or in its hand.
class CarryingBody : public SquadMember {
 public:
  static CarryingBody& make(SquadWorld& squad, const Vec3& at, bool inPack) {
    auto* body = new CarryingBody;
    squad.world().allocateEntity(body);
    body->initDefaults();
    body->position = at;
    body->alive = false;
    body->inPack = inPack;
    squad.strays.push_back(body->handle);
    return *body;
  }
  bool findItemTagged(const String& tag) override { return inPack && tag == "medkit"; }
  bool holdsItemTagged(const String& tag) override { return !inPack && tag == "medkit"; }
  bool inPack = false;
};

TEST(ControllerEvents, ANamedCorpseMustCarryTheItemInItsPack) {
  EventNames names;
  SquadWorld squad;
  Controller& c = *squad.controller;
  SquadMember& m = squad.member(Vec3{5, 0, 5});
  CarryingBody& holding = CarryingBody::make(squad, Vec3{8, 0, 5}, false);
  CarryingBody& packing = CarryingBody::make(squad, Vec3{20, 0, 5}, true);
  c.notifyEvent(eventOf("seeCorpse", m.handle, holding.handle, 1));
  c.notifyEvent(eventOf("seeCorpse", m.handle, packing.handle, 2));
  // The nearer one holds it in a hand: only the farther one's pack counts.
  EXPECT_EQ(c.pickCorpse(m.handle, "medkit"), packing.handle);
  EXPECT_EQ(c.pickCorpse(m.handle, ""), holding.handle);
}

// ---- Taunts ----

// A taunt table holding the given lines; by default three of the Tribal
// set's, so that the others are missing.
class TauntTable {
 public:
  explicit TauntTable(std::initializer_list<const char*> keys = {"Tribal_Advance", "Tribal_Flee", "Tribal_Head"}) {
    language.tauntTable.clear();
    for (const char* key : keys) language.tauntTable.insert(key, String("line of ") + key);
  }
  ~TauntTable() { language.tauntTable.clear(); }
  TauntTable(const TauntTable&) = delete;
  TauntTable& operator=(const TauntTable&) = delete;
};

TEST(ControllerTaunts, TheSameSpeakerSoonAfterSpeaksOnlyOfBodyParts) {
  TauntTable table;
  SquadWorld squad;
  Controller& c = *squad.controller;
  SquadMember& m = squad.member(Vec3{5, 0, 5});
  squad.world().tickTime = 100.0f;
  c.lastTauntTime = 99.0f;
  c.lastTaunter = m.handle;
  // (1 - 2) x 0.5 x 0.25 = -0.125: every rationed kind is silent, after
  // its one draw.
  for (std::int32_t kind = 0; kind < 5; ++kind) {
    SCOPED_TRACE(kind);
    Random expected(squad.world().random.seed());
    expected.draw();
    c.sayTaunt(m.handle, kind);
    EXPECT_EQ(squad.world().random.seed(), expected.seed());
    EXPECT_EQ(c.lastTauntTime, 99.0f);
  }
  // A body part skips the draw and speaks.
  c.sayTaunt(m.handle, 6);
  EXPECT_EQ(c.lastTauntTime, 100.0f);
}

TEST(ControllerTaunts, AnotherMemberFleesWithChanceEightTenths) {
  TauntTable table;
  for (std::uint32_t seed : {0u, 1u, 7u, 12345u, 99999u}) {
    SCOPED_TRACE(seed);
    SquadWorld squad;
    Controller& c = *squad.controller;
    SquadMember& first = squad.member(Vec3{5, 0, 5});
    SquadMember& second = squad.member(Vec3{6, 0, 5});
    squad.world().tickTime = 104.0f;
    c.lastTauntTime = 100.0f;
    c.lastTaunter = first.handle;
    squad.world().random.setSeed(seed);
    // p = min(1, (4 - 2) x 0.5 x 0.8) = 0.8.
    Random copy(seed);
    const bool speaks = static_cast<float>(copy.draw()) * 0.000030518f < 0.8f;
    c.sayTaunt(second.handle, 3);
    EXPECT_EQ(c.lastTaunter == second.handle, speaks);
  }
}

TEST(ControllerTaunts, SilentSpeakersAndAMissingLine) {
  TauntTable table;
  SquadWorld squad;
  Controller& c = *squad.controller;
  SquadMember& m = squad.member(Vec3{5, 0, 5});
  squad.world().tickTime = 500.0f;
  const std::uint32_t seed = squad.world().random.seed();
  m.fallen = true;
  c.sayTaunt(m.handle, 6);
  m.fallen = false;
  // Knocked out where it stood (a sprite set without the fall).
  m.unconscious = true;
  c.sayTaunt(m.handle, 6);
  m.unconscious = false;
  SquadWorld::brainOf(m).tauntSet = "None";
  c.sayTaunt(m.handle, 6);
  EXPECT_EQ(squad.world().random.seed(), seed);
  EXPECT_TRUE(c.lastTaunter.isNull());
  SquadWorld::brainOf(m).tauntSet = "Tribal";
  ReportCapture warnings;
  c.sayTaunt(m.handle, 10);
  ASSERT_FALSE(warnings.empty());
  EXPECT_NE(warnings.last().find("Couldnt find taunt: Tribal_Leg"), std::string::npos);
  // The missing line is this peer's own: the taunt counts all the same.
  EXPECT_EQ(c.lastTaunter, m.handle);
}

// A wounded squad taunts at every hit on a body part: a line the taunt
// table lacks is reported the first time its key is asked for, not at every
// taunt of the fight, and another missing key once as well.
TEST(ControllerTaunts, AMissingLineIsReportedOnceAKey) {
  TauntTable table;
  SquadWorld squad;
  Controller& c = *squad.controller;
  SquadMember& m = squad.member(Vec3{5, 0, 5});
  SquadMember& other = squad.member(Vec3{6, 0, 5});
  SquadWorld::brainOf(m).tauntSet = "Tribal";
  SquadWorld::brainOf(other).tauntSet = "Tribal";
  ReportCapture warnings;
  for (int taunt = 0; taunt < 6; ++taunt) {
    squad.world().tickTime = 500.0f + 10.0f * static_cast<float>(taunt);
    c.sayTaunt((taunt % 2 == 0 ? m : other).handle, 10);
    EXPECT_EQ(c.lastTauntTime, squad.world().tickTime);
  }
  ASSERT_EQ(warnings.count(), 1u);
  EXPECT_NE(warnings.last().find("Couldnt find taunt: Tribal_Leg"), std::string::npos);
  c.sayTaunt(m.handle, 8);
  c.sayTaunt(other.handle, 8);
  ASSERT_EQ(warnings.count(), 2u);
  EXPECT_NE(warnings.last().find("Couldnt find taunt: Tribal_Arm"), std::string::npos);
  // A line the table has is said every time.
  c.sayTaunt(m.handle, 6);
  c.sayTaunt(m.handle, 6);
  EXPECT_EQ(warnings.count(), 2u);
}

TEST(ControllerTaunts, TheLinePickTakesOneDrawWhateverTheLocalTableHolds) {
  // The taunt table is the player's own language file, and peers of one
  // game may read different ones: whether this peer has a line under the
  // key must not change how far the World's generator moves: one step for
  // the pick, with a line or without.
  struct Case {
    const char* name;
    std::int32_t kind;
    bool hasLine;
  };
  const std::vector<Case> cases = {
      {"head, a line in the table", 6, true},
      {"leg, no line in the table", 10, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TauntTable table;
    language.tauntTable.insert("Tribal_Head", "a second line");
    for (std::uint32_t seed : {0u, 1u, 7u, 12345u}) {
      SCOPED_TRACE(seed);
      // A squad of its own each time: a missing line is reported once a
      // squad.
      SquadWorld squad;
      Controller& c = *squad.controller;
      SquadMember& m = squad.member(Vec3{5, 0, 5});
      squad.world().tickTime = 500.0f;
      squad.world().random.setSeed(seed);
      Random expected(seed);
      expected.draw();
      ReportCapture reports;
      c.sayTaunt(m.handle, k.kind);
      EXPECT_EQ(squad.world().random.seed(), expected.seed());
      EXPECT_EQ(reports.empty(), k.hasLine);
      EXPECT_EQ(c.lastTaunter, m.handle);
    }
  }
}

TEST(ControllerTaunts, TheRationingDoesNotHangOnTheLocalTable) {
  // A taunt said on one peer and missing from another's taunt table is the
  // same taunt in the game: the next taunt's chance is rationed alike on
  // both, so that both draw alike. A leg taunt always speaks; an advance
  // one second later is held back by the first (p = 0, one draw) only when
  // the first counted.
  struct Peer {
    const char* name;
    bool hasLegLine;
  };
  for (std::uint32_t seed : {0u, 1u, 7u, 12345u}) {
    SCOPED_TRACE(seed);
    std::vector<std::uint32_t> generators;
    std::vector<float> tauntTimes;
    std::vector<bool> lastIsMember;
    for (const Peer& peer : {Peer{"with the line", true}, Peer{"without it", false}}) {
      SCOPED_TRACE(peer.name);
      TauntTable table;
      if (peer.hasLegLine) language.tauntTable.insert("Tribal_Leg", "a leg line");
      SquadWorld squad;
      Controller& c = *squad.controller;
      SquadMember& m = squad.member(Vec3{5, 0, 5});
      squad.world().random.setSeed(seed);
      ReportCapture reports;
      squad.world().tickTime = 500.0f;
      c.sayTaunt(m.handle, 10);
      squad.world().tickTime = 501.0f;
      c.sayTaunt(m.handle, 0);
      generators.push_back(squad.world().random.seed());
      tauntTimes.push_back(c.lastTauntTime);
      lastIsMember.push_back(c.lastTaunter == m.handle);
    }
    Random expected(seed);
    expected.draw();  // the leg taunt's pick
    expected.draw();  // the advance's chance, held back
    EXPECT_EQ(generators, (std::vector<std::uint32_t>{expected.seed(), expected.seed()}));
    EXPECT_EQ(tauntTimes, (std::vector<float>{500.0f, 500.0f}));
    EXPECT_EQ(lastIsMember, (std::vector<bool>{true, true}));
  }
}

TEST(ControllerEvents, TheSameCallsTwiceGiveTheSameBlockAndGenerator) {
  EventNames names;
  // Every kind of the Tribal set, as the game's taunt file holds them.
  TauntTable table({"Tribal_Advance", "Tribal_Attack", "Tribal_Missed", "Tribal_Flee", "Tribal_Damage",
                    "Tribal_Torso", "Tribal_Head", "Tribal_Eyes", "Tribal_Arm", "Tribal_Groin", "Tribal_Leg"});
  std::string blocks[2];
  std::uint32_t seeds[2];
  for (int run = 0; run < 2; ++run) {
    SquadWorld squad;
    Controller& c = *squad.controller;
    squad.world().random.setSeed(4242);
    SquadMember& a = squad.member(Vec3{5, 0, 5});
    SquadMember& b = squad.member(Vec3{9, 0, 5});
    SquadMember& foe = squad.member(Vec3{30, 0, 5}, false);
    c.setCommunication(4);
    for (int i = 0; i < 40; ++i) {
      squad.world().gameTime = 1000 * (i + 1);
      squad.world().tickTime = static_cast<float>(i);
      c.rememberEvent(eventOf(i % 2 == 0 ? "seeTarget" : "hearCombat", a.handle, foe.handle, 1000 * (i + 1)),
                      a.handle, foe.handle);
      c.addThreat(foe.handle, i % 11, i % 3 == 0);
      c.sayTaunt(i % 2 == 0 ? a.handle : b.handle, i % 11);
    }
    StringFile file;
    {
      BOStream out(true, &file);
      c.writeExtra(out);
    }
    blocks[run] = std::string(file.string().text(), file.string().length());
    seeds[run] = squad.world().random.seed();
  }
  EXPECT_EQ(blocks[0], blocks[1]);
  EXPECT_EQ(seeds[0], seeds[1]);
}

}  // namespace
