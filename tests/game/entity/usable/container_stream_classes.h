#pragma once
// The classes of the fuzz target container_stream, by its first byte: the
// container with its inline inventory, and the generic items, keys and
// datatapes it may hold.

#include <vector>

#include "game/entity/collectable/datatape.h"
#include "game/entity/collectable/generic_item.h"
#include "game/entity/usable/container.h"

namespace container_test {

inline const std::vector<Entity::ClassType*>& containerStreamClasses() {
  static const std::vector<Entity::ClassType*> classes{&Container::classType, &GenericItem::classType,
                                                       &Keys::classType, &Datatape::classType};
  return classes;
}

}  // namespace container_test
