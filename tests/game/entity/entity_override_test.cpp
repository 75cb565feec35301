// The entity-path override (an entity's own file read over it again) and
// clones: the old absolute prefix cut off and reported once, paths that
// would leave the data folders refused, files of another class left
// alone, the entity's own EntPath never replaced, the override flag back
// on every way out; clones found by their tag, never of off-map entities.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/entity/entity_registry.h"
#include "game/entity/estream.h"
#include "tests/game/world/world_fixtures.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/entity_fixtures.h"
#include "tests/support/little_endian.h"
#include "tests/support/report_capture.h"

namespace entity_test {
namespace {

// A scene with a holder file in the data tree, written from a holder of
// value 11 whose stored EntPath names some other file.
struct OverrideScene {
  OverrideScene() {
    Holder& source = makeHolder();
    source.value = 11;
    source.displayName = "From File";
    source.entPath = "entities/elsewhere.ent";
    tree.write("entities/holder.ent", entityFileBytes(source.handle));
    source.destroy();
    Entity* pouch = Pouch::classType.create(true);
    tree.write("entities/pouch.ent", entityFileBytes(pouch->handle));
    pouch->destroy();
  }
  WorldScope scope;
  DataTree tree;
};

TEST(EntityOverride, TheFileIsReadOverTheEntityButNeverItsEntPath) {
  OverrideScene scene;
  Holder& holder = makeHolder();
  holder.value = 2;
  holder.entPath = "entities/holder.ent";
  ReportCapture warnings;
  applyEntityPathOverride(&holder);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(holder.displayName, "From File");
  // A placement's own fields stay as placed.
  EXPECT_EQ(holder.value, 2);
  EXPECT_EQ(holder.entPath, "entities/holder.ent");
  EXPECT_EQ(holder.overridden, 1);
}

// The file's entity was made somewhere else: the placed entity stays where
// it stands, in the map and out of it.
TEST(EntityOverride, ThePlacedEntityKeepsItsPosition) {
  OverrideScene scene;
  for (const bool filed : {false, true}) {
    SCOPED_TRACE(filed);
    Holder& holder = makeHolder();
    holder.entPath = "entities/holder.ent";
    holder.position = Vec3{62.0f, 0.25f, 40.0f};
    if (filed) holder.updateMapPosition();
    const MapBox box = holder.box;
    applyEntityPathOverride(&holder);
    EXPECT_EQ(holder.displayName, "From File");
    EXPECT_EQ(holder.position, (Vec3{62.0f, 0.25f, 40.0f}));
    EXPECT_EQ(holder.box, box);
  }
}

TEST(EntityOverride, NothingHappensWithoutAnEntPath) {
  OverrideScene scene;
  Holder& holder = makeHolder();
  applyEntityPathOverride(&holder);
  EXPECT_EQ(holder.overridden, 0);
}

TEST(EntityOverride, EveryWayOutReportsAndPutsTheFlagBack) {
  OverrideScene scene;
  scene.tree.write("entities/bad.ent", "<entitx>");
  // A file that reads up to its damage would set every later field to its
  // default: a file cut short, and one whose block has another tag.
  const std::string whole = scene.tree.read("entities/holder.ent");
  scene.tree.write("entities/cut.ent", whole.substr(0, whole.size() - 3));
  scene.tree.write(
      "entities/no_block.ent",
      little_endian::ByteBuilder().header("<entity>", 2).string("TestHolder").header("<esx>", 1).bytes() +
          whole.substr(whole.find("<esh>") + 8));
  scene.tree.write("maps/holder.ent", scene.tree.read("entities/holder.ent"));
  scene.tree.write("entities/items/holder.ent", scene.tree.read("entities/holder.ent"));
  struct Case {
    const char* entPath;
    std::vector<std::string> reports;  // in order, after "TestHolder: Name: "
    bool read;                         // the file's fields were read
    const char* entPathAfter;
  };
  const Case cases[] = {
      // The old absolute prefix: cut off and reported once, then read.
      {"/c:/kez/core/entities/holder.ent",
       {"entPath being stripped: /c:/kez/core/entities/holder.ent"},
       true,
       "entities/holder.ent"},
      // Any other absolute path, or "..", never opens anything.
      {"/d:/kez/data/entities/holder.ent",
       {"Invalid entity path: /d:/kez/data/entities/holder.ent"},
       false,
       "/d:/kez/data/entities/holder.ent"},
      {"entities/../entities/holder.ent",
       {"Invalid entity path: entities/../entities/holder.ent"},
       false,
       "entities/../entities/holder.ent"},
      {"/c:/kez/core/../holder.ent",
       {"entPath being stripped: /c:/kez/core/../holder.ent", "Invalid entity path: ../holder.ent"},
       false,
       "../holder.ent"},
      // Another data folder is reported, and still read.
      {"maps/holder.ent", {"Invalid entity path: maps/holder.ent"}, true, "maps/holder.ent"},
      // A folder below "entities" is one of them, named with either
      // separator, as every data path may be.
      {"entities/items/holder.ent", {}, true, "entities/items/holder.ent"},
      {"entities\\items\\holder.ent", {}, true, "entities\\items\\holder.ent"},
      {"entities/missing.ent", {"File does not exist: entities/missing.ent"}, false, "entities/missing.ent"},
      {"entities/bad.ent", {"Invalid file format: entities/bad.ent"}, false, "entities/bad.ent"},
      {"entities/cut.ent", {"Invalid file format: entities/cut.ent"}, false, "entities/cut.ent"},
      {"entities/no_block.ent",
       {"Invalid file format: entities/no_block.ent"},
       false,
       "entities/no_block.ent"},
  };
  for (const bool before : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.entPath) + (before ? " (flag set)" : ""));
      Holder& holder = makeHolder();
      holder.displayName = "Name";
      holder.value = 2;
      holder.entPath = c.entPath;
      RecordingHandler screen(scene.scope.world);
      ReportCapture warnings;
      entityOverride = before;
      applyEntityPathOverride(&holder);
      EXPECT_EQ(entityOverride, before);
      entityOverride = false;
      ASSERT_EQ(warnings.count(), c.reports.size());
      ASSERT_EQ(screen.lines.size(), c.reports.size());
      for (std::size_t i = 0; i < c.reports.size(); ++i) {
        const std::string text = "TestHolder: Name: " + c.reports[i];
        EXPECT_EQ(screen.lines[i].text, text);
        EXPECT_EQ(screen.lines[i].speaker, holder.handle);
        EXPECT_NE(warnings.texts()[i].find(text), std::string::npos);
      }
      EXPECT_EQ(holder.displayName, c.read ? "From File" : "Name");
      EXPECT_EQ(holder.entPath, c.entPathAfter);
    }
  }
}

