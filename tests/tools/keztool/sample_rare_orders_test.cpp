// The orders a player gives least, sent through the client as the game
// window sends them, in the sample mission: Stop mid-walk, SwapHands, Talk
// (to a squad mate out of reach, to nothing), an attack on a point out of
// the weapon's range, StartCombat and EndCombat; the same orders named by
// the other side's characters, which the host never lets through; and a
// body's orders. Each does what the game says and nothing more, and the
// same game played twice, once saved part way, saves the same bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "common/language.h"
#include "game/entity/actor/actor.h"
#include "game/net/client.h"
#include "game/world/world.h"
#include "tests/game/net/loop_application.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/report_capture.h"
#include "tests/tools/keztool/sample_run.h"
#include "tests/tools/keztool/sample_tree.h"
#include "tests/tools/keztool/sample_turn_orders.h"

namespace rare_orders {

using namespace net_test;
using sample_run::livingActors;

constexpr Vec3 yardCell{84.0f, 0.25f, 88.0f};

// The ticks of the script, counted from the first tick the player commands.
enum Step : std::int32_t {
  walk = 5,
  stop = 25,
  stopped = 40,
  swap = 45,
  swapped = 55,
  talk = 60,
  talked = 260,
  foreign = 265,
  foreignSeen = 300,
  shootFar = 305,
  shotFar = 320,
  startCombat = 325,
  inTurns = 345,
  turnWalk = 350,
  turnStop = 372,
  turnStopped = 390,
  turnForeignSeen = 405,
  endCombat = 410,
  outOfTurns = 430,
  killed = 435,
  bodyOrders = 480,
  bodySeen = 520,
  saveAt = 530,
};

// What the script saw.
struct Seen {
  std::int32_t first = -1;
  Vec3 stoppedAt;
  Vec3 stillAt;
  bool walkingAfterStop = true;
  std::int32_t handBefore = -1;
  std::int32_t handAfter = -1;
  float pointsAfterSwap = -1.0f;
  float pointsBeforeSwap = -2.0f;
  std::size_t briefsBefore = 0;
  std::vector<std::string> briefLines;
  float talkGap = -1.0f;
  bool speakerFacesListener = false;
  std::int32_t raiderHand = -1;
  std::int32_t raiderHandAfter = -2;
  bool turnsAfterForeignStart = true;
  bool attackStartedFar = true;
  std::int32_t roundsBefore = -1;
  std::int32_t roundsAfter = -2;
  bool turnBased = false;
  bool wardensTurn = false;
  std::int32_t turnHand = -1;
  std::int32_t turnHandAfter = -2;
  float turnPoints = -1.0f;
  float turnPointsAfter = -1.0f;
  float turnMaxPoints = 0.0f;
  Vec3 turnStartAt;
  Vec3 turnStoppedAt;
  Vec3 turnStillAt;
  bool turnWalking = true;
  bool turnsAfterForeignEnd = false;
  bool turnBasedAfterEnd = true;
  Vec3 bodyFacing;
  Vec3 bodyFacingAfter;
  std::size_t briefsBeforeBody = 0;
  std::size_t briefsAfterBody = 1;
  std::string saved;
  std::string savedEarly;
};

std::size_t briefCount(const World& world) {
  std::size_t n = 0;
  for (const auto& lines : world.briefLines) n += lines.size();
  return n;
}

// Plays the orders; saves at saveEarly too when it is not negative.
Seen play(std::uint32_t seed, std::int32_t saveEarly, const char* name) {
  Seen seen;
  bool ended = false;
  sample_run::playSampleMission(seed, [&](LoopApplication& app, Client& client) {
    app.bound = 1200;
    app.script = [&] {
      Player* local = sample_run::commandingPlayer(client);
      if (local == nullptr || ended) return;
      World& world = *theWorld;
      const Player* raidersSide = world.getPlayer(2);
      if (raidersSide == nullptr || local->squad.size() < 2) return;
      auto* first = dynamic_cast<Actor*>(local->squad.front().get());
      auto* second = dynamic_cast<Actor*>(std::next(local->squad.begin())->get());
      const std::vector<Actor*> raiders = livingActors(*raidersSide);
      if (first == nullptr || second == nullptr || raiders.empty()) return;
      if (seen.first < 0) {
        seen.first = world.tickCount;
        // The first Warden answers a talk with the mission's talk lines.
        first->setClickSpeech("sample_talk");
      }
      const std::int32_t at = world.tickCount - seen.first;
      Actor& raider = *raiders.front();
      switch (at) {
        case walk:
          client.queueMove(first->handle, yardCell, 0);
          break;
        case stop:
          client.queueSimpleCommand(first->handle, CommandType::Stop);
          break;
        case stopped:
          seen.stoppedAt = first->position;
          break;
        case swap:
          seen.handBefore = second->currentHand;
          seen.pointsBeforeSwap = second->getActionPoints();
          seen.stillAt = first->position;
          seen.walkingAfterStop = first->isMoving() || first->hasPathFinder();
          client.queueSimpleCommand(second->handle, CommandType::SwapHands);
          break;
        case swapped:
          seen.handAfter = second->currentHand;
          seen.pointsAfterSwap = second->getActionPoints();
          break;
        case talk:
          // The second Warden walks up to the first and is talked to; a
          // talk to nothing does nothing.
          seen.briefsBefore = briefCount(world);
          client.queueTalk(second->handle, EntityHandle(), false);
          client.queueTalk(second->handle, first->handle, false);
          break;
        case talked:
          for (const auto& lines : world.briefLines)
            for (const String& line : lines) seen.briefLines.emplace_back(line.text());
          seen.talkGap = sample_run::groundDistance(first->position, second->position);
          seen.speakerFacesListener =
              dot(first->orientation.row(2), normalised(second->position - first->position)) > 0.9f;
          break;
        case foreign:
          // Orders naming the other side's character as their issuer:
          // the host lets none of them through.
          seen.raiderHand = raider.currentHand;
          client.queueSimpleCommand(raider.handle, CommandType::SwapHands);
          client.queueSimpleCommand(raider.handle, CommandType::StartCombat);
          break;
        case foreignSeen:
          seen.raiderHandAfter = raider.currentHand;
          seen.turnsAfterForeignStart = world.isTurnBased();
          break;
        case shootFar:
          // The pistol is in the active hand now; the point lies far past
          // its range.
          seen.roundsBefore = second->getActiveItem().get()->getAmmoCount();
          client.queueAttackLocation(second->handle,
                                     Vec3{second->position.x + 90.0f, 0.25f, second->position.z}, false);
          break;
        case shotFar:
          seen.attackStartedFar = second->getCurrentAction() == "Attack";
          seen.roundsAfter = second->getActiveItem().get()->getAmmoCount();
          break;
        case startCombat:
          client.queueSimpleCommand(second->handle, CommandType::StartCombat);
          break;
        case inTurns: {
          seen.turnBased = world.isTurnBased();
          // The Warden whose turn it is swaps its hands, walks toward the
          // yard and is stopped a few steps on.
          Actor* having = world.isEntityTurn(first->handle) ? first : second;
          seen.wardensTurn = world.isEntityTurn(having->handle);
          seen.turnHand = having->currentHand;
          seen.turnPoints = having->getActionPoints();
          seen.turnMaxPoints =
              static_cast<float>(having->attributes.effective.derived[Derived::maxActionPoints]);
          seen.turnStartAt = having->position;
          client.queueSimpleCommand(having->handle, CommandType::SwapHands);
          break;
        }
        case turnWalk:
          client.queueMove((world.isEntityTurn(first->handle) ? first : second)->handle, yardCell, 0);
          break;
        case turnStop:
          client.queueSimpleCommand((world.isEntityTurn(first->handle) ? first : second)->handle,
                                    CommandType::Stop);
          break;
        case turnStopped: {
          Actor* having = world.isEntityTurn(first->handle) ? first : second;
          seen.turnHandAfter = having->currentHand;
          seen.turnPointsAfter = having->getActionPoints();
          seen.turnStoppedAt = having->position;
          seen.turnWalking = having->isMoving() || having->hasPathFinder();
          // The other side's character names itself to end the fight.
          client.queueSimpleCommand(raider.handle, CommandType::EndCombat);
          break;
        }
        case turnForeignSeen:
          seen.turnsAfterForeignEnd = world.isTurnBased();
          seen.turnStillAt = (world.isEntityTurn(first->handle) ? first : second)->position;
          break;
        case endCombat: {
          // Whoever of the Wardens has the turn asks to leave the fight.
          Actor* asking = world.isEntityTurn(first->handle) ? first : second;
          client.queueSimpleCommand(asking->handle, CommandType::EndCombat);
          break;
        }
        case outOfTurns:
          seen.turnBasedAfterEnd = world.isTurnBased();
          break;
        case killed:
          first->kill(String());
          break;
        case bodyOrders:
          // The body is still the player's selected member: the orders of
          // the game bar and the world view reach it.
          seen.bodyFacing = first->orientation.row(2);
          seen.briefsBeforeBody = briefCount(world);
          client.queueSimpleCommand(first->handle, CommandType::Stop);
          client.queueSimpleCommand(first->handle, CommandType::SwapHands);
          client.queueTalk(first->handle, second->handle, false);
          client.queueAttackLocation(first->handle, first->position + Vec3{0.0f, 0.0f, 0.75f}, false);
          client.queueAttackLocation(first->handle, first->position + Vec3{0.75f, 0.0f, 0.0f}, false);
          break;
        case bodySeen:
          seen.bodyFacingAfter = first->orientation.row(2);
          seen.briefsAfterBody = briefCount(world);
          break;
        default:
          break;
      }
      if (sample_run::takeComparedSaves(world, client, name, at, saveEarly, saveAt, seen.saved,
                                        seen.savedEarly))
        ended = true;
    };
  });
  return seen;
}

TEST(SampleRareOrders, TheOrdersGivenLeastDoWhatTheySayAndPlayAlikeSavedOrNot) {
  SampleTree tree;
  if (!tree.make()) GTEST_SKIP() << "KEZ_BIN_DIR has no keztool";
  ASSERT_TRUE(language.load("locale", false));
  const sample_run::TurnSetting setting(0);
  ReportCapture warnings;
  FixedWallClock clock(4242u);

  const Seen seen = play(11, -1, "rare_orders_a");
  ASSERT_GE(seen.first, 0);
  ASSERT_FALSE(seen.saved.empty());

  // Stop ends the walk where it stands, and it does not walk on.
  EXPECT_FALSE(seen.walkingAfterStop);
  EXPECT_EQ(seen.stillAt, seen.stoppedAt);
  EXPECT_GT(sample_run::groundDistance(seen.stoppedAt, yardCell), 5.0f);
  // SwapHands changes the active hand and costs nothing.
  EXPECT_EQ(seen.handAfter, 1 - seen.handBefore);
  EXPECT_EQ(seen.pointsAfterSwap, seen.pointsBeforeSwap);
  // The talk walked the second Warden up to the first, who turned to it
  // and said one of the mission's talk lines, kept in the briefs.
  EXPECT_LE(seen.talkGap, 2.5f);
  EXPECT_TRUE(seen.speakerFacesListener);
  ASSERT_EQ(seen.briefLines.size(), seen.briefsBefore + 1);
  const std::string& said = seen.briefLines.back();
  EXPECT_TRUE(said == "The Raiders were seen by the bridge." || said == "Hold the room until they come.")
      << said;
  // Nothing named by the other side's character was done.
  EXPECT_EQ(seen.raiderHandAfter, seen.raiderHand);
  EXPECT_FALSE(seen.turnsAfterForeignStart);
  // A point past the range is refused: no attack, no round.
  EXPECT_FALSE(seen.attackStartedFar);
  EXPECT_EQ(seen.roundsAfter, seen.roundsBefore);
  // StartCombat enters the turns; EndCombat of the Warden whose turn it
  // is leaves them.
  EXPECT_TRUE(seen.turnBased);
  EXPECT_FALSE(seen.turnBasedAfterEnd);
  // In the Wardens' turn: SwapHands costs no points; the walk stopped
  // after a few steps paid for those steps only, and stays stopped; the
  // other side's EndCombat was never let through.
  EXPECT_TRUE(seen.wardensTurn);
  EXPECT_EQ(seen.turnHandAfter, 1 - seen.turnHand);
  EXPECT_EQ(seen.turnPoints, seen.turnMaxPoints);
  EXPECT_FALSE(seen.turnWalking);
  EXPECT_GT(sample_run::groundDistance(seen.turnStoppedAt, seen.turnStartAt), 0.5f);
  EXPECT_GT(sample_run::groundDistance(seen.turnStoppedAt, yardCell), 5.0f);
  EXPECT_LT(seen.turnPointsAfter, seen.turnPoints);
  EXPECT_GT(seen.turnPointsAfter, 0.0f);
  EXPECT_EQ(seen.turnStillAt, seen.turnStoppedAt);
  EXPECT_TRUE(seen.turnsAfterForeignEnd);
  // A body neither turns to a place beside it, where its punch would
  // reach, nor talks. (Its hands, emptied into its pack, may swap.)
  EXPECT_EQ(seen.bodyFacingAfter, seen.bodyFacing);
  EXPECT_EQ(seen.briefsAfterBody, seen.briefsBeforeBody);

  // The same game again, saved part way: the same bytes at the end.
  const Seen again = play(11, talk + 3, "rare_orders_b");
  ASSERT_FALSE(again.savedEarly.empty());
  EXPECT_TRUE(again.saved == seen.saved) << "the saves differ";
  EXPECT_EQ(warnings.countContaining("Leak"), 0u);
}

}  // namespace rare_orders
