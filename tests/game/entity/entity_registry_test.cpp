// The class registry, the class-number records of the World's entity
// section and entity files: numbers, the no-entity record, what is
// refused and what is left behind when a record or file does not read,
// embedded owned entities, the old format's flag, and saving that never
// leaves a half-written file.

#include "game/entity/entity_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/entity/actor/actor.h"
#include "game/entity/estream.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/entity_fixtures.h"
#include "tests/support/little_endian.h"
#include "tests/support/report_capture.h"

namespace entity_test {
namespace {

using little_endian::ByteBuilder;

// Notes the process-wide flags while its fields are read.
class FlagProbe : public Entity {
 public:
  // The class object serves as factory and name source: create() hands a bare probe to
  // finishCreate with the caller's addToWorld choice, and the name returned here is the one entity
  // files store and the registry is searched by.
  class ClassTypeFlagProbe : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override { return finishCreate(new FlagProbe, addToWorld); }
    String getName() const override { return "TestFlagProbe"; }
  };
  static inline ClassTypeFlagProbe classType;
  ClassType& getClassType() override { return classType; }
  void stream(EntityStream& s) override {
    Entity::stream(s);
    if (s.mode == StreamMode::read) {
      // The base fields are read first, then one entry goes into each vector. Writing adds
      // nothing, so a probe can be saved with entityFileBytes beforehand without disturbing the
      // counts taken on the read.
      oldFormatSeen.push_back(oldEntityFormat);
      overrideSeen.push_back(entityOverride);
    }
  }
  // Both vectors are static because the probe that a file read creates is not reachable
  // beforehand. They keep their entries from one read to the next, so a test must clear them
  // before each read it wants to count.
  static inline std::vector<bool> oldFormatSeen;
  static inline std::vector<bool> overrideSeen;
};
// Registers the class while the program's statics are set up, so its name can be found before any
// test runs. classType is defined above it in the same source and is therefore constructed first.
const ClassRegistration probeRegistration(FlagProbe::classType);

// An actor that starts with something in each hand.
class ArmedActor : public Actor {
 public:
  class ClassTypeArmedActor : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override { return finishCreate(new ArmedActor, addToWorld); }
    String getName() const override { return "TestArmedActor"; }
  };
  static inline ClassTypeArmedActor classType;
  ClassType& getClassType() override { return classType; }
  // Gives every hand slot an item and a set flag, so that null items and cleared flags after a
  // load can't simply be a new actor's starting state.
  void onCreated() override {
    for (HandSlot& slot : handSlots) {
      slot.item = Entity::classType.create(true)->handle;
      slot.overridden = true;
    }
  }
};
const ClassRegistration armedRegistration(ArmedActor::classType);

// A class whose writer breaks its output: a save that fails half-way.
class BrokenWriter : public Entity {
 public:
  class ClassTypeBrokenWriter : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override { return finishCreate(new BrokenWriter, addToWorld); }
    String getName() const override { return "TestBrokenWriter"; }
  };
  static inline ClassTypeBrokenWriter classType;
  ClassType& getClassType() override { return classType; }
  void stream(EntityStream& s) override {
    Entity::stream(s);
    // The stream goes bad only after the base fields have been passed to it, so the failure comes
    // with output already begun. Reading is untouched.
    if (s.mode == StreamMode::write) s.output->setState(Stream::bad);
  }
};
const ClassRegistration brokenRegistration(BrokenWriter::classType);

// Creates an entity of class E in the world and returns it by reference; the caller doesn't delete
// it. The cast is unchecked: E needs a classType of its own, since one merely inherited would
// create an object of the base class and make the cast invalid.
template <typename E>
E& make() {
  return *static_cast<E*>(E::classType.create(true));
}

