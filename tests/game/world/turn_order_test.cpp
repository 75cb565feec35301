// Turn-based combat: how the groups are made, ordered and passed through,
// the turn time limit in the tick, the end of combat, and the "CT" record.

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "common/language.h"
#include "engine/file/string_file.h"
#include "engine/stream/binary_stream.h"
#include "game/core/attributes.h"
#include "game/world/world.h"
#include "game/world/world_handler.h"
#include "tests/game/core/gender_words.h"
#include "tests/game/world/world_fixtures.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/byte_streams.h"
#include "tests/support/little_endian.h"

namespace {

// A character as the turn order sees it: its action points and perception,
// its turn flags, and what the turn order did to it.
class Fighter : public Entity {
 public:
  bool isActor() override { return true; }
  bool isAlive() override { return alive; }
  bool isAIControlled() override { return aiControlled; }
  const Attributes& getAttributes() override { return attributes; }
  float getActionPointFraction() override { return fraction; }
  void setHavingTurn(bool on) override { havingTurn = on; }
  bool isHavingTurn() override { return havingTurn; }
  void setOverwatch(bool on) override { overwatch = on; }
  bool isOnOverwatch() override { return overwatch; }
  void clearTurnArmourBonus() override { ++bonusCleared; }
  void keepUnspentActionPoints() override { ++bonusKept; }
  void clearQueuedCommands(bool) override { ++queueCleared; }
  void stopActions(bool) override { ++stopped; }
  void resetActionPoints(bool fill) override { resets.push_back(fill); }

  bool alive = true;
  bool aiControlled = false;
  Attributes attributes;
  float fraction = 1.0f;
  bool havingTurn = false;
  bool overwatch = false;
  int bonusCleared = 0;
  int bonusKept = 0;
  int queueCleared = 0;
  int stopped = 0;
  std::vector<bool> resets;
};

// A brain: its answers to "engaged" and "no live target".
class Brain : public Entity {
 public:
  bool isAI() override { return true; }
  bool wantsToAct() override { return engaged; }
  bool isInactive() override { return inactive; }
  bool engaged = false;
  bool inactive = true;
};

class TurnListener : public WorldHandler {
 public:
  void onMemberSelected(Player* player, EntityHandle member) override {
    selected.push_back(member);
    selectedPlayers.push_back(player);
  }
  void onPlaySound(Player* player, const String& sound) override {
    sounds.push_back(sound.text());
    soundPlayers.push_back(player);
  }
  void onEntityText(EntityHandle entity, const String& text, std::uint32_t) override {
    texts.emplace_back(entity, text.text());
  }

  std::vector<EntityHandle> selected;
  std::vector<Player*> selectedPlayers;
  std::vector<std::string> sounds;
  std::vector<Player*> soundPlayers;
  std::vector<std::pair<EntityHandle, std::string>> texts;
};

class TurnOrder : public ::testing::Test {
 protected:
  TurnOrder() {
    world.worldHandler = &listener;
    // The scenery, the human (1), a second human (2) and a computer side (3).
    world.players.resize(4);
    world.players[2].type = Player::typeHuman;
    world.players[3].type = Player::typeAI;
  }
  ~TurnOrder() override { world.worldHandler = nullptr; }

  // Turns of 30 seconds, and a text for the report of one that ran out.
  void useTimedTurns() {
    language.reasonTable.clear();
    const std::string table = "ent_outOfTime = \"Time is up.\"\r\n";
    language.reasonTable.parse(table.c_str(), table.size(), "test");
    world.gameSettings.turnBased = 2;
    world.gameSettings.turnBasedTimeLimit = 30;
  }
  Fighter& fighter(std::int32_t player, float fraction = 1.0f, std::int32_t perception = 5) {
    auto* f = placeInWorld(world, new Fighter);
    f->playerIndex = player;
    f->fraction = fraction;
    f->attributes.stats[Stats::perception] = perception;
    world.players[static_cast<std::size_t>(player)].squad.push_back(f->handle);
    return *f;
  }
  Brain& brainOf(Fighter& f) {
    auto* b = placeInWorld(world, new Brain);
    f.attached = b->handle;
    b->attached = f.handle;
    return *b;
  }
  std::vector<EntityHandle> groupMembers(std::size_t i) { return world.turnGroups.at(i).members; }

