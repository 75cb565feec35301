// The Direct3D 7 renderer: what its draw calls hand the device for tiles,
// boxes and text, the caches that follow the attached map, and the
// "DirectX7_Render" device on a display with the hardware switch on.

#include "engine/render/directx7/directx7_render.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/image/iso_projection.h"
#include "engine/render/render_device.h"
#include "engine/render/render_manager.h"
#include "platform/ddraw/ddraw_faults.h"
#include "tests/engine/render/directx7/directx7_test_support.h"
#include "tests/engine/render/render_test_support.h"
#include "tests/support/report_capture.h"

using namespace plat;
using d3d7::Call;

namespace {

// Makes the first picture record of a file's bytes claim side by side
// pixels, its runs left as they are.
void claimPictureSize(std::string& bytes, std::int32_t side) {
  // The record's tag and version digit, each with its 0 byte.
  const std::string tag = std::string("<zar>") + '\0' + '4' + '\0';
  const std::size_t at = bytes.find(tag);
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at + tag.size(), 4, reinterpret_cast<const char*>(&side), 4);
  bytes.replace(at + tag.size() + 4, 4, reinterpret_cast<const char*>(&side), 4);
}

class DirectX7RenderTest : public RendererTest {
 protected:
  // A tile of three pictures of widths 4, 5 and 6, all at one offset.
  void attachThreePictureTile() {
    std::vector<ImageZAR*> pictures;
    for (int width : {4, 5, 6}) {
      std::vector<std::uint8_t> indexes(static_cast<std::size_t>(width), 0);
      std::vector<zar_test::Row> rows{zar_test::Row{zar_test::opaque(indexes)}};
      pictures.push_back(render_test::makeZar(rows, render_test::goldenPalette(), 3));
    }
    TileData* tile = render_test::tileOf(pictures);
    tile->offsets.assign(3, Point(3, -2));
    map.setTiles({nullptr, tile});
    map.attach(*renderer);
  }

  render_test::TestMap map;
};

TEST_F(DirectX7RenderTest, TheHardwareDeviceMakesItOnlyWithDirect3D) {
  EXPECT_EQ(display->render, renderer);
  EXPECT_TRUE(display->isHardwareRendering());
  String name;
  EXPECT_EQ(display->getPreferredRenderName(name, true), "DirectX7_Render");
  // Without a map there are no caches and nothing draws.
  EXPECT_EQ(renderer->tileCache, nullptr);
  TileDrawRecord record;
  renderer->drawTile(record);
  EXPECT_FLOAT_EQ(renderer->tileAlphaAt(1, Point()), 0.0f);
  EXPECT_TRUE(draws().empty());
}

TEST_F(DirectX7RenderTest, AMissingTileWarnsOnceUntilTheCachesAreMadeAnew) {
  attachThreePictureTile();
  ReportCapture warnings;
  for (int frame = 0; frame < 20; ++frame) EXPECT_FLOAT_EQ(renderer->tileAlphaAt(5, Point()), 0.0f);
  EXPECT_FLOAT_EQ(renderer->tileAlphaAt(6, Point()), 0.0f);
  EXPECT_EQ(warnings.countContaining("Missing tile data"), 2u);
  renderer->purge();
  EXPECT_FLOAT_EQ(renderer->tileAlphaAt(5, Point()), 0.0f);
  EXPECT_EQ(warnings.countContaining("Missing tile data"), 3u);
}

TEST_F(DirectX7RenderTest, FirstDrawOfAMultiPictureTileShowsTheFramesPicture) {
  attachThreePictureTile();
  for (std::uint32_t frameCounter : {0u, 1u, 5u}) {
    SCOPED_TRACE(frameCounter);
    trace().clear();
    TileDrawRecord record;
    record.tileNumber = 1;
    record.frameCounter = frameCounter;
    renderer->drawTile(record);
    std::vector<const d3d7::TraceEntry*> drawn = draws();
    ASSERT_EQ(drawn.size(), 2u);
    // The strip's right edge tells the picture's width: x1 = x0 + width.
    D3DTLVERTEX_TEX1 left = drawn[0]->vertex<D3DTLVERTEX_TEX1>(0);
    D3DTLVERTEX_TEX1 right = drawn[1]->vertex<D3DTLVERTEX_TEX1>(0);
    EXPECT_FLOAT_EQ(right.sx - left.sx, static_cast<float>(4 + frameCounter % 3));
    // View centre (400, 300) plus the one offset every picture takes.
    EXPECT_FLOAT_EQ(left.sx, 403.5f);
    EXPECT_FLOAT_EQ(left.sy, 298.5f);
  }
  // All three textures were made on the first draw, once.
  ASSERT_NE(renderer->tileCache->entry(1), nullptr);
  for (DD7Texture* texture : renderer->tileCache->entry(1)->textures) {
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->cacheKey, 1u);
    EXPECT_EQ(texture->cacheCount, 3u);
    EXPECT_EQ(texture->offsetX, 3);
  }
  // The tile was read once and stays cached.
  EXPECT_EQ(renderer->tileCache->recencyOrder(), std::vector<std::uint32_t>{1});
}