TEST(EntityRegistry, NumbersComeBackAsNumberPlusOneAndNamesFindThem) {
  for (Entity::ClassType* type :
       std::vector<Entity::ClassType*>{&Holder::classType, &Pouch::classType, &Actor::classType}) {
    SCOPED_TRACE(type->getName().text());
    const std::int32_t number = findClassIndex(type->getName());
    ASSERT_GE(number, 0);
    // The stored index is one higher than the registry position, which leaves 0 to mean "not
    // registered". A class at position 3 holds 4, while findClassIndex still answers 3 and uses -1
    // for a name it doesn't find.
    EXPECT_EQ(type->classIndex, number + 1);
    EXPECT_EQ(entityRegistry()[static_cast<std::size_t>(number)], type);
  }
  EXPECT_EQ(findClassIndex("TestUnregistered"), -1);
  EXPECT_EQ(findClassIndex(""), -1);
  EXPECT_EQ(Unregistered::classType.classIndex, 0);

  buildClassNameTable();
  // The name table runs parallel to the registry: the number in a record picks a name here, and
  // that name must lead to the class at the same position.
  ASSERT_EQ(classNameTable().size(), entityRegistry().size());
  for (std::size_t i = 0; i < classNameTable().size(); ++i)
    EXPECT_EQ(classNameTable()[i], entityRegistry()[i]->getName());
}

// ---- Class-number records ----

TEST(EntityRegistry, TheNoEntityRecordIsSuccessWithoutAnEntity) {
  WorldScope scope;
  buildClassNameTable();
  // The extra byte 0x77 belongs to whatever would follow. A position of 2 after the read shows
  // that only the 16-bit number was consumed.
  const std::string bytes = ByteBuilder().u16(0xFFFF).u8(0x77).bytes();
  StringFile file(fromBytes(bytes));
  BIStream in(true, &file);
  Entity placeholder;
  // Starts out pointing at a real object, so the null found afterwards must have been stored by
  // the call. Success together with null is how a caller tells an empty record from a failed one.
  Entity* out = &placeholder;
  EXPECT_TRUE(readEntityByClassIndex(in, out, 5));
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(in.tell(), 2);
}

TEST(EntityRegistry, RecordsOfUnknownNumbersOrClassesFail) {
  WorldScope scope;
  buildClassNameTable();
  std::vector<String>& names = classNameTable();
  names.push_back("NoSuchClass");
  // The two numbers sit on either side of the table's end. With 11 names after the push, 10 finds
  // the added name, for which no class is registered, and 11 finds no name at all.
  const std::uint16_t unknownClass = static_cast<std::uint16_t>(names.size() - 1);
  const std::uint16_t pastTable = static_cast<std::uint16_t>(names.size());
  for (std::uint16_t number : {unknownClass, pastTable}) {
    SCOPED_TRACE(number);
    const std::string bytes = ByteBuilder().u16(number).bytes();
    StringFile file(fromBytes(bytes));
    BIStream in(true, &file);
    Entity* out = nullptr;
    EXPECT_FALSE(readEntityByClassIndex(in, out, 5));
    EXPECT_EQ(out, nullptr);
  }
  // The name table is shared by the whole process, and the reference above changed it in place.
  // Building it again drops the added name, which later tests would otherwise still see.
  buildClassNameTable();
}

