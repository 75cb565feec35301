/*
 * Exercises the Player records of a world: squad membership and order, experience pools, kill
 * counters, preparing a squad and dropping a player. Each test runs on its own fixture, which
 * holds a world and a capture of the reports made during the test. Members are created as entities
 * and listed in a squad by handle, through addMember or, where a test needs an exact starting
 * order, by pushing onto the list. Player 1 serves as the human side, judged by the order and
 * positions its members end with. Player 0 can be turned into a computer side, whose recording
 * controller shows which calls reached it.
 */
#include "game/world/player.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "game/entity/ai/controller.h"
#include "game/entity/ai/sentry_ai.h"
#include "game/world/world.h"
#include "game/world/world_handler.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/report_capture.h"
#include "tests/support/squad_member.h"

namespace {

// A computer side's Controller that records what the squad tells it.
class RecordingController : public Entity {
 public:
  bool isController() override { return true; }
  bool updateMember(EntityHandle member) override {
    updated.push_back(member);
    return true;
  }
  bool removeMember(EntityHandle member) override {
    removed.push_back(member);
    return true;
  }
  void setupGroup() override { ++groupSetUps; }
  std::vector<EntityHandle> updated;
  std::vector<EntityHandle> removed;
  int groupSetUps = 0;
};

// The listener's side of player departures and log lines.
class Listener : public WorldHandler {
 public:
  void onPlayerLeft(Player* player) override { left.push_back(player); }
  void onMessage(const String& text, std::int32_t, std::uint8_t, std::uint32_t) override {
    messages.emplace_back(text.text(), text.length());
  }
  std::vector<Player*> left;
  std::vector<std::string> messages;
};

class PlayerTest : public ::testing::Test {
 protected:
  World& world() { return scope.world; }
  Player& human() { return world().players[1]; }
  // Gone members are not skipped: their handle still yields something to ask, which answers 0. A
  // squad at 1, 2 and 3 whose third member was removed from the world reads {1, 2, 0}.
  std::vector<std::int32_t> slotsOf(const Player& player) {
    std::vector<std::int32_t> slots;
    for (EntityHandle member : player.squad) slots.push_back(member.get()->getGuiSlot());
    return slots;
  }
  // The arguments run the other way round from create's: position first, then owner. The defaults
  // give a member of player 1 with position 0; victims are made with owner 0.
  SquadMember* member(std::int32_t slot = 0, std::int32_t owner = 1) {
    return SquadMember::create(owner, slot);
  }
  // Makes player 0 a computer side led by a recording controller.
  RecordingController* computerSide() {
    auto* controller = new RecordingController;
    // The entity must be allocated before its handle is read below. The World takes the raw
    // pointer, and nothing here deletes it.
    world().allocateEntity(controller);
    controller->initDefaults();
    Player& side = world().players[0];
    // The fields are written directly, because setTypeAI would give a side without a live
    // controller one of its own choosing instead of the recorder.
    side.controller = controller->handle;
    side.type = Player::typeAI;
    return controller;
  }

