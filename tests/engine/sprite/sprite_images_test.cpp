// Sprite files as the writer makes them and the render caches read them:
// the positions of the picture blocks, the picture block's layout, the
// layer palettes the pictures take, the writer's rules for empty
// rectangles and missing pictures, and pictures read at their position
// from a sprite inside an archive.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/file/manager/file_manager.h"
#include "engine/image/image8_gray.h"
#include "engine/image/image8_pal.h"
#include "engine/image/image_zar.h"
#include "engine/image/palette.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_animation.h"
#include "engine/sprite/sprite_data.h"
#include "engine/sprite/sprite_writer.h"
#include "tests/engine/file/zip/zip_writer.h"
#include "tests/support/byte_streams.h"
#include "tests/support/little_endian.h"
#include "tests/support/map_data_tree.h"
#include "tests/support/report_capture.h"

namespace {

using byte_streams::ByteInput;
using little_endian::ByteBuilder;

// A layer palette of four colours, different for every seed.
Palette* layerPalette(int seed) {
  auto* palette = new Palette;
  // From seed 7 on, 40 * seed no longer fits a byte and wraps (280 becomes 24). The green of the
  // third colour and the blue of the fourth still tell the palettes apart.
  const Color32 colours[4] = {Color32::rgb(0, 0, 0),
                              Color32::rgb(static_cast<std::uint8_t>(40 * seed), 100, 20),
                              Color32::rgb(10, static_cast<std::uint8_t>(200 - seed), 90),
                              Color32::rgb(255, 255, static_cast<std::uint8_t>(seed))};
  palette->setEntries(colours, 4);
  return palette;
}

// A picture over the palette's indices, its top-left pixel transparent.
ImageZAR* picture(Palette* palette, std::int32_t width, std::int32_t height, int seed) {
  // The caller gets the image with its creation reference; the two source images are released here
  // once they are encoded.
  Image8Pal* indexes = Image8Pal::create(Point(width, height), palette);
  Image8Gray* alpha = Image8Gray::create(Point(width, height));
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) {
      // Indices stay within 1 to 3, so entry 0 is never used: seed 1 at (2, 1) gives 1 + 4 % 3 =
      // 2. Rows are a pitch apart, which need not equal the width.
      indexes->pixels()[y * indexes->pitch() + x] = static_cast<std::uint8_t>(1 + (x + y + seed) % 3);
      alpha->pixels()[y * alpha->pitch() + x] = x == 0 && y == 0 ? 0 : 255;
    }
  auto* image = new ImageZAR;
  // An EXPECT, because the ASSERT macros return without a value and cannot stand in a function
  // that returns a pointer.
  EXPECT_TRUE(image->encodePalettised(indexes, alpha));
  indexes->release();
  alpha->release();
  return image;
}

// An animation of f steps and d directions; every rectangle (i, i, i + 4,
// i + 6); pictures on layer 0 of frame (0, 0), layer 3 of frame (0, d - 1)
// and layer 0 of the last frame.
SpriteAnimation* animationOf(const char* name, std::uint32_t steps, std::uint32_t directions, int seed) {
  auto* animation = new SpriteAnimation;
  animation->name = name;
  for (int i = 0; i < 4; ++i) {
    Palette* palette = layerPalette(seed + i);
    animation->setPalette(i, palette);
    // The animation keeps the palette from here on, so the reference from layerPalette is dropped.
    palette->release();
  }
  animation->frames.resize(steps);
  // Counts frames through all steps without starting again, so that each frame has its own
  // rectangle and a mix-up of step and direction shows.
  std::int32_t i = 0;
  for (auto& step : animation->frames) {
    step.resize(directions);
    for (SpriteFrame& frame : step) {
      frame.left = i;
      frame.top = i;
      frame.right = i + 4;
      frame.bottom = i + 6;
      ++i;
    }
  }
  // Without a step or a direction there is no frame (0, 0) to index below.
  if (steps == 0 || directions == 0) return animation;
  SpriteFrame& first = animation->frames[0][0];
  // Each picture is made over the palette of its own layer. The file stores pictures without
  // palettes and the reader gives them the layer's, so any other palette here would not come back.
  first.layers[0] = {1, 2, picture(animation->palettes[0], 3, 2, seed), nullptr};
  animation->frames[0][directions - 1].layers[3] = {-1, 5, picture(animation->palettes[3], 2, 4, seed + 1),
                                                    nullptr};
  // With one frame this replaces the first picture.
  SpriteFrame::Layer& last = animation->frames[steps - 1][directions - 1].layers[0];
  // Released first, as the assignment below overwrites a plain pointer. Only the image changes:
  // with a single frame the layer keeps the place (1, 2) of the first picture, otherwise its
  // default place.
  if (last.image) last.image->release();
  last.image = picture(animation->palettes[0], 5, 1, seed + 2);
  return animation;
}