TEST(EntityRegistry, ARecordStoresEveryLinkAsAHandleAndReadsIntoTheGivenEntry) {
  WorldScope scope;
  buildClassNameTable();
  Holder& holder = make<Holder>();
  Holder& other = make<Holder>();
  holder.value = 42;
  holder.partner = other.handle;
  const std::string bytes =
      written([&](BOStream& out) { EXPECT_TRUE(writeEntityByClassIndex(out, holder.handle)); });
  // Every link is a 4-byte handle: the null ones too.
  for (const char* name : {"Attached", "Trap", "Vehicle", "Inventory", "Partner"}) {
    SCOPED_TRACE(name);
    // The pattern is the field's name, its type number 12 and its size of 4 bytes. The handle's
    // value is left out of the pattern, so a null link and a set one both match.
    const std::string record = ByteBuilder().string(name).i32(12).u32(4).bytes();
    EXPECT_NE(bytes.find(record), std::string::npos);
  }
  // No entity file is embedded in this kind of record. Owned entities appear by handle only, which
  // is why the pouch's own fields are not part of the holder's record.
  EXPECT_EQ(bytes.find("<entity>"), std::string::npos);

  StringFile file(fromBytes(bytes));
  BIStream in(true, &file);
  Entity* out = nullptr;
  ASSERT_TRUE(readEntityByClassIndex(in, out, 900));
  ASSERT_NE(out, nullptr);
  auto* copy = dynamic_cast<Holder*>(out);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->entryIndex, 900);
  EXPECT_EQ(copy->value, 42);
  // The links are restored as the same handles, not as copies: the partner and even the owned
  // inventory are the entities the original holder points to.
  EXPECT_EQ(copy->partner, other.handle);
  EXPECT_EQ(copy->inventory, holder.inventory);
  EXPECT_GT(copy->serial, 0);
  // The reader hands the new entity to its caller, which here owns it and deletes it directly
  // instead of going through destroy() and the removal queue.
  delete copy;
}

// Without its block's header a record's end cannot be found: what follows
// would be read as the next records.
TEST(EntityRegistry, ARecordWithoutItsBlockHeaderFailsTheSection) {
  WorldScope scope;
  buildClassNameTable();
  const std::int32_t number = findClassIndex("TestHolder");
  ASSERT_GE(number, 0);
  // Everything but one letter of the block's tag is plausible: a known class number, then after
  // the tag a zero count and a no-entity record. A reader that merely skipped the bad block could
  // go on and take those last two bytes for a good record.
  const std::string bytes =
      ByteBuilder().u16(static_cast<std::uint16_t>(number)).header("<esX>", 1).u32(0).u16(0xFFFF).bytes();
  StringFile file(fromBytes(bytes));
  BIStream in(true, &file);
  Entity* out = nullptr;
  ReportCapture warnings;
  EXPECT_FALSE(readEntityByClassIndex(in, out, 7));
  EXPECT_EQ(out, nullptr);
  // The stream itself must be left failed, besides the false result, so that later reads from it
  // can't carry on from an unknown position.
  EXPECT_TRUE(in.failed());
  EXPECT_EQ(warnings.countContaining("TestHolder"), 1u);
  EXPECT_TRUE(scope.world.removalQueue.empty());
}

TEST(EntityRegistry, StaleAndNullHandlesWriteTheNoEntityRecord) {
  WorldScope scope;
  Holder& holder = make<Holder>();
  // Copied before destroy(), since the entity is gone once the removal queue is drained. The
  // handle then no longer resolves, and it has to be written just like a null one.
  EntityHandle stale = holder.handle;
  holder.destroy();
  scope.world.drainRemovalQueue();
  for (EntityHandle handle : {stale, EntityHandle()}) {
    const std::string bytes =
        written([&](BOStream& out) { EXPECT_TRUE(writeEntityByClassIndex(out, handle)); });
    EXPECT_EQ(bytes, ByteBuilder().u16(0xFFFF).bytes());
  }
}

TEST(EntityRegistry, AnUnregisteredClassWritesNothingAndFails) {
  WorldScope scope;
  Entity* entity = Unregistered::classType.create(true);
  // An unregistered class has index 0, so the number to write would be 0 - 1 = -1, which in 16
  // bits is 0xFFFF, the no-entity record. Writing it would turn a live entity into an empty entry
  // without notice, hence the failure and the empty output.
  const std::string bytes =
      written([&](BOStream& out) { EXPECT_FALSE(writeEntityByClassIndex(out, entity->handle)); });
  EXPECT_TRUE(bytes.empty());
}

