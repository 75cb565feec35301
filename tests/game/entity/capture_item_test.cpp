// The capture game: picking up an enemy flag (a unique token, the flag
// following its carrier), dropping it with the token, sending a displaced
// flag home, scoring at home, the home taken from the placed position and
// stored, and the guards for out-of-range players and teams and for users
// who do not carry the flag.

#include "game/entity/unusable/capture_item.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "engine/map/map_entity.h"
#include "game/entity/collectable/vehicle_weapon.h"
#include "tests/support/fuzz_corpus.h"
#include "tests/support/item_fixtures.h"
#include "tests/support/report_capture.h"

namespace {

// A character as the capture rules see one: it gives an item up as an
// actor does, and the item hears that it left the inventory.
class CaptureCharacter : public item_test::RulesActor {
 public:
  static CaptureCharacter& make(std::int32_t player) {
    auto& made = *static_cast<CaptureCharacter*>(finishCreate(new CaptureCharacter, true));
    made.playerIndex = player;
    return made;
  }
  ActionResult transferItem(EntityHandle item, EntityHandle& out, std::int32_t count) override {
    if (!containsItem(item)) return ActionResult::failure(ActionResult::BadItem);
    ActionResult result = inventory.get()->removeItem(item, out, count);
    if (result.flags == 0) out.get()->onRemovedFromInventory(handle);
    return result;
  }
  // As an actor answers: dead once its hit points are gone.
  bool isDead() override { return !isAlive(); }
  std::size_t tokens() {
    std::size_t n = 0;
    for (EntityHandle item : getItems())
      if (item.isValid() && item.get()->isCaptureItem()) ++n;
    return n;
  }
};

// Player 0 plays team 1 (red), player 1 team 2 (blue), player 2 team 3.
struct CaptureScene {
  CaptureScene() {
    World& world = items.world();
    world.players.resize(3);
    world.players[0].team = 1;
    world.players[1].team = 2;
    world.players[2].team = 3;
  }
  CaptureItem& flag(std::int32_t team, const Vec3& placed) {
    auto& made = *static_cast<CaptureItem*>(CaptureItem::classType.create(true));
    made.team = team;
    made.position = placed;
    made.postLoad();
    return made;
  }
  Team& team(std::int32_t index) { return items.world().teams[static_cast<std::size_t>(index)]; }
  Player& player(std::int32_t index) { return items.world().players[static_cast<std::size_t>(index)]; }