// Entity files of the old version 1 are still read over the entity; a
// version the game never wrote, before 1 or past 2, is refused and leaves
// the entity as placed.
TEST(EntityOverride, AFileOfTheOldVersionIsReadAndOneOfAnUnknownVersionRefused) {
  OverrideScene scene;
  const std::string whole = scene.tree.read("entities/holder.ent");
  const std::string current = little_endian::ByteBuilder().header("<entity>", 2).bytes();
  ASSERT_EQ(whole.compare(0, current.size(), current), 0);
  struct Case {
    std::int32_t version;
    bool read;
  };
  for (const Case c : {Case{1, true}, Case{2, true}, Case{0, false}, Case{3, false}, Case{12, false}}) {
    SCOPED_TRACE(c.version);
    scene.tree.write(
        "entities/versioned.ent",
        little_endian::ByteBuilder().header("<entity>", c.version).bytes() + whole.substr(current.size()));
    Holder& holder = makeHolder();
    holder.displayName = "Name";
    holder.value = 2;
    holder.entPath = "entities/versioned.ent";
    RecordingHandler screen(scene.scope.world);
    ReportCapture warnings;
    applyEntityPathOverride(&holder);
    EXPECT_FALSE(entityOverride);
    EXPECT_EQ(holder.displayName, c.read ? "From File" : "Name");
    EXPECT_EQ(holder.value, 2);
    if (c.read) {
      EXPECT_TRUE(warnings.empty());
    } else {
      ASSERT_EQ(screen.lines.size(), 1u);
      EXPECT_EQ(screen.lines[0].text, "TestHolder: Name: Invalid file format: entities/versioned.ent");
    }
  }
}