// The sprite takes over the animations, and the tests release the sprite alone. The sizes and
// origins are arbitrary but distinct enough to be checked after a read.
Sprite* spriteOf(std::vector<SpriteAnimation*> animations) {
  auto* sprite = new Sprite("sprites/a.spr");
  sprite->sizeX = 6;
  sprite->sizeY = 20;
  sprite->sizeZ = 6;
  sprite->originX = 12;
  sprite->originY = 40;
  sprite->animations = std::move(animations);
  AnimationInfo info;
  info.name = "default";
  // One value for each step: the two lists must keep the same length, which is why the limits test
  // below changes both together.
  info.steps = {0, 1, -2};
  info.stepValues = {1.0f, 2.0f, 3.0f};
  sprite->infos.push_back(info);
  return sprite;
}

// The pictures of an animation read from the file at its image offset.
SpriteAnimation* loadImages(const std::string& file, const SpriteAnimation& geometry) {
  // The geometry must come from a read of the same bytes, since its imageOffset is a position in
  // them. The result is a separate animation that the caller releases.
  ByteInput in(file);
  in.stream.seek(geometry.imageOffset);
  // The picture block carries no step or direction counts, so the frames have to exist, copied
  // from the geometry, before readImages fills them.
  SpriteAnimation* animation = SpriteData::createAnimation(geometry);
  SpriteData::readImages(*animation, in.stream);
  EXPECT_FALSE(in.stream.failed());
  return animation;
}

void expectSamePicture(const ImageZAR* read, const ImageZAR* written) {
  // These ASSERTs leave only this helper, not the calling test. Equal sizes are settled first so
  // that the loop asks both pictures for the same pixels.
  ASSERT_NE(read, nullptr);
  ASSERT_NE(written, nullptr);
  ASSERT_EQ(read->width(), written->width());
  ASSERT_EQ(read->height(), written->height());
  for (std::int32_t y = 0; y < read->height(); ++y)
    for (std::int32_t x = 0; x < read->width(); ++x)
      EXPECT_EQ(read->getPixel(Point(x, y)), written->getPixel(Point(x, y))) << x << "," << y;
}

