// The World's services to the map, the entities and the rules: tags, the
// clocks and the lockstep generator, players and alignment, the stand-in
// answers and the messages to the game screens.

#include "game/world/world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/entity/entity.h"
#include "game/gui/map_window.h"
#include "game/world/world_handler.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/report_capture.h"

namespace {

TEST(World, TagsAreFoundInOrderAndRemovedBySerialAndIndex) {
  WorldScope scope;
  World& world = scope.world;
  const EntityHandle a(1, 5);
  const EntityHandle b(2, 6);
  const EntityHandle aLater(3, 5);  // same entry, another serial
  world.addTag("door", a);
  world.addTag("door", b);
  world.addTag("door", a);
  world.addTag("Door", b);  // another tag: compared exactly
  world.addTag("", a);      // not stored
  world.addTag("door", aLater);
  EXPECT_EQ(world.tags.size(), 5u);

  std::vector<EntityHandle> found{EntityHandle(9, 9)};
  world.tags.findAll("door", found);
  EXPECT_EQ(found, (std::vector<EntityHandle>{a, b, a, aLater}));

  // The case switch of the String comparison does not reach the map.
  --String::caseSensitive;
  world.tags.findAll("Door", found);
  ++String::caseSensitive;
  EXPECT_EQ(found, std::vector<EntityHandle>{b});

  world.removeTag("door", a);  // both pairs of a; aLater stays
  world.tags.findAll("door", found);
  EXPECT_EQ(found, (std::vector<EntityHandle>{b, aLater}));
  world.removeTag("", b);                       // nothing
  world.removeTag("door", EntityHandle(2, 7));  // no such pair
  world.removeTag("window", b);                 // no such tag
  EXPECT_EQ(world.tags.size(), 3u);
  world.tags.findAll("", found);
  EXPECT_TRUE(found.empty());
}

TEST(World, TicksAdvanceTheClocksAsTheTickLengthTruncates) {
  WorldScope scope;
  World& world = scope.world;
  EXPECT_EQ(world.gameTime, 1);
  EXPECT_FLOAT_EQ(world.tickTime, 0.0001f);
  // 0.07 - 0.0001 seconds, then whole ticks of 0.07 truncated to ms.
  const std::int64_t firstThree[] = {69, 70, 70};
  for (std::int64_t step : firstThree) {
    const std::int64_t before = world.gameTime;
    world.runTick();
    EXPECT_EQ(world.gameTime - before, step);
  }
  while (world.tickCount < 1000) world.runTick();
  EXPECT_EQ(world.gameTime - 1, 69171);
  EXPECT_FLOAT_EQ(world.tickTime, 70.0f);

  // Turn-based combat holds the mission clock; the tick clock runs on.
  world.turnMode = 1;
  const std::int64_t held = world.gameTime;
  world.runTick();
  EXPECT_EQ(world.gameTime, held);
  EXPECT_EQ(world.tickCount, 1001);
  world.turnMode = 2;
  world.runTick();
  EXPECT_EQ(world.gameTime, held);
}

TEST(World, TheGeneratorIsReseededFromTheBaseSeedAndTickCount) {
  WorldScope scope;
  World& world = scope.world;
  world.baseSeed = 1000;
  world.tickCount = 7;
  world.reseedRandom();
  EXPECT_EQ(world.random.seed(), 1007u);
  // x := x × 214013 + 2531011, the output the top 15 bits.
  const std::uint32_t next = 1007u * 214013u + 2531011u;
  EXPECT_EQ(world.random.draw(), static_cast<std::int32_t>((next >> 16) & 0x7fff));

  // Whatever was drawn in a tick, the next tick starts from the same state
  // on every peer.
  World other;
  other.baseSeed = 1000;
  other.tickCount = 7;
  world.random.draw();
  world.reseedRandom();
  other.reseedRandom();
  EXPECT_EQ(world.random.seed(), other.random.seed());
}

TEST(World, PlayersAndAlignment) {
  WorldScope scope;
  World& world = scope.world;
  ASSERT_EQ(world.players.size(), 2u);
  EXPECT_EQ(world.players[0].name, "Scenery");
  EXPECT_EQ(world.players[1].name, "Human");
  EXPECT_TRUE(world.players[1].isHuman());
  EXPECT_FALSE(world.players[1].isAI());
  EXPECT_EQ(world.alignment[0][0], -10);
  EXPECT_EQ(world.alignment[3][3], 10);
  EXPECT_EQ(world.alignment[1][2], 0);

  world.players.resize(5);
  world.players[1].team = 2;
  world.players[2].team = 0;
  world.players[3].team = 3;
  world.players[3].setType(Player::typeAI);
  world.players[4].team = 200;  // a damaged file's team
  world.alignment[2][3] = -7;
  world.alignment[3][2] = 4;
  struct Case {
    std::int32_t a, b, expected;
  };
  const Case cases[] = {
      {1, 1, 10}, {1, 2, -10}, {2, 1, -10}, {0, 1, 0},   {1, 0, 0},  {1, 5, 0},
      {-1, 1, 0}, {1, 3, -7},  {3, 1, 4},   {1, 4, -10}, {2, 2, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
    EXPECT_EQ(world.getPlayerAlignment(c.a, c.b), c.expected);
  }
  EXPECT_TRUE(world.players[3].isAI());
  EXPECT_EQ(world.getPlayer(5), nullptr);
  EXPECT_EQ(world.getPlayer(3), &world.players[3]);

  Player& human = world.players[1];
  human.squad = {EntityHandle(1, 4), EntityHandle(1, 8)};
  EXPECT_EQ(human.getMember(1), EntityHandle(1, 8));
  EXPECT_EQ(human.getMember(2), EntityHandle());
  EXPECT_EQ(human.getMember(-1), EntityHandle());
}

TEST(World, StandInsAnswerWhatTheTestSets) {
  WorldScope scope;
  World& world = scope.world;
  auto* a = new Entity;
  auto* b = new Entity;
  world.allocateEntity(a);
  world.allocateEntity(b);
  const EntityHandle ha = EntityHandle::fromEntity(a);
  const EntityHandle hb = EntityHandle::fromEntity(b);
  EXPECT_TRUE(world.lineOfSight(ha, hb));
  world.answers.lineOfSight = false;
  EXPECT_FALSE(world.lineOfSight(ha, hb));
  world.answers.lineOfSight = true;
  EXPECT_FALSE(world.lineOfSight(ha, EntityHandle()));  // a handle that does not resolve

  world.answers.canAnySee = 2;
  EXPECT_EQ(world.canAnySee(nullptr, {}, hb, false), 1);
  EXPECT_EQ(world.canAnySee(&world.players[1], {ha}, hb, false), 2);
  world.answers.lightIndex = 0.25f;
  EXPECT_EQ(world.getLightIndex(a), 0.25f);
  world.startCombat(ha);
  world.startCombat(EntityHandle(), true);
  EXPECT_EQ(world.answers.combatStarts, (std::vector<EntityHandle>{ha, EntityHandle()}));
  EXPECT_EQ(WMapWindow::findLocalPlayer(), nullptr);
}

// Keeps what the World hands to the game screen; refuses lines while told.
class RecordingHandler : public WorldHandler {
 public:
  struct Line {
    EntityHandle speaker;
    std::string text;
    std::uint32_t colour;
  };
  bool onEntitySpeech(EntityHandle speaker, const String& text, std::uint32_t colour) override {
    if (refuse) return false;
    lines.push_back({speaker, text.text(), colour});
    return true;
  }
  void onMessage(const String& text, std::int32_t level, std::uint8_t popUp, std::uint32_t colour) override {
    messages.push_back(std::string(text.text()) + "/" + std::to_string(level) + "/" + std::to_string(popUp) +
                       "/" + std::to_string(colour));
  }
  bool refuse = false;
  std::vector<Line> lines;
  std::vector<std::string> messages;
};

TEST(World, LinesWaitInOrderUntilAListenerTakesThem) {
  WorldScope scope;
  World& world = scope.world;
  RecordingHandler handler;
  // Whatever an earlier test left queued goes out first.
  world.worldHandler = &handler;
  postWorldMessage(EntityHandle(), "flush", 0);
  handler.lines.clear();
  ASSERT_EQ(pendingWorldMessageCount(), 0u);

  world.worldHandler = nullptr;
  postWorldMessage(EntityHandle(1, 2), "one", 1);
  postWorldMessage(EntityHandle(), "two", 2);
  postWorldMessage(EntityHandle(), "three", 3);
  EXPECT_EQ(pendingWorldMessageCount(), 3u);

  // A refusing listener leaves every line queued, the new one behind them.
  world.worldHandler = &handler;
  handler.refuse = true;
  postWorldMessage(EntityHandle(), "four", 4);
  EXPECT_EQ(pendingWorldMessageCount(), 4u);
  EXPECT_TRUE(handler.lines.empty());

  handler.refuse = false;
  postWorldMessage(EntityHandle(), "five", 5);
  EXPECT_EQ(pendingWorldMessageCount(), 0u);
  std::vector<std::string> texts;
  for (const auto& line : handler.lines) texts.push_back(line.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"one", "two", "three", "four", "five"}));
  EXPECT_EQ(handler.lines[0].speaker, EntityHandle(1, 2));
  EXPECT_EQ(handler.lines[0].colour, 1u);
  world.worldHandler = nullptr;
}