TEST(EntityRegistry, AHalfReadRecordLeavesNothingBehind) {
  WorldScope scope;
  buildClassNameTable();
  Holder& holder = make<Holder>();
  holder.value = 9;
  const std::string whole = written([&](BOStream& out) { writeEntityByClassIndex(out, holder.handle); });
  const std::size_t entities = scope.world.entities.size();
  // Cut inside the record table: the block no longer reads. The entity made
  // for it never had a slot; ASan's leak check sees that it is deleted.
  for (std::size_t cut : {whole.size() / 2, std::size_t{12}, whole.size() - 3}) {
    SCOPED_TRACE(cut);
    StringFile file(fromBytes(whole.substr(0, cut)));
    BIStream in(true, &file);
    Entity* out = nullptr;
    EXPECT_FALSE(readEntityByClassIndex(in, out, 7));
    EXPECT_EQ(out, nullptr);
  }
  EXPECT_EQ(scope.world.entities.size(), entities);
  EXPECT_TRUE(scope.world.removalQueue.empty());
}

// ---- Entity files ----

TEST(EntityFile, HeaderClassNameAndTheBlockWithOwnedEntitiesEmbedded) {
  WorldScope scope;
  Holder& holder = make<Holder>();
  Holder& other = make<Holder>();
  holder.partner = other.handle;
  static_cast<Pouch*>(holder.inventory.get())->coins = 7;
  const std::string bytes = entityFileBytes(holder.handle);
  const std::string start =
      ByteBuilder().header("<entity>", 2).string("TestHolder").header("<esh>", 1).bytes();
  EXPECT_EQ(bytes.substr(0, start.size()), start);
  // The pouch is embedded as a whole file (a text record); the partner, not
  // owned, is left out.
  EXPECT_NE(bytes.find(ByteBuilder().string("Inventory").i32(4).bytes()), std::string::npos);
  // The second header with the pouch's class name shows that the embedded entity is a complete
  // file of its own, not just a list of fields.
  EXPECT_NE(bytes.find(ByteBuilder().header("<entity>", 2).string("TestPouch").bytes()), std::string::npos);
  EXPECT_EQ(bytes.find("Partner"), std::string::npos);

  EntityHandle read = readEntityFileBytes(bytes);
  auto* copy = dynamic_cast<Holder*>(read.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->partner.isNull());
  auto* pouch = dynamic_cast<Pouch*>(copy->inventory.get());
  ASSERT_NE(pouch, nullptr);
  EXPECT_EQ(pouch->coins, 7);
  // Reading creates a new pouch from the embedded file, so the copy and the original never share
  // an owned entity, unlike the class-number record, which keeps the handle.
  EXPECT_NE(copy->inventory, holder.inventory);
}

TEST(EntityFile, TheEmbeddedInventoryReplacesTheOneTheNewEntityMade) {
  WorldScope scope;
  Holder& holder = make<Holder>();
  const std::string bytes = entityFileBytes(holder.handle);
  // Taken after the file's bytes are made and before the read, so the growth of exactly one counts
  // only what the read itself put aside.
  const std::size_t queued = scope.world.removalQueue.size();
  EntityHandle read = readEntityFileBytes(bytes);
  ASSERT_TRUE(read.isValid());
  // The new holder's own pouch went; the embedded one took its place.
  ASSERT_EQ(scope.world.removalQueue.size(), queued + 1);
  // The replaced pouch is queued for removal and not deleted at once, so it can still be examined
  // here until the queue is drained.
  Entity* replaced = scope.world.removalQueue.back();
  EXPECT_EQ(replaced->getClassType().getName(), "TestPouch");
  EXPECT_TRUE(static_cast<Holder*>(read.get())->inventory.isValid());
}

TEST(EntityFile, TheOuterEntityTakesItsSerialBeforeWhatIsEmbedded) {
  WorldScope scope;
  Holder& holder = make<Holder>();
  EntityHandle read = readEntityFileBytes(entityFileBytes(holder.handle));
  auto* copy = static_cast<Holder*>(read.get());
  // Serials follow the order of creation, not the order in which reading finishes: the holder is
  // made first, and the embedded pouch is made while the holder's fields are being read.
  EXPECT_LT(copy->serial, copy->inventory.get()->serial);
}

