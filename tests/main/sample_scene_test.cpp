// The menu root's sample scene over the World: the sample entity files
// loaded and stood on the sample map, the map view's frames (the roof over
// the focus popped, the character drawn through its own draw record where
// the view is dirty, the light in the World's list), and its idle animation
// (its posture's sequence and its breath) stepping as the World's frame
// step runs. Reads the sample data tree keztool writes.

#include "main_menu/sample_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/file/manager/file_manager.h"
#include "engine/font/font.h"
#include "engine/font/font_list.h"
#include "engine/format/image_format_manager.h"
#include "engine/map/map_manager.h"
#include "engine/render/render.h"
#include "game/core/game_data.h"
#include "game/entity/entity.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/frame_display.h"
#include "tests/support/process_support.h"
#include "tests/support/report_capture.h"

namespace {

namespace fs = std::filesystem;

// The sprite draws as the renderer gets them, with the tints they carry.
class SpriteRecorder : public NullRender {
 public:
  void drawSprite(SpriteDrawRecord& record) override {
    drawn.push_back(record);
    // A plain sprite of the scene carries no tints.
    if (record.layerTints != nullptr) {
      tints.emplace_back(record.layerTints, record.layerTints + 4);
    } else {
      tints.emplace_back();
    }
  }
  std::vector<SpriteDrawRecord> drawn;
  std::vector<std::vector<LayerTint>> tints;
};

class SampleSceneTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("KEZ_BIN_DIR");
    if (bin == nullptr || !fs::exists(fs::path(bin) / "keztool"))
      GTEST_SKIP() << "KEZ_BIN_DIR has no keztool";
    folder_ = process_support::freshTempPath("kez_sample_scene_");
    const std::string command = process_support::quoted(fs::path(bin) / "keztool") + " sample-data " +
                                process_support::quoted(folder_) + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    savedPath_ = fileManager.searchPath();
    fileManager.setSearchPath((folder_.string() + "/core/").c_str());
    // The game's tables of the sample tree, as start-up loads them before
    // the menu: without them the character warned of its race, its punch
    // and its kick at each read.
    ASSERT_TRUE(gameData.create());
  }
  void TearDown() override {
    if (folder_.empty()) return;
    gameData.clear();
    fileManager.setSearchPath(savedPath_);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  fs::path folder_;
  String savedPath_;
};

// The fonts come from the style file the options name, and an empty name
// reads the default style file, as the style manager does.
TEST_F(SampleSceneTest, TheFontsComeFromTheStyleFile) {
  const struct {
    const char* styleFile;
    bool fonts;
  } cases[] = {{"gui/def_style.cfg", true}, {"", true}, {"gui/no_such_style.cfg", false}};
  // The font pictures load through the image formats.
  fileManager.created = true;
  imageFormatManager.created = true;
  ASSERT_TRUE(imageFormatManager.create());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.styleFile);
    clearFontList();
    SampleScene scene{String(c.styleFile), nullptr};
    EXPECT_EQ(scene.normalFont() != nullptr, c.fonts);
    if (scene.normalFont() != nullptr) {
      EXPECT_EQ(scene.normalFont()->getName(), "font_normal");
    }
  }
  clearFontList();
}

// Style files come with mods: a font picture is opened from the data folders
// only. One reaching outside them is refused with the data-path warning
// naming the style file, and that font is left out; relative names, with
// either separator, still give theirs.
TEST_F(SampleSceneTest, AFontPictureOutsideTheDataFoldersIsRefused) {
  fs::copy_file(folder_ / "core/gui/font/kez_small.tga", folder_ / "outside_font.tga");
  const std::string outside = (folder_ / "outside_font.tga").string();
  // The pictures as the file spells them: a backslash is written doubled.
  const struct {
    std::string picture;
    bool refused;
  } cases[] = {
      {"gui/font/kez_small.tga", false},   {"gui\\\\font\\\\kez_small.tga", false},
      {"../outside_font.tga", true},       {"gui/../../outside_font.tga", true},
      {"..\\\\outside_font.tga", true}, {outside, true},
  };
  fileManager.created = true;
  imageFormatManager.created = true;
  ASSERT_TRUE(imageFormatManager.create());
  const std::string styleFile = "gui/mods/outside_fonts.cfg";
  fs::create_directories(folder_ / "core/gui/mods");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    std::ofstream(folder_ / "core" / styleFile, std::ios::trunc) << "font_normal = \"" << c.picture << "\"\r\n";
    clearFontList();
    ReportCapture warnings;
    SampleScene scene{String(styleFile.c_str()), nullptr};
    EXPECT_EQ(scene.normalFont() == nullptr, c.refused);
    const std::string refusal = "Font picture outside the data folders refused: " + styleFile + ": ";
    EXPECT_EQ(warnings.countContaining(refusal), c.refused ? 1u : 0u);
  }
  clearFontList();
}

