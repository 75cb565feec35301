// Sprite files' geometry: the "<sprite>" header and its records, the
// "<spranim>" blocks of every frame layout, the record look-ups, the bad
// extents warning, and counts a damaged file cannot hold. Files are built
// byte by byte from the layout, so the reader is checked against the
// format rather than against the writer.

#include "engine/sprite/sprite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/sprite/sprite_animation.h"
#include "engine/sprite/sprite_data.h"
#include "tests/support/byte_streams.h"
#include "tests/support/little_endian.h"
#include "tests/support/report_capture.h"

namespace {

using byte_streams::ByteInput;
using little_endian::ByteBuilder;

struct Record {
  std::string name;
  std::uint16_t animation = 0;
  std::vector<std::int16_t> steps;
};

struct Rect4 {
  std::int32_t left, top, right, bottom;
};

struct AnimationBlock {
  std::string name;
  std::int32_t imageOffset = 0;
  std::uint32_t steps = 0;
  std::uint32_t directions = 0;
  std::vector<Rect4> rects;  // steps × directions, step by step
};

void appendAnimation(ByteBuilder& b, const AnimationBlock& a, int version = 1) {
  b.header("<spranim>", version).i32(a.imageOffset).string(a.name).u32(a.steps);
  if (a.steps == 0) return;
  b.u32(a.directions);
  for (const Rect4& r : a.rects) b.i32(r.left).i32(r.top).i32(r.right).i32(r.bottom);
}

// A sprite file: size (3, 4, 5), origin (10, 20), aux word 7, aux byte 9.
std::string spriteBytes(const std::vector<Record>& records, const std::vector<AnimationBlock>& animations,
                        int version = 4) {
  ByteBuilder b;
  b.header("<sprite>", version).u8(3).u8(4).u8(5).i32(10).i32(20).u16(7).u8(9);
  b.u32(static_cast<std::uint32_t>(records.size()));
  for (const Record& r : records) {
    b.u32(static_cast<std::uint32_t>(r.steps.size()));
    for (std::int16_t s : r.steps) b.i16(s);
    for (std::size_t i = 0; i < r.steps.size(); ++i) b.f32(0.5f * static_cast<float>(i));
    b.string(r.name).u16(r.animation);
  }
  b.u32(static_cast<std::uint32_t>(animations.size()));
  for (const AnimationBlock& a : animations) appendAnimation(b, a);
  return b.bytes();
}

// An animation of the given frame layout whose rectangle i is (i, 2i, i + 4,
// 2i + 8).
AnimationBlock layout(const std::string& name, std::uint32_t steps, std::uint32_t directions) {
  AnimationBlock a;
  a.name = name;
  a.steps = steps;
  a.directions = directions;
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(steps * directions); ++i)
    a.rects.push_back({i, 2 * i, i + 4, 2 * i + 8});
  return a;
}

