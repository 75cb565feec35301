// Speech and briefs: the line choice on the World's generator, floating
// and spoken lines with their voices and events, click and idle speech,
// the briefs, the editors' name lists, the speech texts and the sections.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "common/language.h"
#include "common/options.h"
#include "engine/file/manager/file_manager.h"
#include "game/entity/entity.h"
#include "game/world/speech_records.h"
#include "game/world/world.h"
#include "game/world/world_handler.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/byte_streams.h"
#include "tests/support/little_endian.h"
#include "tests/support/map_data_tree.h"
#include "tests/support/report_capture.h"

namespace {

using byte_streams::ByteInput;
using byte_streams::ByteOutput;
using little_endian::ByteBuilder;

// A character's brain as speech sees it: asleep or not.
class Mind : public Entity {
 public:
  bool isSleeping() override { return sleeping; }
  void setSleeping(bool on) override { sleeping = on; }
  bool sleeping = false;
};

// A character as speech sees it: alive or not, knocked out or not, alert
// or not, and the names of its click and idle speech nodes. Like an actor,
// it answers whether it sleeps from its brain, which is the one to wake.
class Speaker : public Entity {
 public:
  bool isActor() override { return actor; }
  bool isAlive() override { return alive; }
  bool isUnconscious() override { return unconscious; }
  bool isSleeping() override { return attached.get()->isSleeping(); }
  bool hasStrongDesire() override { return alert; }
  String getClickSpeech() override { return clickSpeech; }
  String getRandomSpeech() override { return randomSpeech; }

  Mind& mind() { return *static_cast<Mind*>(attached.get()); }

  bool actor = true;
  bool alive = true;
  bool unconscious = false;
  bool alert = false;
  String clickSpeech;
  String randomSpeech;
};

class SpeechListener : public WorldHandler {
 public:
  void onEntityText(EntityHandle entity, const String& text, std::uint32_t colour) override {
    floating.push_back(text.text());
    floatingSpeakers.push_back(entity);
    colours.push_back(colour);
  }
  void onSpeech(EntityHandle other, EntityHandle speaker, const String& text) override {
    spoken.push_back(text.text());
    listeners.push_back(other);
    speakers.push_back(speaker);
  }
  // Takes the World's notices, so that none waits for a later test.
  bool onEntitySpeech(EntityHandle, const String& text, std::uint32_t) override {
    notices.push_back(text.text());
    return true;
  }
  std::vector<std::string> notices;
  std::vector<std::string> floating;
  std::vector<EntityHandle> floatingSpeakers;
  std::vector<std::uint32_t> colours;
  std::vector<std::string> spoken;
  std::vector<EntityHandle> listeners;
  std::vector<EntityHandle> speakers;
};

class SpeechTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedVoice_ = World::playVoice;
    World::playVoice = [this](const String& path) { voices.push_back(path.text()); };
    world.worldHandler = &listener;
    world.multiplayerHeader.speechFile = "missions/speech/m1.txt";
  }
  void TearDown() override {
    world.worldHandler = nullptr;
    World::playVoice = savedVoice_;
  }

  Speaker& speaker(const char* name) {
    auto* s = new Speaker;
    world.allocateEntity(s);
    s->initDefaults();
    s->internalName = name;
    auto* mind = new Mind;
    world.allocateEntity(mind);
    mind->initDefaults();
    s->attached = mind->handle;
    mind->attached = s->handle;
    return *s;
  }

  // The World's generator from a seed, and the candidate a draw picks.
  std::size_t expectedPick(std::uint32_t seed, std::size_t candidates) {
    const std::uint32_t next = seed * 214013u + 2531011u;
    return ((next >> 16) & 0x7fffu) % candidates;
  }

  WorldScope scope;
  World& world = scope.world;
  SpeechListener listener;
  std::vector<std::string> voices;

 private:
  std::function<void(const String&)> savedVoice_;
};

SpeechNode node(std::uint8_t type, const char* name, std::vector<const char*> keys) {
  SpeechNode n;
  n.type = type;
  n.name = name;
  for (std::size_t i = 0; i < keys.size(); ++i) n.lineKeys[i] = keys[i];
  return n;
}

