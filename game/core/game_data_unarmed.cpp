// The unarmed-attack selection for an entity: its race, level, unarmed skill,
// strength and agility against the punch or kick table.

#include "game/core/attributes.h"
#include "game/core/game_data.h"
#include "game/entity/entity.h"
#include "game/world/world.h"

std::int32_t GameData::getPunchIndex(EntityHandle entity) const {
  return unarmedIndex(entity, punchTable, punchEntities);
}

std::int32_t GameData::getKickIndex(EntityHandle entity) const {
  return unarmedIndex(entity, kickTable, kickEntities);
}

std::int32_t GameData::unarmedIndex(EntityHandle entity, const IntTable& table,
                                    const std::vector<String>& entityNames) const {
  Entity* e = entity.get();
  UnarmedQuery query;
  query.race = e->getRace();
  query.displayName = e->getDisplayName();
  query.level = e->getExperienceLevel();
  const Attributes& attributes = e->getAttributes();
  query.unarmed = attributes.skills[Skills::unarmed];
  query.strength = attributes.stats[Stats::strength];
  query.agility = attributes.stats[Stats::agility];
  return selectUnarmed(table, entityNames, query);
}
