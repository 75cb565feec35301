// The switch: its answers in order, the tagged entities it passes its use
// on to, the toggle at the moment of use, switches that share a tag (each
// flips once per action), its stream, and the usable objects' sounds.

#include <gtest/gtest.h>

#include "game/entity/entity_registry.h"
#include "tests/game/entity/usable/usable_fixture.h"
#include "tests/support/entity_fixtures.h"
#include "tests/support/report_capture.h"

namespace usable_test {
namespace {

class SwitchTest : public ::testing::Test {
 protected:
  UsableWorld w;
  UsingActor& user = UsingActor::make(1);
};

TEST_F(SwitchTest, RefusalsComeInOrderAndNameTheSwitch) {
  Switch& lever = w.makeSwitch("");
  UseRecorder& stranger = UseRecorder::make("other");
  struct Case {
    const char* name;
    EntityHandle by;
    bool inReach;
    const char* tag;
    std::int32_t flags;
  };
  const Case cases[] = {
      {"not an actor, out of reach, untagged", stranger.handle, false, "", ActionResult::InvalidTarget},
      {"out of reach, untagged", user.handle, false, "", ActionResult::BadReachRange},
      {"untagged", user.handle, true, "", ActionResult::DoesNothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    user.inReach = c.inReach;
    lever.tagName = c.tag;
    const ActionResult result = lever.use(c.by, EntityHandle());
    EXPECT_EQ(result.flags, c.flags);
    EXPECT_EQ(result.thing, lever.handle);
    EXPECT_TRUE(result.key.isEmpty());
    EXPECT_FALSE(lever.on);
    EXPECT_EQ(lever.sequenceName, "Closed");
  }
  EXPECT_TRUE(stranger.received.empty());
}

TEST_F(SwitchTest, ATagNobodyBearsWarnsAndNothingToggles) {
  Switch& lever = w.makeSwitch("gate");
  // Out of the tag map: the tag names nobody, not even the switch.
  w.world().removeTag("gate", lever.handle);
  ReportCapture warnings;
  const ActionResult result = lever.use(user.handle, EntityHandle());
  EXPECT_EQ(result.flags, ActionResult::InvalidTarget);
  ASSERT_EQ(warnings.count(), 1u);
  EXPECT_EQ(warnings.last(), "game/entity/usable/switch(50): warning: Found nothing to activate\n");
  EXPECT_FALSE(lever.on);
}

TEST_F(SwitchTest, ASwitchAloneInItsTagOnlyToggles) {
  Switch& lever = w.makeSwitch("gate");
  ReportCapture warnings;
  const ActionResult result = lever.use(user.handle, EntityHandle());
  EXPECT_EQ(result.flags, 0);
  EXPECT_EQ(result.thing, lever.handle);
  EXPECT_TRUE(lever.on);
  EXPECT_TRUE(lever.isActivated());
  EXPECT_TRUE(warnings.empty());
}

TEST_F(SwitchTest, TheTaggedReceiveTheUseFromTheSwitchWhateverTheyAnswer) {
  UseRecorder& first = UseRecorder::make("gate");
  Switch& lever = w.makeSwitch("gate");
  UseRecorder& second = UseRecorder::make("gate");
  UseRecorder& elsewhere = UseRecorder::make("other");
  const ActionResult result = lever.use(user.handle, user.handle);
  // The recorders refuse ("isLocked"); the switch does not look.
  EXPECT_EQ(result.flags, 0);
  EXPECT_TRUE(result.key.isEmpty());
  const std::vector<ReceivedUse> expected{{user.handle, lever.handle}};
  EXPECT_EQ(first.received, expected);
  EXPECT_EQ(second.received, expected);
  EXPECT_TRUE(elsewhere.received.empty());
  EXPECT_TRUE(lever.on);
}

// A character who uses an object directly hands the object itself as what
// it is used with: the switch must still pass the use on, not take itself
// for a switch that passed a use to it.
TEST_F(SwitchTest, ADirectUseNamingTheSwitchItselfStillReachesTheTagged) {
  UseRecorder& door = UseRecorder::make("gate");
  Switch& lever = w.makeSwitch("gate");
  EXPECT_EQ(lever.use(user.handle, lever.handle).flags, 0);
  EXPECT_EQ(door.received, (std::vector<ReceivedUse>{{user.handle, lever.handle}}));
  EXPECT_TRUE(lever.on);
}

TEST_F(SwitchTest, ItsPositionChangesAtTheMomentOfUse) {
  Switch& lever = w.makeSwitch("gate");
  ASSERT_TRUE(lever.use(user.handle, EntityHandle()).flags == 0);
  EXPECT_EQ(lever.sequenceName, "Opening");
  EXPECT_TRUE(lever.on);
  // Used again while it opens: it starts closing at once.
  ASSERT_TRUE(lever.use(user.handle, EntityHandle()).flags == 0);
  EXPECT_EQ(lever.sequenceName, "Closing");
  EXPECT_FALSE(lever.on);
  // The sequence's end shows where it came to rest.
  lever.onSequenceEnd();
  EXPECT_EQ(lever.sequenceName, "Closed");
  lever.use(user.handle, EntityHandle());
  lever.onSequenceEnd();
  EXPECT_EQ(lever.sequenceName, "Opened");
  lever.onSequenceEnd();
  EXPECT_EQ(lever.sequenceName, "Opened");
}

// Two switches that share a tag with a door used to hand the use to each
// other until the stack ran out. Now one action flips each switch once and
// the door hears it once, from the switch the user pulled.
TEST_F(SwitchTest, SwitchesSharingATagFlipOnceEachAndTheDoorOperatesOnce) {
  for (int pulled = 0; pulled < 2; ++pulled) {
    SCOPED_TRACE(pulled);
    Switch& a = w.makeSwitch("pair");
    UseRecorder& door = UseRecorder::make("pair");
    Switch& b = w.makeSwitch("pair");
    Switch& used = pulled == 0 ? a : b;
    Switch& other = pulled == 0 ? b : a;
    EXPECT_EQ(used.use(user.handle, EntityHandle()).flags, 0);
    EXPECT_TRUE(a.on);
    EXPECT_TRUE(b.on);
    EXPECT_EQ(other.sequenceName, "Opening");
    EXPECT_EQ(door.received, (std::vector<ReceivedUse>{{user.handle, used.handle}}));
    // A second action flips both back and reaches the door once more.
    EXPECT_EQ(other.use(user.handle, EntityHandle()).flags, 0);
    EXPECT_FALSE(a.on);
    EXPECT_FALSE(b.on);
    EXPECT_EQ(door.received.size(), 2u);
    EXPECT_EQ(door.received[1].with, other.handle);
    w.world().removeTag("pair", a.handle);
    w.world().removeTag("pair", b.handle);
    w.world().removeTag("pair", door.handle);
  }
}

// A tagged entity that uses the switch again when it is used.
class UsingBack : public UseRecorder {
 public:
  static UsingBack& make(const char* tag) {
    auto& made = *static_cast<UsingBack*>(finishCreate(new UsingBack, true));
    made.tagName = tag;
    placeOnMap(made);
    made.postLoad();
    return made;
  }
  ActionResult use(EntityHandle user, EntityHandle with) override {
    UseRecorder::use(user, with);
    answers.push_back(with.get()->use(user, handle).flags);
    return ActionResult::success();
  }
  std::vector<std::int32_t> answers;
};

TEST_F(SwitchTest, AUseThatComesBackDuringThePassingOnChangesNothing) {
  Switch& lever = w.makeSwitch("gate");
  UsingBack& echo = UsingBack::make("gate");
  EXPECT_EQ(lever.use(user.handle, EntityHandle()).flags, 0);
  EXPECT_EQ(echo.received.size(), 1u);
  EXPECT_EQ(echo.answers, std::vector<std::int32_t>{ActionResult::DoesNothing});
  EXPECT_TRUE(lever.on);
  EXPECT_EQ(lever.sequenceName, "Opening");
}

// A character that reaches one entity only.
class ReachingOne : public UsingActor {
 public:
  static ReachingOne& make(EntityHandle reachable) {
    auto& made = *static_cast<ReachingOne*>(finishCreate(new ReachingOne, true));
    made.playerIndex = 1;
    made.reachable = reachable;
    placeOnMap(made);
    return made;
  }
  ActionResult checkReach(EntityHandle target) override {
    return target == reachable ? ActionResult::success() : ActionResult::failure(0x001, "outOfRange");
  }
  EntityHandle reachable;
};

TEST_F(SwitchTest, TaggedSwitchesOutOfReachStayWhileThePulledOneToggles) {
  Switch& pulled = w.makeSwitch("gate");
  Switch& far = w.makeSwitch("gate");
  ScienceSwitch& science = w.makeScienceSwitch("gate");
  ReachingOne& walker = ReachingOne::make(pulled.handle);
  EXPECT_EQ(far.use(walker.handle, pulled.handle).flags, ActionResult::BadReachRange);
  EXPECT_EQ(science.use(walker.handle, pulled.handle).flags, ActionResult::BadReachRange);
  const ActionResult result = pulled.use(walker.handle, EntityHandle());
  EXPECT_EQ(result.flags, 0);
  EXPECT_TRUE(pulled.on);
  EXPECT_FALSE(far.on);
  EXPECT_EQ(far.sequenceName, "Closed");
  EXPECT_TRUE(science.on);
  EXPECT_EQ(science.sequenceName, "default");
}

TEST_F(SwitchTest, StreamKeepsThePositionAndShowsIt) {
  Switch& lever = w.makeSwitch("gate");
  lever.use(user.handle, EntityHandle());
  lever.isReuseable = false;
  const std::string bytes = entity_test::entityFileBytes(lever.handle);
  EntityHandle copy = entity_test::readEntityFileBytes(bytes);
  auto* read = dynamic_cast<Switch*>(copy.get());
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(read->on);
  EXPECT_FALSE(read->isReuseable);
  EXPECT_EQ(read->sequenceName, "Opened");
  EXPECT_NE(read->flags & 0x0008, 0);

  // Defaults are not written: a fresh switch stores neither key.
  Switch& fresh = w.makeSwitch("gate");
  const std::string freshBytes = entity_test::entityFileBytes(fresh.handle);
  EXPECT_EQ(freshBytes.find("Is Reuseable"), std::string::npos);
  EXPECT_EQ(freshBytes.find(std::string("On\0", 3)), std::string::npos);
  EXPECT_NE(bytes.find("Is Reuseable"), std::string::npos);
}

// Writing a switch (a saved game, an entity file) reads nothing in: a lever
// on its way keeps moving where it was, rather than jumping to its end.
TEST_F(SwitchTest, WritingItLeavesItsSequenceWhereItIs) {
  Switch& lever = w.makeSwitch("gate");
  ASSERT_EQ(lever.use(user.handle, EntityHandle()).flags, 0);
  ASSERT_EQ(lever.sequenceName, "Opening");
  const std::uint16_t frame = lever.sequenceFrame;
  const std::string bytes = entity_test::entityFileBytes(lever.handle);
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(lever.sequenceName, "Opening");
  EXPECT_EQ(lever.sequenceFrame, frame);
  EXPECT_TRUE(lever.on);
}

// Sounds whose names come from data: "sound/" + name + ".wav" at the
// object, unless the name would lead outside the data folders.
class ListeningSwitch : public Switch {
 public:
  static ListeningSwitch& make() {
    auto& made = *static_cast<ListeningSwitch*>(finishCreate(new ListeningSwitch, true));
    placeOnMap(made);
    return made;
  }
  std::vector<std::pair<std::uint16_t, std::string>> sent;

 protected:
  void sendObjectSound(std::uint16_t channel, const String& path) override {
    sent.emplace_back(channel, path.text());
  }
};

TEST_F(SwitchTest, ASoundNameOutsideTheDataFoldersPlaysNothingAndWarns) {
  ListeningSwitch& lever = ListeningSwitch::make();
  lever.displayName = "Lever";
  struct Case {
    const char* name;
    bool plays;
  };
  const Case cases[] = {{"woodenDoorOpen", true}, {"../x", false}, {"/x", false},       {"a/../../x", false},
                        {"C:/x", false},          {"", false},     {"metal/door", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lever.sent.clear();
    ReportCapture warnings;
    EXPECT_EQ(lever.playObjectSound(c.name, 7), c.plays);
    if (c.plays) {
      ASSERT_EQ(lever.sent.size(), 1u);
      EXPECT_EQ(lever.sent[0].first, 7);
      EXPECT_EQ(lever.sent[0].second, std::string("sound/") + c.name + ".wav");
      EXPECT_TRUE(warnings.empty());
    } else {
      EXPECT_TRUE(lever.sent.empty());
      ASSERT_EQ(warnings.count(), 1u);
      EXPECT_NE(warnings.last().find("Lever"), std::string::npos);
    }
  }
}

TEST_F(SwitchTest, TheSpritesSoundEventClicksOnTheSwitchsOwnChannel) {
  ListeningSwitch& lever = ListeningSwitch::make();
  lever.tagName = "gate";
  lever.setSprite(switchSprite);
  lever.postLoad();
  lever.use(user.handle, EntityHandle());
  lever.playSound(-44);
  lever.use(user.handle, EntityHandle());
  lever.playSound(-44);
  const std::vector<std::pair<std::uint16_t, std::string>> expected{
      {lever.handle.index, "sound/switchOn.wav"}, {lever.handle.index, "sound/switchOff.wav"}};
  EXPECT_EQ(lever.sent, expected);
}

TEST_F(SwitchTest, ClassesAreRegisteredWithTheirFlags) {
  struct Case {
    const char* name;
    bool placeable;
  };
  for (const Case& c :
       {Case{"Usable", false}, Case{"Switch", true}, Case{"ScienceSwitch", true}, Case{"Alarm", true}}) {
    SCOPED_TRACE(c.name);
    Entity::ClassType* type = nullptr;
    for (Entity::ClassType* registered : entityRegistry())
      if (registered->getName() == c.name) type = registered;
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->getName(), c.name);
    EXPECT_EQ((type->getFlags() & EntityClassFlags::Placeable) != 0, c.placeable);
    Entity* made = type->create(true);
    placeOnMap(*made);
    EXPECT_EQ(made->className, c.name);
    EXPECT_TRUE(made->isUsable());
  }
}

}  // namespace
}  // namespace usable_test