  WorldScope scope;
  World& world = scope.world;
  TurnListener listener;
};

TEST_F(TurnOrder, TheSettingDecidesWhetherAndHowCombatStarts) {
  Fighter& a = fighter(1);
  Fighter& b = fighter(1);
  Fighter& c = fighter(2);
  Fighter& d = fighter(3);
  Fighter& e = fighter(3);

  // Setting 0: only a forced start (the StartCombat command) begins combat,
  // and then a human squad is one group.
  world.gameSettings.turnBased = 0;
  world.startCombat(a.handle, false);
  EXPECT_EQ(world.turnMode, 0);
  EXPECT_TRUE(world.turnGroups.empty());
  world.startCombat(a.handle, true);
  EXPECT_EQ(world.turnMode, 2);
  ASSERT_EQ(world.turnGroups.size(), 4u);
  // Nothing happens while a turn mode runs.
  world.startCombat(a.handle, true);
  EXPECT_EQ(world.turnGroups.size(), 4u);
  EXPECT_TRUE(world.tryEndCombat(a.handle));

  // Setting 2: each human squad one group, computer characters one each.
  world.gameSettings.turnBased = 2;
  world.startCombat(EntityHandle(), false);
  EXPECT_EQ(world.turnMode, 2);
  ASSERT_EQ(world.turnGroups.size(), 4u);
  EXPECT_EQ(groupMembers(0), (std::vector<EntityHandle>{a.handle, b.handle}));
  EXPECT_EQ(groupMembers(1), (std::vector<EntityHandle>{c.handle}));
  EXPECT_EQ(groupMembers(2), (std::vector<EntityHandle>{d.handle}));
  EXPECT_EQ(groupMembers(3), (std::vector<EntityHandle>{e.handle}));
  EXPECT_TRUE(world.tryEndCombat(a.handle));

  // Setting 1: every character a group of its own; the dead and stale
  // handles form none.
  b.alive = false;
  world.players[2].squad.push_back(EntityHandle(77, 3000));
  world.gameSettings.turnBased = 1;
  world.startCombat(EntityHandle(), false);
  EXPECT_EQ(world.turnMode, 1);
  ASSERT_EQ(world.turnGroups.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(world.turnGroups[i].members.size(), 1u);
  EXPECT_EQ(world.currentTurnGroup, 0);
  EXPECT_TRUE(a.havingTurn);
  EXPECT_FALSE(c.havingTurn);
}

TEST_F(TurnOrder, NoFighterNoCombat) {
  Fighter& dead = fighter(1);
  dead.alive = false;
  world.startCombat(dead.handle, true);
  EXPECT_EQ(world.turnMode, 0);
  EXPECT_TRUE(world.turnGroups.empty());
}

TEST_F(TurnOrder, InitiativeIsTheMeanOfPointsTimesPerceptionAndTheInstigatorLeads) {
  // Squad of player 1: (0.5 × 6 + 1.0 × 4) / 2 = 3.5.
  Fighter& a = fighter(1, 0.5f, 6);
  fighter(1, 1.0f, 4);
  // Computer characters: 1.0 × 10 = 10, and 0.25 × 8 = 2.
  Fighter& strong = fighter(3, 1.0f, 10);
  Fighter& weak = fighter(3, 0.25f, 8);
  world.gameSettings.turnBased = 2;

  world.startCombat(EntityHandle(), false);
  ASSERT_EQ(world.turnGroups.size(), 3u);
  EXPECT_FLOAT_EQ(world.turnGroups[0].initiative, 10.0f);
  EXPECT_FLOAT_EQ(world.turnGroups[1].initiative, 3.5f);
  EXPECT_FLOAT_EQ(world.turnGroups[2].initiative, 2.0f);
  EXPECT_EQ(world.getTurnEntity(), strong.handle);
  EXPECT_TRUE(world.tryEndCombat(strong.handle));

  // The instigator's group moves first: 3.5 + 100 beats 10.
  world.startCombat(a.handle, false);
  EXPECT_FLOAT_EQ(world.turnGroups[0].initiative, 103.5f);
  EXPECT_EQ(world.getTurnPlayer(), &world.players[1]);
  EXPECT_TRUE(world.tryEndCombat(a.handle));

  // Unless another group's is more than 100 higher.
  strong.fraction = 11.0f;  // 110
  world.startCombat(weak.handle, false);
  EXPECT_FLOAT_EQ(world.turnGroups[0].initiative, 110.0f);
  EXPECT_FLOAT_EQ(world.turnGroups[1].initiative, 102.0f);
  EXPECT_EQ(world.getTurnEntity(), strong.handle);

  // Equal initiatives keep the order the groups were made in.
  EXPECT_TRUE(world.tryEndCombat(strong.handle));
  strong.fraction = weak.fraction = 0.0f;
  world.players[1].squad.clear();
  Fighter& c = fighter(2, 0.0f, 5);
  world.startCombat(EntityHandle(), false);
  ASSERT_EQ(world.turnGroups.size(), 3u);
  EXPECT_EQ(groupMembers(0), (std::vector<EntityHandle>{c.handle}));
  EXPECT_EQ(groupMembers(1), (std::vector<EntityHandle>{strong.handle}));
  EXPECT_EQ(groupMembers(2), (std::vector<EntityHandle>{weak.handle}));
}

// An initiative that is no number (action points from a damaged saved
// game) ranks after every other: compared as it is, it counts as equal to
// each of them, and wherever it stood the others stopped being sorted
// past it.
TEST_F(TurnOrder, AnInitiativeThatIsNoNumberMovesLast) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  Fighter& broken = fighter(1, nan, 5);
  Fighter& five = fighter(3, 1.0f, 5);
  Fighter& ten = fighter(3, 1.0f, 10);
  world.gameSettings.turnBased = 1;
  world.startCombat(EntityHandle(), false);
  ASSERT_EQ(world.turnGroups.size(), 3u);
  EXPECT_EQ(groupMembers(0), (std::vector<EntityHandle>{ten.handle}));
  EXPECT_EQ(groupMembers(1), (std::vector<EntityHandle>{five.handle}));
  EXPECT_EQ(groupMembers(2), (std::vector<EntityHandle>{broken.handle}));
}

TEST_F(TurnOrder, EachChangeOfTurnAdvancesTheMissionClockBySevenSecondsShared) {
  for (int groups : {4, 3}) {
    SCOPED_TRACE(groups);
    world.tryEndCombat(EntityHandle());
    for (Player& player : world.players) player.squad.clear();
    for (int i = 0; i < groups; ++i) fighter(3);
    world.gameSettings.turnBased = 1;
    world.startCombat(EntityHandle(), false);
    ASSERT_EQ(world.turnGroups.size(), static_cast<std::size_t>(groups));
    // A whole cycle and one more turn.
    for (int change = 1; change <= groups + 1; ++change) {
      const std::int64_t before = world.gameTime;
      world.nextTurn();
      EXPECT_EQ(world.gameTime - before, groups == 4 ? 1750 : 2333);
      EXPECT_EQ(world.currentTurnGroup, change % groups);
    }
  }
}

TEST_F(TurnOrder, TurnsStartAndEndForEveryMember) {
  Fighter& a = fighter(1);
  Fighter& b = fighter(1);
  Fighter& d = fighter(3, 0.5f);
  Brain& brain = brainOf(d);
  a.overwatch = true;
  a.entityFlags = MapEntity::visibleBit;
  d.entityFlags = MapEntity::visibleBit;
  world.gameSettings.turnBased = 2;
  world.startCombat(EntityHandle(), false);
  ASSERT_EQ(world.turnGroups.size(), 2u);

  // The squad's turn: the first member selected and shown, everyone off
  // overwatch and able to act; the computer's group had its turn ended
  // keeping its armour bonus.
  EXPECT_TRUE(a.entityFlags & MapEntity::markedBit);
  EXPECT_EQ(listener.selected, (std::vector<EntityHandle>{a.handle}));
  EXPECT_FALSE(a.overwatch);
  EXPECT_TRUE(a.havingTurn && b.havingTurn);
  EXPECT_EQ(a.bonusCleared, 1);
  EXPECT_EQ(d.stopped, 1);
  EXPECT_EQ(d.queueCleared, 1);
  EXPECT_EQ(d.bonusKept, 0);
  EXPECT_EQ(listener.sounds, (std::vector<std::string>{"sound/yourTurn.wav"}));
  EXPECT_TRUE(world.isEntityTurn(a.handle));
  EXPECT_FALSE(world.isEntityTurn(d.handle));

  // a ends its turn: the selection passes to b, the squad still acts.
  world.endEntityTurn(a.handle);
  EXPECT_FALSE(a.havingTurn);
  EXPECT_EQ(a.bonusKept, 1);
  EXPECT_FALSE(a.entityFlags & MapEntity::markedBit);
  EXPECT_TRUE(b.entityFlags & MapEntity::markedBit);
  EXPECT_EQ(world.currentTurnGroup, 0);
  EXPECT_EQ(world.getTurnEntity(), b.handle);

  // b too: the computer's turn; its brain thinks at once, and an engaged
  // brain's member is shown.
  brain.engaged = true;
  listener.sounds.clear();
  listener.soundPlayers.clear();
  world.endEntityTurn(b.handle);
  EXPECT_EQ(world.currentTurnGroup, 1);
  EXPECT_EQ(listener.sounds, (std::vector<std::string>{"sound/endTurn.wav", "sound/yourTurn.wav"}));
  EXPECT_EQ(listener.soundPlayers, (std::vector<Player*>{&world.players[1], &world.players[3]}));
  EXPECT_EQ(listener.selected.back(), d.handle);
  EXPECT_EQ(brain.nextEngineThink(), world.tickTime - 1.0f);
  EXPECT_TRUE(world.isEntityTurn(d.handle));

  // Past the last group a new cycle: every member gets its new points.
  world.nextTurn();
  EXPECT_EQ(world.currentTurnGroup, 0);
  EXPECT_EQ(a.resets, (std::vector<bool>{true}));
  EXPECT_EQ(d.resets, (std::vector<bool>{true}));
  EXPECT_TRUE(a.havingTurn && b.havingTurn);
}

TEST_F(TurnOrder, DeadGroupsAreSkippedAndRemovedAndCombatEndsWithoutGroups) {
  Fighter& a = fighter(1, 1.0f);
  Fighter& x = fighter(3, 0.8f);
  Fighter& y = fighter(3, 0.6f);
  world.gameSettings.turnBased = 1;
  world.startCombat(EntityHandle(), false);
  ASSERT_EQ(world.turnGroups.size(), 3u);
  EXPECT_EQ(world.getTurnEntity(), a.handle);

  // x dies while a acts: its turn is passed over.
  x.alive = false;
  world.nextTurn();
  EXPECT_EQ(world.currentTurnGroup, 2);
  EXPECT_EQ(world.getTurnEntity(), y.handle);
  EXPECT_EQ(world.turnGroups.size(), 3u);
  // At the end of the cycle its group goes.
  world.nextTurn();
  ASSERT_EQ(world.turnGroups.size(), 2u);
  EXPECT_EQ(world.currentTurnGroup, 0);
  EXPECT_TRUE(x.resets.empty());

  // Everybody dead: the tick's bookkeeping ends combat in a game alone.
  a.alive = false;
  y.alive = false;
  world.updateTurns();
  EXPECT_EQ(world.turnMode, 1);
  world.updateTurns();
  EXPECT_EQ(world.turnMode, 0);
  EXPECT_TRUE(world.turnGroups.empty());
}

TEST_F(TurnOrder, TheSelectionNeverFallsOnAMemberKilledBeforeItsTurn) {
  // By team: the computer's x moves first, then the squad a, b, c.
  Fighter& x = fighter(3, 1.0f);
  Fighter& a = fighter(1, 0.5f);
  Fighter& b = fighter(1, 0.5f);
  Fighter& c = fighter(1, 0.5f);
  for (Fighter* f : {&a, &b, &c}) f->entityFlags = MapEntity::visibleBit;
  world.gameSettings.turnBased = 2;
  world.startCombat(EntityHandle(), false);
  ASSERT_EQ(world.getTurnEntity(), x.handle);

  // a falls during x's turn: the squad's turn begins on b, the first that
  // lives, and the selection passes from b to c, over the body.
  a.alive = false;
  listener.selected.clear();
  world.endEntityTurn(x.handle);
  ASSERT_EQ(world.currentTurnGroup, 1);
  EXPECT_FALSE(a.entityFlags & MapEntity::markedBit);
  EXPECT_TRUE(b.entityFlags & MapEntity::markedBit);
  world.endEntityTurn(b.handle);
  EXPECT_FALSE(a.entityFlags & MapEntity::markedBit);
  EXPECT_TRUE(c.entityFlags & MapEntity::markedBit);
  EXPECT_EQ(listener.selected, (std::vector<EntityHandle>{b.handle, c.handle}));
  // The last of the squad ends its turn: nobody is left to select.
  world.endEntityTurn(c.handle);
  EXPECT_EQ(world.currentTurnGroup, 0);
  EXPECT_FALSE(a.entityFlags & MapEntity::markedBit);
  EXPECT_EQ(listener.selected, (std::vector<EntityHandle>{b.handle, c.handle}));
}

TEST_F(TurnOrder, AGroupPassedOverForItsDeadSelectsNobodyAndIsNotAnnounced) {
  // One by one: a, then the computer's x, then b.
  Fighter& a = fighter(1, 1.0f);
  Fighter& x = fighter(3, 0.8f);
  Fighter& b = fighter(1, 0.5f);
  b.entityFlags = MapEntity::visibleBit;
  world.gameSettings.turnBased = 1;
  world.startCombat(EntityHandle(), false);
  ASSERT_EQ(world.turnGroups.size(), 3u);

  // b dies before its turn: its group is passed over at the end of the
  // cycle and goes, its body is neither selected nor shown, and its player
  // hears of no turn but a's.
  b.alive = false;
  world.endEntityTurn(a.handle);
  listener.selected.clear();
  listener.sounds.clear();
  listener.soundPlayers.clear();
  world.endEntityTurn(x.handle);
  EXPECT_EQ(listener.sounds, (std::vector<std::string>{"sound/endTurn.wav", "sound/yourTurn.wav"}));
  EXPECT_EQ(listener.soundPlayers, (std::vector<Player*>{&world.players[3], &world.players[1]}));
  ASSERT_EQ(world.turnGroups.size(), 2u);
  EXPECT_EQ(world.getTurnEntity(), a.handle);
  EXPECT_FALSE(b.entityFlags & MapEntity::markedBit);
  EXPECT_TRUE(a.entityFlags & MapEntity::markedBit);
  EXPECT_TRUE(listener.selected.empty());
}

TEST_F(TurnOrder, CombatEndsOnlyWhereItMay) {
  Fighter& a = fighter(1);
  Fighter& b = fighter(1, 0.1f);
  Fighter& d = fighter(3, 0.5f);
  d.aiControlled = true;
  Brain& brain = brainOf(d);
  world.gameSettings.turnBased = 1;

  // In real time the answer is yes at once.
  EXPECT_TRUE(world.tryEndCombat(a.handle));
  world.startCombat(EntityHandle(), false);

  // Somebody else than the entity whose turn it is needs every brain to
  // agree; the entity whose turn it is does not.
  brain.inactive = false;
  EXPECT_FALSE(world.tryEndCombat(d.handle));
  EXPECT_EQ(world.turnMode, 1);
  d.overwatch = true;
  b.overwatch = true;
  EXPECT_TRUE(world.tryEndCombat(a.handle));
  EXPECT_EQ(world.turnMode, 0);
  EXPECT_TRUE(world.turnGroups.empty());
  // Leaving combat: overwatch stays only for those run by an AI.
  EXPECT_FALSE(b.overwatch);
  EXPECT_TRUE(d.overwatch);
  EXPECT_EQ(d.bonusCleared, 1);

  // A network game never leaves its turns.
  world.multiplayer = 1;
  world.startCombat(EntityHandle(), false);
  EXPECT_FALSE(world.tryEndCombat(a.handle));
  for (Fighter* f : {&a, &b, &d}) f->alive = false;
  world.updateTurns();
  world.updateTurns();
  EXPECT_EQ(world.turnMode, 1);
  world.multiplayer = 0;
}

// A human's characters wait for their player and an AI brain ends its own
// character's turns; a computer side's character that no AI brain runs (a
// sentry's, or none) has nobody to end its turn. In a game alone the
// player could still end the fight, which such a character does not hold
// up, but a network game never leaves its turns: the tick ends that turn
// instead of waiting on it for ever. So for a participant who sits the
// network game out (withdrew, or came during the launch) yet was placed
// with his squad: his client never plays, and every peer's World knows it
// from his lobby record.
TEST_F(TurnOrder, ATurnNobodyPlaysIsPassedOnInTheTick) {
  struct Case {
    const char* name;
    std::int32_t player;
    bool aiBrain;
    std::uint8_t inGame;
    bool passedAlone;
    bool passedInNetworkGame;
  };
  const Case cases[] = {
      {"human", 1, false, 1, false, false},
      {"human sitting out", 1, false, 0, false, true},
      {"computer run by an AI", 3, true, 0, false, false},
      {"computer run by no AI", 3, false, 0, true, true},
  };
  for (std::int32_t multiplayer : {0, 1}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (multiplayer != 0 ? " in a network game" : " alone"));
      const bool passed = multiplayer != 0 ? c.passedInNetworkGame : c.passedAlone;
      // Out of the last case's fight, which a brain with a target or the
      // network game would not leave.
      world.turnGroups.clear();
      world.turnMode = 0;
      for (Player& player : world.players) player.squad.clear();
      world.multiplayer = multiplayer;
      world.players[static_cast<std::size_t>(c.player)].setup.inGame = c.inGame;
      world.players[2].setup.inGame = 1;
      // The character under test moves first; a human waits after it.
      Fighter& first = fighter(c.player, 1.0f, 10);
      first.aiControlled = c.aiBrain;
      if (c.aiBrain) brainOf(first).inactive = false;
      Fighter& human = fighter(2, 1.0f, 1);
      world.gameSettings.turnBased = 1;
      world.startCombat(EntityHandle(), false);
      ASSERT_EQ(world.getTurnEntity(), first.handle);
      for (int tick = 0; tick < 3; ++tick) world.updateTurns();
      EXPECT_EQ(world.getTurnEntity(), passed ? human.handle : first.handle);
      EXPECT_EQ(first.havingTurn, !passed);
      // Its unspent points became armour, as at any end of turn.
      EXPECT_EQ(first.bonusKept, passed ? 1 : 0);
    }
  }
  world.multiplayer = 0;
}

