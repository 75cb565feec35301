/*
 * Builds two chests and the stacks inside them; the second is locked, and a key with its tag lies
 * in the first. Each stack is made or loaded and then stowed at once, and the first refusal ends
 * the work with false. The datatape in the locker finds its words through a label shared with the
 * text lines.
 */
#include "tools/keztool/sample_containers.h"

#include "game/entity/collectable/datatape.h"
#include "game/entity/collectable/generic_item.h"
#include "game/entity/entity_registry.h"
#include "game/entity/usable/container.h"
#include "game/world/world.h"
#include "tools/keztool/sample_entities.h"
#include "tools/keztool/sample_sprites.h"

namespace {

Container& placeChest(const char* name, const char* sprite, const char* sounds, const Vec3& at) {
  auto& chest = *static_cast<Container*>(Container::classType.create(true));
  chest.displayName = name;
  chest.soundType = sounds;
  chest.maximumWeight = 100;
  chest.position = at;
  chest.setSprite(sprite);
  chest.setState(Container::stateClosed);
  chest.updateMapPosition();
  return chest;
}

// Puts the stack into the chest, past the weight test.
bool stow(Container& chest, Entity& stack) {
  // The whole count is passed, and only an answer with no flag set counts as stowed. The handle is
  // there for the call and is not read.
  EntityHandle out;
  return chest.addItem(stack.handle, out, stack.getCount(), true).flags == 0;
}

template <class T>
T& makeStack(const char* name, std::int32_t count, float weight) {
  auto& made = *static_cast<T*>(T::classType.create(true));
  made.displayName = name;
  made.count = count;
  made.weight = weight;
  return made;
}

}  // namespace

std::vector<std::string> sampleDatatapeTexts() {
  return {
      "title_sample_log = \"Quartermaster's log\"",
      "sample_log = \"The Raiders' scouts were counted at four. The locker key stays in the supply chest.\""};
}

// On false, nothing made so far is removed again.
bool placeSampleContainers(World&) {
  Container& supplies =
      placeChest("Supply Chest", sampleMetalChestSpritePath, "metalChest", Vec3{67.0f, 0.25f, 64.0f});
  Container& locker =
      placeChest("Locker", sampleWoodenChestSpritePath, "woodenChest", Vec3{67.0f, 0.25f, 66.0f});
  locker.tagName = "sample_locker";
  locker.locked = true;
  locker.lockable = true;
  locker.chanceToUnlock = 40;
  locker.updateMapPosition();

  // The supply chest: rounds, scrap, rations and the locker's key.
  EntityHandle rounds = loadEntityFile(sampleBallRounds);
  // The null test must come first, as the handle is dereferenced right after it.
  if (rounds.isNull() || !stow(supplies, *rounds.get())) return false;
  if (!stow(supplies, makeStack<GenericItem>("Scrap", 6, 0.5f))) return false;
  if (!stow(supplies, makeStack<GenericItem>("Rations", 3, 0.25f))) return false;
  auto& key = makeStack<Keys>("Locker Key", 1, 0.0f);
  // The same tag as the locker's; change both together.
  key.tagName = "sample_locker";
  if (!stow(supplies, key)) return false;

  // The locker: the quartermaster's datatape.
  auto& tape = makeStack<Datatape>("Datatape", 1, 0.1f);
  // Must match the key in sampleDatatapeTexts(), where the title has the same label behind
  // "title_".
  tape.textLabel = "sample_log";
  return stow(locker, tape);
}