TEST(EntityFile, AnEmptyPathKeepsTheStoredEntPath) {
  WorldScope scope;
  Holder& holder = make<Holder>();
  holder.entPath = "entities/stored.ent";
  const std::string bytes = entityFileBytes(holder.handle);
  ReportCapture warnings;  // the override finds no file
  EXPECT_EQ(readEntityFileBytes(bytes).get()->entPath, "entities/stored.ent");
  // A path that is given wins over the one stored in the bytes, so an entity is known by the file
  // it was loaded from, even if that file was copied from another.
  EXPECT_EQ(readEntityFileBytes(bytes, "entities/given.ent").get()->entPath, "entities/given.ent");
}

TEST(EntityFile, BadHeadersGiveTheWorldMessageAndNothingElse) {
  WorldScope scope;
  RecordingHandler screen(scope.world);
  ReportCapture warnings;
  // This part is valid by itself: a known class and a block with no fields. The first three cases
  // can therefore fail only on the version or the tag put in front of it. Versions 0 and 3 are the
  // nearest values outside the accepted 1 and 2.
  const std::string good = ByteBuilder().string("TestHolder").header("<esh>", 1).u32(0).bytes();
  const std::string cases[] = {
      ByteBuilder().header("<entity>", 0).bytes() + good, ByteBuilder().header("<entity>", 3).bytes() + good,
      ByteBuilder().header("<entitx>", 2).bytes() + good, std::string("<ent"), std::string()};
  const std::size_t entities = scope.world.entities.size();
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes.size());
    screen.lines.clear();
    EXPECT_TRUE(readEntityFileBytes(bytes).isNull());
    ASSERT_EQ(screen.lines.size(), 1u);
    EXPECT_EQ(screen.lines[0].text, "Invalid file format");
  }
  // One warning for each of the five cases, counted over the whole loop because the capture,
  // unlike the screen lines, is not cleared between them.
  EXPECT_EQ(warnings.countContaining("world(910): warning: Invalid file format"), 5u);
  EXPECT_EQ(scope.world.entities.size(), entities);
}

TEST(EntityFile, AnUnknownClassGivesNullSilently) {
  WorldScope scope;
  RecordingHandler screen(scope.world);
  ReportCapture warnings;
  // The header is good here, so the read gets as far as the class name. From there on a failure is
  // reported by the null handle alone, with neither a screen message nor a warning.
  const std::string bytes =
      ByteBuilder().header("<entity>", 2).string("NoSuchClass").header("<esh>", 1).u32(0).bytes();
  EXPECT_TRUE(readEntityFileBytes(bytes).isNull());
  EXPECT_TRUE(screen.lines.empty());
  EXPECT_TRUE(warnings.empty());
}

TEST(EntityFile, AVersionOneFileSetsTheOldFormatOnlyWhileItIsRead) {
  WorldScope scope;
  Entity* probe = FlagProbe::classType.create(true);
  std::string bytes = entityFileBytes(probe->handle);
  for (std::int32_t version : {1, 2}) {
    SCOPED_TRACE(version);
    // The tag fills bytes 0 to 7 and the version digit stands at byte 9, so one saved file can be
    // turned into either version: '0' + 1 gives '1'.
    bytes[9] = static_cast<char>('0' + version);
    FlagProbe::oldFormatSeen.clear();
    FlagProbe::overrideSeen.clear();
    ASSERT_TRUE(readEntityFileBytes(bytes).isValid());
    ASSERT_EQ(FlagProbe::oldFormatSeen.size(), 1u);
    EXPECT_EQ(FlagProbe::oldFormatSeen[0], version == 1);
    EXPECT_FALSE(FlagProbe::overrideSeen[0]);
    // Both flags are global to the process. One left set would change how the next file is read,
    // so they must be off again once the read returns.
    EXPECT_FALSE(oldEntityFormat);
    EXPECT_FALSE(entityOverride);
  }
}

