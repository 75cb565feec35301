// The World's services to the map, the entities and the rules: tags, the
// clocks and the lockstep generator, players and alignment, the stand-in
// answers and the messages to the game screens.

#include "game/world/world.h"

#include <gtest/gtest.h>

#include <limits>
#include <list>
#include <string>
#include <vector>

#include "engine/render/render.h"
#include "game/entity/entity.h"
#include "game/gui/map_window.h"
#include "game/world/world_handler.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/report_capture.h"
#include "tests/support/squad_member.h"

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
  // A tag nobody uses empties the list it is given.
  found = {b};
  world.tags.findAll("window", found);
  EXPECT_TRUE(found.empty());
}

// createWorld replaces the current World: the client's two flags and the
// map's renderer carry over; every other field starts fresh.
TEST(World, CreateWorldStartsAFreshMissionKeepingTheClientFlagsAndRenderer) {
  World* saved = theWorld;
  // No World: nothing happens.
  theWorld = nullptr;
  createWorld();
  EXPECT_EQ(theWorld, nullptr);

  FixedWallClock clock(1000u);
  theWorld = new World;
  World* old = theWorld;
  // The seed is one generator step from the wall clock's seconds.
  EXPECT_EQ(old->random.seed(), 1000u * 214013u + 2531011u);
  old->singlePlayer = 1;
  old->hosting = 1;
  old->gameTime = 99999;
  old->tickCount = 50;
  old->baseSeed = 12;
  old->random.setSeed(4242);
  old->turnMode = 2;
  old->multiplayer = 1;
  old->players.resize(5);
  old->teams[3].name = "Raiders";
  old->alignment[1][2] = -5;
  old->speechNodes.emplace_back();
  old->timers.names.push_back("clock");
  old->variables.names.push_back("door");
  old->multiplayerHeader.gameMode = 2;
  old->encounterChoice = 4;
  old->allocateEntity(new Entity);
  Render* render = new NullRender;
  old->mapManager().setRender(render);
  render->release();  // the map holds the only reference now
  bool campaignCleared = false;
  World::clearCampaignVariables = [&campaignCleared] { campaignCleared = true; };
  World::wallClockSeconds = [] { return 2000u; };

  createWorld();
  World* world = theWorld;
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(world->singlePlayer, 1);
  EXPECT_EQ(world->hosting, 1);
  EXPECT_EQ(world->mapManager().render(), render);
  EXPECT_EQ(render->map, &world->mapManager());
  EXPECT_EQ(render->referenceCount(), 1);
  EXPECT_EQ(world->random.seed(), 2000u * 214013u + 2531011u);
  EXPECT_TRUE(campaignCleared);

  ASSERT_EQ(world->entities.size(), 1u);
  EXPECT_EQ(world->entities[0].entity, world->nullEntity);
  ASSERT_EQ(world->players.size(), 2u);
  EXPECT_EQ(world->players[0].name, "Scenery");
  EXPECT_EQ(world->players[0].type, Player::typeNone);
  EXPECT_EQ(world->players[1].name, "Human");
  EXPECT_EQ(world->players[1].type, Player::typeHuman);
  EXPECT_EQ(world->teams[0].name, "No Team");
  EXPECT_EQ(world->teams[0].inUse, 0);
  for (int i = 1; i < World::teamCount; ++i) {
    EXPECT_EQ(std::string(world->teams[static_cast<std::size_t>(i)].name.text()),
              "Team " + std::to_string(i));
    EXPECT_EQ(world->teams[static_cast<std::size_t>(i)].inUse, 1);
  }
  EXPECT_EQ(world->gameTime, 1);
  EXPECT_FLOAT_EQ(world->tickTime, 0.0001f);
  EXPECT_EQ(world->tickCount, 0);
  EXPECT_EQ(world->baseSeed, 0);
  EXPECT_EQ(world->turnMode, 0);
  EXPECT_EQ(world->multiplayer, 0);
  EXPECT_EQ(world->encounterChoice, -1);
  EXPECT_EQ(world->multiplayerHeader.gameMode, 0);
  EXPECT_EQ(world->multiplayerHeader.speechFile, ".txt");
  EXPECT_TRUE(world->speechNodes.empty());
  EXPECT_TRUE(world->timers.empty());
  EXPECT_TRUE(world->variables.empty());
  EXPECT_EQ(world->nextAlignmentRecovery, 1 + 30000);
  EXPECT_EQ(world->wind, (Vec3{1.0f, 0.0f, 1.0f}));
  EXPECT_EQ(world->windStrength, 1.0f);
  EXPECT_EQ(world->startHour, 9);
  EXPECT_FLOAT_EQ(world->actionPointsPerStep, 0.03f);
  EXPECT_EQ(world->worldHandler, nullptr);
  // No frame runs until a mission is loaded.
  EXPECT_EQ(world->mapManager().mapReady, 0);
  // Both alignment tables: 10 on the diagonal, -10 at [0][0], 0 elsewhere.
  for (const World::AlignmentTable* table : {&world->baseAlignment, &world->alignment})
    for (int a = 0; a < World::teamCount; ++a)
      for (int b = 0; b < World::teamCount; ++b) {
        SCOPED_TRACE(testing::Message() << a << ", " << b);
        const int expected = a == b ? (a == 0 ? -10 : 10) : 0;
        EXPECT_EQ((*table)[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)], expected);
      }

  delete theWorld;
  World::clearCampaignVariables = nullptr;
  theWorld = saved;
}