  // Declared before the capture, so the world is built before the capture starts and torn down
  // after it ends.
  WorldScope scope;
  ReportCapture warnings;
};

TEST_F(PlayerTest, AStrangerIsOneBeyondTheSquad) {
  Player& player = world().players[0];
  for (int i = 0; i < 4; ++i) player.addMember(member()->handle);
  // Four members have the indices 0 to 3, and a member not listed gives the size plus one, 5 and
  // not 4. A caller that tests for absence with index == size would miss it.
  EXPECT_EQ(player.getMemberIndex(member()->handle), 5);
  EXPECT_EQ(player.getMemberIndex(player.getMember(2)), 2);
  // 4 is the first index past the squad; it and a negative index give an empty handle.
  EXPECT_EQ(player.getMember(4), EntityHandle());
  EXPECT_EQ(player.getMember(-1), EntityHandle());
}

// Position 0 counts as not yet assigned: such a member is appended with one more than the last
// position, so 1, 4 gains a 5 and an empty squad starts at 1. Any other position is inserted so
// that the squad stays in ascending order, as 3 goes between 2 and 5.
TEST_F(PlayerTest, AHumanSquadKeepsTheOrderOfItsSquadPositions) {
  const struct {
    const char* name;
    std::vector<std::int32_t> squad;
    std::int32_t added;
    std::vector<std::int32_t> after;
  } cases[] = {
      {"position 3 into 1, 2, 5 goes third", {1, 2, 5}, 3, {1, 2, 3, 5}},
      {"position 0 into 1, 4 is appended as 5", {1, 4}, 0, {1, 4, 5}},
      {"position 0 into an empty squad becomes 1", {}, 0, {1}},
      {"a position beyond every member goes last", {1, 2}, 9, {1, 2, 9}},
      {"an equal position goes before its twin", {1, 2}, 2, {1, 2, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Player player;
    player.setTypeHuman();
    // Pushed straight onto the list so that the starting squad is exactly the one in the table,
    // with addMember called just for the member under test.
    for (std::int32_t slot : c.squad) player.squad.push_back(member(slot)->handle);
    SquadMember* added = member(c.added);
    player.addMember(added->handle);
    EXPECT_EQ(slotsOf(player), c.after);
  }
}

TEST_F(PlayerTest, AMemberAddedAgainIsListedOnce) {
  // Listed twice, a member would keep its place after being taken out
  // once and would be counted (and given turns) twice.
  struct Case {
    const char* name;
    bool human;
  };
  const Case cases[] = {{"human squad", true}, {"computer side", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new recorder for each pass, so its list of updates starts empty. The squad is cleared
    // below for the same reason: both passes use player 0.
    RecordingController* controller = computerSide();
    Player& side = world().players[0];
    side.squad.clear();
    if (c.human) side.setTypeHuman();
    SquadMember* a = member(c.human ? 0 : 3);
    SquadMember* b = member(0);
    side.addMember(a->handle);
    side.addMember(b->handle);
    // Read after the adds, because adding may assign a position: in the human pass the 0 of the
    // first member has become 1 by now. Adding it again must not renumber it.
    const std::int32_t slot = a->guiSlot;
    side.addMember(a->handle);
    EXPECT_EQ(side.squad.size(), 2u);
    EXPECT_EQ(side.getMember(0), a->handle);
    EXPECT_EQ(a->guiSlot, slot);
    if (!c.human) {
      // The repeated add must not reach the controller either: two updates, not three.
      EXPECT_EQ(controller->updated, (std::vector<EntityHandle>{a->handle, b->handle}));
    }
    side.removeMember(a->handle);
    // One removal leaves a single member, so a handle no longer listed gives 1 + 1 = 2.
    EXPECT_EQ(side.getMemberIndex(a->handle), 2);
  }
}

// The members arrive with positions 7 and 1 and stay in that order, since a computer side appends
// and does not sort by position.
TEST_F(PlayerTest, AComputerSideAppendsAndTellsItsController) {
  RecordingController* controller = computerSide();
  Player& side = world().players[0];
  SquadMember* a = member(7);
  SquadMember* b = member(1);
  side.addMember(a->handle);
  side.addMember(b->handle);
  EXPECT_EQ(side.getMember(0), a->handle);
  EXPECT_EQ(side.getMember(1), b->handle);
  EXPECT_EQ(controller->updated, (std::vector<EntityHandle>{a->handle, b->handle}));

  side.removeMember(a->handle);
  EXPECT_EQ(controller->removed, std::vector<EntityHandle>{a->handle});
  // Removal resets the position to 0, the value a human squad treats as unassigned.
  EXPECT_EQ(a->guiSlot, 0);
  EXPECT_EQ(side.squad.size(), 1u);
}

TEST_F(PlayerTest, RemovingReportsGoneMembersAndStrangersAsWorldMessages) {
  Player& player = human();
  SquadMember* kept = member(1);
  SquadMember* gone = member(2);
  player.addMember(kept->handle);
  player.addMember(gone->handle);
  // Copied out first, so that the handle used from here on does not live inside the entity being
  // removed.
  EntityHandle goneHandle = gone->handle;
  world().removeEntity(goneHandle);

  player.removeMember(member()->handle);
  // The walk meets the gone member and reports it, then reaches the end without finding the
  // stranger and reports that. Neither report changes the squad, and the gone handle stays listed.
  ASSERT_EQ(warnings.count(), 2u);
  EXPECT_NE(warnings.texts()[0].find("FIX ME: null member in player!!"), std::string::npos);
  EXPECT_NE(warnings.texts()[1].find("Member was not in this players squad"), std::string::npos);
  EXPECT_EQ(player.squad.size(), 2u);

  // The walk goes on past the gone member to the one asked for.
  warnings.clear();
  // Reversing puts the gone member in front, so the walk has to pass it to reach the one to
  // remove. What remains afterwards is the gone handle.
  player.squad.reverse();
  player.removeMember(kept->handle);
  EXPECT_EQ(warnings.countContaining("FIX ME: null member in player!!"), 1u);
  EXPECT_EQ(player.squad.size(), 1u);
}

TEST_F(PlayerTest, SwappingExchangesSquadPositions) {
  Player& player = human();
  SquadMember* a = member(1);
  SquadMember* b = member(2);
  SquadMember* c = member(3);
  for (SquadMember* m : {a, b, c}) player.addMember(m->handle);
  player.swapMembers(0, 2);
  EXPECT_EQ(player.getMember(0), c->handle);
  EXPECT_EQ(player.getMember(2), a->handle);
  // Positions belong to the places, not to the members: after the swap c holds position 1 and a
  // holds 3, so the squad still reads in ascending order.
  EXPECT_EQ(slotsOf(player), (std::vector<std::int32_t>{1, 2, 3}));

  // Writing the position directly leaves the list out of order. Reinserting index 1 takes b out
  // and places it by its 9, behind a with 3, which makes it index 2.
  b->guiSlot = 9;
  player.reinsertMember(1);
  EXPECT_EQ(player.getMember(2), b->handle);
  EXPECT_TRUE(warnings.empty());
}

// A position that names no member, or a member swapped with itself, leaves
// the squad as it was: never a member twice, never a null member.
TEST_F(PlayerTest, SwappingOrReinsertingWithoutTwoMembersChangesNothing) {
  struct Case {
    const char* name;
    std::int32_t first;
    std::int32_t second;
  };
  // The squad has three members, so 0 to 2 are valid and 3 is the first index beyond it. One bad
  // index is enough to stop the swap.
  const Case cases[] = {
      {"itself", 1, 1}, {"beyond the squad", 0, 3}, {"before the squad", -1, 2}, {"neither", 5, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Player& player = human();
    player.squad.clear();
    SquadMember* a = member(1);
    SquadMember* b = member(2);
    SquadMember* d = member(3);
    for (SquadMember* m : {a, b, d}) player.addMember(m->handle);
    const EntityHandleList before = player.squad;
    warnings.clear();
    player.swapMembers(c.first, c.second);
    EXPECT_EQ(player.squad, before);
    EXPECT_EQ(slotsOf(player), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_TRUE(warnings.empty());
  }
  Player& player = human();
  // Starts from the three members the last pass left in the squad, so 3 is again just past the
  // end.
  const EntityHandleList before = player.squad;
  player.reinsertMember(3);
  player.reinsertMember(-1);
  EXPECT_EQ(player.squad, before);
  EXPECT_TRUE(warnings.empty());
}

// A member that is gone stays listed (removing walks past it): swapping or
// reinserting it must not list it a second time.
TEST_F(PlayerTest, SwappingOrReinsertingAGoneMemberChangesNothing) {
  Player& player = human();
  SquadMember* a = member(1);
  SquadMember* b = member(2);
  SquadMember* gone = member(3);
  for (SquadMember* m : {a, b, gone}) player.addMember(m->handle);
  EntityHandle goneHandle = gone->handle;
  world().removeEntity(goneHandle);
  const EntityHandleList before = player.squad;

  // The gone member is tried as the second index here and as the first one below, since both sides
  // of a swap have to be checked.
  player.swapMembers(0, 2);
  EXPECT_EQ(player.squad, before);
  player.swapMembers(2, 1);
  EXPECT_EQ(player.squad, before);
  player.reinsertMember(2);
  EXPECT_EQ(player.squad, before);
  EXPECT_EQ(slotsOf(player), (std::vector<std::int32_t>{1, 2, 0}));
}

TEST_F(PlayerTest, SetTypeTakesZeroToThreeAndGivesAComputerSideAController) {
  Player& side = world().players.emplace_back();
  // -1 and 4 lie just outside the range. The three calls that return false leave the new side at
  // typeNone.
  EXPECT_FALSE(side.setType(-1));
  EXPECT_FALSE(side.setType(4));
  EXPECT_FALSE(side.setType(Player::typeNone));
  EXPECT_EQ(side.type, Player::typeNone);

  ASSERT_TRUE(side.setTypeAI());
  // Kept as a raw pointer to compare identity later: becoming a computer side again must find this
  // same entity, not an equal new one.
  Entity* controller = side.controller.get();
  EXPECT_TRUE(controller->isController());
  // The world starts with players 0 and 1, so the side added above has index 2, which its
  // controller must carry.
  EXPECT_EQ(controller->playerIndex, 2);
  EXPECT_EQ(controller->getControllerType(), "Stationary");
  // A live Controller is kept when the side becomes a computer side again.
  ASSERT_TRUE(side.setType(Player::typeReserved));
  ASSERT_TRUE(side.setTypeAI());
  EXPECT_EQ(side.controller.get(), controller);

  // Reset destroys it.
  side.reset();
  // Destruction goes through the removal queue, so the handle is checked only after the queue has
  // been drained.
  world().drainRemovalQueue();
  EXPECT_FALSE(side.controller.isValid());
}

TEST_F(PlayerTest, KillPoolsGrowByTheVictimsLevelAndExperience) {
  // Levels from the experience table: 100 is level 1, 1000 level 2.
  const struct {
    std::int32_t experience;
    // The pool is (1 + 0.15 x level) times a tenth of the victim's experience, where the tenth
    // counts as at least 25. At 100 points the tenth is 10, so 25 is used: 1.15 x 25 = 28.75. At
    // 7000 points, level 5, it is 1.75 x 700 = 1225.
    float pool;
  } cases[] = {{0, 1.15f * 25.0f}, {100, 1.15f * 25.0f}, {1000, 1.30f * 100.0f}, {7000, 1.75f * 700.0f}};
  // In turn mode a kill only adds to the pool. In real time it would be granted at once and read 0
  // below.
  world().turnMode = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.experience);
    human().pendingExperience = 0.0f;
    SquadMember* victim = member(0, 0);
    victim->setExperience(c.experience);
    human().addKillExperience(victim->handle);
    EXPECT_FLOAT_EQ(human().pendingExperience, c.pool);
  }
  // Only human sides earn, and only for a live victim.
  human().pendingExperience = 0.0f;
  human().addKillExperience(EntityHandle());
  world().players[0].addKillExperience(member(0, 0)->handle);
  EXPECT_EQ(human().pendingExperience, 0.0f);
  EXPECT_EQ(world().players[0].pendingExperience, 0.0f);
}

TEST_F(PlayerTest, InRealTimeThePoolIsGrantedToEveryLivingMember) {
  SquadMember* first = member(1);
  SquadMember* dead = member(2);
  SquadMember* third = member(3);
  dead->alive = false;
  for (SquadMember* m : {first, dead, third}) human().addMember(m->handle);
  SquadMember* victim = member(0, 0);
  victim->setExperience(1000);
  human().addKillExperience(victim->handle);
  // The pool of a level-2 victim with 1000 points, truncated.
  const auto granted = static_cast<std::int32_t>((1.0f + 0.15f * 2.0f) * 100.0f);
  EXPECT_EQ(first->experienceGained, std::vector<std::int32_t>{granted});
  EXPECT_TRUE(dead->experienceGained.empty());
  EXPECT_EQ(third->experienceGained, std::vector<std::int32_t>{granted});
  EXPECT_EQ(human().pendingExperience, 0.0f);
}

TEST_F(PlayerTest, APoolNoIntHoldsIsGrantedAsTheMostAnIntHolds) {
  // Victims of the most experience an int holds (damaged entity files) are
  // of level 50: (1 + 0.15 x 50) x 214748364.7 each. Two of them in one
  // fight pool more than an int holds.
  SquadMember* first = member(1);
  human().addMember(first->handle);
  world().turnMode = 1;
  // One kill pools about 8.5 x 214748364.7 = 1.83 billion, which still fits an int; the second
  // brings it to about 3.65 billion, which does not.
  for (int kill = 0; kill < 2; ++kill) {
    SquadMember* victim = member(0, 0);
    victim->setExperience(std::numeric_limits<std::int32_t>::max());
    human().addKillExperience(victim->handle);
  }
  // The bound is 2 to the power 31, which a float holds exactly; the largest int, one less, would
  // be rounded.
  EXPECT_GT(human().pendingExperience, 2147483648.0f);
  world().turnMode = 0;
  human().grantExperience();
  // Converting a float beyond the int range is undefined in C++, so the amount has to be capped
  // before the conversion.
  EXPECT_EQ(first->experienceGained, std::vector<std::int32_t>{std::numeric_limits<std::int32_t>::max()});
  EXPECT_EQ(human().pendingExperience, 0.0f);
}

TEST_F(PlayerTest, ANetworkGamesPoolGrowsAndIsNeverGranted) {
  world().multiplayer = 1;
  SquadMember* first = member(1);
  human().addMember(first->handle);
  SquadMember* victim = member(0, 0);
  victim->setExperience(100);
  human().addKillExperience(victim->handle);
  human().addKillExperience(victim->handle);
  human().grantExperience();
  // Each victim with 100 points adds 28.75, so two leave 57.5. Neither the kills, made in real
  // time, nor the direct call to grantExperience empties the pool.
  EXPECT_FLOAT_EQ(human().pendingExperience, 2 * 1.15f * 25.0f);
  EXPECT_TRUE(first->experienceGained.empty());
}

TEST_F(PlayerTest, KillCountersGrowToTheVictimsPlayer) {
  Player& player = human();
  player.ensureCounter(3);
  player.ensureCounter(3);
  player.ensureCounter(0);
  // ensureCounter also counts: it extends the list with zeros up to the index, then adds one
  // there. Two calls with 3 and one with 0 give {1, 0, 0, 2}. Reading an index outside the list
  // gives 0.
  EXPECT_EQ(player.killCounters, (std::vector<std::int32_t>{1, 0, 0, 2}));
  EXPECT_EQ(player.getCounter(3), 2);
  EXPECT_EQ(player.getCounter(4), 0);
  EXPECT_EQ(player.getCounter(-1), 0);
}

// The victim's player index comes from an entity field: an index no World
// can have grows no counters, and a count read back at the top of the int
// range stays there.
TEST_F(PlayerTest, KillCountersStayWithinThePlayersAWorldCanHave) {
  Player& player = human();
  player.ensureCounter(static_cast<std::int32_t>(World::maxPlayers) * 16);
  player.ensureCounter(std::numeric_limits<std::int32_t>::max());
  EXPECT_TRUE(player.killCounters.empty());
  // The last index a world can have, so the list grows to exactly maxPlayers entries.
  player.ensureCounter(static_cast<std::int32_t>(World::maxPlayers) - 1);
  EXPECT_EQ(player.killCounters.size(), World::maxPlayers);
  EXPECT_EQ(player.getCounter(static_cast<std::int32_t>(World::maxPlayers) - 1), 1);

  player.killCounters = {std::numeric_limits<std::int32_t>::max()};
  // Adding one here would overflow a signed int, which is undefined, so the count stays at its
  // top.
  player.ensureCounter(0);
  EXPECT_EQ(player.getCounter(0), std::numeric_limits<std::int32_t>::max());
}

TEST_F(PlayerTest, PreparingAControllerSquadSortsByCharismaAndSetsUpTheGroup) {
  RecordingController* controller = computerSide();
  Player& side = world().players[0];
  side.captureScore = 14;
  side.pendingExperience = 3.0f;
  const std::int32_t charisma[] = {6, 2, 9, 2};
  std::vector<SquadMember*> members;
  for (std::int32_t c : charisma) {
    members.push_back(member(0, 0));
    members.back()->setCharisma(c);
    // Pushed directly, in the unsorted order 6, 2, 9, 2, so that the sorting seen below is the
    // work of prepareSquad.
    side.squad.push_back(members.back()->handle);
  }
  side.prepareSquad();
  EXPECT_EQ(side.captureScore, 0);
  EXPECT_EQ(side.pendingExperience, 0.0f);
  // Ascending charisma, with equals in their former order: the two members with 2 come first, as
  // index 1 and then 3, followed by 6 and 9.
  EXPECT_EQ(side.squad, (EntityHandleList{members[1]->handle, members[3]->handle, members[0]->handle,
                                          members[2]->handle}));
  EXPECT_EQ(controller->groupSetUps, 1);
}

TEST_F(PlayerTest, PreparingAHumanSquadGivesEveryMemberASentryBrain) {
  SquadMember* plain = member(1);
  SquadMember* withBrain = member(2);
  SquadMember* withSentry = member(3);
  auto* oldBrain = member(0, 0);
  // Left as an actor it would count as a character, which prepareSquad does not destroy.
  oldBrain->actor = false;  // stands in for a brain
  withBrain->attached = oldBrain->handle;
  SentryAI* sentry = SentryAI::create(true);
  withSentry->attached = sentry->handle;
  for (SquadMember* m : {plain, withBrain, withSentry}) human().addMember(m->handle);

  human().prepareSquad();
  for (SquadMember* m : {plain, withBrain}) {
    Entity* brain = m->attached.get();
    EXPECT_TRUE(brain->isSentryAI());
    // The link runs both ways: the member names its brain and the brain names its member.
    EXPECT_EQ(brain->attached, m->handle);
  }
  // A sentry brain stays as it is.
  EXPECT_EQ(withSentry->attached.get(), sentry);
  // The replaced brain is only marked here; the queue has not been drained, so the pointer can
  // still be read.
  EXPECT_EQ(oldBrain->pendingRemoval, 1);
  // Without a Controller the order stays.
  EXPECT_EQ(slotsOf(human()), (std::vector<std::int32_t>{1, 2, 3}));
}

TEST_F(PlayerTest, PreparingASquadLeavesACharacterAttachedInPlaceOfABrain) {
  // A character is nobody's brain: one named as a member's attached entity
  // (the member itself, another member, a character of nobody's squad) is
  // not destroyed when the member is given its sentry brain.
  struct Case {
    const char* name;
    int attachedTo;  // 0 the member itself, 1 the other member, 2 a stranger
  };
  const Case cases[] = {{"itself", 0}, {"another member", 1}, {"a stranger", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each pass has a world of its own, so the brains and removal marks of one case cannot affect
    // the next. The player has to come from this world, not from human().
    WorldScope own;
    Player& player = own.world.players[1];
    player.setTypeHuman();
    SquadMember* first = SquadMember::create(1, 1);
    SquadMember* second = SquadMember::create(1, 2);
    SquadMember* stranger = SquadMember::create(0, 0);
    SquadMember* named[] = {first, second, stranger};
    first->attached = named[c.attachedTo]->handle;
    for (SquadMember* m : {first, second}) player.addMember(m->handle);

    player.prepareSquad();
    for (SquadMember* m : named) EXPECT_EQ(m->pendingRemoval, 0);
    for (SquadMember* m : {first, second}) {
      Entity* brain = m->attached.get();
      EXPECT_TRUE(brain->isSentryAI());
      EXPECT_EQ(brain->attached, m->handle);
    }
  }
}

TEST_F(PlayerTest, SquadWideOperations) {
  Player& player = human();
  SquadMember* walker = member(1);
  SquadMember* rider = member(2);
  SquadMember* offMap = member(3);
  SquadMember* dead = member(4);
  SquadMember* thing = member(5);
  SquadMember* horse = member(0, 0);
  rider->vehicle = horse->handle;
  offMap->onMap = false;
  dead->alive = false;
  thing->actor = false;
  for (SquadMember* m : {walker, rider, offMap, dead, thing}) {
    // Two bits are set so that deselecting can be seen to clear 0x40 and leave 0x10 alone.
    m->entityFlags = 0x40 | 0x10;
    player.addMember(m->handle);
  }

  std::vector<Entity*> field;
  player.getFieldEntities(field);
  // The walker stands for itself and the rider is replaced by its horse, which is not in the
  // squad. The members off the map, dead or not an actor add nothing.
  EXPECT_EQ(field, (std::vector<Entity*>{walker, horse}));

  world().frameCount = 41;
  player.deselectAll();
  for (SquadMember* m : {walker, rider, offMap, dead, thing}) {
    EXPECT_EQ(m->entityFlags, 0x10);
    // The stamp is the frame count plus one, 41 + 1 = 42. Dead and off-map members are deselected
    // and stamped too.
    EXPECT_EQ(m->changeStamp, 42);
  }

  player.clearMemberActorFlag();
  EXPECT_FALSE(walker->memberFlag);

  EXPECT_TRUE(player.hasLivingMember());
  player.explodeSquad();
  EXPECT_FALSE(player.hasLivingMember());
  EXPECT_EQ(walker->deaths, std::vector<String>{"Explode"});
  // The member that was already dead is passed over, so it does not die a second time.
  EXPECT_TRUE(dead->deaths.empty());
}

// A vehicle that is wrecked with its crew aboard no longer looks out for
// them: a rider left on the map sees for itself, as a member riding
// nothing does, so its side is not left blind (the sight of the squad,
// what the "Can See" condition asks). One off the map adds nothing.
TEST_F(PlayerTest, ARiderOfAWreckLooksForItself) {
  Player& player = human();
  SquadMember* carrier = member(0, 0);
  SquadMember* wreck = member(0, 0);
  wreck->alive = false;
  SquadMember* riding = member(1);
  SquadMember* stranded = member(2);
  SquadMember* shut = member(3);
  riding->vehicle = carrier->handle;
  stranded->vehicle = wreck->handle;
  shut->vehicle = wreck->handle;
  shut->onMap = false;
  for (SquadMember* m : {riding, stranded, shut}) player.addMember(m->handle);

  std::vector<Entity*> field;
  player.getFieldEntities(field);
  // The living carrier stands in for its rider, the stranded member of the wreck counts itself,
  // and the one off the map is left out. The result follows squad order.
  EXPECT_EQ(field, (std::vector<Entity*>{carrier, stranded}));
}

TEST_F(PlayerTest, DroppingAPlayerExplodesItsSquadTellsTheListenerAndForgetsItsConnection) {
  Listener listener;
  world().worldHandler = &listener;
  SquadMember* a = member(1);
  human().addMember(a->handle);
  // A nonzero id, so that its return to 0 after the drop can be seen.
  human().setup.networkId = 77;
  EXPECT_TRUE(world().dropPlayer(&human()));
  EXPECT_FALSE(a->alive);
  EXPECT_EQ(listener.left, std::vector<Player*>{&human()});
  EXPECT_EQ(human().setup.networkId, 0u);
  // The listener is local to this test while the world belongs to the fixture and outlives it, so
  // the pointer must be cleared before the listener is destroyed.
  world().worldHandler = nullptr;
}

}  // namespace
