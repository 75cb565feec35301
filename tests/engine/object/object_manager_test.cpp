/*
 * Checks how a manager holds references to the devices in its list, using devices that write their
 * id into a vector when they die. Adding takes one reference for each entry, and removal or the
 * manager's destruction gives it back, so the counts and the order of deaths show who still owns
 * what. The vector is declared before the manager in each test, because devices may die with the
 * manager and still write to it.
 */
#include "engine/object/object_manager.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records the order in which objects die.
struct Device : Object {
  Device(int id, std::vector<int>* deaths) : id(id), deaths(deaths) {}
  ~Device() override { deaths->push_back(id); }
  int id;
  std::vector<int>* deaths;
};

// Gives the two virtual functions bodies that do nothing, so the tests see the handling of the
// list alone.
struct TestManager : ObjectManager {
  bool create() override { return true; }
  void destroy() override {}
};

TEST(ObjectManager, AddIgnoresNullAndRetains) {
  std::vector<int> deaths;
  TestManager manager;
  manager.addDevice(nullptr);
  // The made-up pointer proves that getDevices clears the vector before filling it. It is never
  // followed.
  std::vector<Object*> devices{reinterpret_cast<Object*>(1)};
  manager.getDevices(devices);
  EXPECT_TRUE(devices.empty());

  auto* device = new Device(1, &deaths);
  manager.addDevice(device);
  // One reference is the test's own, the other the manager's.
  EXPECT_EQ(device->referenceCount(), 2);
  manager.getDevices(devices);
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0], device);
  EXPECT_EQ(device->referenceCount(), 2);  // listing takes no reference
  device->release();
  EXPECT_TRUE(deaths.empty());
}

TEST(ObjectManager, RemoveUnregisteredChangesNothing) {
  std::vector<int> deaths;
  TestManager manager;
  auto* registered = new Device(1, &deaths);
  auto* stranger = new Device(2, &deaths);
  manager.addDevice(registered);
  manager.removeDevice(stranger);
  // Removing a device that is not in the list must not release it: the only reference here is the
  // test's.
  EXPECT_EQ(stranger->referenceCount(), 1);
  std::vector<Object*> devices;
  manager.getDevices(devices);
  EXPECT_EQ(devices.size(), 1u);
  stranger->release();
  registered->release();
}

TEST(ObjectManager, DoubleRegistrationIsRemovedTwice) {
  std::vector<int> deaths;
  TestManager manager;
  auto* device = new Device(1, &deaths);
  manager.addDevice(device);
  manager.addDevice(device);
  // Each registration takes a reference of its own: 1 from new and 2 from the manager. One removal
  // takes off both entries and gives both back, leaving 1.
  EXPECT_EQ(device->referenceCount(), 3);
  manager.removeDevice(device);
  EXPECT_EQ(device->referenceCount(), 1);
  std::vector<Object*> devices;
  manager.getDevices(devices);
  EXPECT_TRUE(devices.empty());
  device->release();
  EXPECT_EQ(deaths, std::vector<int>{1});
}

TEST(ObjectManager, DestructionReleasesInReverseOrder) {
  std::vector<int> deaths;
  {
    TestManager manager;
    EXPECT_FALSE(manager.created);
    EXPECT_EQ(manager.className(), "ObjectManager");
    for (int id = 1; id <= 3; ++id) {
      auto* device = new Device(id, &deaths);
      manager.addDevice(device);
      device->release();  // the manager holds the only reference now
    }
    EXPECT_TRUE(deaths.empty());
  }
  EXPECT_EQ(deaths, (std::vector<int>{3, 2, 1}));
}

// A device whose destructor changes the manager it was registered with, as
// a window leaving the event manager takes its companions along.
struct Owner : Device {
  Owner(int id, std::vector<int>* deaths, ObjectManager* manager) : Device(id, deaths), manager(manager) {}
  ~Owner() override {
    manager->removeDevice(companion);
    // By now the manager must have taken this object off its list. If it were still there, this
    // call would release an object that is already being destroyed.
    manager->removeDevice(this);
    manager->addDevice(newcomer);
  }
  ObjectManager* manager;
  Object* companion = nullptr;
  Object* newcomer = nullptr;
};

TEST(ObjectManager, RemovalSurvivesADestructorThatChangesTheManager) {
  std::vector<int> deaths;
  TestManager manager;
  auto* owner = new Owner(1, &deaths, &manager);
  auto* companion = new Device(2, &deaths);
  auto* newcomer = new Device(3, &deaths);
  auto* bystander = new Device(4, &deaths);
  owner->companion = companion;
  owner->newcomer = newcomer;
  // The newcomer is not added here, so the test keeps its own reference to it and has to release
  // it at the end.
  for (Object* device : std::vector<Object*>{owner, companion, bystander}) {
    manager.addDevice(device);
    device->release();  // the manager holds the only reference
  }
  manager.removeDevice(owner);
  // The body of ~Owner runs before ~Device records the owner's own id, so 2 comes before 1.
  EXPECT_EQ(deaths, (std::vector<int>{2, 1}));  // the companion goes inside the owner's destructor
  std::vector<Object*> devices;
  manager.getDevices(devices);
  EXPECT_EQ(devices, (std::vector<Object*>{bystander, newcomer}));
  // One reference is the test's; the manager took the other inside the owner's destructor.
  EXPECT_EQ(newcomer->referenceCount(), 2);
  newcomer->release();
}

}  // namespace