// A character that joins a squad after the fight began (spawned, or come
// onto the map) takes part in the turns as the start of combat would have
// made it: a human's in its squad's group when squads move together, any
// other in a group of its own after the others. The turn flag it brings
// (from its file, or an earlier fight) neither lets it act in another's
// turn nor keeps it from its own.
TEST_F(TurnOrder, AFighterWhoComesAfterTheFightBeganGetsTurns) {
  struct Case {
    const char* name;
    std::int32_t setting;
    std::int32_t player;
    bool joinsTheSquad;  // else a group of its own, last
  };
  const Case cases[] = {
      {"human by team", 2, 1, true},
      {"human one by one", 1, 1, false},
      {"computer by team", 2, 3, false},
      {"computer one by one", 1, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world.turnGroups.clear();
    world.turnMode = 0;
    for (Player& player : world.players) player.squad.clear();
    Fighter& a = fighter(1);
    Fighter& x = fighter(3);
    x.aiControlled = true;
    brainOf(x).inactive = false;
    world.gameSettings.turnBased = c.setting;
    world.startCombat(a.handle, false);
    ASSERT_EQ(world.getTurnEntity(), a.handle);
    const std::size_t groupsBefore = world.turnGroups.size();

    Fighter& n = fighter(c.player);
    n.havingTurn = true;
    if (c.player == 3) {
      n.aiControlled = true;
      brainOf(n).inactive = false;
    }
    world.updateTurns();
    std::size_t inGroups = 0;
    for (const TurnGroup& group : world.turnGroups) inGroups += group.contains(n.handle) ? 1 : 0;
    EXPECT_EQ(inGroups, 1u);
    if (c.joinsTheSquad) {
      ASSERT_EQ(world.turnGroups.size(), groupsBefore);
      EXPECT_EQ(groupMembers(0), (std::vector<EntityHandle>{a.handle, n.handle}));
    } else {
      ASSERT_EQ(world.turnGroups.size(), groupsBefore + 1);
      EXPECT_EQ(groupMembers(groupsBefore), (std::vector<EntityHandle>{n.handle}));
    }
    // It acts now only when its group is the one acting.
    EXPECT_EQ(world.isEntityTurn(n.handle), c.joinsTheSquad);
    EXPECT_EQ(world.getTurnEntity(), a.handle);

    // Within the cycle its turn comes.
    bool hadTurn = false;
    for (std::size_t change = 0; change <= groupsBefore && !hadTurn; ++change) {
      hadTurn = world.isEntityTurn(n.handle);
      world.nextTurn();
    }
    EXPECT_TRUE(hadTurn);
  }
}

// Peers run the same commands on the same state: the newcomers join in
// the same groups in the same order on each, the turns nobody plays pass
// alike, and the saved state agrees.
std::string savedStateAfterFighters(std::uint32_t seed) {
  WorldScope scope;
  World& world = scope.world;
  world.players.resize(4);
  world.players[2].type = Player::typeHuman;
  world.players[3].type = Player::typeAI;
  world.random.setSeed(seed);
  const auto join = [&world](std::int32_t player) {
    auto* f = placeInWorld(world, new Fighter);
    f->playerIndex = player;
    // Points and perception from the World's generator, as a spawn draws.
    f->fraction = static_cast<float>(world.random.draw() % 100) / 100.0f;
    f->attributes.stats[Stats::perception] = 1 + world.random.draw() % 10;
    f->havingTurn = (world.random.draw() & 1) != 0;
    // Some of the computer's characters have no AI to play their turns.
    f->aiControlled = player == 3 && (world.random.draw() & 1) != 0;
    world.players[static_cast<std::size_t>(player)].squad.push_back(f->handle);
  };
  for (std::int32_t player : {1, 3, 2, 3}) join(player);
  world.gameSettings.turnBased = 2;
  world.startCombat(EntityHandle(), false);
  for (int round = 0; round < 3; ++round) {
    for (std::int32_t player : {3, 1, 2, 1}) join(player);
    world.updateTurns();
    world.nextTurn();
    for (int tick = 0; tick < 3; ++tick) world.updateTurns();
  }
  auto* file = new StringFile;
  {
    BOStream output(true, file);
    world.writeSavedState(output, nullptr);
  }
  const String bytes = file->string();
  file->release();
  return std::string(bytes.text(), bytes.length());
}

TEST(TurnOrderLockstep, NewcomersJoinAlikeOnEveryPeer) {
  EXPECT_EQ(savedStateAfterFighters(1234), savedStateAfterFighters(1234));
}

TEST_F(TurnOrder, CombatEndsWhenTheLastFoeLeavesTheWorldWithoutDying) {
  Fighter& a = fighter(1, 1.0f);
  Fighter& x = fighter(3, 0.8f);
  Fighter& y = fighter(3, 0.6f);
  x.aiControlled = true;
  y.aiControlled = true;
  brainOf(x).inactive = false;
  brainOf(y).inactive = false;
  world.gameSettings.turnBased = 1;
  world.startCombat(a.handle, false);
  ASSERT_EQ(world.turnGroups.size(), 3u);
  const EntityHandle yHandle = y.handle;

  // A script takes x away while a acts; y still has a target: the fight
  // and a's turn go on, and x's group is left empty, to be passed over.
  EntityHandle gone = x.handle;
  world.removeEntity(gone);
  world.updateTurns();
  EXPECT_EQ(world.turnMode, 1);
  ASSERT_EQ(world.turnGroups.size(), 3u);
  EXPECT_EQ(world.getTurnEntity(), a.handle);
  EXPECT_TRUE(world.turnGroups[1].members.empty());
  EXPECT_EQ(groupMembers(2), (std::vector<EntityHandle>{yHandle}));

  // Then y, the last foe, goes too: the next tick's bookkeeping ends the
  // fight, as the death of the last foe would.
  gone = yHandle;
  world.removeEntity(gone);
  world.updateTurns();
  EXPECT_EQ(world.turnMode, 0);
  EXPECT_TRUE(world.turnGroups.empty());
  EXPECT_EQ(a.bonusCleared, 2);
}

TEST_F(TurnOrder, ATurnOutOfTimePassesOnInTheTick) {
  // The gender words the game's combat table always has: the report of
  // the time that ran out is filled with them.
  const GenderWords genderWords;
  Fighter& a = fighter(1);
  Fighter& b = fighter(1);
  Fighter& d = fighter(3, 0.5f);
  useTimedTurns();
  EXPECT_EQ(world.getTurnTimeLeft(), -1.0f);
  world.startCombat(EntityHandle(), false);
  EXPECT_EQ(world.getTurnTimeLeft(), 30.0f);
  world.endEntityTurn(b.handle);

  world.mapManager().mapReady = 1;
  world.lastRealTime = 0;
  ScriptedFrames frames;
  std::int64_t now = 0;
  float lastLeft = 30.0f;
  while (world.currentTurnGroup == 0 && world.tickTime < 40.0f) {
    lastLeft = world.getTurnTimeLeft();
    ASSERT_GE(lastLeft, 0.0f);
    now += 70;
    world.frame(now, &frames, nullptr);
  }
  // The turn ended in the tick that found no time left, 30 s after it began
  // (at most one tick of float rounding later).
  EXPECT_EQ(world.currentTurnGroup, 1);
  EXPECT_GE(world.tickTime - 0.07f, 30.0f - 0.07f);
  EXPECT_LE(world.tickTime, 30.0f + 0.15f);
  EXPECT_EQ(world.getTurnEntity(), d.handle);
  EXPECT_FLOAT_EQ(world.getTurnTimeLeft(), 30.0f - (world.tickTime - world.turnGroups[1].turnStartTime));
  // Only the member still having its turn was told.
  ASSERT_EQ(listener.texts.size(), 1u);
  EXPECT_EQ(listener.texts[0].first, a.handle);
  EXPECT_EQ(listener.texts[0].second, "Time is up.");
  language.reasonTable.clear();

  // Without a limit the turn waits for ever.
  world.gameSettings.turnBasedTimeLimit = 0;
  EXPECT_EQ(world.getTurnTimeLeft(), -1.0f);
}

TEST_F(TurnOrder, ATurnOutOfTimeTellsNoMemberKilledBeforeIt) {
  const GenderWords genderWords;
  // By team: the computer's d moves first, then the squad a, b.
  Fighter& d = fighter(3, 1.0f);
  Fighter& a = fighter(1, 0.5f);
  Fighter& b = fighter(1, 0.5f);
  useTimedTurns();
  world.startCombat(EntityHandle(), false);
  ASSERT_EQ(world.getTurnEntity(), d.handle);

  // b falls in d's turn; the squad's turn begins with the group's and runs
  // out of time: only a, who lives, is told.
  b.alive = false;
  world.endEntityTurn(d.handle);
  ASSERT_EQ(world.currentTurnGroup, 1);
  world.mapManager().mapReady = 1;
  world.lastRealTime = 0;
  ScriptedFrames frames;
  std::int64_t now = 0;
  while (world.currentTurnGroup == 1 && world.tickTime < 40.0f) {
    now += 70;
    world.frame(now, &frames, nullptr);
  }
  ASSERT_EQ(world.currentTurnGroup, 0);
  ASSERT_EQ(listener.texts.size(), 1u);
  EXPECT_EQ(listener.texts[0].first, a.handle);
  language.reasonTable.clear();
}

std::string bytesOf(const TurnGroup& group) {
  auto* file = new StringFile;
  {
    BOStream output(true, file);
    EXPECT_TRUE(group.write(output));
  }
  const String bytes = file->string();
  file->release();
  return std::string(bytes.text(), bytes.length());
}

bool readFrom(TurnGroup& group, const std::string& bytes) {
  BIStream input(false,
                 new StringFile(String::fromBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()))));
  return group.read(input);
}