  item_test::ItemWorld items;
};

TEST(CaptureItem, DefaultsAndFlags) {
  CaptureScene scene;
  CaptureItem& flag = scene.flag(1, Vec3{});
  EXPECT_TRUE(flag.isUsable());
  EXPECT_TRUE(flag.isCaptureItem());
  EXPECT_NE(flag.flags & MapObjectCore::flag0001, 0);
  EXPECT_NE(flag.entityFlags & MapEntity::revealedBit, 0);
  auto& point = *static_cast<FlagPoint*>(FlagPoint::classType.create(true));
  EXPECT_TRUE(point.isFlagPoint());
  EXPECT_NE(point.flags & MapObjectCore::flag0001, 0);
  EXPECT_NE(point.flags & MapObjectCore::invisibleFlag, 0);
  auto& token = *static_cast<CaptureInvItem*>(CaptureInvItem::classType.create(true));
  EXPECT_TRUE(token.isUnique());
  EXPECT_TRUE(token.isCaptureItem());
  EXPECT_EQ(CaptureItem::classType.getName(), "CaptureItem");
  EXPECT_EQ(FlagPoint::classType.getName(), "FlagPoint");
  EXPECT_EQ(CaptureInvItem::classType.getName(), "CaptureInvItem");
}

TEST(CaptureItem, OwnFlagAtHomeWithoutTokensChangesNothing) {
  CaptureScene scene;
  CaptureItem& red = scene.flag(1, Vec3{4, 0, 4});
  CaptureCharacter& redRunner = CaptureCharacter::make(0);
  EXPECT_EQ(red.use(redRunner.handle, EntityHandle()).flags, 0);
  EXPECT_EQ(red.position, (Vec3{4, 0, 4}));
  EXPECT_TRUE(red.attached.isNull());
  EXPECT_EQ(scene.team(1).captures, 0);
  EXPECT_EQ(scene.player(0).captureScore, 0);
}

TEST(CaptureItem, AFreeEnemyFlagIsCarriedAndDroppedWithItsToken) {
  CaptureScene scene;
  CaptureItem& red = scene.flag(1, Vec3{4, 0, 4});
  red.spriteName = "sprites/flags/red.spr";
  CaptureCharacter& blue = CaptureCharacter::make(1);
  blue.position = Vec3{4, 0, 5};
  EXPECT_EQ(red.use(blue.handle, EntityHandle()).flags, 0);
  ASSERT_EQ(blue.tokens(), 1u);
  EXPECT_EQ(red.attached, blue.handle);
  Entity& token = *red.invObject.get();
  EXPECT_TRUE(token.isUnique());
  EXPECT_EQ(token.attached, red.handle);

  // The flag follows its carrier each think.
  blue.position = Vec3{9, 0, 2};
  red.think();
  EXPECT_EQ(red.position, (Vec3{9, 0, 2}));

  // The token leaves the inventory: the flag stays where the holder
  // stood, and the token is gone.
  EntityHandle given;
  EXPECT_EQ(blue.transferItem(red.invObject, given, 1).flags, 0);
  EXPECT_TRUE(red.attached.isNull());
  EXPECT_FALSE(red.invObject.isValid());
  EXPECT_EQ(blue.tokens(), 0u);
  blue.position = Vec3{1, 0, 1};
  red.think();
  EXPECT_EQ(red.position, (Vec3{9, 0, 2}));

  // Displaced, the flag goes back home when its own side uses it.
  CaptureCharacter& redRunner = CaptureCharacter::make(0);
  EXPECT_EQ(red.use(redRunner.handle, EntityHandle()).flags, 0);
  EXPECT_EQ(red.position, (Vec3{4, 0, 4}));
}

TEST(CaptureItem, TwoEnemyTokensScoreTwiceAtHomeAndTheFlagsGoHome) {
  CaptureScene scene;
  CaptureItem& blueHome = scene.flag(2, Vec3{20, 0, 20});
  CaptureItem& red1 = scene.flag(1, Vec3{1, 0, 1});
  CaptureItem& red2 = scene.flag(1, Vec3{2, 0, 2});
  CaptureCharacter& blue = CaptureCharacter::make(1);
  red1.use(blue.handle, EntityHandle());
  red2.use(blue.handle, EntityHandle());
  // Unique tokens never merge.
  ASSERT_EQ(blue.tokens(), 2u);
  blue.position = Vec3{20, 0, 19};
  red1.think();
  red2.think();

  EXPECT_EQ(blueHome.use(blue.handle, EntityHandle()).flags, 0);
  EXPECT_EQ(scene.team(2).captures, 2);
  EXPECT_EQ(scene.player(1).captureScore, 14);
  EXPECT_EQ(blue.tokens(), 0u);
  EXPECT_EQ(blue.getItems().size(), 0u);
  for (CaptureItem* red : {&red1, &red2}) {
    EXPECT_TRUE(red->attached.isNull());
    EXPECT_EQ(red->position, red->homePosition);
  }
  EXPECT_EQ(red1.position, (Vec3{1, 0, 1}));
  // The flags stay home: they were not picked up again on the way.
  EXPECT_EQ(scene.team(1).captures, 0);
  red1.think();
  EXPECT_EQ(red1.position, (Vec3{1, 0, 1}));
}

// A capture score comes back from a saved game as it was stored: one at
// the top of the int range stays there rather than overflowing.
TEST(CaptureItem, ACaptureScoreAtTheTopOfTheRangeStaysThere) {
  CaptureScene scene;
  scene.player(1).captureScore = std::numeric_limits<std::int32_t>::max() - 3;
  CaptureItem& blueHome = scene.flag(2, Vec3{20, 0, 20});
  CaptureItem& red = scene.flag(1, Vec3{1, 0, 1});
  CaptureCharacter& blue = CaptureCharacter::make(1);
  red.use(blue.handle, EntityHandle());
  ASSERT_EQ(blue.tokens(), 1u);
  blue.position = Vec3{20, 0, 19};
  EXPECT_EQ(blueHome.use(blue.handle, EntityHandle()).flags, 0);
  EXPECT_EQ(scene.team(2).captures, 1);
  EXPECT_EQ(scene.player(1).captureScore, std::numeric_limits<std::int32_t>::max());
}

TEST(CaptureItem, ScoresAreSkippedForPlayersAndTeamsOutOfRange) {
  struct Case {
    std::int32_t playerIndex;
    std::uint16_t team;  // of player 1, whose members carry the token
    std::int32_t flagTeam;
  };
  const Case cases[] = {{7, 2, 0}, {-1, 2, 0}, {1, 9, 9}, {1, 65535, 65535}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.playerIndex);
    SCOPED_TRACE(c.team);
    CaptureScene scene;
    scene.player(1).team = c.team;
    CaptureItem& home = scene.flag(c.flagTeam, Vec3{20, 0, 20});
    CaptureItem& red = scene.flag(1, Vec3{1, 0, 1});
    CaptureCharacter& runner = CaptureCharacter::make(c.playerIndex);
    red.use(runner.handle, EntityHandle());
    ASSERT_EQ(runner.tokens(), 1u);
    EXPECT_EQ(home.use(runner.handle, EntityHandle()).flags, 0);
    // The flag still goes home; no record gains anything.
    EXPECT_EQ(red.position, red.homePosition);
    EXPECT_EQ(runner.tokens(), 0u);
    for (const Team& team : scene.items.world().teams) EXPECT_EQ(team.captures, 0);
    for (const Player& player : scene.items.world().players) EXPECT_EQ(player.captureScore, 0);
  }
}