TEST(Sprite, ReadsEveryFieldOfTheGeometry) {
  ByteInput in(spriteBytes({{"default", 1, {0, 1, -2, 3}}, {"walk", 0, {}}},
                           {layout("stand", 2, 8), layout("walk", 1, 3)}));
  ReportCapture warnings;
  Sprite sprite("sprites/test.spr");
  EXPECT_EQ(sprite.auxByte, 100);
  sprite.read(in.stream);
  ASSERT_FALSE(in.stream.failed());
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(sprite.path, "sprites/test.spr");
  EXPECT_EQ(sprite.sizeX, 3);
  EXPECT_EQ(sprite.sizeY, 4);
  EXPECT_EQ(sprite.sizeZ, 5);
  EXPECT_EQ(sprite.originX, 10);
  EXPECT_EQ(sprite.originY, 20);
  EXPECT_EQ(sprite.auxWord, 7);
  EXPECT_EQ(sprite.auxByte, 9);
  ASSERT_EQ(sprite.infos.size(), 2u);
  EXPECT_EQ(sprite.infos[0].name, "default");
  EXPECT_EQ(sprite.infos[0].animationIndex, 1);
  EXPECT_EQ(sprite.infos[0].steps, (std::vector<std::int16_t>{0, 1, -2, 3}));
  EXPECT_EQ(sprite.infos[0].stepValues, (std::vector<float>{0.0f, 0.5f, 1.0f, 1.5f}));
  EXPECT_TRUE(sprite.infos[1].steps.empty());
  ASSERT_EQ(sprite.animations.size(), 2u);
  // f = 2, d = 8: sixteen rectangles, all directions of step 0 first.
  const SpriteAnimation& stand = *sprite.animations[0];
  EXPECT_EQ(stand.name, "stand");
  ASSERT_EQ(stand.stepCount(), 2u);
  ASSERT_EQ(stand.directionCount(), 8u);
  EXPECT_EQ(stand.frames[1][0].left, 8);
  EXPECT_EQ(stand.frames[1][7].bottom, 2 * 15 + 8);
  for (const auto& step : stand.frames)
    for (const SpriteFrame& frame : step)
      for (const SpriteFrame::Layer& layer : frame.layers) EXPECT_EQ(layer.image, nullptr);
  // The geometry ends where the stream ends: nothing of an image block was
  // read.
  EXPECT_EQ(in.stream.bytesLeft(), 0);
}

TEST(Sprite, OtherHeadersLeaveTheSpriteEmptyAndTheStreamFailed) {
  const struct {
    const char* tag;
    int version;
  } cases[] = {{"<sprite>", 3}, {"<sprite>", 5}, {"<spranim>", 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tag << " " << c.version);
    std::string bytes = spriteBytes({{"default", 0, {0}}}, {layout("a", 1, 1)});
    ByteBuilder header;
    header.header(c.tag, c.version);
    bytes = header.bytes() + bytes.substr(ByteBuilder().header("<sprite>", 4).bytes().size());
    ByteInput in(bytes);
    ReportCapture warnings;
    Sprite sprite;
    sprite.read(in.stream);
    EXPECT_TRUE(in.stream.failed());
    EXPECT_TRUE(sprite.animations.empty());
    EXPECT_TRUE(sprite.infos.empty());
    EXPECT_EQ(warnings.countContaining("Unknown tile file type"), 1u);
  }
}

TEST(Sprite, AnimationWithoutFrameStepsHasNoDirectionCount) {
  // f = 0 ends the block: the next animation's header follows at once.
  ByteInput in(spriteBytes({}, {layout("none", 0, 0), layout("one", 1, 2)}));
  Sprite sprite;
  sprite.read(in.stream);
  ASSERT_FALSE(in.stream.failed());
  ASSERT_EQ(sprite.animations.size(), 2u);
  EXPECT_EQ(sprite.animations[0]->stepCount(), 0u);
  EXPECT_EQ(sprite.animations[1]->name, "one");
  EXPECT_EQ(sprite.animations[1]->directionCount(), 2u);
  // Nothing to divide the turn by: the answer is 1, never 0.
  EXPECT_EQ(sprite.frameCount(0), 1);
  EXPECT_EQ(sprite.frameCount(1), 2);
}

TEST(Sprite, StepsWithoutDirectionsHoldNoFrames) {
  ByteInput in(spriteBytes({}, {layout("empty", 4000000, 0)}));
  Sprite sprite;
  sprite.read(in.stream);
  ASSERT_FALSE(in.stream.failed());
  EXPECT_EQ(sprite.animations[0]->stepCount(), 0u);
  EXPECT_EQ(sprite.frameCount(0), 1);
}

