// The main game window's input: the player's keys and presses reach it as
// the program's input events, and it acts on them only while it is the
// window they are meant for: open, with no other modal window run above it.

#include "game/gui/game_main.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "common/options.h"
#include "engine/event/event_manager.h"
#include "engine/event/input_events.h"
#include "engine/event/keys.h"
#include "engine/window/window_manager.h"
#include "game/net/client.h"
#include "game/world/player.h"
#include "game/world/world.h"
#include "std_app/application.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/squad_member.h"

namespace {

// A main loop that ticks the windows and runs the test's script each frame;
// a bound ends a run that would never finish.
class ScriptedLoop : public Application {
 public:
  bool processEvents() override { return false; }
  void process() override {
    eventManager._flushEvents();
    if (manager != nullptr) manager->tick();
    if (script) script();
    if (++frames >= bound) quit();
  }
  void draw() override {}
  bool init() override { return true; }
  void uninit() override {}

  WWindowManager* manager = nullptr;
  std::function<void()> script;
  int frames = 0;
  int bound = 100;
};

// The loop, the window manager and the client a game window runs under.
struct GameWindowRig {
  GameWindowRig() {
    loop.manager = &manager;
    client.manager = &manager;
  }
  ScriptedLoop loop;
  WWindowManager manager{loop, nullptr};
  Client client;
};

void pressEscape() {
  eventManager.postEvent(KeyPressEvent(0, 0, keyEscape, 0));
  eventManager._flushEvents();
}

// Escape meant for a dialog run over the game (the trap frequency, a
// message box) is the dialog's: the mission goes on under it.
TEST(GameMain, EscapeInADialogRunOverTheGameLeavesTheMissionRunning) {
  GameWindowRig rig;
  auto* main = new WGameMain(&rig.client, &rig.client);

  // The first frame of the game runs the dialog; its first frame brings
  // Escape, its second closes it.
  WWindow* dialog = nullptr;
  int dialogFrames = 0;
  bool dialogRan = false;
  bool mainClosedUnderTheDialog = true;
  rig.loop.script = [&] {
    if (dialog != nullptr) {
      if (++dialogFrames == 1) pressEscape();
      if (dialogFrames == 2) dialog->close(WWindow::closeCancel);
      return;
    }
    if (dialogRan) return;
    dialogRan = true;
    dialog = new WWindow(&rig.client);
    dialog->runModal();
    delete dialog;
    dialog = nullptr;
    mainClosedUnderTheDialog = main->isClosed();
    main->close(WWindow::closeOk);
  };
  main->runModal();

  ASSERT_TRUE(dialogRan);
  EXPECT_FALSE(mainClosedUnderTheDialog);
  EXPECT_EQ(main->closeCode, WWindow::closeOk);
  EXPECT_LT(rig.loop.frames, rig.loop.bound);
  delete main;
}

// A game left running for weeks shows more frames than the count holds:
// it comes round to the smallest value and the frames go on.
TEST(GameMain, TheFrameCountRunsOnPastItsLargestValue) {
  GameWindowRig rig;
  WGameMain main(&rig.client, &rig.client);
  main.frames = std::numeric_limits<int>::max();
  main.onModalTick();
  EXPECT_EQ(main.frames, std::numeric_limits<int>::min());
  main.onModalTick();
  EXPECT_EQ(main.frames, std::numeric_limits<int>::min() + 1);
}

// Once the mission is over (the match decided, closing the window with 4),
// a key pressed before the window goes changes nothing.
TEST(GameMain, AClosedWindowIgnoresEscape) {
  GameWindowRig rig;
  WGameMain main(&rig.client, &rig.client);
  main.close(WWindow::closeOk);
  pressEscape();
  EXPECT_EQ(main.closeCode, WWindow::closeOk);
  // Where nothing runs modally the open window still takes its keys, once it
  // has shown a frame.
  WGameMain open(&rig.client, &rig.client);
  open.onModalTick();
  pressEscape();
  EXPECT_TRUE(open.isClosed());
  EXPECT_EQ(open.closeCode, WWindow::closeCancel);
}

// The mission loads without running frames: what the player pressed
// meanwhile (Escape on the loading screen, a click at nothing) waits for the
// game window's first frame and is not a command for a game the player has
// not seen yet. What comes after that frame is.
TEST(GameMain, InputMadeWhileTheMissionLoadedIsNotACommand) {
  GameWindowRig rig;
  auto* main = new WGameMain(&rig.client, &rig.client);

  eventManager.postEvent(KeyPressEvent(0, 0, keyEscape, 0));
  bool openAfterItsFirstFrame = false;
  rig.loop.script = [&] {
    if (rig.loop.frames != 0) return;
    openAfterItsFirstFrame = !main->isClosed();
    eventManager.postEvent(KeyPressEvent(0, 0, keyEscape, 0));
  };
  main->runModal();

  EXPECT_TRUE(openAfterItsFirstFrame);
  EXPECT_EQ(main->closeCode, WWindow::closeCancel);
  EXPECT_EQ(rig.loop.frames, 2);
  delete main;
}

// The game screen takes every line the World posts: none waits in the
// World's queue, which would otherwise hold every line of the run.
TEST(GameMain, TakesEveryWorldLine) {
  WorldScope scope;
  GameWindowRig rig;
  WGameMain main(&rig.client, &rig.client);
  postWorldMessage(EntityHandle(), "a line", World::worldMessageColour);
  postWorldMessage(EntityHandle(), "another line", World::worldMessageColour);
  EXPECT_EQ(pendingWorldMessageCount(), 0u);
}

// A chat line is the sender's name and the text as it came, whole: a line
// longer than a formatted text holds, one with a zero byte in it, or one
// that looks like a format keeps every byte.
TEST(GameMain, AChatLineKeepsTheWholeText) {
  GameWindowRig rig;
  WGameMain main(&rig.client, &rig.client);
  const String zeroInside = String::fromBytes("before\0after", 12);
  const String longText = String::allocateFilled(5000, 'w') + "end";
  const struct {
    String text;
    std::uint8_t team;
    String expected;
  } cases[] = {
      {"hello", 0, "[]: hello"},
      {"hello", 1, "[] (team): hello"},
      {"", 0, "[]: "},
      {"100%s %n %d", 0, "[]: 100%s %n %d"},
      {zeroInside, 0, String("[]: ") + zeroInside},
      {longText, 1, String("[] (team): ") + longText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected.length());
    main.onChat(7, c.text, c.team);
    EXPECT_EQ(main.lastChatLine.length(), c.expected.length());
    EXPECT_TRUE(main.lastChatLine == c.expected);
  }
}

// The program's run mode option, set by a test and found as it was by the
// next one.
struct RunModeScope {
  explicit RunModeScope(std::int32_t mode) { options.runMode = mode; }
  ~RunModeScope() { options.runMode = saved; }
  RunModeScope(const RunModeScope&) = delete;
  RunModeScope& operator=(const RunModeScope&) = delete;
  std::int32_t saved = options.runMode;
};

// A World whose player 1 is the client's local player, the client taking
// commands.
struct LocalSide {
  LocalSide() {
    scope.world.players.resize(2);
    local().setup.playerNumber = 3;
    local().setup.present = 1;
    rig.client.localSetup.playerNumber = 3;
    rig.client.acceptCommands = 1;
  }
  Player& local() { return scope.world.players[1]; }