TEST(CaptureItem, OnlyTheCarrierCanDropACarriedFlag) {
  CaptureScene scene;
  CaptureItem& red = scene.flag(1, Vec3{1, 0, 1});
  CaptureCharacter& blue = CaptureCharacter::make(1);
  CaptureCharacter& other = CaptureCharacter::make(2);
  red.use(blue.handle, EntityHandle());
  const EntityHandle token = red.invObject;
  const ActionResult answer = red.use(other.handle, EntityHandle());
  EXPECT_EQ(answer.flags, ActionResult::DoesNothing);
  EXPECT_EQ(red.attached, blue.handle);
  EXPECT_EQ(red.invObject, token);
  EXPECT_EQ(blue.tokens(), 1u);
  EXPECT_EQ(other.tokens(), 0u);

  // The carrier's own use drops it.
  EXPECT_EQ(red.use(blue.handle, EntityHandle()).flags, 0);
  EXPECT_TRUE(red.attached.isNull());
  EXPECT_EQ(blue.tokens(), 0u);
  EXPECT_FALSE(token.isValid());
}

// A flag in enemy hands is not a displaced flag: its own side cannot send
// it home from under its carrier, who would keep the token and score with
// it all the same (and a second pickup at home would make a second token).
TEST(CaptureItem, ItsOwnSideCannotSendACarriedFlagHome) {
  CaptureScene scene;
  CaptureItem& blueHome = scene.flag(2, Vec3{20, 0, 20});
  CaptureItem& red = scene.flag(1, Vec3{1, 0, 1});
  CaptureCharacter& blue = CaptureCharacter::make(1);
  CaptureCharacter& redRunner = CaptureCharacter::make(0);
  red.use(blue.handle, EntityHandle());
  const EntityHandle token = red.invObject;
  blue.position = Vec3{12, 0, 12};
  red.think();
  ASSERT_EQ(red.position, (Vec3{12, 0, 12}));

  const ActionResult answer = red.use(redRunner.handle, EntityHandle());
  EXPECT_EQ(answer.flags, ActionResult::DoesNothing);
  EXPECT_EQ(red.attached, blue.handle);
  EXPECT_EQ(red.invObject, token);
  EXPECT_EQ(blue.tokens(), 1u);
  EXPECT_EQ(red.position, (Vec3{12, 0, 12}));

  // The carrier's capture then counts once, and the flag goes home.
  blue.position = Vec3{20, 0, 19};
  red.think();
  EXPECT_EQ(blueHome.use(blue.handle, EntityHandle()).flags, 0);
  EXPECT_EQ(scene.team(2).captures, 1);
  EXPECT_EQ(red.position, red.homePosition);
}