TEST_F(DirectX7RenderTest, APictureItsRunsCannotDrawMakesNoTexture) {
  // A tile file whose first picture claims 2000 by 2000 pixels while its
  // runs hold one row of four: the software renderer draws nothing of it,
  // and no texture of the size it claims is made (nor is it decoded).
  std::vector<ImageZAR*> pictures;
  for (int i = 0; i < 2; ++i) {
    std::vector<zar_test::Row> rows{zar_test::Row{zar_test::opaque({1, 2, 3, 1})}};
    pictures.push_back(render_test::makeZar(rows, render_test::goldenPalette(), 3));
  }
  TileData* tile = render_test::tileOf(pictures);
  Tile* record = map_data::makeTile(8, 8, 8);
  std::string bytes = map_data::tileFileBytes(*record, *tile);
  record->release();
  tile->release();
  claimPictureSize(bytes, 2000);
  map.setTiles({nullptr, nullptr});  // names tile 1; its file follows
  map.tree.write("tiles/t1.til", bytes);
  map.attach(*renderer);
  ReportCapture warnings;
  const int surfaces = liveSurfaces();
  TileDrawRecord draw;
  draw.tileNumber = 1;
  draw.frameCounter = 0;
  renderer->drawTile(draw);
  EXPECT_TRUE(draws().empty());
  EXPECT_EQ(liveSurfaces(), surfaces + 1);  // the second picture's texture only
  // The picture that draws still does.
  trace().clear();
  draw.frameCounter = 1;
  renderer->drawTile(draw);
  EXPECT_EQ(draws().size(), 2u);
  EXPECT_EQ(liveSurfaces(), surfaces + 1);
}

TEST_F(DirectX7RenderTest, BrightColoursClampRatherThanWrap) {
  // Text: 1.5 would be 382, whose low byte is a dark 126.
  Image32* picture = Image32::create(Point(12, 6));
  renderer->font = DD7Font::create(side(), picture);
  picture->release();
  renderer->drawText(nullptr, nullptr, String(" "), Point(5, 6), ColorVector{1.5f, 0.0f, -0.5f});
  ASSERT_NE(side().renderList.strings, nullptr);
  EXPECT_EQ(side().renderList.strings->colour, Color32::rgb(255, 0, 0, 255));
  // Boxes: each channel clamped, alpha 128 on the vertices.
  trace().clear();
  Box3D box;
  box.maxX = box.maxY = box.maxZ = 4;
  IsoProjection projection;
  renderer->drawBox3D(box, projection, ColorVector{1.5f, -0.2f, 0.5f}, false);
  std::vector<const d3d7::TraceEntry*> drawn = draws();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0]->primitive, D3DPT_LINELIST);
  EXPECT_EQ(drawn[0]->indices.size(), 24u);
  D3DTLVERTEX_FLAT corner = drawn[0]->vertex<D3DTLVERTEX_FLAT>(0);
  EXPECT_EQ(corner.color, Color32::rgb(255, 0, 127, 128).word());
  EXPECT_FLOAT_EQ(corner.sz, 0.01f);
  EXPECT_FLOAT_EQ(corner.rhw, 100.0f);
}