TEST(EntityOverride, AFileOfAnotherClassLeavesTheEntityAlone) {
  OverrideScene scene;
  Holder& holder = makeHolder();
  holder.displayName = "Chest";
  holder.value = 2;
  holder.entPath = "entities/pouch.ent";
  ReportCapture warnings;
  applyEntityPathOverride(&holder);
  ASSERT_EQ(warnings.count(), 1u);
  EXPECT_EQ(warnings.reports()[0].source, "game/entity/entity");
  EXPECT_EQ(warnings.reports()[0].line, 951);
  EXPECT_NE(warnings.last().find("entity 'Chest' should be type TestHolder, exiting override"),
            std::string::npos);
  EXPECT_EQ(holder.value, 2);
  EXPECT_FALSE(entityOverride);
}

TEST(EntityOverride, ComposedTextsAreNeverFormats) {
  OverrideScene scene;
  Holder& holder = makeHolder();
  holder.displayName = "100%s%n";
  holder.entPath = "entities/%s%d.ent";
  ReportCapture warnings;
  applyEntityPathOverride(&holder);
  ASSERT_EQ(warnings.count(), 1u);
  EXPECT_NE(warnings.last().find("TestHolder: 100%s%n: File does not exist: entities/%s%d.ent"),
            std::string::npos);
}

// A holder file whose inventory is a holder naming the given file as its
// own: reading that file over the inner holder reads the same again.
std::string holderFileLeadingTo(const std::string& path) {
  using little_endian::ByteBuilder;
  const std::string inner = ByteBuilder()
                                .header("<entity>", 2)
                                .string("TestHolder")
                                .header("<esh>", 1)
                                .u32(1)
                                .string("EntPath")
                                .i32(4)
                                .u32(static_cast<std::uint32_t>(path.size() + 4))
                                .string(path)
                                .bytes();
  return ByteBuilder()
      .header("<entity>", 2)
      .string("TestHolder")
      .header("<esh>", 1)
      .u32(1)
      .string("Inventory")
      .i32(4)
      .u32(static_cast<std::uint32_t>(inner.size() + 4))
      .string(inner)
      .bytes();
}

TEST(EntityOverride, FilesThatLeadBackToThemselvesAreReadOnce) {
  WorldScope scope;
  DataTree tree;
  tree.write("entities/loop.ent", holderFileLeadingTo("entities/loop.ent"));
  tree.write("entities/a.ent", holderFileLeadingTo("entities/b.ent"));
  tree.write("entities/b.ent", holderFileLeadingTo("entities/a.ent"));
  for (const char* path : {"entities/loop.ent", "entities/a.ent"}) {
    SCOPED_TRACE(path);
    ReportCapture warnings;
    EntityHandle loaded = loadEntityFile(path);
    ASSERT_TRUE(loaded.isValid());
    EXPECT_GT(warnings.countContaining("leads back to itself"), 0u);
  }
  // A placed entity naming such a file.
  Holder& holder = makeHolder();
  holder.entPath = "entities/loop.ent";
  ReportCapture warnings;
  applyEntityPathOverride(&holder);
  EXPECT_GT(warnings.countContaining("leads back to itself"), 0u);
  EXPECT_FALSE(entityOverride);
}

// A chain of distinct files, each holding an inventory whose own file is
// the next: every file on it is read again for the embedded copy, for its
// own load and for its override, so the reads grow by a power of the
// chain's length. A damaged or hostile chain stops at a bound, with a
// warning, and the first file still loads.
TEST(EntityOverride, AChainOfFilesReadsABoundedNumberOfFiles) {
  WorldScope scope;
  DataTree tree;
  constexpr int length = 24;
  for (int i = 0; i < length; ++i)
    tree.write("entities/c" + std::to_string(i) + ".ent",
               holderFileLeadingTo("entities/c" + std::to_string(i + 1) + ".ent"));
  for (int load = 0; load < 2; ++load) {
    SCOPED_TRACE(load);
    ReportCapture warnings;
    EntityHandle loaded = loadEntityFile("entities/c0.ent");
    ASSERT_TRUE(loaded.isValid());
    EXPECT_EQ(warnings.countContaining("lead to more than"), 1u);
    EXPECT_EQ(warnings.countContaining("leads back to itself"), 0u);
    loaded.get()->destroy();
  }
}