// A carrier who dies leaves the flag where he fell: it lies displaced,
// his body keeps no token, his own side's next use picks it up again, and
// the flag's side sends it home (or, used at once, before the flag's next
// think, home it goes all the same).
TEST(CaptureItem, ACarrierWhoDiesLeavesTheFlagWhereHeFell) {
  for (const bool thinksFirst : {true, false}) {
    SCOPED_TRACE(thinksFirst);
    CaptureScene scene;
    CaptureItem& blueHome = scene.flag(2, Vec3{20, 0, 20});
    CaptureItem& red = scene.flag(1, Vec3{1, 0, 1});
    CaptureCharacter& blue = CaptureCharacter::make(1);
    CaptureCharacter& redRunner = CaptureCharacter::make(0);
    red.use(blue.handle, EntityHandle());
    blue.position = Vec3{12, 0, 12};
    red.think();
    blue.kill("");
    if (thinksFirst) {
      red.think();
      EXPECT_TRUE(red.attached.isNull());
      EXPECT_EQ(blue.tokens(), 0u);
      // The body moves (a blast throws it): the flag stays where he fell.
      blue.position = Vec3{14, 0, 14};
      red.think();
      EXPECT_EQ(red.position, (Vec3{12, 0, 12}));
      // Lying displaced, it is anybody's to take: a living blue picks it up.
      CaptureCharacter& blue2 = CaptureCharacter::make(1);
      EXPECT_EQ(red.use(blue2.handle, EntityHandle()).flags, 0);
      EXPECT_EQ(red.attached, blue2.handle);
      EXPECT_EQ(blue2.tokens(), 1u);
      EXPECT_EQ(red.use(blue2.handle, EntityHandle()).flags, 0);
      EXPECT_EQ(blue2.tokens(), 0u);
    }
    EXPECT_EQ(red.use(redRunner.handle, EntityHandle()).flags, 0);
    EXPECT_EQ(red.position, (Vec3{1, 0, 1}));
    EXPECT_TRUE(red.attached.isNull());
    EXPECT_EQ(blue.tokens(), 0u);
    // Nothing was captured.
    EXPECT_EQ(blueHome.use(blue.handle, EntityHandle()).flags, 0);
    EXPECT_EQ(scene.team(2).captures, 0);
    EXPECT_EQ(scene.player(1).captureScore, 0);
  }
}

// A token counts only for the flag it was last given for while its holder
// carries that flag. A damaged saved game may hold a second token for a
// flag, or one for a flag somebody else carries: at a capture such a token
// goes without a score, and takes no flag from where it is.
TEST(CaptureItem, OnlyTheTokenOfACarriedFlagScores) {
  for (const bool twinFirst : {true, false}) {
    SCOPED_TRACE(twinFirst);
    CaptureScene scene;
    CaptureItem& blueHome = scene.flag(2, Vec3{20, 0, 20});
    CaptureItem& red = scene.flag(1, Vec3{1, 0, 1});
    CaptureItem& green = scene.flag(3, Vec3{30, 0, 30});
    CaptureCharacter& blue = CaptureCharacter::make(1);
    CaptureCharacter& otherBlue = CaptureCharacter::make(1);
    const auto forgedToken = [&](CaptureItem& flag) {
      Entity* token = CaptureInvItem::classType.create(true);
      token->setAttached(flag.handle);
      EntityHandle held;
      blue.addItem(token->handle, held, 1, false);
    };
    if (twinFirst) forgedToken(red);
    red.use(blue.handle, EntityHandle());
    if (!twinFirst) forgedToken(red);
    green.use(otherBlue.handle, EntityHandle());
    otherBlue.position = Vec3{25, 0, 25};
    green.think();
    forgedToken(green);
    ASSERT_EQ(blue.tokens(), 3u);

    blue.position = Vec3{20, 0, 19};
    red.think();
    EXPECT_EQ(blueHome.use(blue.handle, EntityHandle()).flags, 0);
    EXPECT_EQ(scene.team(2).captures, 1);
    EXPECT_EQ(scene.player(1).captureScore, 7);
    EXPECT_EQ(blue.tokens(), 0u);
    EXPECT_EQ(red.position, red.homePosition);
    EXPECT_TRUE(red.attached.isNull());
    // The green flag stays with its carrier, who still holds its token.
    EXPECT_EQ(green.attached, otherBlue.handle);
    EXPECT_EQ(green.position, (Vec3{25, 0, 25}));
    EXPECT_EQ(otherBlue.tokens(), 1u);
  }
}