TEST_F(DirectX7RenderTest, SpritePixelTestAnswersTheFirstLayerThatIsNotClear) {
  // Two layers of one picture, the second a row lower: where both are
  // drawn, the pick test answers layer 0's alpha, not the stronger one.
  std::uint16_t sprite = map.addSprite({render_test::oneFrameAnimation(
      {{render_test::goldenSprite(), Point(0, 0)}, {render_test::goldenSprite(), Point(0, 1)}})});
  map.attach(*renderer);
  SpriteDrawRecord record;
  record.spriteNumber = sprite;
  struct Case {
    Point at;
    float alpha;
  };
  const Case cases[] = {
      {Point(0, 1), 60.0f / 255.0f},   // layer 0's shadow; layer 1 clear there
      {Point(1, 1), 200.0f / 255.0f},  // layer 0's shadow over layer 1's opaque pixel
      {Point(2, 1), 90.0f / 255.0f},   // layer 0 translucent over layer 1 opaque
      {Point(1, 3), 1.0f},             // below layer 0: layer 1's row 2
      {Point(4, 1), 0.0f},             // clear in both
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.x << ", " << c.at.y);
    EXPECT_FLOAT_EQ(renderer->spriteAlphaAt(record, c.at), c.alpha);
  }
}

TEST_F(DirectX7RenderTest, CopiesOfItsDrawContextsKeepTheRenderer) {
  RectList clip;
  clip.addRect(Rect(0, 0, 800, 600));
  std::unique_ptr<DrawContext> context(renderer->createDrawContext(display->backImage, clip, Point(5, 6)));
  auto rendererOf = [](const DrawContext* c) {
    const auto* hardware = dynamic_cast<const DX7DrawContext*>(c);
    return hardware ? hardware->render : nullptr;
  };
  ASSERT_EQ(rendererOf(context.get()), renderer);
  std::unique_ptr<DrawContext> cloned(context->clone());
  EXPECT_EQ(rendererOf(cloned.get()), renderer);
  // A child area's context: moved like any other, still the renderer's.
  std::unique_ptr<DrawContext> child(context->subContext(Rect(10, 20, 110, 220)));
  EXPECT_EQ(rendererOf(child.get()), renderer);
  EXPECT_EQ(child->origin, Point(15, 26));
  EXPECT_EQ(*child->clip.begin(), Rect(-10, -20, 790, 580));
  // Copied into place, a context takes the renderer along with the rest.
  DX7DrawContext into(nullptr, RectList(), Point(), nullptr);
  into.copyFrom(*context);
  EXPECT_EQ(into.render, renderer);
  EXPECT_EQ(into.origin, Point(5, 6));
}

TEST_F(DirectX7RenderTest, AnAnimationTooLargeToCountHoldsTheCountsTop) {
  // A sprite file whose layer picture claims 65536 by 65536 pixels (its
  // size is read as it stands): the textures it would take are counted
  // without wrapping, and an animation past the count's range holds its top.
  auto* sprite = new Sprite("sprites/huge.spr");
  sprite->animations = {render_test::oneFrameAnimation({{render_test::goldenSprite(), Point(0, 0)}})};
  AnimationInfo info;
  info.name = "default";
  sprite->infos.push_back(info);
  std::string bytes = map_data::spriteFileBytes(*sprite);
  sprite->release();
  const std::int32_t side = 65536;
  claimPictureSize(bytes, side);
  map.tree.write("sprites/huge.spr", bytes);
  const std::uint16_t number = map.map.loadSprite("sprites/huge.spr");
  map.attach(*renderer);
  SpriteAnimation* animation = renderer->spriteCache->getAnimation(number, 0);
  ASSERT_NE(animation, nullptr);
  ASSERT_EQ(animation->frames[0][0].layers[0].image->width(), side);
  EXPECT_EQ(animation->memoryUsage(), 0xFFFFFFFFu);
}

TEST_F(DirectX7RenderTest, LostBuffersDropAndRebuildTheTextures) {
  attachThreePictureTile();
  TileDrawRecord record;
  record.tileNumber = 1;
  renderer->drawTile(record);
  Image32* picture = Image32::create(Point(12, 6));
  renderer->font = DD7Font::create(side(), picture);
  picture->release();
  ASSERT_NE(renderer->font, nullptr);
  // A rebuild gives up every texture, then remakes the font's from its
  // picture; tiles are remade on their next draw.
  ASSERT_TRUE(display->recreateBuffers());
  ASSERT_NE(renderer->tileCache, nullptr);
  EXPECT_EQ(renderer->tileCache->entry(1), nullptr);
  ASSERT_NE(renderer->font->texture, nullptr);
  EXPECT_NE(renderer->font->texture->surface, nullptr);
  trace().clear();
  renderer->drawTile(record);
  EXPECT_EQ(draws().size(), 2u);
}