// A reset keeps what belongs to the session rather than the mission.
TEST(World, ResetLeavesTheGeneratorTurnsTagsAndSettingsAlone) {
  WorldScope scope;
  World& world = scope.world;
  world.random.setSeed(77);
  world.turnGroups.emplace_back();
  world.daylightLevel = 0.5f;
  world.zones.emplace_back();
  world.addTag("door", EntityHandle(1, 1));
  world.triggerMines.emplace_back(1, 2);
  world.spawnPoints.emplace_back(1, 3);
  world.gameSettings.ctbSpeed = 3.0f;
  world.singlePlayer = 1;
  world.pause(true);
  world.reset();
  EXPECT_EQ(world.random.seed(), 77u);
  EXPECT_EQ(world.turnGroups.size(), 1u);
  EXPECT_EQ(world.daylightLevel, 0.5f);
  EXPECT_EQ(world.zones.size(), 1u);
  EXPECT_EQ(world.tags.size(), 1u);
  EXPECT_EQ(world.triggerMines.size(), 1u);
  EXPECT_EQ(world.spawnPoints.size(), 1u);
  EXPECT_EQ(world.gameSettings.ctbSpeed, 3.0f);
  EXPECT_EQ(world.singlePlayer, 1);
  EXPECT_EQ(world.paused, 0);
  EXPECT_EQ(world.pauseCount, 0);
  // The fresh World's settings are the options' game defaults.
  World fresh;
  EXPECT_EQ(fresh.gameSettings.ctbSpeed, 1.0f);
}

// The mission reader resets the World before every mission or saved game
// it reads into it (a campaign's next mission, a game loaded over another).
// The players the reset keeps are fresh ones: the squad of the game before
// named its members by handles that the new table gives out again, so the
// next start gave the player every member twice.
TEST(World, AResetLeavesThePlayersNothingOfTheGameBefore) {
  WorldScope scope;
  World& world = scope.world;
  ReportCapture leaks;
  for (int game = 0; game < 2; ++game) {
    SCOPED_TRACE(game);
    world.reset();
    EXPECT_TRUE(world.players[1].squad.empty());
    EXPECT_EQ(world.players[1].setup.present, 0);
    EXPECT_EQ(world.players[1].joined, 0);
    EXPECT_EQ(world.players[1].won, 0);
    EXPECT_TRUE(world.players[1].killCounters.empty());
    world.players[1].setup.present = 1;
    SquadMember* first = SquadMember::create(1);
    SquadMember* second = SquadMember::create(1);
    ASSERT_TRUE(world.assignEntitiesToPlayers());
    EXPECT_EQ(world.players[1].squad, (std::list<EntityHandle>{first->handle, second->handle}));
    // What the game then did to its players.
    world.players[1].joined = 1;
    world.players[1].won = 1;
    world.players[1].ensureCounter(2);
  }
}