TEST(CaptureItem, TheHomeIsThePlacedPositionAndIsStored) {
  CaptureScene scene;
  CaptureItem& red = scene.flag(1, Vec3{7, 0, 3});
  EXPECT_EQ(red.homePosition, (Vec3{7, 0, 3}));

  // Stored under its own keys; a record without them (an older file) takes
  // the placed position at postLoad.
  red.position = Vec3{9, 0, 9};
  const std::string bytes = item_test::taggedBytes(red);
  for (const char* key : {"Team", "Home X", "Home Z"}) EXPECT_TRUE(item_test::hasRecord(bytes, key)) << key;
  auto& copy = *static_cast<CaptureItem*>(CaptureItem::classType.create(true));
  ASSERT_TRUE(item_test::readTagged(copy, bytes));
  copy.postLoad();
  EXPECT_EQ(copy.homePosition, (Vec3{7, 0, 3}));
  EXPECT_EQ(copy.team, 1);

  CaptureItem& older = scene.flag(2, Vec3{});
  older.position = Vec3{5, 0, 6};
  older.postLoad();
  EXPECT_EQ(older.homePosition, (Vec3{5, 0, 6}));
  // Displaced and used by its own side, it goes to that home, not the
  // map's origin.
  older.position = Vec3{8, 0, 8};
  CaptureCharacter& blue = CaptureCharacter::make(1);
  older.use(blue.handle, EntityHandle());
  EXPECT_EQ(older.position, (Vec3{5, 0, 6}));

  auto& point = *static_cast<FlagPoint*>(FlagPoint::classType.create(true));
  point.teamIndex = 4;
  const std::string pointBytes = item_test::taggedBytes(point);
  EntityStream describing;
  describing.describe(point, {}, 0, false);
  ASSERT_FALSE(describing.descriptors.empty());
  EXPECT_EQ(describing.descriptors.front().name, "Flag Point");
  EXPECT_EQ(describing.descriptors.front().kind, FieldKind::classMarker);
  auto& pointCopy = *static_cast<FlagPoint*>(FlagPoint::classType.create(true));
  ASSERT_TRUE(item_test::readTagged(pointCopy, pointBytes));
  EXPECT_EQ(pointCopy.teamIndex, 4);
}

// A flag read in whose team is none of the World's teams 0 to 8, which
// every squad that enters joins, is nobody's to send home or to score at:
// it is warned of, naming the flag and the team. A flag of any team 0 to 8
// reads in silently, and the team read stays the file's.
TEST(CaptureItem, AFlagOfATeamNoSquadJoinsIsWarnedOfAsItIsRead) {
  struct Case {
    std::int32_t team;
    const char* warning;
  };
  const Case cases[] = {
      {0, nullptr},
      {1, nullptr},
      {8, nullptr},
      {9, "CaptureItem Blue Flag: Team 9 is none of the teams 0 to 8"},
      {-1, "CaptureItem Blue Flag: Team -1 is none of the teams 0 to 8"},
      {65536, "CaptureItem Blue Flag: Team 65536 is none of the teams 0 to 8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.team);
    CaptureScene scene;
    CaptureItem& written = scene.flag(c.team, Vec3{7, 0, 3});
    written.displayName = "Blue Flag";
    const std::string bytes = item_test::taggedBytes(written);
    ReportCapture warnings;
    auto& read = *static_cast<CaptureItem*>(CaptureItem::classType.create(true));
    ASSERT_TRUE(item_test::readTagged(read, bytes));
    EXPECT_EQ(read.team, c.team);
    if (c.warning == nullptr) {
      EXPECT_TRUE(warnings.empty()) << warnings.last();
      continue;
    }
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_NE(warnings.last().find(c.warning), std::string::npos) << warnings.last();
  }
}

TEST(CaptureItem, AStoredHomeThatIsNoPlaceIsThePlacedPosition) {
  CaptureScene scene;
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  constexpr float inf = std::numeric_limits<float>::infinity();
  for (const Vec3& stored : {Vec3{nan, 0, 3}, Vec3{7, nan, 3}, Vec3{7, 0, -inf}}) {
    SCOPED_TRACE(::testing::Message() << stored.x << " " << stored.y << " " << stored.z);
    CaptureItem& written = scene.flag(2, Vec3{7, 0, 3});
    written.homePosition = stored;
    const std::string bytes = item_test::taggedBytes(written);
    auto& blueHome = *static_cast<CaptureItem*>(CaptureItem::classType.create(true));
    ASSERT_TRUE(item_test::readTagged(blueHome, bytes));
    blueHome.postLoad();
    EXPECT_EQ(blueHome.homePosition, (Vec3{7, 0, 3}));

    // At home, its own side scores with an enemy token instead of sending
    // the flag to no place.
    CaptureItem& red = scene.flag(1, Vec3{1, 0, 1});
    CaptureCharacter& blue = CaptureCharacter::make(1);
    red.use(blue.handle, EntityHandle());
    ASSERT_EQ(blue.tokens(), 1u);
    const std::int32_t before = scene.team(2).captures;
    EXPECT_EQ(blueHome.use(blue.handle, EntityHandle()).flags, 0);
    EXPECT_EQ(scene.team(2).captures, before + 1);
    EXPECT_EQ(blueHome.position, (Vec3{7, 0, 3}));
    EXPECT_EQ(blue.tokens(), 0u);
  }
}

// The seed corpus of the fuzz target capture_stream is the writers' own
// output: the user's player index, the three players' teams, then the
// turret's, the own flag's, the enemy flag's and the flag point's records,
// each after its 32-bit length. With KEZ_WRITE_GOLDEN set the test writes
// them to tests/fuzz/corpus/capture_stream/ anew; else it compares.
std::string captureSeed(std::uint8_t playerIndex, std::uint8_t team0, std::uint8_t team1, std::uint8_t team2,
                        const std::vector<std::string>& records) {
  std::string bytes{static_cast<char>(playerIndex), static_cast<char>(team0), static_cast<char>(team1),
                    static_cast<char>(team2)};
  for (const std::string& record : records) {
    const auto n = static_cast<std::uint32_t>(record.size());
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((n >> (8 * i)) & 0xffu));
    bytes += record;
  }
  return bytes;
}