// A renderer given up and made again on the same display, its buffers
// rebuilt in between and texture memory short (every texture halved
// twice, a one-pixel picture kept whole), finds no texture of the one
// before: it draws the tile's pictures and the sprite's layers with the
// same vertices each time, and leaves no surface behind.
TEST_F(DirectX7RenderTest, ARendererMadeAgainDrawsTheSameAndKeepsNoSurface) {
  std::vector<ImageZAR*> pictures;
  for (int width : {1, 6}) {
    std::vector<std::uint8_t> indexes(static_cast<std::size_t>(width), 0);
    pictures.push_back(render_test::makeZar({zar_test::Row{zar_test::opaque(indexes)}},
                                            render_test::goldenPalette(), 3));
  }
  map.setTiles({nullptr, render_test::tileOf(pictures)});
  std::uint16_t sprite = map.addSprite({render_test::oneFrameAnimation(
      {{render_test::goldenSprite(), Point(0, 0)}, {render_test::goldenSprite(), Point(0, 1)}})});
  // Little texture memory: the display halves every texture twice.
  directDrawFaults().videoMemory = 2u << 20;
  ASSERT_TRUE(display->recreateBuffers());
  ASSERT_EQ(side().textureHalvings, 2);
  const int surfacesBefore = liveSurfaces();
  std::vector<std::vector<std::uint8_t>> firstRound;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    // As the game attaches it: the map holds a reference.
    map.map.setRender(renderer);
    std::vector<std::vector<std::uint8_t>> drawn;
    for (int rebuilt = 0; rebuilt < 2; ++rebuilt) {
      trace().clear();
      TileDrawRecord tile;
      tile.tileNumber = 1;
      for (std::uint32_t frame = 0; frame < 2; ++frame) {
        tile.frameCounter = frame;
        renderer->drawTile(tile);
      }
      SpriteDrawRecord spriteRecord;
      spriteRecord.spriteNumber = sprite;
      renderer->drawSprite(spriteRecord);
      // Two halves a tile picture; each of the sprite's two layers, then
      // its depth through the stipple.
      EXPECT_EQ(draws().size(), 8u);
      for (const d3d7::TraceEntry* entry : draws()) {
        // The rebuilt device's scene is open: each draw is taken.
        EXPECT_EQ(entry->result, D3D_OK);
        drawn.push_back(entry->vertices);
      }
      if (rebuilt == 0) {
        ASSERT_TRUE(display->recreateBuffers());
      }
    }
    if (round == 0) firstRound = drawn;
    EXPECT_EQ(drawn, firstRound);
    side().renderList.clear();
    map.map.setRender(nullptr);
    renderer->release();
    renderer = static_cast<DirectX7Render*>(hardware.createRender(display));
    ASSERT_NE(renderer, nullptr);
    renderer->viewRect = Rect(0, 0, 800, 600);
    EXPECT_EQ(liveSurfaces(), surfacesBefore);
  }
}

// A font texture the display could not rebuild once (no texture memory
// then) keeps its picture: text is not drawn meanwhile, and the next
// rebuild brings it back rather than losing the font for good.
TEST_F(DirectX7RenderTest, AFontTextureThatCouldNotBeRebuiltIsTriedAgain) {
  Image32* picture = Image32::create(Point(12, 6));
  renderer->font = DD7Font::create(side(), picture);
  picture->release();
  ASSERT_NE(renderer->font, nullptr);
  renderer->releaseSurfaces();
  directDrawFaults().failVideoMemory = true;
  renderer->restoreSurfaces();
  directDrawFaults().failVideoMemory = false;
  renderer->addText(String("  "), Point(5, 6), Color32::white, nullptr);
  trace().clear();
  side().renderList.flush(side());
  for (const d3d7::TraceEntry* drawn : draws()) EXPECT_NE(drawn->primitive, D3DPT_TRIANGLELIST);

  renderer->restoreSurfaces();
  ASSERT_NE(renderer->font->texture, nullptr);
  EXPECT_NE(renderer->font->texture->surface, nullptr);
  EXPECT_NE(renderer->font->texture->sourceImage, nullptr);
}

}  // namespace
