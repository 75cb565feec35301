// Reads arbitrary bytes as the tagged record of a container (its inventory
// inline, each stack an entity file of its own) or of one of the items it
// may hold, in a World of its own. The first byte chooses the class (see
// containerStreamClasses), the second the user: within reach (bit 0), its
// lockpick skill (the rest). A container must come out closed or opened
// as its "Is Open" says, lockable when locked, and then bear a use, a
// lockpick, an item put in and taken out, a script's switching and the
// end of its sequences; an item bears a use on a container.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/report/error_record.h"
#include "game/core/attributes.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/game/entity/usable/container_stream_classes.h"
#include "tests/game/entity/usable/usable_fixture.h"
#include "tests/support/item_fixtures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > (1u << 20)) return 0;
  warningRecord.handler = fuzz::quiet;
  {
    usable_test::UsableWorld w;
    // The stored stacks of an inventory are read in a game played alone.
    w.world().singlePlayer = 1;
    const auto& classes = container_test::containerStreamClasses();
    Entity* object = classes[data[0] % classes.size()]->create(true);
    usable_test::placeOnMap(*object);
    const bool read =
        item_test::readTagged(*object, std::string(reinterpret_cast<const char*>(data) + 2, size - 2));
    object->postLoad();
    usable_test::UsingActor& user = usable_test::UsingActor::make(1);
    user.inReach = (data[1] & 1u) == 0;
    user.attributes.skills[Skills::lockpick] = data[1] >> 1;
    auto* chest = dynamic_cast<Container*>(object);
    if (chest == nullptr) {
      chest = static_cast<Container*>(Container::classType.create(true));
      usable_test::placeOnMap(*chest);
    } else if (read) {
      fuzz::check(!chest->locked || chest->lockable);
      fuzz::check(chest->state == Container::stateOpened
                      ? chest->open && chest->activated
                      : chest->state == Container::stateClosed && !chest->open && !chest->activated);
    }
    fuzz::check(chest->use(user.handle, EntityHandle()).thing == chest->handle || !user.inReach);
    fuzz::check(chest->applySkill("lockpick", user.handle, EntityHandle()).thing == chest->handle);
    EntityHandle in;
    Entity* stone = GenericItem::classType.create(true);
    if (chest->addItem(stone->handle, in, 1, false).flags == 0) {
      fuzz::check(chest->holdsItem(in));
      EntityHandle out;
      chest->transferItem(in, out, 1);
      if (out.isValid()) out.get()->destroy();
    } else {
      stone->destroy();
    }
    for (const EntityHandle& held : chest->getItems()) (void)held;
    chest->setActivated(true);
    chest->onSequenceEnd();
    chest->setActivated(false);
    chest->onSequenceEnd();
    if (object != chest) object->use(user.handle, chest->handle);
    chest->refreshInventory();
    chest->destroy();
  }
  return 0;
}