TEST(EntityFile, AVersionOneFileCarriesOwnedEntitiesAsNestedRecords) {
  WorldScope scope;
  Holder& holder = make<Holder>();
  static_cast<Pouch*>(holder.inventory.get())->coins = 5;
  std::string bytes;
  {
    // What the old format's writer did: owned entities as nested records.
    oldEntityFormat = true;
    bytes = entityFileBytes(holder.handle);
    // Switched off before the bytes are read back, so that the version digit patched in below is
    // what makes the reader turn to the old format.
    oldEntityFormat = false;
  }
  // The owned pouch is now stored under type 11, where the current format uses type 4 for an
  // embedded file.
  EXPECT_NE(bytes.find(ByteBuilder().string("Inventory").i32(11).bytes()), std::string::npos);
  bytes[9] = '1';
  EntityHandle read = readEntityFileBytes(bytes);
  auto* copy = static_cast<Holder*>(read.get());
  // The pouch the new holder made for itself takes the nested fields.
  EXPECT_EQ(static_cast<Pouch*>(copy->inventory.get())->coins, 5);
}

TEST(EntityFile, AnActorLoadedFromAFileStartsWithEmptyHands) {
  WorldScope scope;
  ArmedActor& actor = make<ArmedActor>();
  EntityHandle read = readEntityFileBytes(entityFileBytes(actor.handle));
  auto* copy = static_cast<ArmedActor*>(read.get());
  // The source actor had both slots filled and flagged, so neither its items nor its flags may
  // come through, nor may those that creation gave the copy.
  for (const Actor::HandSlot& slot : copy->handSlots) {
    EXPECT_TRUE(slot.item.isNull());
    EXPECT_FALSE(slot.overridden);
  }
}

TEST(EntityFile, LargeEmbeddedInventoriesLoadAgain) {
  WorldScope scope;
  Holder& holder = make<Holder>();
  Entity* pouch = holder.inventory.get();
  // 200000 is more than 16 bits can count. A length cut to 16 bits would come back as 200000 - 3 *
  // 65536 = 3392, both for the name and in a similar way for the embedded file around it.
  pouch->displayName = String::allocateFilled(200000, 'x');
  const std::string bytes = entityFileBytes(holder.handle);
  ASSERT_GT(bytes.size(), 200000u);
  EntityHandle read = readEntityFileBytes(bytes);
  ASSERT_TRUE(read.isValid());
  EXPECT_EQ(static_cast<Holder*>(read.get())->inventory.get()->displayName.length(), 200000u);
}

// A pouch's entity file with n - 1 pouches lining it, built by hand.
std::string nestedPouchFile(int n) {
  // Built from the inside out by recursion. For n = 2 the outer block counts two fields, "Lining"
  // and "esbin", and the inner one only "esbin". The count comes before the fields, so it must be
  // changed along with any field added here.
  ByteBuilder block;
  block.header("<esh>", 1);
  if (n > 1) {
    const std::string inner = nestedPouchFile(n - 1);
    // The field's size covers the string's own 4-byte length as well as its text: an inner file of
    // 100 bytes is stored with a size of 104.
    block.u32(2).string("Lining").i32(4).u32(static_cast<std::uint32_t>(inner.size() + 4)).string(inner);
  } else {
    block.u32(1);
  }
  block.string("esbin").i32(11).u32(4).u32(0);
  return ByteBuilder().header("<entity>", 2).string("TestPouch").bytes() + block.bytes();
}

// Counts the first pouch as 1 and adds one for each valid lining, so a chain of three gives 3. The
// handle must be valid, every entity on the chain must be a pouch, and the chain must end, since a
// loop would keep it counting forever.
int liningDepth(EntityHandle handle) {
  int depth = 1;
  for (Entity* e = handle.get(); static_cast<Pouch*>(e)->lining.isValid();
       e = static_cast<Pouch*>(e)->lining.get())
    ++depth;
  return depth;
}

