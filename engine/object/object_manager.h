#pragma once
// The base of the global manager objects: a create/destroy pair called by the
// application frame in its start-up and shutdown order, a created flag that
// other managers read, and a list of registered device objects, each holding
// one reference.

#include <list>
#include <vector>

#include "engine/object/object.h"
#include "engine/string/string.h"

class ObjectManager {
 public:
  ObjectManager() = default;
  ObjectManager(const ObjectManager&) = delete;
  ObjectManager& operator=(const ObjectManager&) = delete;
  // Releases the objects still registered, the last registered first.
  virtual ~ObjectManager();

  virtual String className() const { return "ObjectManager"; }
  virtual bool create() = 0;
  virtual void destroy() = 0;

  // Null is ignored; otherwise the object is retained and appended.
  virtual void addDevice(Object* device);
  // Every entry that points at the object is released and unlinked.
  virtual void removeDevice(Object* device);
  // The registered objects in order, without taking references.
  virtual void getDevices(std::vector<Object*>& out) const;

  bool created = false;

 protected:
  std::list<Object*> devices;
};