// A turret that writes its target embedded in its record, as a damaged
// file would carry it.
class TargetEmbeddingTurret : public VehicleWeapon {
 public:
  static TargetEmbeddingTurret& make() {
    return *static_cast<TargetEmbeddingTurret*>(finishCreate(new TargetEmbeddingTurret, true));
  }
  void getOwnedEntities(EntityHandleList& owned) override {
    VehicleWeapon::getOwnedEntities(owned);
    owned.push_back(target);
  }
};

TEST(CaptureItem, TheStreamSeedsAreTheWritersOutput) {
  CaptureScene scene;
  auto& turret = *static_cast<VehicleWeapon*>(VehicleWeapon::classType.create(true));
  turret.modes[0].enabled = true;
  turret.modes[0].spread = "Straight";
  const std::string parked = item_test::taggedBytes(turret);
  turret.moveTo(Vec3{10, 0, 0}, false, 0.0f, 0.0f, 0);
  turret.vff = true;
  turret.targetLoc = 3;
  turret.think();
  const std::string turning = item_test::taggedBytes(turret);
  CaptureItem& own = scene.flag(2, Vec3{20, 0, 20});
  CaptureItem& enemy = scene.flag(1, Vec3{3, 0, 4});
  auto& point = *static_cast<FlagPoint*>(FlagPoint::classType.create(true));
  point.teamIndex = 2;
  const std::vector<std::string> records{turning, item_test::taggedBytes(own), item_test::taggedBytes(enemy),
                                         item_test::taggedBytes(point)};
  TargetEmbeddingTurret& embedding = TargetEmbeddingTurret::make();
  embedding.modes[0].enabled = true;
  embedding.target = scene.items.item("Stray").handle;
  const std::vector<std::string> embeddedTarget{item_test::taggedBytes(embedding)};
  own.homePosition = Vec3{};
  const std::vector<std::string> olderFlags{parked, item_test::taggedBytes(own),
                                            item_test::taggedBytes(enemy), std::string()};
  const std::pair<const char*, std::string> seeds[] = {
      {"turn_pickup_score", captureSeed(1, 1, 2, 3, records)},
      {"player_out_of_range", captureSeed(9, 1, 2, 3, records)},
      {"team_above_eight", captureSeed(1, 1, 200, 3, records)},
      {"same_team", captureSeed(0, 2, 2, 2, records)},
      {"home_not_stored", captureSeed(1, 1, 2, 3, olderFlags)},
      {"no_records", captureSeed(1, 1, 2, 3, {})},
      {"turret_embedded_target", captureSeed(1, 1, 2, 3, embeddedTarget)},
  };
  fuzz_corpus::expectStoredSeeds("capture_stream", seeds);
}

}  // namespace
