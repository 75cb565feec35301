// Reads arbitrary bytes as the tagged record of a usable object in a World
// of its own, files it (postLoad), then has a character use it once; a
// science switch also gets a science skill use. The first byte chooses the
// class (see usableStreamClasses), the second the user: its player (bits 0
// and 1, 1 to 3) and whether it is within reach (bit 2). A second switch of
// the same tag stands beside it, so that switches sharing a tag must still
// end their passing-on. Every answer must name the object it came from.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/report/error_record.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/game/entity/usable/usable_fixture.h"
#include "tests/support/item_fixtures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > (1u << 20)) return 0;
  warningRecord.handler = fuzz::quiet;
  {
    usable_test::UsableWorld w;
    usable_test::AlarmListener& controller = usable_test::AlarmListener::make();
    w.world().players[1].controller = controller.handle;
    const auto& classes = usable_test::usableStreamClasses();
    Entity* object = classes[data[0] % classes.size()]->create(true);
    usable_test::placeOnMap(*object);
    item_test::readTagged(*object, std::string(reinterpret_cast<const char*>(data) + 2, size - 2));
    object->postLoad();
    Switch& partner = w.makeSwitch("");
    partner.tagName = object->getTagName();
    partner.postLoad();

    usable_test::UsingActor& user = usable_test::UsingActor::make(1 + (data[1] & 3u) % 3);
    user.inReach = (data[1] & 4u) == 0;
    user.attributes.skills[Skills::science] = 90;
    // Every object that answers a use names itself; the plain Usable base
    // has no use of its own and answers the Entity's empty result.
    const ActionResult used = object->use(user.handle, EntityHandle());
    fuzz::check(&object->getClassType() == &Usable::classType || used.thing == object->handle);
    if (object->acceptsSkill("science"))
      fuzz::check(object->applySkill("science", user.handle, EntityHandle()).thing == object->handle);
    object->canHear(user.handle);
    object->setActivated(true);
  }
  return 0;
}