TEST(World, WorldMessagesAreLoggedAndShownInYellow) {
  WorldScope scope;
  World& world = scope.world;
  RecordingHandler handler;
  world.worldHandler = &handler;
  ReportCapture warnings;
  // A percent sign in an argument stays text.
  worldMessage("Leak: %d x <%s> %s", 2, "Entity", "100%s");
  ASSERT_EQ(warnings.count(), 1u);
  EXPECT_EQ(warnings.reports()[0].source, "game/world/world");
  EXPECT_EQ(warnings.reports()[0].line, 910);
  EXPECT_NE(warnings.last().find("Leak: 2 x <Entity> 100%s"), std::string::npos);
  ASSERT_EQ(handler.lines.size(), 1u);
  EXPECT_EQ(handler.lines[0].text, "Leak: 2 x <Entity> 100%s");
  EXPECT_EQ(handler.lines[0].colour, 0xFFFFFF00u);
  EXPECT_EQ(handler.lines[0].speaker, EntityHandle());

  world.showLogMessage("hit", 3, 1, 0xFF00FF00u);
  ASSERT_EQ(handler.messages.size(), 1u);
  EXPECT_EQ(handler.messages[0], "hit/3/1/" + std::to_string(0xFF00FF00u));
  world.worldHandler = nullptr;
  world.showLogMessage("dropped", 1, 0, 0);
  EXPECT_EQ(handler.messages.size(), 1u);
}

}  // namespace