TEST_F(SpeechTest, ANodeWithoutTextSaysNothing) {
  Speaker& ann = speaker("Ann");
  SpeechNode n = node(SpeechNode::speechNode, "n", {"a", "b", "c", "d", "e", "f"});
  n.event = "ev";
  world.random.setSeed(5);
  EXPECT_FALSE(world.saySpeechNode(n, EntityHandle(), ann.handle));
  EXPECT_FALSE(world.chooseSpeechLine(n, ann.handle));
  EXPECT_TRUE(voices.empty());
  EXPECT_TRUE(world.briefKeys.empty());
  EXPECT_TRUE(listener.spoken.empty());
  EXPECT_TRUE(listener.floating.empty());
  EXPECT_TRUE(world.triggers.notifications.empty());
  // The texts are this peer's own: a node that names lines takes its one
  // draw whether they have text here or not.
  EXPECT_EQ(world.random.seed(), (5u * 214013u + 2531011u) * 214013u + 2531011u);
  // A node that names no line takes none.
  world.random.setSeed(5);
  EXPECT_FALSE(world.chooseSpeechLine(node(SpeechNode::chatNode, "e", {}), ann.handle));
  EXPECT_EQ(world.random.seed(), 5u);
  // A key with an empty text is no candidate either.
  world.speechDictionary.insert("a", "");
  EXPECT_FALSE(world.chooseSpeechLine(n, ann.handle));
}