TEST(Sprite, RecordLookUps) {
  ByteInput in(spriteBytes({{"Walk", 1, {}}, {"default", 0, {}}, {"", 0, {}}},
                           {layout("a", 1, 8), layout("b", 2, 1)}));
  Sprite sprite;
  sprite.read(in.stream);
  ASSERT_FALSE(in.stream.failed());
  EXPECT_EQ(sprite.findAnimation("Default"), 1);
  EXPECT_EQ(sprite.findAnimation("WALK"), 0);
  EXPECT_EQ(sprite.findAnimation(""), -1);
  EXPECT_EQ(sprite.findAnimation("run"), -1);
  EXPECT_EQ(sprite.animationCount(), 3);
  EXPECT_EQ(sprite.animationName(2), "empty");
  EXPECT_EQ(sprite.animationName(-3), "Walk");
  EXPECT_EQ(sprite.animationName(3), "empty");
  EXPECT_EQ(sprite.animationInfo(1).name, "default");
  // Past the records: one shared empty record.
  const AnimationInfo& none = sprite.animationInfo(3);
  EXPECT_TRUE(none.name.isEmpty());
  EXPECT_EQ(none.animationIndex, 0);
  EXPECT_TRUE(none.steps.empty());
  EXPECT_EQ(&none, &sprite.animationInfo(60000));
  EXPECT_EQ(sprite.frameCount(0), 8);
  EXPECT_EQ(sprite.frameCount(1), 1);
  EXPECT_EQ(sprite.frameCount(-1), 1);
  EXPECT_EQ(sprite.frameCount(2), 1);
}