// The overlap test: a placement whose type word has the overlap bit and
// that touches the entity's box reaching one cell deeper.
TEST(World, FindOverlappingLooksForMarkedPlacementsUnderAndAroundTheEntity) {
  struct Case {
    const char* name;
    MapBox entityBox;
    std::uint16_t placementFlags;
    std::uint8_t placed;
    bool expected;
  };
  constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
  const Case cases[] = {
      {"standing on it", {12, 4, 12, 14, 12, 14}, World::overlapTypeBit, 1, true},
      {"inside it", {12, 1, 12, 14, 3, 14}, World::overlapTypeBit, 1, true},
      {"one cell above it", {12, 5, 12, 14, 12, 14}, World::overlapTypeBit, 1, false},
      {"beside it", {20, 4, 12, 24, 12, 14}, World::overlapTypeBit, 1, false},
      {"without the bit", {12, 4, 12, 14, 12, 14}, 0x0002, 1, false},
      {"an entity's object with the bit", {12, 4, 12, 14, 12, 14}, World::overlapTypeBit, 0, false},
      // A position far below the map (from a file) saturates to the lowest
      // cell: the test reaches no deeper.
      {"at the lowest cell", {12, lowest, 12, 14, lowest + 8, 14}, World::overlapTypeBit, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorldScope scope;
    World& world = scope.world;
    MapManager& map = world.mapManager();
    map.setBounds(MapBox{0, 0, 0, 512, 256, 512});
    map.buildGrid();
    MapObject placement;
    placement.box = MapBox{10, 0, 10, 20, 4, 20};
    placement.flags = c.placementFlags;
    placement.mapFlags = c.placed;
    map.fileInSubcells(&placement);
    Entity* entity = Entity::classType.create(true);
    entity->box = c.entityBox;
    map.updateObject(entity, entity->box);

    EXPECT_EQ(world.findOverlapping(EntityHandle::fromEntity(entity)), c.expected);
    // The entity's own object never counts: the null entity finds nothing.
    EXPECT_FALSE(world.findOverlapping(EntityHandle()));

    map.removeObject(entity);
    map.unfileFromSubcells(&placement);
    entity->destroy();
  }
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
  // The scope starts without an earlier test's lines.
  ASSERT_EQ(pendingWorldMessageCount(), 0u);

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

  // The queue outlives a World: the leak report of one's teardown waits for
  // a listener until it is discarded.
  {
    auto* gone = new World;
    theWorld = gone;
    gone->allocateEntity(new Entity);
    ReportCapture warnings;
    delete gone;
    theWorld = &world;
  }
  EXPECT_EQ(pendingWorldMessageCount(), 1u);
  discardPendingWorldMessages();
  EXPECT_EQ(pendingWorldMessageCount(), 0u);
}

// A screen that reports something of its own while it shows a line.
class EchoingHandler : public RecordingHandler {
 public:
  bool onEntitySpeech(EntityHandle speaker, const String& text, std::uint32_t colour) override {
    const bool echo = echoes > 0;
    if (echo) --echoes;
    if (echo) postWorldMessage(EntityHandle(), String("echo of ") + text, colour);
    // Read after the nested post: the text must still be the line's.
    return RecordingHandler::onEntitySpeech(speaker, text, colour);
  }
  int echoes = 0;
};

TEST(World, ALineThatAListenerPostsWhileShowingOneWaitsItsTurn) {
  WorldScope scope;
  World& world = scope.world;
  ASSERT_EQ(pendingWorldMessageCount(), 0u);
  postWorldMessage(EntityHandle(), "one", 1);
  postWorldMessage(EntityHandle(), "two", 2);

  EchoingHandler handler;
  handler.echoes = 1;
  world.worldHandler = &handler;
  postWorldMessage(EntityHandle(), "three", 3);
  world.worldHandler = nullptr;

  std::vector<std::string> texts;
  for (const auto& line : handler.lines) texts.push_back(line.text);
  // Every line once, in the order posted.
  EXPECT_EQ(texts, (std::vector<std::string>{"one", "two", "three", "echo of one"}));
  EXPECT_EQ(pendingWorldMessageCount(), 0u);
}

TEST(World, LinesWaitingForAListenerStayBounded) {
  WorldScope scope;
  ASSERT_EQ(pendingWorldMessageCount(), 0u);
  // A session without a game screen (the editor, the lobby) posts on and on.
  const std::size_t posted = 3 * maxPendingWorldMessages;
  for (std::size_t i = 0; i < posted; ++i) postWorldMessage(EntityHandle(), std::to_string(i).c_str(), 0);
  EXPECT_EQ(pendingWorldMessageCount(), maxPendingWorldMessages);

  // The newest lines are the ones that wait, still in order.
  RecordingHandler handler;
  scope.world.worldHandler = &handler;
  postWorldMessage(EntityHandle(), "last", 0);
  scope.world.worldHandler = nullptr;
  ASSERT_EQ(handler.lines.size(), maxPendingWorldMessages);
  EXPECT_EQ(handler.lines.front().text, std::to_string(posted - maxPendingWorldMessages + 1));
  EXPECT_EQ(handler.lines[handler.lines.size() - 2].text, std::to_string(posted - 1));
  EXPECT_EQ(handler.lines.back().text, "last");
  EXPECT_EQ(pendingWorldMessageCount(), 0u);
}

TEST(World, AWaitingLineLosesASpeakerThatTheNextMissionsTableGivesOutAgain) {
  WorldScope scope;
  World& world = scope.world;
  ASSERT_EQ(pendingWorldMessageCount(), 0u);
  // An entity's error waits while no game screen is open.
  auto* speaker = new Entity;
  ASSERT_TRUE(world.allocateEntity(speaker));
  const EntityHandle old = EntityHandle::fromEntity(speaker);
  postWorldMessage(old, "the old mission's line", 1);

  // The next mission starts in the same World and its first entity takes
  // the same entry and serial.
  {
    ReportCapture warnings;
    world.reset();
  }
  auto* stranger = new Entity;
  ASSERT_TRUE(world.allocateEntity(stranger));
  ASSERT_EQ(EntityHandle::fromEntity(stranger), old);

  RecordingHandler handler;
  world.worldHandler = &handler;
  postWorldMessage(EntityHandle(), "now", 0);
  world.worldHandler = nullptr;
  // The line, the reset's leak report, and the new one.
  ASSERT_EQ(handler.lines.size(), 3u);
  EXPECT_EQ(handler.lines[0].text, "the old mission's line");
  // Shown as a plain line, never over the newcomer.
  EXPECT_EQ(handler.lines[0].speaker, EntityHandle());
  ReportCapture warnings;
  world.clear();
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
