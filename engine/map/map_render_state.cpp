// The scene render's state: its creation with the map's reset, its end with
// the map's clear, the pool of draw records, and the lighting parameters
// whose change relights everything.

#include "engine/map/map_render_state.h"

#include "engine/map/map_manager.h"
#include "engine/time/clock.h"

Point mapFocusScreen;

namespace {

constexpr std::size_t recordsPerBlock = 256;

}  // namespace

MapRenderState::~MapRenderState() {
  // A record stands in both lists while the preparation runs; each goes
  // once.
  for (ObjectDrawRecord* record : previousRecords)
    if (record != nullptr && record->lastFrame != frameCounter) deleteRecord(record);
  for (ObjectDrawRecord* record : records)
    if (record != nullptr) deleteRecord(record);
}

ObjectDrawRecord* MapRenderState::newRecord() {
  if (free_.empty()) {
    blocks_.push_back(std::make_unique<ObjectDrawRecord[]>(recordsPerBlock));
    ObjectDrawRecord* block = blocks_.back().get();
    for (std::size_t i = recordsPerBlock; i-- > 0;) free_.push_back(&block[i]);
  }
  ObjectDrawRecord* record = free_.back();
  free_.pop_back();
  *record = ObjectDrawRecord{};
  return record;
}

void MapRenderState::deleteRecord(ObjectDrawRecord* record) {
  if (record->object != nullptr && record->object->backLink == record) record->object->backLink = nullptr;
  record->object = nullptr;
  free_.push_back(record);
}

void MapManager::createRenderState() {
  destroyRenderState();
  renderState = new MapRenderState;
  const std::uint64_t now = millisecondSource != nullptr ? millisecondSource() : millisecondClock();
  renderState->clock = now;
  renderState->time = static_cast<float>(now) * 0.001f;
  animationCounter = 0;
}

void MapManager::destroyRenderState() {
  delete renderState;
  renderState = nullptr;
}

void MapManager::setLight0(const ColorVector& colour) {
  if (colour.r == ambient.r && colour.g == ambient.g && colour.b == ambient.b) return;
  ambient = colour;
  if (renderState != nullptr) renderState->relightAll = 1;
}

void MapManager::setLight1(const ColorVector& colour) {
  if (colour.r == sunColour.r && colour.g == sunColour.g && colour.b == sunColour.b) return;
  sunColour = colour;
  if (renderState != nullptr) renderState->relightAll = 1;
}
