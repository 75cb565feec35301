#include "main_menu/sample_scene.h"

#include <algorithm>
#include <climits>

#include "engine/display/display.h"
#include "engine/display/draw_context.h"
#include "engine/file/manager/file_manager.h"
#include "engine/font/font_list.h"
#include "engine/image/image.h"
#include "engine/map/depth_order.h"
#include "engine/map/map_manager.h"
#include "engine/map/map_region.h"
#include "engine/render/render.h"
#include "engine/report/error_record.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_animation.h"
#include "engine/stream/binary_stream.h"
#include "engine/style/style_manager.h"
#include "engine/text/dictionary.h"
#include "engine/time/clock.h"
#include "game/entity/entity.h"
#include "game/entity/entity_registry.h"
#include "game/world/world.h"
#include "std_app/std_app.h"

namespace {

// The beacon stands on the floor near the middle of the map, where the
// four regions of the sample section meet, under the room's west roof.
constexpr std::int32_t beaconX = 252;
constexpr std::int32_t beaconZ = 252;
constexpr std::int32_t floorY = 1;

// The focus lies a little below the screen's centre: the room's back wall
// stays clear of the title lines.
constexpr std::int32_t lower = 40;

// The character stands beside the beacon, facing south-east: direction 1
// of eight.
constexpr std::int32_t characterX = beaconX + 10;
constexpr std::int32_t characterZ = beaconZ - 6;
constexpr float characterFacing = 6.28318530717958647692f / 8.0f;

// A map position (map units) as a world position.
Vec3 worldAt(std::int32_t x, std::int32_t y, std::int32_t z) {
  return Vec3{static_cast<float>(x) * 0.25f, static_cast<float>(y) * 0.25f, static_cast<float>(z) * 0.25f};
}

}  // namespace

SampleScene::SampleScene(const String& styleFile, MapManager* map) {
  if (!map) {
    ownMap_ = std::make_unique<MapManager>();
    map = ownMap_.get();
  }
  map_ = map;
  // An empty name is the default style file, as for the style manager: the
  // texts are drawn in the fonts of the style whose cursors the menus show.
  // Style files come with mods: a font picture reaching outside the data
  // folders is not opened, and that font is left out.
  const String stylePath = styleFile.isEmpty() ? String(defaultStylePath) : styleFile;
  Dictionary style;
  if (!style.Load(stylePath)) return;
  const auto font = [&](const char* key) -> Font* {
    const String picture = style.Find(key);
    if (picture.isEmpty() || !FileManager::acceptDataPath(picture, "Font picture", stylePath.text())) return nullptr;
    return createFont(key, picture);
  };
  normalFont_ = font("font_normal");
  largeFont_ = font("font_large");
}

SampleScene::~SampleScene() {
  for (auto& standing : standing_) map_->removeObject(standing.get());
}

void SampleScene::Standing::getDrawInfo(Render* render, SpriteDrawRecord& record) {
  record.spriteNumber = sprite;
  record.direction = direction;
  render->drawSprite(record);
}

void SampleScene::stand(const char* path, std::int32_t x, std::int32_t z, std::uint16_t direction) {
  auto standing = std::make_unique<Standing>();
  standing->sprite = map_->loadSprite(path);
  const Sprite* sprite = map_->spriteAt(standing->sprite);
  if (!sprite) return;
  standing->direction = direction;
  const MapBox box{x - sprite->sizeX / 2,  floorY,
                   z - sprite->sizeZ / 2,  x - sprite->sizeX / 2 + sprite->sizeX,
                   floorY + sprite->sizeY, z - sprite->sizeZ / 2 + sprite->sizeZ};
  standing->box = box;
  standing->position = worldAt(box.x0, box.y0, box.z0);
  const SpriteAnimation* animation = sprite->animations.empty() ? nullptr : sprite->animations[0];
  // The sprite file may be a mod's: its origin is held as an entity's is.
  if (const SpriteFrame* frame = animation ? animation->frame(0, direction) : nullptr)
    standing->screenExtents = sprite->screenExtents(*frame);
  standing->updateScreenRect();
  map_->updateObject(standing.get(), box);
  standing_.push_back(std::move(standing));
}

void SampleScene::loadMap() {
  tried_ = true;
  File* file = fileManager.open(mapPath, 1);
  if (!file) return;
  BIStream stream(false, file);
  loaded_ = map_->read(stream, nullptr, 0, 200, 1000);
  if (!loaded_) {
    reportWarning("main_menu/sample_scene", __LINE__, "The sample map %s could not be read", mapPath);
    return;
  }
  stand(beaconPath, beaconX, beaconZ, 0);
  loadEntities();
  // Without the World, or without the character's file, the character
  // stands as a plain sprite.
  if (!character_.isValid()) stand(characterPath, characterX, characterZ, 1);

  // The view looks at a spot under the roof: the roof popping takes the
  // roof away.
  map_->focus = focusPoint();
}

void SampleScene::loadEntities() {
  World* world = theWorld;
  if (world == nullptr || map_ != &world->mapManager()) return;
  // The map is loaded: the World's frame step may run on it.
  map_->mapReady = 1;
  character_ = loadEntityFile(characterEntityPath);
  if (character_.isValid()) {
    Entity* character = character_.get();
    // The footprint's centre stands on the spot.
    character->position = worldAt(characterX, floorY, characterZ);
    character->orientation.setAxisAngle(Vec3{0.0f, 1.0f, 0.0f}, characterFacing);
    character->updateMapPosition();
    character->updateFacingFrame();
  }
  light_ = loadEntityFile(lightEntityPath);
  if (light_.isValid()) {
    Entity* light = light_.get();
    light->position = worldAt(beaconX, floorY + 8, beaconZ);
    light->updateMapPosition();
  }
}

Vec3 SampleScene::focusPoint() { return worldAt(beaconX, floorY, beaconZ); }

void SampleScene::drawFrame(Render& render, Image& back) {
  const Rect whole(0, 0, back.width(), back.height());
  World* world = theWorld != nullptr && map_ == &theWorld->mapManager() ? theWorld : nullptr;
  // The World's ticks move the entities on.
  if (world != nullptr && character_.isValid())
    world->frame(static_cast<std::int64_t>(millisecondClock()), &frames_, nullptr);
  pass_.draw(render, back, *map_, loaded_, world, [&](DrawContext* context) {
    FontHolder large{largeFont_ ? largeFont_ : normalFont_};
    FontHolder normal{normalFont_};
    render.drawText(context, &large, titleText + "  " + versionText, Point(16, 14),
                    ColorVector{0.9f, 0.78f, 0.29f});
    render.drawText(
        context, &normal,
        "The menus are not built yet: this is the sample map in the map view, drawn by the renderer.",
        Point(16, 44), ColorVector{0.77f, 0.77f, 0.77f});
    render.drawText(context, &normal, "Press Escape or close the window to quit.",
                    Point(16, whole.bottom - 24), ColorVector{0.77f, 0.77f, 0.77f});
  });
}

void SampleScene::draw(Render& render, Display& display) {
  Image* back = display.getBackBuffer();
  if (!back) return;
  const Rect whole(0, 0, back->width(), back->height());
  display.lockBackBuffer();
  // The renderer's caches load through the map it is attached to.
  if (render.map != map_) map_->setRender(&render);
  if (!tried_) loadMap();
  MapViewPass::centre(render, *map_, whole, focusPoint(), lower);
  drawFrame(render, *back);
  display.unlockBackBuffer();
}