TEST_F(SpeechTest, OneDrawChoosesAmongTheLinesWithText) {
  Speaker& ann = speaker("Ann");
  world.speechDictionary.insert("one", "First");
  world.speechDictionary.insert("three", "Third");
  world.speechDictionary.insert("four", "Fourth");
  const SpeechNode n = node(SpeechNode::chatNode, "n", {"one", "two", "three", "", "four", "six"});
  const std::vector<std::string> candidates = {"First", "Third", "Fourth"};
  for (std::uint32_t seed : {0u, 1u, 77u, 123456u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(seed);
    world.random.setSeed(seed);
    listener.floating.clear();
    ASSERT_TRUE(world.chooseSpeechLine(n, ann.handle));
    EXPECT_EQ(listener.floating, std::vector<std::string>{candidates[expectedPick(seed, 3)]});
    EXPECT_EQ(world.random.seed(), seed * 214013u + 2531011u);
  }
  EXPECT_EQ(listener.colours.back(), 0xFFFFFFFFu);
  EXPECT_EQ(listener.floatingSpeakers.back(), ann.handle);
  // One candidate: the draw is still made.
  const SpeechNode single = node(SpeechNode::chatNode, "s", {"", "", "", "", "four"});
  world.random.setSeed(42);
  ASSERT_TRUE(world.chooseSpeechLine(single, ann.handle));
  EXPECT_EQ(listener.floating.back(), "Fourth");
  EXPECT_EQ(world.random.seed(), 42u * 214013u + 2531011u);
}

TEST_F(SpeechTest, TheDrawsDoNotHangOnThisPeersTexts) {
  // Peers of one game share the mission's speech list but read their own
  // text files: every way of saying a line must move the World's generator
  // as far on a peer that has the texts as on one that lacks some.
  Speaker& ann = speaker("Ann");
  Speaker& bob = speaker("Bob");
  ann.clickSpeech = "click";
  ann.randomSpeech = "idle";
  world.speechNodes.push_back(node(SpeechNode::speechNode, "click", {"greet"}));
  world.speechNodes.push_back(node(SpeechNode::chatNode, "click", {"wave"}));
  world.speechNodes.push_back(node(SpeechNode::chatNode, "idle", {"yawn", "sigh"}));
  const SpeechNode spoken = node(SpeechNode::speechNode, "s", {"greet"});
  const SpeechNode chat = node(SpeechNode::chatNode, "c", {"wave", "yawn"});
  struct Operation {
    const char* name;
    std::function<void()> run;
  };
  const std::vector<Operation> operations = {
      {"click speech", [&] { world.sayClickSpeech(bob.handle, ann.handle); }},
      {"random speech", [&] { world.sayRandomSpeech(ann.handle); }},
      {"spoken line", [&] { world.saySpeechNode(spoken, bob.handle, ann.handle); }},
      {"floating line", [&] { world.chooseSpeechLine(chat, ann.handle); }},
  };
  // The texts of one peer, then of others lacking some or all of them.
  const std::vector<std::vector<std::pair<const char*, const char*>>> peers = {
      {{"greet", "Hello"}, {"wave", "Hi"}, {"yawn", "Yawn"}, {"sigh", "Sigh"}},
      {{"wave", "Hi"}, {"sigh", "Sigh"}},
      {},
  };
  for (const Operation& operation : operations) {
    SCOPED_TRACE(operation.name);
    for (std::uint32_t seed : {0u, 9u, 31337u}) {
      SCOPED_TRACE(seed);
      std::vector<std::uint32_t> after;
      for (const auto& texts : peers) {
        world.speechDictionary.clear();
        for (const auto& [key, text] : texts) world.speechDictionary.insert(key, text);
        world.random.setSeed(seed);
        operation.run();
        after.push_back(world.random.seed());
      }
      // One draw, on every peer alike.
      EXPECT_EQ(after, std::vector<std::uint32_t>(peers.size(), seed * 214013u + 2531011u));
    }
  }
}

TEST_F(SpeechTest, ASpokenLineIsShownVoicedAndKeptAsABrief) {
  Speaker& ann = speaker("Ann");
  Speaker& bob = speaker("Bob");
  world.speechDictionary.insert("hello_1", "Hello there");
  const SpeechNode n = node(SpeechNode::speechNode, "greet", {"hello_1"});
  ASSERT_TRUE(world.saySpeechNode(n, bob.handle, ann.handle));
  EXPECT_EQ(listener.spoken, std::vector<std::string>{"Hello there"});
  EXPECT_EQ(listener.listeners, std::vector<EntityHandle>{bob.handle});
  EXPECT_EQ(listener.speakers, std::vector<EntityHandle>{ann.handle});
  EXPECT_EQ(voices, std::vector<std::string>{"missions/speech/hello_1.mp3"});
  ASSERT_EQ(world.briefKeys, std::vector<String>{"Ann"});
  EXPECT_EQ(world.briefLines[0], BriefLines{"Hello there"});

  // Saying it again keeps one line; another speaker makes a second brief.
  ASSERT_TRUE(world.saySpeechNode(n, bob.handle, ann.handle));
  ASSERT_TRUE(world.saySpeechNode(n, ann.handle, bob.handle));
  EXPECT_EQ(world.briefKeys, (std::vector<String>{"Ann", "Bob"}));
  EXPECT_EQ(world.briefLines[0].size(), 1u);
  world.addBrief("Ann", "More");
  world.addBrief("ann", "Other title");  // titles compare with letter case
  EXPECT_EQ(world.briefLines[0], (BriefLines{"Hello there", "More"}));
  EXPECT_EQ(world.briefKeys.size(), 3u);

  // Without a speech file: no voice, the brief all the same.
  voices.clear();
  world.multiplayerHeader.speechFile = "";
  world.speechDictionary.insert("bye", "Bye");
  ASSERT_TRUE(world.saySpeechNode(node(SpeechNode::speechNode, "b", {"bye"}), bob.handle, ann.handle));
  EXPECT_TRUE(voices.empty());
  EXPECT_EQ(world.briefLines[0].back(), "Bye");
  // A speech file at the top of the data folders: the voice lies beside it.
  world.multiplayerHeader.speechFile = "m1.txt";
  ASSERT_TRUE(world.saySpeechNode(node(SpeechNode::speechNode, "b", {"bye"}), bob.handle, ann.handle));
  EXPECT_EQ(voices, std::vector<std::string>{"bye.mp3"});
}

// A key from a mission may try to climb out of the data folders. A line is
// said again and again (at every click on the speaker): its voice is
// warned about once.
TEST_F(SpeechTest, AVoiceOutsideTheDataFoldersIsRefused) {
  Speaker& ann = speaker("Ann");
  world.speechDictionary.insert("../../../etc/x", "Sneaky");
  ReportCapture warnings;
  const SpeechNode sneaky = node(SpeechNode::speechNode, "n", {"../../../etc/x"});
  ASSERT_TRUE(world.saySpeechNode(sneaky, EntityHandle(), ann.handle));
  ASSERT_TRUE(world.saySpeechNode(sneaky, EntityHandle(), ann.handle));
  EXPECT_TRUE(voices.empty());
  EXPECT_EQ(warnings.countContaining("outside the data folders"), 1u);
  // The line is said all the same.
  EXPECT_EQ(listener.spoken, (std::vector<std::string>{"Sneaky", "Sneaky"}));
}

TEST_F(SpeechTest, TheLinesEventWinsOverTheNodes) {
  Speaker& ann = speaker("Ann");
  world.speechDictionary.insert("a", "A");
  world.speechDictionary.insert("b", "B");
  SpeechNode n = node(SpeechNode::chatNode, "n", {"a"});
  n.lineEvents[0] = "lineEvent";
  n.event = "nodeEvent";
  ASSERT_TRUE(world.chooseSpeechLine(n, ann.handle));
  SpeechNode second = node(SpeechNode::speechNode, "m", {"b"});
  second.event = "nodeEvent";
  ASSERT_TRUE(world.saySpeechNode(second, EntityHandle(), ann.handle));
  // Both empty: nothing fires.
  ASSERT_TRUE(world.chooseSpeechLine(node(SpeechNode::chatNode, "x", {"a"}), ann.handle));
  ASSERT_EQ(world.triggers.notifications.size(), 2u);
  EXPECT_EQ(world.triggers.notifications[0].speech, "lineEvent");
  EXPECT_EQ(world.triggers.notifications[1].speech, "nodeEvent");
}

TEST_F(SpeechTest, ClickingWakesTheSpeakerAndSaysItsFirstUsableNode) {
  Speaker& ann = speaker("Ann");
  Speaker& bob = speaker("Bob");
  ann.position = Vec3{0.0f, 0.0f, 0.0f};
  bob.position = Vec3{3.0f, 0.0f, 0.0f};
  ann.clickSpeech = "ann_click";
  world.speechDictionary.insert("hi", "Hi");
  world.speechNodes.push_back(node(SpeechNode::speechNode, "ann_click", {"missing"}));  // no usable line
  world.speechNodes.push_back(node(SpeechNode::speechNode, "Ann_Click", {"hi"}));       // other case
  world.speechNodes.push_back(node(SpeechNode::chatNode, "ann_click", {"hi"}));
  world.speechNodes.push_back(node(SpeechNode::speechNode, "ann_click", {"hi"}));

  // A sleeper's brain is woken before anything else, even when the
  // sleeper is dead or knocked out; neither of those turns, answers or
  // draws a line.
  ann.orientation.setDirection(Vec3{0.0f, 0.0f, -1.0f});
  struct Silent {
    const char* name;
    bool alive, unconscious;
  };
  for (const Silent& c : {Silent{"dead", false, false}, Silent{"knocked out", true, true}}) {
    SCOPED_TRACE(c.name);
    ann.alive = c.alive;
    ann.unconscious = c.unconscious;
    ann.mind().sleeping = true;
    world.random.setSeed(7);
    world.sayClickSpeech(bob.handle, ann.handle);
    EXPECT_FALSE(ann.mind().sleeping);
    EXPECT_TRUE(listener.floating.empty());
    EXPECT_TRUE(listener.spoken.empty());
    EXPECT_NEAR(ann.orientation.row(2).z, -1.0f, 1e-6f);
    EXPECT_EQ(world.random.seed(), 7u);
  }

  ann.alive = true;
  ann.unconscious = false;
  ann.mind().sleeping = true;
  world.sayClickSpeech(bob.handle, ann.handle);
  EXPECT_FALSE(ann.mind().sleeping);
  // The chat node is the first that says a line: floating, not spoken.
  EXPECT_EQ(listener.floating, std::vector<std::string>{"Hi"});
  EXPECT_TRUE(listener.spoken.empty());
  // Ann turned to face Bob (+x).
  EXPECT_NEAR(ann.orientation.row(2).x, 1.0f, 1e-6f);
  EXPECT_NEAR(ann.orientation.row(2).z, 0.0f, 1e-6f);

  // Not an actor: nothing said.
  ann.actor = false;
  world.sayClickSpeech(bob.handle, ann.handle);
  EXPECT_EQ(listener.floating.size(), 1u);
  // No node of that name: nothing said.
  ann.actor = true;
  ann.clickSpeech = "none";
  world.sayClickSpeech(bob.handle, ann.handle);
  EXPECT_EQ(listener.floating.size(), 1u);
}

TEST_F(SpeechTest, AListenerAtAPointThatIsNoNumberLeavesTheSpeakersFacing) {
  // A damaged saved game may leave the listener at a point that is no
  // number or infinite: there is no direction to it, and the speaker's
  // orientation stays as it was rather than becoming no number.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  Speaker& ann = speaker("Ann");
  Speaker& bob = speaker("Bob");
  ann.position = Vec3{0.0f, 0.0f, 0.0f};
  ann.orientation.setDirection(Vec3{0.0f, 0.0f, -1.0f});
  const Matrix3 before = ann.orientation;
  for (const Vec3& at : {Vec3{nan, 0.0f, 3.0f}, Vec3{3.0f, nan, 0.0f}, Vec3{3.0f, 0.0f, nan},
                         Vec3{inf, 0.0f, 0.0f}, Vec3{0.0f, 0.0f, -inf}}) {
    SCOPED_TRACE(testing::Message() << at.x << " " << at.y << " " << at.z);
    bob.position = at;
    world.sayClickSpeech(bob.handle, ann.handle);
    for (int row = 0; row < 3; ++row) EXPECT_EQ(ann.orientation.row(row), before.row(row)) << row;
  }
}

TEST_F(SpeechTest, RandomSpeech) {
  Speaker& ann = speaker("Ann");
  ann.randomSpeech = "idle";
  world.speechDictionary.insert("yawn", "Yawn");
  world.speechNodes.push_back(node(SpeechNode::speechNode, "idle", {"yawn"}));  // not a chat node
  world.speechNodes.push_back(node(SpeechNode::chatNode, "idle", {"yawn"}));

  ann.mind().sleeping = true;
  EXPECT_FALSE(world.sayRandomSpeech(ann.handle));
  EXPECT_EQ(listener.floating, std::vector<std::string>{"ZZzzz"});
  EXPECT_EQ(listener.colours.back(), 0xFFFFFFFFu);
  EXPECT_TRUE(ann.mind().sleeping);  // idle speech does not wake

  ann.mind().sleeping = false;
  EXPECT_TRUE(world.sayRandomSpeech(ann.handle));
  EXPECT_EQ(listener.floating.back(), "Yawn");

  // None of these says anything, not even the sleeper's line, and none
  // draws from the World's generator.
  struct Case {
    const char* name;
    bool actor, alive, unconscious, alert;
  };
  for (const Case& c : {Case{"not an actor", false, true, false, false}, Case{"dead", true, false, false, false},
                        Case{"knocked out", true, true, true, false}, Case{"alerted", true, true, false, true}}) {
    SCOPED_TRACE(c.name);
    ann.actor = c.actor;
    ann.alive = c.alive;
    ann.unconscious = c.unconscious;
    ann.alert = c.alert;
    for (const bool asleep : {true, false}) {
      ann.mind().sleeping = asleep;
      world.random.setSeed(7);
      EXPECT_FALSE(world.sayRandomSpeech(ann.handle));
      EXPECT_EQ(listener.floating.size(), 2u);
      EXPECT_EQ(world.random.seed(), 7u);
    }
  }
  ann.actor = true;
  ann.alive = true;
  ann.unconscious = false;
  ann.alert = false;
  ann.mind().sleeping = false;
  ann.randomSpeech = "missing";
  EXPECT_FALSE(world.sayRandomSpeech(ann.handle));
}

TEST_F(SpeechTest, NameListsAreDistinctIgnoringCaseAndAppended) {
  SpeechNode a = node(SpeechNode::speechNode, "Intro", {});
  a.event = "E1";
  a.lineEvents[2] = "e2";
  SpeechNode b = node(SpeechNode::chatNode, "Chat", {});
  b.lineEvents[0] = "E2";
  b.lineEvents[5] = "e3";
  SpeechNode c = node(SpeechNode::speechNode, "INTRO", {});
  c.event = "e1";
  SpeechNode d = node(SpeechNode::speechNode, "Outro", {});
  world.speechNodes = {a, b, c, d};
  std::vector<String> out{"outro"};
  world.getSpeechNodeNames(out);
  EXPECT_EQ(out, (std::vector<String>{"outro", "Intro"}));
  out.clear();
  world.getChatNodeNames(out);
  EXPECT_EQ(out, std::vector<String>{"Chat"});
  out.clear();
  world.getSpeechEventNames(out);
  EXPECT_EQ(out, (std::vector<String>{"E1", "e2", "e3"}));
  EXPECT_EQ(String::caseSensitive, 1);
}

// The mission's speech file goes in first: the dictionary answers the
// first entry of a key, so its texts win over the generic ones.
TEST_F(SpeechTest, TheMissionsTextsWinOverTheGenericOnes) {
  map_data::MountedTree tree;
  tree.write("locale/game/generic_mission.txt", "shared = Generic\r\nonly_generic = G\r\n");
  tree.write("missions/speech/m1.txt", "shared = Mission\r\nonly_mission = M\r\n");
  world.loadSpeechFiles("missions/speech/m1.txt");
  EXPECT_EQ(world.speechDictionary.Find("shared"), "Mission");
  EXPECT_EQ(world.speechDictionary.Find("only_generic"), "G");
  EXPECT_EQ(world.speechDictionary.Find("only_mission"), "M");
  EXPECT_EQ(world.speechFileName(), "missions/speech/m1.txt");

  // An empty name keeps the file; a new load replaces the texts.
  tree.write("missions/speech/m1.txt", "shared = Changed\r\n");
  world.loadSpeechFiles("");
  EXPECT_EQ(world.speechDictionary.Find("shared"), "Changed");
  EXPECT_EQ(world.speechDictionary.Find("only_mission"), "");

  // A file that does not load leaves the generic texts and says so.
  ReportCapture warnings;
  world.loadSpeechFiles("missions/none.txt");
  EXPECT_EQ(world.speechDictionary.Find("shared"), "Generic");
  EXPECT_EQ(warnings.countContaining("error loading speech file missions/none.txt"), 1u);
  // Shown in the game's message area too.
  ASSERT_FALSE(listener.notices.empty());
  EXPECT_EQ(listener.notices.back(), "error loading speech file missions/none.txt");
  world.loadSpeechFiles("/etc/hostname");
  EXPECT_EQ(warnings.countContaining("error loading speech file /etc/hostname"), 1u);
  EXPECT_EQ(world.speechDictionary.Find("shared"), "Generic");
}

TEST_F(SpeechTest, TheLanguageFilterReachesTheSpeechTexts) {
  map_data::MountedTree tree;
  tree.write("missions/speech/m1.txt", "line = \"darn it\"\r\n");
  const Dictionary savedWords = language.badWordTable;
  const bool savedFilter = options.languageFilter;
  language.badWordTable.insert("darn", "dang");
  options.languageFilter = false;
  world.loadSpeechFiles("");
  EXPECT_EQ(world.speechDictionary.Find("line"), "darn it");
  options.languageFilter = true;
  world.loadSpeechFiles("");
  EXPECT_EQ(world.speechDictionary.Find("line"), "dang it");
  options.languageFilter = savedFilter;
  language.badWordTable = savedWords;
  world.setSpeechFilter(nullptr);
}

// ---- Sections.

ByteBuilder& nodeImage(ByteBuilder& b, int version, std::uint8_t type, const char* name) {
  b.header("<speech_node>", version).u8(type).string(name);
  for (int i = 0; i < 6; ++i) {
    b.string("key" + std::to_string(i)).string("ev" + std::to_string(i));
    if (version == 2) b.string("node" + std::to_string(i));
  }
  if (version >= 3) b.string("node");
  return b;
}

TEST(SpeechNode, EveryVersionReads) {
  struct Case {
    int version;
    const char* event;
  };
  for (const Case& c : {Case{1, ""}, Case{2, "node5"}, Case{3, "node"}}) {
    SCOPED_TRACE(c.version);
    ByteBuilder b;
    nodeImage(b, c.version, 1, "n");
    ByteInput input(b.bytes());
    SpeechNode n;
    n.event = "old";
    ASSERT_TRUE(n.read(input.stream));
    EXPECT_EQ(n.type, 1);
    EXPECT_EQ(n.name, "n");
    EXPECT_EQ(n.lineKeys[5], "key5");
    EXPECT_EQ(n.lineEvents[3], "ev3");
    EXPECT_EQ(n.event, c.event);
    if (c.version == 3) {
      ByteOutput output;
      ASSERT_TRUE(n.write(output.stream));
      EXPECT_EQ(output.bytes(), b.bytes());
      for (std::size_t keep = 0; keep < b.size(); ++keep) {
        ByteInput cut(b.truncated(keep));
        SpeechNode partial;
        ASSERT_FALSE(partial.read(cut.stream)) << keep;
      }
    }
  }
  ReportCapture warnings;
  ByteInput other(ByteBuilder().header("<speech_nod>", 3).bytes());
  SpeechNode n;
  EXPECT_FALSE(n.read(other.stream));
  EXPECT_EQ(warnings.countContaining("invalid speech node"), 1u);
}

TEST(SpeechList, BothSpellingsReadAndTheNewOneIsWritten) {
  WorldScope scope;
  World& world = scope.world;
  for (const char* tag : {"<speachList>", "<speechList>"}) {
    SCOPED_TRACE(tag);
    ByteBuilder b;
    b.header(tag, 1).u32(2);
    nodeImage(b, 3, 0, "a");
    nodeImage(b, 1, 1, "b");
    world.speechNodes.push_back(SpeechNode());  // replaced
    ByteInput input(b.bytes());
    ASSERT_TRUE(world.readSpeechList(input.stream));
    ASSERT_EQ(world.speechNodes.size(), 2u);
    EXPECT_EQ(world.speechNodes.front().name, "a");
    EXPECT_EQ(world.speechNodes.back().event, "");
  }
  ByteOutput output;
  ASSERT_TRUE(world.writeSpeechList(output.stream));
  EXPECT_EQ(output.bytes().substr(0, 13), std::string("<speechList>\0", 13));
  ByteInput again(output.bytes());
  ASSERT_TRUE(world.readSpeechList(again.stream));

  // Another tag, a node that fails, a count past the bytes.
  const std::string refused[] = {
      ByteBuilder().header("<speechLst>", 1).u32(0).bytes(),
      ByteBuilder().header("<speechList>", 1).u32(1).header("<other>", 3).bytes(),
      ByteBuilder().header("<speechList>", 1).u32(0x40000000).bytes(),
  };
  ReportCapture warnings;
  for (const std::string& bytes : refused) {
    ByteInput input(bytes);
    EXPECT_FALSE(world.readSpeechList(input.stream));
    EXPECT_TRUE(world.speechNodes.empty());
  }
}

// The count is checked against the least bytes a node of any version
// takes: version-1 nodes with short names and no lines, the last section
// of an old mission, fill the bytes after the count exactly.
TEST(SpeechList, TheSmallestOldNodesAtTheEndOfTheBytesRead) {
  WorldScope scope;
  World& world = scope.world;
  for (int n : {1, 3, 20}) {
    SCOPED_TRACE(n);
    ByteBuilder b;
    b.header("<speechList>", 1).u32(static_cast<std::uint32_t>(n));
    for (int i = 0; i < n; ++i) {
      b.header("<speech_node>", 1).u8(0).string(i % 2 == 0 ? "" : "a");
      for (int line = 0; line < 12; ++line) b.string("");
    }
    ByteInput input(b.bytes());
    ASSERT_TRUE(world.readSpeechList(input.stream));
    EXPECT_EQ(world.speechNodes.size(), static_cast<std::size_t>(n));
  }
}

}  // namespace
