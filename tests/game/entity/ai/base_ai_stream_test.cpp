// The brain's fields and its "<baseAI>" block: the draw of every stream
// pass, the tagged round trip with the visible list, the block's bytes in
// saved games only, the short, long and missing blocks, and two runs of the
// same events and thinks that come out the same.

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <memory>

#include "engine/file/string_file.h"
#include "engine/math/random.h"
#include "engine/stream/binary_header.h"
#include "engine/stream/binary_stream.h"
#include "game/entity/ai/game_event.h"
#include "game/entity/estream.h"
#include "tests/game/entity/ai/brain_fixture.h"
#include "tests/support/entity_fixtures.h"
#include "tests/support/fuzz_corpus.h"
#include "tests/support/little_endian.h"
#include "tests/support/report_capture.h"

namespace {

using namespace brain_test;
using little_endian::ByteBuilder;

// The result of writeExtra is dropped here, so a block that was not written shows only as an empty
// string. Callers need a saved game scope open to get any bytes.
std::string blockOf(BaseAI& brain) {
  return entity_test::written([&](BOStream& out) { brain.writeExtra(out); });
}

// Writing is not free of side effects: each call draws once from the world's random and sets the
// brain's nextPerceptionTime, so where a test calls this matters to every draw after it.
std::string fieldsOf(BaseAI& brain) {
  return entity_test::written([&](BOStream& out) { writeEntityFields(brain, out, false); });
}

// The block as stored: header, count, desires.
std::string blockBytes(const std::vector<float>& desires, std::uint32_t count) {
  // The count is stored as given, not taken from the size of desires. A caller that passes a
  // different number gets a block whose count disagrees with its contents.
  ByteBuilder b;
  b.header("<baseAI>", 0).u32(count);
  for (float d : desires) b.f32(d);
  return b.bytes();
}

TEST(BaseAIStream, EveryPassDrawsThePerceptionTime) {
  BrainWorld bw;
  // What one draw from seed 0 must come to. The product is spelled out so that a change of the
  // generator or of the scale shows up here.
  const float expected = 38.0f * 6.1036e-05f;  // about 0.0023194
  // A generator one draw past seed 0. Comparing seeds with it catches a pass that draws twice or
  // not at all, even where the time happens to come out right.
  const Random once = [] {
    Random r(0);
    r.draw();
    return r;
  }();
  // Runs one kind of pass from a known state. The seed goes back to 0 so the passes do not depend
  // on each other, and the time is set to 9 so that a pass which leaves it alone fails.
  const auto check = [&](const char* pass, auto&& run) {
    SCOPED_TRACE(pass);
    bw.world().random.setSeed(0);
    bw.brain->nextPerceptionTime = 9.0f;
    run();
    EXPECT_FLOAT_EQ(bw.brain->nextPerceptionTime, expected);
    EXPECT_NEAR(bw.brain->nextPerceptionTime, 0.0023194f, 1e-6f);
    EXPECT_EQ(bw.world().random.seed(), once.seed());
  };
  std::string written;
  // Has to come first, as the read pass below takes its bytes from here.
  check("write", [&] { written = fieldsOf(*bw.brain); });
  check("read", [&] {
    StringFile file(entity_test::fromBytes(written));
    BIStream in(true, &file);
    readEntityFields(*bw.brain, in, false);
  });
  check("checksum", [&] {
    StringFile file;
    BOStream out(true, &file);
    EntityStream stream;
    stream.writeUntagged(*bw.brain, out);
  });
  check("describe", [&] {
    std::vector<FieldDescriptor> out;
    describeEntityFields(*bw.brain, out, true);
  });
  // With null for both pointers there is no data to copy from or to, and the draw is expected all
  // the same.
  check("copy", [&] { copyEntityField(*bw.brain, 0, nullptr, nullptr, true); });
}

TEST(BaseAIStream, FieldsRoundTripWithTheVisibleListAppended) {
  BrainWorld bw;
  BaseAI& a = *bw.brain;
  // Fields at their defaults are left out of the stream, so a value equal to its default would
  // pass the checks below without having been written or read.
  a.nature = "Coward";
  a.tactic = "Flank";
  a.useCover = false;
  a.useSneak = true;
  a.sleeping = true;
  a.itemTag = "gold";
  a.taunts = "None";
  a.currentTarget = bw.actor->handle;
  a.targetRating = 3.5f;
  a.controller = bw.group->handle;
  a.thinkRate = 0.5f;
  a.highestDesire = 0.75f;
  a.pathAttempts = 4;
  a.lastThink = 12.5f;
  a.supressed = true;
  a.attemptSupressed = true;
  a.visibleList = {bw.actor->handle, bw.group->handle};
  a.setNextEngineThink(33.0f);
  const std::string bytes = fieldsOf(a);

  BaseAI* b = BaseAI::createInWorld();
  // The reader's list starts with an entry of its own, which shows whether reading replaces the
  // list or appends to it.
  b->visibleList = {bw.brain->handle};
  StringFile file(entity_test::fromBytes(bytes));
  BIStream in(true, &file);
  ASSERT_TRUE(readEntityFields(*b, in, false));
  EXPECT_EQ(b->nature, "Coward");
  EXPECT_EQ(b->tactic, "Flank");
  EXPECT_FALSE(b->useCover);
  EXPECT_TRUE(b->useSneak);
  EXPECT_TRUE(b->sleeping);
  EXPECT_EQ(b->itemTag, "gold");
  EXPECT_EQ(b->taunts, "None");
  EXPECT_EQ(b->currentTarget, bw.actor->handle);
  EXPECT_EQ(b->targetRating, 3.5f);
  EXPECT_EQ(b->controller, bw.group->handle);
  EXPECT_EQ(b->thinkRate, 0.5f);
  EXPECT_EQ(b->highestDesire, 0.75f);
  EXPECT_EQ(b->pathAttempts, 4);
  EXPECT_EQ(b->lastThink, 12.5f);
  EXPECT_TRUE(b->supressed);
  EXPECT_TRUE(b->attemptSupressed);
  EXPECT_EQ(b->nextEngineThink(), 33.0f);
  // Not assigned above: the fixture's brain already had the actor attached, and that link travels
  // with the other fields.
  EXPECT_EQ(b->attached, bw.actor->handle);
  // Read entries go after what the list held.
  EXPECT_EQ(b->visibleList, (EntityHandleList{bw.brain->handle, bw.actor->handle, bw.group->handle}));
  b->destroy();

  // Defaults are not written: a fresh brain writes no visible links.
  BaseAI* fresh = BaseAI::createInWorld();
  const std::string plain = fieldsOf(*fresh);
  // The links are numbered from 0, so a missing Link_0 means none at all, while the two entries
  // written above reach Link_1.
  EXPECT_EQ(plain.find("Link_0"), std::string::npos);
  EXPECT_NE(bytes.find("Link_1"), std::string::npos);
  fresh->destroy();
}

TEST(BaseAIStream, AHostileVisibleListCountReadsOnlyTheLinksThere) {
  BrainWorld bw;
  bw.brain->visibleList = {bw.actor->handle};
  std::string bytes = fieldsOf(*bw.brain);
  // The count's record: name, type 3, size 4, the value.
  const std::size_t at = bytes.find("VisListSz");
  ASSERT_NE(at, std::string::npos);
  // Skips the 9 letters of the name and the 8 bytes of type and size, which puts the value 17
  // bytes after the start of the record.
  const std::size_t value = at + 9 + 8;
  // Proves the offset before anything is overwritten: the list holds one link, so a little-endian
  // 1 must stand here. The length is given because the literal contains zero bytes.
  ASSERT_EQ(bytes.substr(value, 4), std::string("\x01\0\0\0", 4));
  // The largest positive signed number, the pattern that is -1 when read as signed, and a count
  // just one above the single link stored. The read has to succeed for all three, and the second
  // must leave the list empty.
  for (const std::uint32_t count : {0x7FFFFFFFu, 0xFFFFFFFFu, 2u}) {
    SCOPED_TRACE(count);
    // Four bytes replace four, so the offset stays good for the next round.
    bytes.replace(value, 4, little_endian::ByteBuilder().u32(count).bytes());
    BaseAI* b = BaseAI::createInWorld();
    StringFile file(entity_test::fromBytes(bytes));
    BIStream in(true, &file);
    ASSERT_TRUE(readEntityFields(*b, in, false));
    // Never more entries than the record has records; the one link first.
    if (count == 0xFFFFFFFFu) {
      EXPECT_TRUE(b->visibleList.empty());
    } else {
      ASSERT_FALSE(b->visibleList.empty());
      // An upper limit, not an expected size: a count that is too high may add entries after the
      // real link, but their number must stay bounded by the record and not by the count.
      EXPECT_LE(b->visibleList.size(), 40u);
      EXPECT_EQ(b->visibleList.front(), bw.actor->handle);
    }
    b->destroy();
  }
}

TEST(BaseAIStream, TheBlockTravelsInSavedGamesOnly) {
  BrainWorld bw;
  bw.brain->bindReactionTable();
  std::vector<float> desires;
  // The desires run from 0.05 to 0.5, all different, so a swapped order would show. Both sides use
  // the same expression, which makes the floats equal bit for bit and lets the blocks be compared
  // as bytes.
  for (std::size_t i = 0; i < 10; ++i) {
    bw.brain->demeanours[i]->desire = 0.05f * static_cast<float>(i + 1);
    desires.push_back(0.05f * static_cast<float>(i + 1));
  }
  {
    SavedGameScope outside(false);
    // Starts out true, so the false expected below can only come from the call itself.
    bool wrote = true;
    EXPECT_TRUE(entity_test::written([&](BOStream& out) { wrote = bw.brain->writeExtra(out); }).empty());
    EXPECT_FALSE(wrote);
  }
  SavedGameScope saving(true);
  const std::string bytes = blockOf(*bw.brain);
  EXPECT_EQ(bytes, blockBytes(desires, 10));
  // The tag with its closing zero is 9 bytes, the version "0" with its zero 2, the count 4 and ten
  // floats 40: 55 in all.
  EXPECT_EQ(bytes.size(), 9u + 2u + 4u + 40u);
  // The literal is split after the first zero byte because "\00" would be read as one octal escape
  // and swallow the version digit. The explicit length keeps the zero bytes in the string.
  EXPECT_EQ(bytes.substr(0, 11), std::string("<baseAI>\0"
                                             "0\0",
                                             11));

  // Read into a brain with no demeanours: bound first, then the desires.
  BaseAI* other = BaseAI::createInWorld();
  StringFile file(entity_test::fromBytes(bytes));
  BIStream in(true, &file);
  EXPECT_TRUE(other->readExtra(in));
  ASSERT_EQ(other->demeanours.size(), 10u);
  for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(other->demeanours[i]->desire, desires[i]);
  other->destroy();

  // Outside a saved game nothing is read, but the table is bound.
  SavedGameScope outside(false);
  BaseAI* mission = BaseAI::createInWorld();
  StringFile again(entity_test::fromBytes(bytes));
  BIStream in2(true, &again);
  EXPECT_FALSE(mission->readExtra(in2));
  // The stream must not move, or whatever comes next in it would be read from the wrong place.
  EXPECT_EQ(in2.tell(), 0);
  ASSERT_EQ(mission->demeanours.size(), 10u);
  // The block holds 0.05 for the first desire, so 0.2 shows that the value comes from the table
  // and not from the stream.
  EXPECT_FLOAT_EQ(mission->demeanours[0]->desire, 0.2f);
  mission->destroy();
}

TEST(BaseAIStream, ShortLongAndMissingBlocks) {
  struct Case {
    const char* name;
    std::string bytes;
    // What readExtra returns. False does not mean the stream stayed put: the block of twelve is
    // refused and still read to its end.
    bool taken;
    std::int32_t end;      // the position after the read
    std::size_t restored;  // desires taken from the block
    bool reported;
  };
  const std::vector<float> values = {0.9f, 0.8f,  0.7f, 0.6f,  0.5f, 0.45f,
                                     0.4f, 0.35f, 0.3f, 0.25f, 0.2f, 0.15f};
  const std::vector<float> three(values.begin(), values.begin() + 3);
  const std::vector<float> ten(values.begin(), values.begin() + 10);
  // The record that follows the block in the same stream.
  const std::string next = ByteBuilder().header("<next>", 1).u32(77).bytes();
  // The end is 11 bytes of header, 4 of count and 4 for each desire: three desires end at 27,
  // twelve at 63. The wrong tag differs only in the case of one letter, and the read goes back to
  // position 0 for it.
  const Case cases[] = {
      {"ten", blockBytes(ten, 10) + next, true, 11 + 4 + 40, 10, false},
      {"three", blockBytes(three, 3) + next, true, 11 + 4 + 12, 3, false},
      {"twelve", blockBytes(values, 12) + next, false, 11 + 4 + 48, 0, true},
      {"wrong tag", ByteBuilder().header("<baseAi>", 0).u32(10).bytes() + next, false, 0, 0, false},
      {"nothing", std::string(), false, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BrainWorld bw;
    // Binding first gives every line its starting desire, which is what lines the block does not
    // restore are compared with.
    bw.brain->bindReactionTable();
    // Created after the binding, so only reports made by the read are counted.
    ReportCapture warnings;
    SavedGameScope saving(true);
    StringFile file(entity_test::fromBytes(c.bytes));
    BIStream in(true, &file);
    EXPECT_EQ(bw.brain->readExtra(in), c.taken);
    EXPECT_EQ(in.tell(), c.end);
    // Holds for the empty stream too: a missing block is an ordinary outcome and must not leave
    // the stream in a failed state.
    EXPECT_FALSE(in.failed());
    for (std::size_t i = 0; i < 10; ++i) {
      const float expected = i < c.restored ? values[i] : bw.brain->demeanours[i]->startingDesire;
      EXPECT_EQ(bw.brain->demeanours[i]->desire, expected) << i;
    }
    if (c.reported) {
      ASSERT_EQ(warnings.count(), 1u);
      EXPECT_NE(warnings.last().find("BaseAI: "), std::string::npos) << warnings.last();
      EXPECT_NE(warnings.last().find(": Error reading in AI reaction table"), std::string::npos)
          << warnings.last();
    } else {
      EXPECT_TRUE(warnings.empty());
    }
    // What follows still reads from its own first byte.
    if (c.bytes.empty()) continue;
    // A block with the wrong tag is still unread, so the test steps over it itself: the size less
    // that of the following record is 15, where "<next>" begins.
    if (c.end == 0) in.seek(static_cast<std::int32_t>(c.bytes.size() - next.size()));
    BinaryHeader header;
    header.read(in);
    std::uint32_t value = 0;
    in >> value;
    EXPECT_EQ(header.tag, "<next>");
    EXPECT_EQ(value, 77u);
  }
}

TEST(BaseAIStream, ADesireThatIsNoNumberKeepsItsBoundValue) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // A NaN compares false with everything, so one that got into the desires would leave their
  // ranking without a meaningful order. The infinities would always rank first or last.
  for (const float bad : {nan, inf, -inf}) {
    SCOPED_TRACE(bad);
    BrainWorld bw;
    bw.brain->bindReactionTable();
    std::vector<float> desires = {bad, 0.8f, 0.7f, 0.6f, 0.5f, 0.45f, 0.4f, 0.35f, 0.3f, 0.25f};
    ReportCapture warnings;
    SavedGameScope saving(true);
    StringFile file(entity_test::fromBytes(blockBytes(desires, 10)));
    BIStream in(true, &file);
    EXPECT_TRUE(bw.brain->readExtra(in));
    // The bad value still takes up its four bytes, so the nine after it are read from the right
    // places.
    EXPECT_EQ(in.tell(), 11 + 4 + 40);
    EXPECT_EQ(warnings.count(), 1u);
    // "Attack" keeps where the table starts it; the rest are taken.
    EXPECT_EQ(bw.brain->demeanours[0]->desire, bw.brain->demeanours[0]->startingDesire);
    for (std::size_t i = 1; i < 10; ++i) EXPECT_EQ(bw.brain->demeanours[i]->desire, desires[i]) << i;
    // Ranked, the taken desires win: 0.8 of "MoveFlee" is the highest.
    bw.brain->selectDemeanour();
    // The second line holds 0.8, above the 0.7 that follows and above what "Attack" starts with.
    EXPECT_EQ(bw.brain->currentDemeanour, "MoveFlee");
  }
}

// One scripted run from seed 7: events, thinks, a stream pass between them
// and the saved block at the end.
struct RunResult {
  std::uint32_t seed;
  // Desires, block and seed are taken at the end of the run, the fields after the third round.
  std::vector<float> desires;
  std::string block;
  std::string fields;
};

RunResult scriptedRun() {
  BrainWorld bw;
  bw.bindAndCommand();
  // Seeded after the setup, so draws made while building the world and binding the table do not
  // count towards the run.
  bw.world().random.setSeed(7);
  bw.world().tickTime = 3.0f;
  const char* events[] = {"seeTarget", "tookDamage", "hearCombat", "nonsense", "seeCorpse"};
  ReportCapture quiet;
  RunResult result;
  // The bound must match the number of event names above. The clock moves on before each think,
  // from 3.0 to 6.5 over the five rounds.
  for (int round = 0; round < 5; ++round) {
    bw.brain->notifyEvent(GameEvent(events[round], bw.actor->handle, bw.actor->handle, Vec3{}, 1.0f));
    bw.world().tickTime += 0.7f;
    bw.actor->actionPoints -= 1.0f;
    bw.brain->think();
    // This write draws from the same random as the thinks, so it shifts the last two rounds. It
    // has to stay at the same round in both runs.
    if (round == 2) result.fields = fieldsOf(*bw.brain);
  }
  // Needed before the block is written, which would otherwise be empty.
  SavedGameScope saving(true);
  result.block = blockOf(*bw.brain);
  result.seed = bw.world().random.seed();
  for (auto& line : bw.brain->demeanours) result.desires.push_back(line->desire);
  return result;
}

TEST(BaseAIStream, TheSameEventsAndThinksComeOutTheSame) {
  // Each run builds a world of its own, so a difference points to state that outlives the world or
  // was left uninitialised.
  const RunResult first = scriptedRun();
  const RunResult second = scriptedRun();
  EXPECT_EQ(first.seed, second.seed);
  EXPECT_EQ(first.desires, second.desires);
  EXPECT_EQ(first.block, second.block);
  EXPECT_EQ(first.fields, second.fields);
  // The events did raise something, and the thinks and the pass drew.
  EXPECT_NE(first.seed, Random(7).seed());
  // Two empty blocks would also compare equal; the full 55 bytes rule that out.
  EXPECT_EQ(first.block.size(), 55u);
}

// The seeds of the fuzz target base_ai_stream are what the writer makes of
// a few brains in a saved game: kept in step with it here, and written
// anew with KEZ_WRITE_CORPUS=1.
TEST(BaseAIStream, FuzzSeedsAreTheWritersBytes) {
  BrainWorld bw;
  SavedGameScope saving(true);
  std::vector<std::pair<std::string, std::string>> seeds;
  BaseAI* plain = BaseAI::createInWorld();
  plain->bindReactionTable();
  seeds.emplace_back("default_brain", fieldsOf(*plain));
  BaseAI& full = *bw.brain;
  full.bindReactionTable();
  // Desires from 0.0 to 0.9, rising with the line, so the last line is the strongest.
  for (std::size_t i = 0; i < full.demeanours.size(); ++i)
    full.demeanours[i]->desire = 0.1f * static_cast<float>(i);
  full.nature = "Coward";
  full.tactic = "Retreat";
  full.sleeping = true;
  full.itemTag = "keycard";
  full.taunts = "None";
  full.currentTarget = bw.actor->handle;
  full.controller = bw.group->handle;
  full.highestDesire = 0.9f;
  full.supressed = true;
  full.visibleList = {bw.actor->handle, bw.group->handle, bw.actor->handle};
  seeds.emplace_back("alerted_coward", fieldsOf(full));
  BaseAI* robot = BaseAI::createInWorld();
  robot->nature = "RepairBot";
  robot->bindReactionTable();
  // Shrinking the list destroys the lines past the third, so the ranking is emptied as well and
  // cannot go on naming them. This gives a block shorter than the table.
  robot->demeanours.resize(3);
  robot->rankedDemeanours.clear();
  seeds.emplace_back("repair_bot_three_desires", fieldsOf(*robot));
  // Every field off its default, the other natures and tactics, and a
  // visible list naming the brain itself and nothing.
  BaseAI* looter = BaseAI::createInWorld();
  looter->bindReactionTable();
  looter->itemType = "Brain";
  looter->playerIndex = 2;
  looter->nature = "Looter";
  looter->tactic = "Advance";
  looter->useCover = false;
  looter->useSneak = true;
  looter->taunts = "Racial";
  looter->targetRating = 37.5f;
  looter->thinkRate = 0.25f;
  looter->pathAttempts = 4;
  looter->lastThink = 123.5f;
  looter->attemptSupressed = true;
  looter->visibleList = {looter->handle, EntityHandle()};
  seeds.emplace_back("sneaky_looter", fieldsOf(*looter));
  BaseAI* dummy = BaseAI::createInWorld();
  dummy->nature = "Dummy";
  dummy->tactic = "Flank";
  dummy->bindReactionTable();
  seeds.emplace_back("flanking_dummy", fieldsOf(*dummy));
  // Desires the reader refuses: no number, and more than the table has.
  BaseAI* damaged = BaseAI::createInWorld();
  damaged->bindReactionTable();
  // The reader checks desires one by one, so a block with two bad values among good ones exercises
  // both outcomes.
  damaged->demeanours[3]->desire = std::numeric_limits<float>::quiet_NaN();
  damaged->demeanours[6]->desire = std::numeric_limits<float>::infinity();
  seeds.emplace_back("desires_not_numbers", fieldsOf(*damaged));
  BaseAI* overfull = BaseAI::createInWorld();
  overfull->bindReactionTable();
  // The reference stays good while the loop below grows the vector: the vector holds owning
  // pointers, and the object they point to does not move when it reallocates. Two copies make
  // twelve desires, which the reader refuses as a whole.
  const Demeanour& last = *overfull->demeanours.back();
  for (int extra = 0; extra < 2; ++extra) overfull->demeanours.push_back(std::make_unique<Demeanour>(last));
  seeds.emplace_back("desires_past_table", fieldsOf(*overfull));
  fuzz_corpus::expectStoredSeeds("base_ai_stream", seeds);
  plain->destroy();
  robot->destroy();
}

}  // namespace