TEST(SpriteFile, WrittenGeometryAndPicturesReadBack) {
  // The second animation has no frames at all, so the file also holds a picture block without
  // pictures, and its offset marks the end of the first block.
  Sprite* written = spriteOf({animationOf("stand", 2, 8, 1), animationOf("none", 0, 0, 5)});
  const std::string file = map_data::spriteFileBytes(*written);

  ReportCapture warnings;
  ByteInput in(file);
  Sprite read("sprites/a.spr");
  read.read(in.stream);
  ASSERT_FALSE(in.stream.failed());
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(read.sizeY, 20);
  EXPECT_EQ(read.originY, 40);
  ASSERT_EQ(read.infos.size(), 1u);
  EXPECT_EQ(read.infos[0].stepValues, (std::vector<float>{1.0f, 2.0f, 3.0f}));
  ASSERT_EQ(read.animations.size(), 2u);
  const SpriteAnimation& stand = *read.animations[0];
  ASSERT_EQ(stand.stepCount(), 2u);
  ASSERT_EQ(stand.directionCount(), 8u);
  // Frame (1, 3) is number 1 * 8 + 3 = 11, so its left is 11 and its bottom 11 + 6 = 17.
  EXPECT_EQ(stand.frames[1][3].left, 11);
  EXPECT_EQ(stand.frames[1][3].bottom, 17);

  // The first picture block follows the geometry blocks; f = 2, d = 8 give
  // 64 presence bytes, of which three name a picture.
  const std::size_t headerBytes = ByteBuilder().header("<spranim_img>", 1).bytes().size();
  const std::int32_t standOffset = stand.imageOffset;
  const std::int32_t noneOffset = read.animations[1]->imageOffset;
  // Reading the sprite stops before the pictures: it notes where each block starts and leaves the
  // loading to readImages.
  EXPECT_EQ(standOffset, in.stream.tell());
  std::size_t pictureBytes = 0;
  for (const auto& step : written->animations[0]->frames)
    for (const SpriteFrame& frame : step)
      for (const SpriteFrame::Layer& layer : frame.layers)
        if (layer.image) {
          const std::string zar =
              map_data::writtenBytes([&](BOStream& out) { layer.image->writeWithoutPalette(out); });
          // A picture costs 8 bytes besides its image data. The size of that data is taken from
          // the image's own writer, so the sum does not depend on how well the pixels pack.
          pictureBytes += 8 + zar.size();
        }
  // Each palette of four colours takes 4 + 16 = 20 bytes, 80 for the four layers.
  const std::size_t paletteBytes = 4 * (4 + 4 * 4);
  EXPECT_EQ(static_cast<std::size_t>(noneOffset - standOffset),
            headerBytes + paletteBytes + 64 + pictureBytes);
  // f = 0: the block holds the palettes alone, up to the end of the file.
  EXPECT_EQ(file.size() - static_cast<std::size_t>(noneOffset), headerBytes + paletteBytes);

  SpriteAnimation* images = loadImages(file, stand);
  const SpriteAnimation& source = *written->animations[0];
  for (std::size_t s = 0; s < 2; ++s)
    for (std::size_t d = 0; d < 8; ++d)
      for (int l = 0; l < 4; ++l) {
        SCOPED_TRACE(testing::Message() << s << "/" << d << "/" << l);
        const SpriteFrame::Layer& got = images->frames[s][d].layers[l];
        const SpriteFrame::Layer& want = source.frames[s][d].layers[l];
        EXPECT_EQ(got.image != nullptr, want.image != nullptr);
        // A picture on one side only has been reported by the check above; going on avoids a null
        // pointer below.
        if (!got.image || !want.image) continue;
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
        // The layer palette is every picture's of that layer.
        EXPECT_EQ(got.image->palette(), images->palettes[l]);
        expectSamePicture(got.image, want.image);
      }
  // The animation and the two layer-0 pictures hold palette 0.
  EXPECT_EQ(images->palettes[0]->referenceCount(), 3);
  EXPECT_EQ(images->frames[0][0].left, 0);
  EXPECT_EQ(images->frames[1][7].right, 19);
  // The new animation takes over the rectangles but neither the name nor the offset, and its
  // memory usage stays at the base figure even with three pictures loaded.
  EXPECT_TRUE(images->name.isEmpty());
  EXPECT_EQ(images->imageOffset, 0);
  EXPECT_EQ(images->memoryUsage(), SpriteAnimation::baseUsage);
  images->release();
  written->release();
}