TEST(TurnGroupRecord, VersionOneRoundTripsIndexFirstAndOtherVersionsReadNothingMore) {
  TurnGroup group;
  group.initiative = 12.5f;
  group.turnStartTime = 4.0f;
  group.members = {EntityHandle(3, 7), EntityHandle(-2, 65535)};
  const std::string bytes = bytesOf(group);
  little_endian::ByteBuilder expected;
  expected.header("CT", 1).f32(12.5f).u32(2).u16(7).i16(3).u16(65535).i16(-2);
  EXPECT_EQ(bytes, expected.bytes());

  TurnGroup back;
  ASSERT_TRUE(readFrom(back, bytes));
  EXPECT_EQ(back.members, group.members);
  EXPECT_EQ(back.initiative, 12.5f);
  EXPECT_EQ(back.turnStartTime, 0.0f);

  // Version 2: the header is read and nothing more.
  little_endian::ByteBuilder later;
  later.header("CT", 2).f32(12.5f).u32(2).u16(7).i16(3).u16(65535).i16(-2);
  TurnGroup other;
  other.members = {EntityHandle(1, 1)};
  EXPECT_TRUE(readFrom(other, later.bytes()));
  EXPECT_TRUE(other.members.empty());
  EXPECT_EQ(other.initiative, 0.0f);

  // Another tag, a count the bytes cannot hold, and every cut fail.
  little_endian::ByteBuilder wrongTag;
  wrongTag.header("CU", 1).f32(1.0f).u32(0);
  EXPECT_FALSE(readFrom(other, wrongTag.bytes()));
  little_endian::ByteBuilder huge;
  huge.header("CT", 1).f32(1.0f).u32(0x40000000u).u16(1).i16(1);
  EXPECT_FALSE(readFrom(other, huge.bytes()));
  EXPECT_TRUE(other.members.empty());
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    TurnGroup part;
    EXPECT_FALSE(readFrom(part, bytes.substr(0, cut))) << cut;
    EXPECT_TRUE(part.members.empty());
  }
}