  WorldScope scope;
  GameWindowRig rig;
};

// One squad member of the local player, and the game window over the
// client, which has shown its first frame.
struct OneMemberGame : LocalSide {
  OneMemberGame() {
    local().addMember(member.handle);
    main.onModalTick();
  }
  // A left press on the map as the player makes it.
  void click(std::uint16_t modifiers) {
    MouseButtonPayload press;
    press.button = keyLButton;
    press.modifiers = modifiers;
    press.x = 10;
    press.y = 10;
    eventManager.postEvent(MousePressEvent(press));
    eventManager._flushEvents();
  }

  SquadMember& member = *SquadMember::create(1, 1);
  WGameMain main{&rig.client, &rig.client};
};

// A click walks the member the player commands: the selected one, which
// in turn-based play is the one whose turn it is. A member that cannot take
// the order now (its turn over, knocked out, dead) is passed over for the
// first that can, and where none can (another side's turn) nothing is
// sent: an order for such a member is dropped by every peer, and the
// others could never be moved.
TEST(GameMain, AClickOrdersTheMemberThePlayerCommands) {
  enum Member { first, second, third, nobody };
  struct Case {
    const char* what;
    bool turnBased;
    Member selected;
    bool firstOutOfTurn;
    bool firstKnockedOut;
    bool firstDead;
    bool sideOutOfTurn;
    Member ordered;
  };
  const Case cases[] = {
      {"real time, the first selected", false, first, false, false, false, false, first},
      {"real time, the third selected", false, third, false, false, false, false, third},
      {"real time, nobody selected", false, nobody, false, false, false, false, first},
      {"real time, the selected first knocked out", false, first, false, true, false, false, second},
      {"real time, the selected first dead", false, first, false, false, true, false, second},
      {"in turns, the first's turn over, the second's selected", true, second, true, false, false, false, second},
      {"in turns, the first's turn over, nobody selected", true, nobody, true, false, false, false, second},
      {"in turns, the first knocked out", true, nobody, false, true, false, false, second},
      {"in turns, the other side's turn", true, first, false, false, false, true, nobody},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LocalSide side;
    World& world = side.scope.world;
    Player& local = side.local();
    GameWindowRig& rig = side.rig;
    SquadMember* members[] = {SquadMember::create(1, 1), SquadMember::create(1, 2), SquadMember::create(1, 3)};
    TurnGroup group;
    for (SquadMember* member : members) {
      local.addMember(member->handle);
      group.addMember(member->handle);
      member->havingTurn = c.turnBased;
    }
    if (c.turnBased) {
      world.turnMode = 2;
      world.turnGroups.push_back(group);
      // The turn of a group after this side's.
      if (c.sideOutOfTurn) world.currentTurnGroup = 1;
    }
    if (c.selected != nobody) members[c.selected]->entityFlags = 0x40;
    members[first]->havingTurn = c.turnBased && !c.firstOutOfTurn;
    members[first]->unconscious = c.firstKnockedOut;
    members[first]->alive = !c.firstDead;

    WGameMain main(&rig.client, &rig.client);
    EXPECT_EQ(main.clickAt(Point(10, 10)), c.ordered != nobody);
    ASSERT_EQ(rig.client.pendingCommands.size(), c.ordered != nobody ? 1u : 0u);
    if (c.ordered == nobody) continue;
    EXPECT_EQ(rig.client.pendingCommands[0].type(), CommandType::Move);
    EXPECT_EQ(rig.client.pendingCommands[0].issuer, members[c.ordered]->handle.index);
  }
}

// A click runs the member as the player asks: Shift runs, and the run mode
// option "run" (2) turns that round, so that a plain click runs and Shift
// walks. Under "smart" (1) Shift runs, and a plain click leaves it to the
// member (this one has no posture, so it walks).
TEST(GameMain, AClickRunsAsShiftAndTheRunModeOptionAsk) {
  const struct {
    std::int32_t runMode;
    std::uint16_t modifiers;
    bool runs;
  } cases[] = {
      {0, 0, false}, {0, 1, true}, {2, 0, true}, {2, 1, false},
      {1, 0, false}, {1, 1, true}, {0, 8, false}, {2, 8 | 0x40, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "run mode " << c.runMode << ", modifiers " << c.modifiers);
    RunModeScope mode(c.runMode);
    OneMemberGame game;
    game.click(c.modifiers);
    ASSERT_EQ(game.rig.client.pendingCommands.size(), 1u);
    EXPECT_EQ(game.rig.client.pendingCommands[0].type(), CommandType::Move);
    EXPECT_EQ(game.rig.client.pendingCommands[0].flag(0), c.runs);
  }
}

// The smart run mode decides for each member on a plain click: one standing
// runs, one crouching or lying down walks, and one sneaking runs only with
// the perk for running unseen (without it, running would give it away).
// Shift runs every member; the walk and run modes ask nothing of the member.
// A Move and a UseOn (an item used on something, or a door worked) carry
// the same run flag, in their flag bit 0, which is all the peers read.
TEST(GameMain, TheSmartRunModeRunsTheMembersThatStandUnlessTheySneakWithoutThePerk) {
  const struct {
    const char* what;
    const char* posture;
    bool sneaking;
    std::int32_t silentRunning;
    // What a plain click gives it in the smart mode.
    bool smartRuns;
  } members[] = {
      {"standing", "Stand", false, 0, true},
      {"crouching", "Crouch", false, 0, false},
      {"prone", "Prone", false, 0, false},
      {"standing with the perk", "Stand", false, 1, true},
      {"sneaking standing", "Stand", true, 0, false},
      {"sneaking standing with the perk", "Stand", true, 1, true},
      {"sneaking crouched with the perk", "Crouch", true, 1, false},
      {"sneaking prone with the perk", "Prone", true, 1, false},
  };
  for (const auto& m : members)
    for (std::int32_t runMode : {0, 1, 2})
      for (std::uint16_t modifiers : {std::uint16_t{0}, std::uint16_t{1}}) {
        const bool shift = modifiers != 0;
        const bool runs = runMode == 2 ? !shift : (shift || (runMode == 1 && m.smartRuns));
        for (const bool move : {true, false}) {
          SCOPED_TRACE(testing::Message() << m.what << ", run mode " << runMode << (shift ? ", Shift" : "")
                                          << (move ? ", Move" : ", UseOn"));
          RunModeScope mode(runMode);
          OneMemberGame game;
          game.member.posture = m.posture;
          game.member.hidden = m.sneaking;
          game.member.attributes.perks[Perks::silentRunning] = m.silentRunning;
          SquadMember& door = *SquadMember::create(0);
          if (move)
            game.click(modifiers);
          else
            EXPECT_TRUE(game.main.useOn(EntityHandle(), door.handle, modifiers));
          const std::vector<Command>& sent = game.rig.client.pendingCommands;
          ASSERT_EQ(sent.size(), 1u);
          EXPECT_EQ(sent[0].type(), move ? CommandType::Move : CommandType::UseOn);
          EXPECT_EQ(sent[0].issuer, game.member.handle.index);
          EXPECT_EQ(sent[0].flag(0), runs);
          if (!move) {
            EXPECT_EQ(sent[0].target, door.handle);
          }
        }
      }
}

// An item used on a target goes with the order, and no order goes where no
// member may take it.
TEST(GameMain, AUseOnCarriesTheItemAndNeedsAMemberThatMayTakeIt) {
  OneMemberGame game;
  SquadMember& item = *SquadMember::create(1);
  SquadMember& target = *SquadMember::create(0);
  EXPECT_TRUE(game.main.useOn(item.handle, target.handle));
  ASSERT_EQ(game.rig.client.pendingCommands.size(), 1u);
  EXPECT_EQ(game.rig.client.pendingCommands[0].item, item.handle);
  EXPECT_EQ(game.rig.client.pendingCommands[0].target, target.handle);
  game.member.alive = false;
  EXPECT_FALSE(game.main.useOn(item.handle, target.handle));
  EXPECT_EQ(game.rig.client.pendingCommands.size(), 1u);
}

}  // namespace