TEST(EntityClone, ACloneCopiesTheFieldsAndIsFoundByItsTag) {
  WorldScope scope;
  Holder& holder = makeHolder();
  holder.value = 8;
  holder.tagName = "guard";
  holder.entPath = "entities/guard.ent";
  holder.overridden = 1;
  static_cast<Pouch*>(holder.inventory.get())->coins = 4;
  scope.world.addTag(holder.tagName, holder.handle);
  // The EntPath travels with the copy even while an override runs.
  entityOverride = true;
  EntityHandle clone = cloneEntity(holder);
  entityOverride = false;
  ASSERT_TRUE(clone.isValid());
  auto* copy = static_cast<Holder*>(clone.get());
  EXPECT_NE(copy, &holder);
  EXPECT_EQ(copy->value, 8);
  EXPECT_EQ(copy->entPath, "entities/guard.ent");
  EXPECT_EQ(copy->overridden, 1);
  EXPECT_GT(copy->serial, holder.serial);
  EXPECT_NE(copy->inventory, holder.inventory);
  EXPECT_EQ(static_cast<Pouch*>(copy->inventory.get())->coins, 4);
  EXPECT_FALSE(entityCloning);
  std::vector<EntityHandle> tagged;
  scope.world.tags.findAll("guard", tagged);
  EXPECT_EQ(tagged, (std::vector<EntityHandle>{holder.handle, clone}));
}

// What a copy carries is read from the source's entity files, each of
// which then has its own file read over it, as an embedded entity does:
// that file's stored EntPath (here none) never replaces the carried
// entity's, or the copy's pouch would no longer name its file.
TEST(EntityClone, TheFilesReadOverWhatACopyCarriesKeepTheirEntPaths) {
  OverrideScene scene;
  Holder& holder = makeHolder();
  holder.inventory.get()->entPath = "entities/pouch.ent";
  EntityHandle clone = cloneEntity(holder);
  ASSERT_TRUE(clone.isValid());
  Entity& pouch = *static_cast<Holder*>(clone.get())->inventory.get();
  EXPECT_NE(pouch.handle, holder.inventory);
  EXPECT_EQ(pouch.overridden, 1);
  EXPECT_EQ(pouch.entPath, "entities/pouch.ent");
  EXPECT_FALSE(entityCloning);
}

TEST(EntityClone, AnOffMapEntityIsNotCloned) {
  WorldScope scope;
  Holder& holder = makeHolder();
  holder.offMap = 1;
  const std::size_t entities = scope.world.entities.size();
  EXPECT_TRUE(cloneEntity(holder).isNull());
  EXPECT_EQ(scope.world.entities.size(), entities);
  EXPECT_FALSE(entityCloning);
}

// A table with room for the copy but not for all it owns: no copy that
// lacks part of the source (an empty pouch, a pouch without its lining),
// nothing of it left in the table, and the source whole.
TEST(EntityClone, AFullTableMakesNoCopyThatLacksWhatTheSourceOwns) {
  // The room left: the copy and its own fresh pouch, then the pouch
  // embedded in place of that one; one short of the lining each.
  for (const std::size_t room : {std::size_t{2}, std::size_t{3}}) {
    SCOPED_TRACE(room);
    WorldScope scope;
    Holder& holder = makeHolder();
    auto* pouch = static_cast<Pouch*>(holder.inventory.get());
    pouch->coins = 4;
    Entity* lining = Pouch::classType.create(true);
    pouch->lining = lining->handle;
    const std::size_t free = freeEntries(scope.world);
    FullEntityTable full(scope.world, room);
    ReportCapture warnings;
    EXPECT_TRUE(cloneEntity(holder).isNull());
    EXPECT_FALSE(entityCloning);
    scope.world.drainRemovalQueue();
    full.empty();
    EXPECT_EQ(freeEntries(scope.world), free);
    EXPECT_EQ(warnings.countContaining("The entity table is full"), 1u);
    ASSERT_TRUE(holder.inventory.isValid());
    EXPECT_EQ(static_cast<Pouch*>(holder.inventory.get())->coins, 4);
    EXPECT_TRUE(static_cast<Pouch*>(holder.inventory.get())->lining.isValid());
  }
}

}  // namespace
}  // namespace entity_test