// From a stream that cannot tell its size (as one over a pipe) the reader
// cannot weigh a member count against the bytes left: a record cut inside
// its member list fails as the read runs out, and the group keeps no member
// of it and no initiative.
TEST(TurnGroupRecord, ACutMemberListFromAStreamOfNoKnownSizeFailsAndKeepsNoMember) {
  const auto readSizeless = [](TurnGroup& group, const std::string& bytes) {
    BIStream input(false, new byte_streams::SizelessFile(bytes));
    EXPECT_LT(input.bytesLeft(), 0);
    return group.read(input);
  };
  TurnGroup group;
  group.initiative = 3.5f;
  group.members = {EntityHandle(3, 7), EntityHandle(4, 8), EntityHandle(5, 9)};
  const std::string bytes = bytesOf(group);
  TurnGroup whole;
  ASSERT_TRUE(readSizeless(whole, bytes));
  EXPECT_EQ(whole.members, group.members);
  EXPECT_EQ(whole.initiative, 3.5f);
  // The members start behind the header ("CT", 1), the initiative and the
  // count.
  constexpr std::size_t membersAt = 5 + 4 + 4;
  for (std::size_t cut = membersAt; cut < bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    TurnGroup part;
    part.members = {EntityHandle(1, 1)};
    part.initiative = 9.0f;
    EXPECT_FALSE(readSizeless(part, bytes.substr(0, cut)));
    EXPECT_TRUE(part.members.empty());
    EXPECT_EQ(part.initiative, 0.0f);
  }
}

}  // namespace
