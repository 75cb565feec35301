#include "engine/object/object_manager.h"

#include <iterator>

ObjectManager::~ObjectManager() {
  while (!devices.empty()) {
    Object* last = devices.back();
    devices.pop_back();
    last->release();
  }
}

void ObjectManager::addDevice(Object* device) {
  if (!device) return;
  device->retain();
  devices.push_back(device);
}

void ObjectManager::removeDevice(Object* device) {
  // Every entry is unlinked before the first release: the last release runs
  // the object's destructor, which may add or remove devices of this very
  // manager, and must find a list that no walk of ours still points into.
  std::list<Object*> removed;
  for (auto it = devices.begin(); it != devices.end();) {
    auto next = std::next(it);
    if (*it == device) removed.splice(removed.end(), devices, it);
    it = next;
  }
  for (Object* object : removed) object->release();
}

void ObjectManager::getDevices(std::vector<Object*>& out) const {
  out.assign(devices.begin(), devices.end());
}
