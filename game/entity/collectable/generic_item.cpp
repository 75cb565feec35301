#include "game/entity/collectable/generic_item.h"

#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"

GenericItem::ClassTypeGenericItem GenericItem::classType;
Keys::ClassTypeKeys Keys::classType;

namespace {

const ClassRegistration genericItemRegistration(GenericItem::classType);
const ClassRegistration keysRegistration(Keys::classType);

}  // namespace

// Referenced by the linker so that the classes register in every program
// that links the items.
extern "C" const int kezGenericItemClassLinked = 1;

Entity* GenericItem::ClassTypeGenericItem::create(bool addToWorld) const {
  return finishCreate(new GenericItem, addToWorld);
}

std::uint32_t GenericItem::ClassTypeGenericItem::getFlags() const { return entityClassFlags("GenericItem"); }

GenericItem::GenericItem() { className = "GenericItem"; }

Entity* Keys::ClassTypeKeys::create(bool addToWorld) const { return finishCreate(new Keys, addToWorld); }

std::uint32_t Keys::ClassTypeKeys::getFlags() const { return entityClassFlags("Keys"); }

Keys::Keys() { className = "Keys"; }

ActionResult Keys::use(EntityHandle user, EntityHandle target) {
  Entity* lock = target.get();
  // A key used on a key (or on itself) would hand the use straight back,
  // and the two would pass it between them without end: a key is no lock.
  if (lock->isKey()) {
    ActionResult result = ActionResult::success();
    result.thing = target;
    result.flags |= ActionResult::DoesNothing;
    return result;
  }
  return lock->use(user, handle);
}
