#include "engine/object/object_manager.h"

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
  for (auto it = devices.begin(); it != devices.end();) {
    if (*it == device) {
      it = devices.erase(it);
      device->release();
    } else {
      ++it;
    }
  }
}

void ObjectManager::getDevices(std::vector<Object*>& out) const {
  out.assign(devices.begin(), devices.end());
}