TEST_F(SampleSceneTest, TheCharacterStandsBesideTheBeaconAndStepsItsSequence) {
  WorldScope scope;
  World& world = scope.world;
  auto* render = new SpriteRecorder;
  FrameDisplay display;
  {
    SampleScene scene(String(), &world.mapManager());
    scene.draw(*render, display);
    ASSERT_TRUE(scene.mapLoaded());
    ASSERT_TRUE(scene.animates());
    EntityHandle handle = scene.character();
    Entity* character = handle.get();
    EXPECT_EQ(character->className, "Actor");
    EXPECT_EQ(character->displayName, "Tribal");
    EXPECT_EQ(character->entPath, SampleScene::characterEntityPath);
    EXPECT_TRUE(character->isFiled());
    EXPECT_EQ(character->animationRotation, 1);
    // Loaded, the actor restarted its action: none, so its posture's own
    // sequence plays.
    EXPECT_TRUE(character->isAlive());
    EXPECT_EQ(character->getPosture(), "Stand");
    EXPECT_EQ(character->sequenceName, "Stand");
    EntityHandle light = scene.light();
    ASSERT_TRUE(light.isValid());
    EXPECT_TRUE(light.get()->isLight());
    EXPECT_NE(std::find(world.lightSources.begin(), world.lightSources.end(), light),
              world.lightSources.end());

    // Drawn through its own record: its sprite, with the skin tint the
    // file gave it.
    bool drawnAsItself = false;
    for (std::size_t i = 0; i < render->drawn.size(); ++i)
      if (render->drawn[i].spriteNumber == character->spriteIndex) {
        drawnAsItself = true;
        EXPECT_FLOAT_EQ(render->tints[i][1].r, 0.85f);
        EXPECT_FLOAT_EQ(render->tints[i][1].amount, 0.4f);
      }
    EXPECT_TRUE(drawnAsItself);

    // The focus stands under the roof: the probe popped it.
    MapManager& map = world.mapManager();
    EXPECT_EQ(map.focus, SampleScene::focusPoint());
    EXPECT_EQ(map.getGroupState(1, true), 1);

    // The World ticks with every frame and the idle sequence steps on the
    // actor's think clock, frame after frame, and keeps going: the actor
    // always has its next think. The character is drawn again only where
    // the view is dirty: where its own frame changed.
    const std::uint16_t sprite = character->spriteIndex;
    const auto characterDraws = [&] {
      return std::count_if(render->drawn.begin(), render->drawn.end(),
                           [&](const SpriteDrawRecord& r) { return r.spriteNumber == sprite; });
    };
    const std::int32_t ticksBefore = world.tickCount;
    std::vector<std::uint16_t> frames = {character->animationFrame};
    for (int i = 0; i < 8; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(80));
      scene.draw(*render, display);
      if (character->animationFrame != frames.back()) frames.push_back(character->animationFrame);
      const String shown = character->sequenceName;
      EXPECT_TRUE(shown == "Stand" || shown == "StandBreathe") << shown.text();
      EXPECT_NE(character->nextEngineThink(), 0.0f);
    }
    const auto drawsBefore = characterDraws();
    EXPECT_GE(drawsBefore, 1);
    EXPECT_GE(world.tickCount, ticksBefore + 7);
    EXPECT_GE(frames.size(), 2u);
    const String action = character->getCurrentAction();
    EXPECT_TRUE(action.isEmpty() || action == "Breathe") << action.text();
    map.invalidateView();
    scene.draw(*render, display);
    EXPECT_GE(characterDraws(), drawsBefore + 1);
  }
  render->release();
}

// The beacon's sprite comes from the data folders, where a mod may put one
// whose origin lies at the end of the range: its screen extents are held to
// the range instead of wrapping round (undefined behaviour).
TEST_F(SampleSceneTest, ABeaconWithAnOriginAtTheEndOfTheRangeStandsHeld) {
  File* file = fileManager.open(SampleScene::beaconPath, fileMode::read);
  ASSERT_NE(file, nullptr);
  std::string bytes(static_cast<std::size_t>(file->size()), '\0');
  ASSERT_EQ(file->read(bytes.data(), file->size()), file->size());
  file->release();
  // "<sprite>" and its version "4", each ended by a zero, then the three
  // size bytes: the two origins follow.
  const std::size_t origins = 9 + 2 + 3;
  ASSERT_GT(bytes.size(), origins + 8);
  bytes.replace(origins, 8, std::string("\0\0\0\x80\0\0\0\x80", 8));
  const fs::path mod = folder_ / "mod";
  fs::create_directories(mod / "sprites");
  std::ofstream(mod / SampleScene::beaconPath, std::ios::binary) << bytes;
  fileManager.setSearchPath((mod.string() + "/;" + folder_.string() + "/core/").c_str());

  WorldScope scope;
  auto* render = new SpriteRecorder;
  FrameDisplay display;
  {
    SampleScene scene(String(), &scope.world.mapManager());
    scene.draw(*render, display);
    EXPECT_TRUE(scene.mapLoaded());
  }
  render->release();
}

}  // namespace