TEST(SpriteFile, EmptyRectanglesAreStoredAsZerosAndMissingPicturesAsAbsent) {
  SpriteAnimation* animation = animationOf("a", 1, 3, 2);
  // Frame 1 of three holds no picture, so overwriting it loses no reference. The rectangle set
  // next has a height of 4 but no width.
  animation->frames[0][1] = SpriteFrame();
  animation->frames[0][1].left = 5;
  animation->frames[0][1].top = 5;
  animation->frames[0][1].right = 5;
  animation->frames[0][1].bottom = 9;
  // Frame 2 becomes inverted, left 3 and right 1, while top 2 and bottom 8 stay valid. All four
  // sides must still come back as zero.
  animation->frames[0][2].left = 3;
  animation->frames[0][2].right = 1;
  Sprite* written = spriteOf({animation});
  const std::string file = map_data::spriteFileBytes(*written);
  ByteInput in(file);
  Sprite read;
  read.read(in.stream);
  ASSERT_FALSE(in.stream.failed());
  for (int d : {1, 2}) {
    const SpriteFrame& frame = read.animations[0]->frames[0][static_cast<std::size_t>(d)];
    EXPECT_EQ(frame.left, 0);
    EXPECT_EQ(frame.top, 0);
    EXPECT_EQ(frame.right, 0);
    EXPECT_EQ(frame.bottom, 0);
  }
  SpriteAnimation* images = loadImages(file, *read.animations[0]);
  EXPECT_NE(images->frames[0][0].layers[0].image, nullptr);
  for (const SpriteFrame::Layer& layer : images->frames[0][1].layers) EXPECT_EQ(layer.image, nullptr);
  images->release();
  written->release();
}