TEST(EntityFile, EmbeddedFilesReadAtMost32Deep) {
  WorldScope scope;
  ReportCapture warnings;
  EntityHandle read = readEntityFileBytes(nestedPouchFile(40));
  ASSERT_TRUE(read.isValid());
  // Too deep a file is still loaded in part: the outer 32 pouches remain and the inner 8 are
  // dropped, with a single warning for the lot.
  EXPECT_EQ(liningDepth(read), 32);
  EXPECT_EQ(warnings.countContaining("nest deeper than 32"), 1u);
  EXPECT_EQ(warnings.countContaining("nest deeper than 32 levels: the rest is skipped"), 1u);
  warnings.clear();
  // Exactly 32 levels is within the bound and must give no warning, which fixes the limit at "more
  // than 32" and not "32 or more".
  EXPECT_EQ(liningDepth(readEntityFileBytes(nestedPouchFile(32))), 32);
  EXPECT_TRUE(warnings.empty());
  // The pouches read lie nowhere on the map.
  giveBackEntities(scope.world);
}

// Embedded files nest at most 32 deep. A file that would need more fails
// to write: cut there, it would read back as another entity than the one
// written.
TEST(EntityFile, EmbeddedFilesPast32DeepFailTheWrite) {
  // The number leaves out the top pouch: 31 linings make 32 levels, the deepest chain that can be
  // written, and 32 make 33.
  for (const int lined : {31, 32}) {
    SCOPED_TRACE(lined);
    WorldScope scope;
    // A chain of pouches, each lining the one before.
    Pouch& top = make<Pouch>();
    Pouch* at = &top;
    for (int i = 0; i < lined; ++i) {
      Pouch& next = make<Pouch>();
      next.coins = i + 1;
      at->lining = next.handle;
      at = &next;
    }
    ReportCapture warnings;
    bool ok = false;
    const std::string bytes =
        written([&](BOStream& out) { ok = writeEntityFile(out, top.handle) && !out.failed(); });
    // Success needs both a true result and a stream that has not failed, so a failure deep in the
    // chain counts whichever way it is passed up.
    EXPECT_EQ(ok, lined < 32);
    EXPECT_EQ(warnings.countContaining("nest deeper than 32"), lined < 32 ? 0u : 1u);
    EXPECT_EQ(warnings.countContaining("levels: the write fails"), lined < 32 ? 0u : 1u);
    if (ok) {
      warnings.clear();
      EntityHandle read = readEntityFileBytes(bytes);
      ASSERT_TRUE(read.isValid());
      // What can be written must also be readable in full: 31 linings come back as a depth of 32,
      // without a warning. The two bounds have to be changed together.
      EXPECT_EQ(liningDepth(read), lined + 1);
      EXPECT_TRUE(warnings.empty());
    }
    // The chains made and read lie nowhere on the map.
    giveBackEntities(scope.world);
  }
}

TEST(EntityFile, OwnedLinksThatLoopBackFailTheWrite) {
  WorldScope scope;
  Pouch& a = make<Pouch>();
  Pouch& b = make<Pouch>();
  // Each pouch owns the other, so the writer would go a, b, a, b without end. The depth bound is
  // what stops it, with the same warning as for a chain that is too long.
  a.lining = b.handle;
  b.lining = a.handle;
  ReportCapture warnings;
  bool ok = true;
  written([&](BOStream& out) { ok = writeEntityFile(out, a.handle) && !out.failed(); });
  EXPECT_FALSE(ok);
  EXPECT_EQ(warnings.countContaining("nest deeper than 32"), 1u);
  EXPECT_EQ(warnings.countContaining("levels: the write fails"), 1u);
  // Destroying the first pouch takes the one it owns with it, and has to come to an end even
  // though that one links back.
  a.destroy();
  EXPECT_EQ(b.pendingRemoval, 1);
}

