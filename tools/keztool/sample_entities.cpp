#include "tools/keztool/sample_entities.h"

#include <system_error>

#include "engine/file/manager/file_manager.h"
#include "game/core/game_data.h"
#include "game/core/sprite_set_rules.h"
#include "game/entity/actor/actor.h"
#include "game/entity/entity_registry.h"
#include "game/entity/unusable/light.h"
#include "game/net/client.h"
#include "game/world/world.h"
#include "tools/keztool/sample_world.h"

bool writeSampleEntities(const std::filesystem::path& core) {
  std::error_code error;
  std::filesystem::create_directories(core / "entities", error);
  if (error) return false;
  const MountedFolder mounted(core);
  OwnWorld scope;

  // A warm lamp that reaches five metres.
  auto* light = static_cast<Light*>(Light::classType.create(true));
  light->displayName = "Sample Light";
  light->internalName = "sample_light";
  light->radius = 5.0f;
  light->color1 = ColorVector{1.0f, 0.85f, 0.6f};
  // A file is a template: it carries no think time of this World's clock.
  light->setNextEngineThink(0.0f);
  const bool lightSaved = saveEntityFile("entities/sample_light.ent", light->handle);
  light->destroy();
  if (!lightSaved) return false;

  // A character of the race "KEZ" for the human player, with a tinted skin
  // and team colour, in the sprite file the sprite-set rules give a male of
  // its type without armour (the sample character sprite). It starts as a
  // new character of its race, with its hit points and action points full.
  gameData.create();
  auto* tribal = static_cast<Actor*>(Actor::classType.create(true));
  tribal->displayName = "Tribal";
  tribal->internalName = "sample_tribal";
  tribal->itemType = "KEZ";
  tribal->playerIndex = 1;
  tribal->resetForRace();
  tribal->attributes.recompute();
  tribal->status.hitPoints = tribal->attributes.effective.derived[Derived::maxHitPoints];
  tribal->status.actionPoints =
      static_cast<float>(tribal->attributes.effective.derived[Derived::maxActionPoints]);
  tribal->setSprite(characterSpritePath("Male", tribal->itemType, "None"));
  tribal->remaps[BaseEntity::SkinRemap] = ColorRemap{ColorVector{0.85f, 0.65f, 0.5f}, 0.4f, 0.0f};
  tribal->remaps[BaseEntity::TeamRemap] = ColorRemap{ColorVector{0.2f, 0.4f, 1.0f}, 0.6f, 0.0f};
  tribal->setNextEngineThink(0.0f);
  tribal->setNextGameThink(0);
  bool saved = saveEntityFile("entities/sample_tribal.ent", tribal->handle);

  // The squad choice of network games offers the 18 demo characters, and a
  // campaign starts with its own character: the same tribal under their
  // names, of no player until they are spawned.
  tribal->playerIndex = 0;
  std::filesystem::create_directories(core / "entities/special/multiplayer_demo_chars", error);
  std::filesystem::create_directories(core / "entities/characters/demo", error);
  if (error) saved = false;
  for (std::size_t i = 0; saved && i < demoCharacterCount; ++i) {
    String name = demoCharacterFiles[i];
    tribal->displayName = name.substr(0, name.length() - 4);
    saved = saveEntityFile(String(demoCharacterFolder) + demoCharacterFiles[i], tribal->handle);
  }
  tribal->displayName = "Wanderer";
  if (saved) saved = saveEntityFile(sampleCampaignCharacter, tribal->handle);
  tribal->destroy();
  return saved;
}