// The reader refuses counts an entity cannot index (records, steps of a
// record, directions): the writer refuses the same sprite, with a warning
// and nothing written, instead of making a file that never reads back.
TEST(SpriteFile, WhatTheReaderWouldRefuseIsNotWritten) {
  struct Case {
    const char* what;
    std::size_t records;
    std::size_t steps;
    std::uint32_t directions;
    bool refused;
  };
  // Each limit is tried at its last accepted value and one past it, with the other two counts at
  // 1, so a refusal can have only one cause.
  const Case cases[] = {
      {"records at the limit", 65535, 1, 1, false},  {"a record too many", 65536, 1, 1, true},
      {"steps at the limit", 1, 65535, 1, false},    {"a step too many", 1, 65536, 1, true},
      {"directions at the limit", 1, 1, 127, false}, {"a direction too many", 1, 1, 128, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Neither palettes nor pictures are needed, as only the counts matter here.
    auto* animation = new SpriteAnimation;
    animation->frames.resize(2);
    for (auto& step : animation->frames) step.resize(c.directions);
    Sprite* written = spriteOf({animation});
    written->infos.resize(c.records, written->infos[0]);
    // Only the last record gets the step count under test. With 65535 records the others keep the
    // three steps copied from the first.
    written->infos.back().steps.assign(c.steps, 0);
    written->infos.back().stepValues.assign(c.steps, 0.5f);
    ReportCapture warnings;
    bool result = false;
    const std::string file =
        map_data::writtenBytes([&](BOStream& out) { result = writeSpriteFile(out, *written); });
    EXPECT_EQ(result, !c.refused);
    EXPECT_EQ(warnings.count(), c.refused ? 1u : 0u);
    if (c.refused) {
      EXPECT_TRUE(file.empty());
    } else {
      // An accepted sprite is read back as well, which shows that the reader's limits are no
      // tighter than the writer's.
      ByteInput in(file);
      Sprite read;
      read.read(in.stream);
      EXPECT_FALSE(in.stream.failed());
      EXPECT_EQ(read.infos.size(), c.records);
      ASSERT_EQ(read.animations.size(), 1u);
      EXPECT_EQ(read.animations[0]->directionCount(), c.directions);
    }
    written->release();
  }
}

TEST(SpriteFile, AnotherPictureBlockHeaderFailsTheRead) {
  Sprite* written = spriteOf({animationOf("a", 1, 1, 1)});
  std::string file = map_data::spriteFileBytes(*written);
  ByteInput in(file);
  Sprite read;
  read.read(in.stream);
  ASSERT_FALSE(in.stream.failed());
  // "<spranim_img>" becomes "<spranim_imx>".
  file[static_cast<std::size_t>(read.animations[0]->imageOffset) + 12] = 'x';
  ByteInput damaged(file);
  // The offset and the geometry come from the intact bytes read above, so the changed picture
  // block is the only thing that can fail.
  damaged.stream.seek(read.animations[0]->imageOffset);
  ReportCapture warnings;
  SpriteAnimation* images = SpriteData::createAnimation(*read.animations[0]);
  SpriteData::readImages(*images, damaged.stream);
  EXPECT_TRUE(damaged.stream.failed());
  EXPECT_EQ(warnings.count(), 1u);
  // The written frame does have a picture on this layer, so null shows that reading stopped at the
  // header.
  EXPECT_EQ(images->frames[0][0].layers[0].image, nullptr);
  images->release();
  written->release();
}

TEST(SpriteFile, EveryCutOfAPictureBlockFailsSafely) {
  Sprite* written = spriteOf({animationOf("a", 2, 2, 3)});
  const std::string file = map_data::spriteFileBytes(*written);
  ByteInput in(file);
  Sprite read;
  read.read(in.stream);
  ASSERT_FALSE(in.stream.failed());
  const std::size_t offset = static_cast<std::size_t>(read.animations[0]->imageOffset);
  // With one animation its picture block runs to the end of the file, so each shorter length from
  // the offset on cuts that block. The first round leaves it empty, and the whole file is not
  // tried.
  for (std::size_t n = offset; n < file.size(); ++n) {
    ByteInput cut(file.substr(0, n));
    cut.stream.seek(static_cast<std::int32_t>(offset));
    ReportCapture warnings;
    SpriteAnimation* images = SpriteData::createAnimation(*read.animations[0]);
    SpriteData::readImages(*images, cut.stream);
    EXPECT_TRUE(cut.stream.failed()) << n;
    // A cut may come after some pictures were read; the animation must be releasable in that
    // half-filled state too.
    images->release();
  }
  written->release();
}

// The render caches open the sprite's file again and seek to an
// animation's block: inside an archive too, stored or deflated.
TEST(SpriteFile, PicturesLoadAtTheirOffsetFromASpriteInsideAnArchive) {
  Sprite* written = spriteOf({animationOf("a", 1, 2, 1), animationOf("b", 2, 1, 4)});
  const std::string file = map_data::spriteFileBytes(*written);
  // In the ZIP format method 0 stores the bytes as they are and method 8 deflates them.
  for (std::uint16_t method : {0, 8}) {
    SCOPED_TRACE(method == 0 ? "stored" : "deflated");
    map_data::MountedTree tree;
    zip_test::Writer zip;
    zip.add("sprites/a.spr", file, method);
    const zip_test::Bytes archive = zip.bytes();
    tree.write("data.kez", std::string(archive.begin(), archive.end()));
    // Archives are found when the search path is mounted.
    fileManager.mountSearchPath();
    ASSERT_FALSE(fileManager.exists("sprites/missing.spr"));
    ReportCapture warnings;
    File* opened = fileManager.open("sprites/a.spr", 1);
    ASSERT_NE(opened, nullptr);
    BIStream in(false, opened);
    Sprite read("sprites/a.spr");
    read.read(in);
    ASSERT_FALSE(in.failed());
    // The later block is loaded first and each one through a newly opened file, so a picture is
    // found by its offset alone and not by reading on from the block before.
    for (std::size_t a : {1u, 0u}) {
      File* again = fileManager.open(read.path, 1);
      ASSERT_NE(again, nullptr);
      BIStream stream(false, again);
      // The offset counts in the sprite's own unpacked bytes, so the seek must mean the same
      // inside a deflated entry.
      stream.seek(read.animations[a]->imageOffset);
      SpriteAnimation* images = SpriteData::createAnimation(*read.animations[a]);
      SpriteData::readImages(*images, stream);
      ASSERT_FALSE(stream.failed());
      const SpriteAnimation& source = *written->animations[a];
      // Both animations have more than one frame, so frame (0, 0) still holds its first picture on
      // layer 0. The different seeds make loading the wrong block visible.
      expectSamePicture(images->frames[0][0].layers[0].image, source.frames[0][0].layers[0].image);
      images->release();
    }
    EXPECT_TRUE(warnings.empty());
  }
  written->release();
}

}  // namespace