TEST(EntityFile, TheNullEntityAndTheBaseClassAreNotWritten) {
  WorldScope scope;
  Entity* base = Entity::classType.create(true);
  // A live entity of the plain base class is treated like the null handle: nothing is written, and
  // both give the same warning.
  for (EntityHandle handle : {EntityHandle(), base->handle}) {
    ReportCapture warnings;
    const std::string bytes = written([&](BOStream& out) { EXPECT_FALSE(writeEntityFile(out, handle)); });
    EXPECT_TRUE(bytes.empty());
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_EQ(warnings.reports()[0].source, "game/entity/entity_registry");
    EXPECT_EQ(warnings.reports()[0].line, 286);
    EXPECT_NE(warnings.last().find("Trying to save null entity"), std::string::npos);
  }
}

TEST(EntityFile, SavingReplacesTheFileOnlyWhenEverythingWasWritten) {
  WorldScope scope;
  DataTree tree;
  tree.write("entities/kept.ent", "old bytes");
  Entity* base = Entity::classType.create(true);
  Entity* broken = BrokenWriter::classType.create(true);
  ReportCapture warnings;
  // The null handle and the base class are refused before a byte is written, while the broken
  // writer fails with its output begun. In each case the old contents must stay and no temporary
  // file may remain.
  for (EntityHandle handle : {EntityHandle(), base->handle, broken->handle}) {
    EXPECT_FALSE(saveEntityFile("entities/kept.ent", handle));
    EXPECT_EQ(tree.read("entities/kept.ent"), "old bytes");
    EXPECT_FALSE(tree.exists("entities/kept.ent.tmp"));
  }

  Holder& holder = make<Holder>();
  holder.value = 3;
  ASSERT_TRUE(saveEntityFile("entities/kept.ent", holder.handle));
  EXPECT_FALSE(tree.exists("entities/kept.ent.tmp"));
  // The file on disk holds the same bytes as writing the entity straight to a stream, so saving
  // adds nothing around them.
  EXPECT_EQ(tree.read("entities/kept.ent"), entityFileBytes(holder.handle));
  EntityHandle loaded = loadEntityFile("entities/kept.ent");
  ASSERT_TRUE(loaded.isValid());
  EXPECT_EQ(static_cast<Holder*>(loaded.get())->value, 3);
  EXPECT_EQ(loaded.get()->entPath, "entities/kept.ent");
}

TEST(EntityFile, PathsFromDataStayInsideTheDataFolders) {
  WorldScope scope;
  DataTree tree;
  Holder& holder = make<Holder>();
  tree.write("entities/a.ent", entityFileBytes(holder.handle));
  // An absolute path to a file that does exist, so its refusal can't be put down to a missing
  // file. The second path likewise leads back to that file, and is refused for its ".." all the
  // same.
  const std::string outside = (tree.root() / "entities/a.ent").string();
  ReportCapture warnings;
  for (const std::string& path :
       {outside, std::string("entities/../entities/a.ent"), std::string("../a.ent")}) {
    SCOPED_TRACE(path);
    warnings.clear();
    EXPECT_TRUE(loadEntityFile(path.c_str()).isNull());
    EXPECT_EQ(warnings.countContaining("Entity file path outside the data folders refused: " + path), 1u);
  }
  warnings.clear();
  // A path that is allowed but has no file behind it gives null without a warning, which keeps it
  // apart from the refused paths above.
  EXPECT_TRUE(loadEntityFile("entities/missing.ent").isNull());
  EXPECT_TRUE(loadEntityFile("").isNull());
  EXPECT_TRUE(warnings.empty());
  // The very file refused under the other spellings loads under its plain relative path.
  EXPECT_TRUE(loadEntityFile("entities/a.ent").isValid());
}

}  // namespace
}  // namespace entity_test