TEST(Sprite, BadScreenExtentsWarnAndStayAsRead) {
  const struct {
    Rect4 rect;
    bool warns;
  } cases[] = {{{10, 0, 5, 20}, true},
               {{5, 0, 5, 20}, false},
               {{0, 30, 4, 10}, true},
               {{0, 0, 0, 0}, false},
               // Extents a whole int apart: judged without overflow.
               {{INT32_MAX, 0, INT32_MIN, 0}, true},
               {{0, INT32_MIN, 0, INT32_MAX}, false},
               {{INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rect.left << "," << c.rect.top << "," << c.rect.right << ","
                                    << c.rect.bottom);
    AnimationBlock a;
    a.steps = 1;
    a.directions = 1;
    a.rects = {c.rect};
    ByteInput in(spriteBytes({}, {a}));
    ReportCapture warnings;
    Sprite sprite;
    sprite.read(in.stream);
    EXPECT_FALSE(in.stream.failed());
    const SpriteFrame& frame = sprite.animations[0]->frames[0][0];
    EXPECT_EQ(frame.left, c.rect.left);
    EXPECT_EQ(frame.right, c.rect.right);
    ASSERT_EQ(warnings.count(), c.warns ? 1u : 0u);
    if (c.warns) {
      EXPECT_NE(warnings.last().find("Sprite with bad screen extents"), std::string::npos);
      EXPECT_EQ(warnings.reports()[0].source, "sprite/sprite_data");
      EXPECT_EQ(warnings.reports()[0].line, 73);
    }
  }
}

TEST(Sprite, ReadingAgainReplacesTheContent) {
  ByteInput first(spriteBytes({{"default", 0, {}}}, {layout("a", 1, 1)}));
  ByteInput second(spriteBytes({}, {}));
  Sprite sprite;
  sprite.read(first.stream);
  ASSERT_EQ(sprite.animations.size(), 1u);
  sprite.read(second.stream);
  EXPECT_FALSE(second.stream.failed());
  EXPECT_TRUE(sprite.animations.empty());
  EXPECT_TRUE(sprite.infos.empty());
}

// Counts a damaged file cannot hold are refused before anything is made,
// whether the stream can tell its size or not (then the first failed read
// ends the loop).
TEST(Sprite, CountsBeyondTheBytesLeftAreRefused) {
  ByteBuilder records;
  records.header("<sprite>", 4).u8(1).u8(1).u8(1).i32(0).i32(0).u16(0).u8(0).u32(0xFFFFFFFFu);
  ByteBuilder steps;
  steps.header("<sprite>", 4).u8(1).u8(1).u8(1).i32(0).i32(0).u16(0).u8(0).u32(1).u32(0x7FFFFFFFu).i16(1);
  ByteBuilder animations;
  animations.header("<sprite>", 4).u8(1).u8(1).u8(1).i32(0).i32(0).u16(0).u8(0).u32(0).u32(0xFFFFFFFFu);
  ByteBuilder frames;
  frames.header("<sprite>", 4).u8(1).u8(1).u8(1).i32(0).i32(0).u16(0).u8(0).u32(0).u32(1);
  frames.header("<spranim>", 1).i32(0).string("").u32(0xFFFFFFFFu).u32(0xFFFFFFFFu).i32(1).i32(2);
  const std::string files[] = {records.bytes(), steps.bytes(), animations.bytes(), frames.bytes()};
  for (const std::string& bytes : files) {
    for (bool sizeless : {false, true}) {
      SCOPED_TRACE(testing::Message() << "file " << (&bytes - files) << (sizeless ? " sizeless" : ""));
      ByteInput in(bytes, sizeless);
      ReportCapture warnings;
      Sprite sprite;
      sprite.read(in.stream);
      EXPECT_TRUE(in.stream.failed());
      if (!sizeless) {
        EXPECT_EQ(warnings.count(), 1u);
      }
    }
  }
}

// An entity runs a record's step script with a 16-bit step index, whose
// last value stands for "before the first step": a longer script would
// wrap round to its start and never end.
TEST(Sprite, StepScriptsLongerThanTheStepIndexAreRefused) {
  struct Case {
    std::size_t steps;
    bool refused;
  };
  const Case cases[] = {{65534, false}, {65535, false}, {65536, true}, {70000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    Record record{"default", 0, std::vector<std::int16_t>(c.steps, 0)};
    const std::string bytes = spriteBytes({{"first", 0, {0}}, record}, {layout("stand", 1, 1)});
    for (bool sizeless : {false, true}) {
      SCOPED_TRACE(sizeless ? "sizeless" : "sized");
      ByteInput in(bytes, sizeless);
      ReportCapture warnings;
      Sprite sprite;
      sprite.read(in.stream);
      EXPECT_EQ(in.stream.failed(), c.refused);
      EXPECT_EQ(warnings.count(), c.refused ? 1u : 0u);
      if (!c.refused) {
        ASSERT_EQ(sprite.infos.size(), 2u);
        EXPECT_EQ(sprite.infos[1].steps.size(), c.steps);
      } else {
        // The records before it stay, as with any other damage.
        EXPECT_EQ(sprite.infos.size(), 1u);
      }
    }
  }
}

// An entity holds the record it plays as a 16-bit index whose last value
// means none: records past it would play as another record.
TEST(Sprite, MoreRecordsThanAnEntityCanIndexAreRefused) {
  struct Case {
    std::uint32_t records;
    bool refused;
  };
  const Case cases[] = {{65535, false}, {65536, true}, {0x7FFFFFFF, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records);
    ByteBuilder b;
    b.header("<sprite>", 4).u8(1).u8(1).u8(1).i32(0).i32(0).u16(0).u8(0).u32(c.records);
    // Records of no steps and an empty name, as many as the file holds.
    const std::uint32_t written = std::min<std::uint32_t>(c.records, 65536);
    for (std::uint32_t r = 0; r < written; ++r) b.u32(0).string("").u16(0);
    b.u32(0);
    const std::string bytes = b.bytes();
    for (bool sizeless : {false, true}) {
      SCOPED_TRACE(sizeless ? "sizeless" : "sized");
      ByteInput in(bytes, sizeless);
      ReportCapture warnings;
      Sprite sprite;
      sprite.read(in.stream);
      EXPECT_EQ(in.stream.failed(), c.refused);
      EXPECT_EQ(warnings.count(), c.refused ? 1u : 0u);
      EXPECT_EQ(sprite.infos.size(), c.refused ? 0u : c.records);
    }
  }
}

// An entity keeps the direction it faces as a signed byte: directions from
// 128 on would turn negative there (drawn as no frame, saved as another
// facing).
TEST(Sprite, MoreDirectionsThanAnEntityCanHoldAreRefused) {
  struct Case {
    std::uint32_t directions;
    bool refused;
  };
  const Case cases[] = {{1, false}, {127, false}, {128, true}, {255, true}, {256, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directions);
    const std::string bytes =
        spriteBytes({{"default", 1, {0}}}, {layout("stand", 2, 3), layout("turn", 2, c.directions)});
    for (bool sizeless : {false, true}) {
      SCOPED_TRACE(sizeless ? "sizeless" : "sized");
      ByteInput in(bytes, sizeless);
      ReportCapture warnings;
      Sprite sprite;
      sprite.read(in.stream);
      EXPECT_EQ(in.stream.failed(), c.refused);
      EXPECT_EQ(warnings.count(), c.refused ? 1u : 0u);
      ASSERT_EQ(sprite.animations.size(), 2u);
      EXPECT_EQ(sprite.frameCount(1), c.refused ? 1 : static_cast<std::int32_t>(c.directions));
    }
  }
}

TEST(Sprite, EveryCutOfAFileFailsSafely) {
  const std::string bytes =
      spriteBytes({{"default", 1, {0, 1, -4}}, {"x", 0, {2}}}, {layout("stand", 2, 3), layout("walk", 0, 0)});
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    for (bool sizeless : {false, true}) {
      ByteInput in(bytes.substr(0, n), sizeless);
      ReportCapture warnings;
      Sprite sprite;
      sprite.read(in.stream);
      EXPECT_TRUE(in.stream.failed()) << n;
      // What stays of a cut file keeps its shape: records whose steps and
      // values pair up, animations whose steps all have every direction.
      for (const AnimationInfo& info : sprite.infos)
        EXPECT_EQ(info.steps.size(), info.stepValues.size()) << n;
      for (const SpriteAnimation* animation : sprite.animations)
        for (const auto& step : animation->frames) EXPECT_EQ(step.size(), animation->directionCount()) << n;
    }
  }
}

// A modder's damaged sprite file is named in the warning that refuses it,
// whichever count of it the bytes cannot hold.
TEST(Sprite, ARefusedFileIsNamedInItsWarning) {
  const auto base = [] {
    ByteBuilder b;
    b.header("<sprite>", 4).u8(1).u8(1).u8(1).i32(0).i32(0).u16(0).u8(0);
    return b;
  };
  ByteBuilder tooManyRecords = base();
  tooManyRecords.u32(65536);
  ByteBuilder recordsCut = base();
  recordsCut.u32(1000);
  ByteBuilder tooManySteps = base();
  tooManySteps.u32(1).u32(70000).u32(0).u32(0).u16(0);
  ByteBuilder stepsCut = base();
  stepsCut.u32(1).u32(1000).u32(0).u32(0).u16(0);
  ByteBuilder animationsCut = base();
  animationsCut.u32(0).u32(1000);
  ByteBuilder tooManyDirections = base();
  tooManyDirections.u32(0).u32(1);
  tooManyDirections.header("<spranim>", 1).i32(0).string("").u32(1).u32(128);
  ByteBuilder framesCut = base();
  framesCut.u32(0).u32(1);
  framesCut.header("<spranim>", 1).i32(0).string("").u32(100).u32(8).i32(1);
  const struct {
    const char* mistake;
    std::string bytes;
  } cases[] = {
      {"records beyond an entity's index", tooManyRecords.bytes()},
      {"records cut", recordsCut.bytes()},
      {"step script beyond the step index", tooManySteps.bytes()},
      {"steps cut", stepsCut.bytes()},
      {"animations cut", animationsCut.bytes()},
      {"directions beyond an entity's facing", tooManyDirections.bytes()},
      {"frames cut", framesCut.bytes()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mistake);
    ByteInput in(c.bytes, false);
    ReportCapture warnings;
    Sprite sprite("sprites/mods/broken.spr");
    sprite.read(in.stream);
    EXPECT_TRUE(in.stream.failed());
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_NE(warnings.last().find("sprites/mods/broken.spr: Sprite "), std::string::npos) << warnings.last();
  }
}

}  // namespace
