/*
 * Checks the reference count that decides when an Object is deleted, both by hand and through
 * ObjectRef. Probes add to a counter when they are destroyed, so a test can tell a deletion from a
 * mere release.
 */
#include "engine/object/object.h"

#include <gtest/gtest.h>

namespace {

// Counts destructions so tests can see exactly when the last release deletes.
struct Probe : Object {
  explicit Probe(int* deaths) : deaths(deaths) {}
  ~Probe() override { ++*deaths; }
  String className() const override { return "Probe"; }
  int* deaths;
};

struct DerivedProbe : Probe {
  using Probe::Probe;  // no className of its own: answers its base's name
};

TEST(Object, CountStartsAtOneAndLastReleaseDeletes) {
  int deaths = 0;
  auto* probe = new Probe(&deaths);
  EXPECT_EQ(probe->referenceCount(), 1);
  EXPECT_EQ(probe->retain(), 2);
  EXPECT_EQ(probe->release(), 1);
  EXPECT_EQ(deaths, 0);
  // The call answers 0 although the object is already gone, so the result cannot be read from the
  // object after deletion.
  EXPECT_EQ(probe->release(), 0);
  EXPECT_EQ(deaths, 1);
}

TEST(Object, ClassNameIsTheNearestOverride) {
  int deaths = 0;
  Object plain;
  Probe probe(&deaths);
  DerivedProbe derived(&deaths);
  EXPECT_EQ(plain.className(), "Object");
  EXPECT_EQ(probe.className(), "Probe");
  EXPECT_EQ(derived.className(), "Probe");
  EXPECT_EQ(plain.memoryUsage(), 0u);
  EXPECT_FALSE(plain.isPinned());
}

TEST(Object, ObjectRefReleasesOnDestructionAndReset) {
  int deaths = 0;
  {
    // ObjectRef takes over the reference that new created without adding one, so with the copy the
    // count is 2, not 3.
    ObjectRef ref(new Probe(&deaths));
    ObjectRef copy = ref;
    EXPECT_EQ(ref->referenceCount(), 2);
    copy.reset();
    EXPECT_FALSE(copy);
    EXPECT_EQ(ref->referenceCount(), 1);
    EXPECT_EQ(deaths, 0);
  }
  EXPECT_EQ(deaths, 1);

  ObjectRef ref(new Probe(&deaths));
  ref.reset(new Probe(&deaths));
  // One death comes from the block above and one from the probe that reset replaced.
  EXPECT_EQ(deaths, 2);
  ref = ref;  // self-assignment keeps the object alive
  EXPECT_EQ(ref->referenceCount(), 1);
}

}  // namespace
