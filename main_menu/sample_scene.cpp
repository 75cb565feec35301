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

// The map lies a little above the screen's centre, clear of the hint line.
constexpr std::int32_t raise = 40;

// The character stands beside the beacon, facing south-east: direction 1
// of eight.
constexpr std::int32_t characterX = beaconX + 10;
constexpr std::int32_t characterZ = beaconZ - 6;
constexpr float characterFacing = 6.28318530717958647692f / 8.0f;

// A map position (map units) as a world position.
Vec3 worldAt(std::int32_t x, std::int32_t y, std::int32_t z) {
  return Vec3{static_cast<float>(x) * 0.25f, static_cast<float>(y) * 0.25f, static_cast<float>(z) * 0.25f};
}

const ColorVector whiteCorners[4] = {ColorVector{1.0f, 1.0f, 1.0f}, ColorVector{1.0f, 1.0f, 1.0f},
                                     ColorVector{1.0f, 1.0f, 1.0f}, ColorVector{1.0f, 1.0f, 1.0f}};

}  // namespace

SampleScene::SampleScene(const String& styleFile, MapManager* map) {
  if (!map) {
    ownMap_ = std::make_unique<MapManager>();
    map = ownMap_.get();
  }
  map_ = map;
  Dictionary style;
  if (styleFile.isEmpty() || !style.Load(styleFile)) return;
  const String normal = style.Find("font_normal");
  const String large = style.Find("font_large");
  if (!normal.isEmpty()) normalFont_ = createFont("font_normal", normal);
  if (!large.isEmpty()) largeFont_ = createFont("font_large", large);
}

SampleScene::~SampleScene() = default;

void SampleScene::stand(const char* path, std::int32_t x, std::int32_t z, std::uint16_t direction) {
  Standing standing;
  standing.sprite = map_->loadSprite(path);
  const Sprite* sprite = map_->spriteAt(standing.sprite);
  if (!sprite) return;
  standing.direction = direction;
  MapObjectCore& o = standing.object;
  o.box = MapBox{x - sprite->sizeX / 2, floorY, z - sprite->sizeZ / 2, 0, 0, 0};
  o.box.x1 = o.box.x0 + sprite->sizeX;
  o.box.y1 = o.box.y0 + sprite->sizeY;
  o.box.z1 = o.box.z0 + sprite->sizeZ;
  const SpriteAnimation* animation = sprite->animations.empty() ? nullptr : sprite->animations[0];
  if (const SpriteFrame* frame = animation ? animation->frame(0, direction) : nullptr)
    o.screenExtents = Rect(frame->left - sprite->originX, frame->top - sprite->originY,
                           frame->right - sprite->originX, frame->bottom - sprite->originY);
  o.updateScreenRect();
  standing_.push_back(standing);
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

  // The roof over the beacon pops, as it does over the view's focus.
  std::int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
  for (const MapRegion* region : map_->grid) {
    if (!region) continue;
    for (const MapObjectCore* p : region->placements) {
      if (p->groupA != 0 && p->box.x0 <= beaconX && beaconX < p->box.x1 && p->box.z0 <= beaconZ &&
          beaconZ < p->box.z1 && p->box.y0 > floorY)
        map_->setGroupState(p->groupA, 1, true, true);
      left = std::min(left, p->screenBox.left);
      top = std::min(top, p->screenBox.top);
      right = std::max(right, p->screenBox.right);
      bottom = std::max(bottom, p->screenBox.bottom);
    }
  }
  if (left <= right) centre_ = Point(left + (right - left) / 2, top + (bottom - top) / 2 + raise);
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

bool SampleScene::shown(const MapObjectCore& placement) const {
  // A popped roof is left out; what a roof hides shows only while it is
  // popped.
  if (placement.groupA != 0 && map_->getGroupState(placement.groupA, true) == 1) return false;
  if (placement.auxValue != 0 && map_->getGroupState(placement.auxValue, true) != 1) return false;
  return true;
}

void SampleScene::drawMap(Render& render) {
  std::vector<MapObjectCore*> objects;
  for (MapRegion* region : map_->grid) {
    if (!region) continue;
    for (MapObjectCore* p : region->placements)
      if (shown(*p)) objects.push_back(p);
  }
  for (Standing& standing : standing_) objects.push_back(&standing.object);
  Entity* character = character_.isValid() ? character_.get() : nullptr;
  if (character != nullptr) objects.push_back(character);
  sortByFarKey(objects);
  for (MapObjectCore* object : objects) {
    if (character != nullptr && object == static_cast<MapObjectCore*>(character)) {
      SpriteDrawRecord record;
      record.x = object->screenBox.left - centre_.x;
      record.y = object->screenBox.top - centre_.y;
      character->getDrawInfo(&render, record);
      continue;
    }
    const Standing* standing = nullptr;
    for (const Standing& s : standing_)
      if (&s.object == object) standing = &s;
    if (standing) {
      SpriteDrawRecord record;
      record.spriteNumber = standing->sprite;
      record.direction = standing->direction;
      record.x = object->screenBox.left - centre_.x;
      record.y = object->screenBox.top - centre_.y;
      render.drawSprite(record);
      continue;
    }
    TileDrawRecord tile;
    tile.tileNumber = object->tileIndex;
    tile.x = object->screenBox.left - centre_.x;
    tile.y = object->screenBox.top - centre_.y;
    tile.cornerLights = whiteCorners;
    render.drawTile(tile);
  }
}

void SampleScene::draw(Render& render, Display& display) {
  Image* back = display.getBackBuffer();
  if (!back) return;
  const Rect whole(0, 0, back->width(), back->height());
  display.lockBackBuffer();
  back->rect(whole, Color32::rgb(20, 24, 32), true);

  // The renderer's caches load through the map it is attached to.
  if (render.map != map_) map_->setRender(&render);
  if (!tried_) loadMap();
  render.setViewCentred(whole);
  // The World's ticks move the character's sequence on.
  if (character_.isValid()) theWorld->frame(static_cast<std::int64_t>(millisecondClock()), &frames_, nullptr);
  if (loaded_) drawMap(render);

  RectList clip;
  clip.addRect(whole);
  DrawContext* context = render.createDrawContext(back, clip, Point(0, 0));
  FontHolder large{largeFont_ ? largeFont_ : normalFont_};
  FontHolder normal{normalFont_};
  render.drawText(context, &large, titleText + "  " + versionText, Point(16, 14), ColorVector{0.9f, 0.78f, 0.29f});
  render.drawText(context, &normal,
                  "The menus are not built yet: this is the sample map, drawn by the renderer.",
                  Point(16, 44), ColorVector{0.77f, 0.77f, 0.77f});
  render.drawText(context, &normal, "Press Escape or close the window to quit.", Point(16, whole.bottom - 24),
                  ColorVector{0.77f, 0.77f, 0.77f});
  delete context;
  display.unlockBackBuffer();
}
