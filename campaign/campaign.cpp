#include "campaign/campaign.h"

#include <algorithm>

#include "engine/file/string_file.h"
#include "engine/math/saturating.h"
#include "engine/stream/binary_stream.h"
#include "game/entity/entity.h"
#include "game/entity/entity_registry.h"
#include "game/world/world.h"

Campaign* theCampaign = nullptr;

Campaign* campaignInPlay() {
  return theCampaign != nullptr && theCampaign->playsMission() ? theCampaign : nullptr;
}

namespace {

// The generator's 15-bit draws span 32768 values.
constexpr std::int64_t drawSpan = 32768;

// The point in [0, total) that a draw picks. A total the draws span is taken
// as the remainder; a larger one (weights that add up past 32767) is scaled
// onto the draws' range instead, so that every member can be met: taken as
// the remainder, a draw would never reach the members past the 32768th
// unit of weight, and a group whose first member weighs that much would
// always bring the same one.
std::int64_t pickPoint(std::int32_t draw, std::int64_t total) {
  if (total <= drawSpan) return draw % total;
  return static_cast<std::int64_t>(static_cast<__int128>(draw) * total / drawSpan);
}

}  // namespace

Campaign::Campaign() {
  World::clearCampaignVariables = [] {
    if (theCampaign != nullptr) theCampaign->variables.clear();
  };
}

Campaign::~Campaign() { destroy(); }

void Campaign::destroy() {
  for (File* file : characters) file->release();
  characters.clear();
}

bool Campaign::storeEntity(EntityHandle handle) {
  if (!handle.isValid() || handle.isNull()) return false;
  auto* file = new StringFile;
  bool written = false;
  {
    BOStream output(true, file);
    written = writeEntityFile(output, handle);
  }
  // A character that could not be written stays where it is: taking it out
  // of the World would lose it.
  if (!written) {
    file->release();
    return false;
  }
  characters.push_back(file);
  handle.get()->destroy();
  return true;
}

std::int32_t Campaign::findGroup(const String& name) const {
  for (std::size_t i = 0; i < groups.size(); ++i)
    if (groups[i].name == name) return static_cast<std::int32_t>(i);
  return -1;
}

std::int32_t Campaign::drawGroupEntities(const String& name, std::vector<String>& out) {
  const std::int32_t index = findGroup(name);
  if (index < 0 || theWorld == nullptr) return 0;
  const EncounterGroup& group = groups[static_cast<std::size_t>(index)];
  if (group.entityFiles.empty()) return 0;
  Random& random = theWorld->random;
  // A count from a damaged campaign file (no number, or beyond what a
  // World holds) draws no more names than a World has entities: past
  // that, every name would only fail to find a place.
  const std::int32_t n = std::min(truncateSaturated(random.range(group.minimum, group.maximum)),
                                  static_cast<std::int32_t>(World::maxEntities));
  std::int64_t total = 0;
  for (std::size_t i = 0; i < group.entityFiles.size(); ++i)
    total += i < group.weights.size() ? std::max(group.weights[i], 0) : 0;
  std::int32_t added = 0;
  for (std::int32_t k = 0; k < n; ++k) {
    if (total <= 0) break;
    const std::int64_t r = pickPoint(random.draw(), total);
    std::int64_t running = 0;
    for (std::size_t i = 0; i < group.entityFiles.size(); ++i) {
      running += i < group.weights.size() ? std::max(group.weights[i], 0) : 0;
      if (running > r) {
        out.push_back(group.entityFiles[i]);
        ++added;
        break;
      }
    }
  }
  return added;
}

void Campaign::thinEncounterInventory(EntityHandle handle) {
  if (theWorld == nullptr || !handle.isValid()) return;
  Random& random = theWorld->random;
  // The checked item list: a link that is no item (damaged data) is neither
  // drawn for nor destroyed here.
  EntityHandleList items = handle.get()->getItems();
  const std::int32_t g = random.draw() % 100;
  for (EntityHandle& item : items) {
    const std::int32_t m = random.draw() % 100;
    Entity* entity = item.get();
    const std::int32_t count = entity->getCount();
    if (m <= g) {
      if (count >= 2) entity->setCount(static_cast<std::int32_t>(static_cast<std::int64_t>(count) * m / 100));
    } else {
      entity->setCount(0);
    }
    if (entity->getCount() < 1) entity->destroy();
  }
}
