// Links between entities in the entity stream: handles in the mission
// form, embedded entity files for what an entity owns, the override rules
// when a file is applied again over an existing entity, nested records in
// the editor modes, and equipped items as entity file paths.

#include <gtest/gtest.h>

#include <algorithm>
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

using little_endian::ByteBuilder;

// A record of links only, read or written in any mode.
struct Links : EntityStreamStruct {
  // The links differ in how they are streamed: owned is passed as owned and other is not, while
  // equipped goes through equipmentField. The flags of that last field can be changed so a test
  // can move it off the template sheet.
  EntityHandle owned;
  EntityHandle other;
  EntityHandle equipped;
  std::int32_t equipFlags = FieldFlags::classTemplate;
  void stream(EntityStream& s) override {
    s.entityField("Owned", owned, true);
    s.entityField("Other", other, false);
    s.equipmentField("Hand1", equipped, equipFlags);
  }
};

// Gives the bytes of one tagged block. With inlineEntities false, links are stored as handles;
// with true, owned entities are embedded as whole entity files.
std::string block(EntityStreamStruct& record, bool inlineEntities) {
  return written([&](BOStream& out) {
    EntityStream stream;
    stream.writeTagged(record, out, inlineEntities);
  });
}

// With skipInstanceFields set, placement fields keep what they hold, as when a template is applied
// over an existing entity. Most tests look at the record afterwards instead of the result, since a
// damaged link record need not spoil the rest.
bool readBlock(EntityStreamStruct& record, const std::string& bytes, bool inlineEntities,
               bool skipInstanceFields = false, std::int32_t* position = nullptr) {
  StringFile file(fromBytes(bytes));
  BIStream in(true, &file);
  EntityStream stream;
  const bool ok = stream.readTagged(record, in, inlineEntities, skipInstanceFields);
  if (position != nullptr) *position = in.tell();
  return ok;
}

// A block of one record, "Inventory", whose text is an embedded entity file.
std::string inventoryRecordHolding(const std::string& text) {
  // The record's size counts the string's 4-byte length as well as its text, so a text of 10 bytes
  // needs a size of 14. Since the size is taken from the text passed in, a cut text still makes a
  // well-formed outer record.
  return ByteBuilder()
      .header("<esh>", 1)
      .u32(1)
      .string("Inventory")
      .i32(4)
      .u32(static_cast<std::uint32_t>(text.size() + 4))
      .string(text)
      .bytes();
}

TEST(EntityLinks, TheMissionFormStoresEveryLinkAsAHandle) {
  WorldScope scope;
  Links links;
  // Neither handle has an entity behind it, which shows that this form stores the bare numbers
  // without resolving them. The second constructor argument is written first, as unsigned 16 bits,
  // then the first as signed 16 bits; 65535 and -2 test both.
  links.owned = EntityHandle(3, 12);
  links.equipped = EntityHandle(-2, 65535);
  const std::string bytes = block(links, false);
  const std::string expected = ByteBuilder()
                                   .header("<esh>", 1)
                                   .u32(4)
                                   .string("Owned")
                                   .i32(12)
                                   .u32(4)
                                   .u16(12)
                                   .u16(3)
                                   .string("Other")
                                   .i32(12)
                                   .u32(4)
                                   .u16(0)
                                   .u16(0)
                                   .string("Hand1")
                                   .i32(12)
                                   .u32(4)
                                   .u16(65535)
                                   .i16(-2)
                                   .string("esbin")
                                   .i32(11)
                                   .u32(4)
                                   .u32(0)
                                   .bytes();
  EXPECT_EQ(bytes, expected);

  Links back;
  // Starts out non-null, so a null result proves that the stored null handle was read and not
  // merely left over.
  back.other = EntityHandle(1, 1);
  ASSERT_TRUE(readBlock(back, bytes, false));
  EXPECT_EQ(back.owned, EntityHandle(3, 12));
  EXPECT_TRUE(back.other.isNull());
  EXPECT_EQ(back.equipped, EntityHandle(-2, 65535));
}

TEST(EntityLinks, AMalformedHandleRecordIsNullAndSkipped) {
  WorldScope scope;
  const std::string cases[] = {
      // Missing, of another type, of another size.
      ByteBuilder().header("<esh>", 1).u32(1).string("Zzz").i32(12).u32(4).u32(0).bytes(),
      ByteBuilder().header("<esh>", 1).u32(1).string("Owned").i32(3).u32(4).u32(0x00050007).bytes(),
      ByteBuilder()
          .header("<esh>", 1)
          .u32(2)
          .string("Owned")
          .i32(12)
          .u32(6)
          .u32(0x00050007)
          .u16(0)
          .string("Other")
          .i32(12)
          .u32(4)
          .u16(9)
          .u16(8)
          .bytes(),
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes.size());
    Links links;
    // Also non-null beforehand, to show that a bad record clears the link. If the value 0x00050007
    // were accepted it would give EntityHandle(5, 7), low half first.
    links.owned = EntityHandle(1, 1);
    readBlock(links, bytes, false);
    EXPECT_TRUE(links.owned.isNull());
  }
  // The record after the damaged one still reads.
  Links links;
  // The damaged record is stepped over by its stated size of 6, not by the 4 bytes a handle needs.
  // Otherwise "Other" would be looked for two bytes too early.
  readBlock(links, cases[2], false);
  EXPECT_EQ(links.other, EntityHandle(8, 9));

  // Placement fields keep their links while a template is applied.
  links.owned = EntityHandle(1, 1);
  readBlock(links, cases[0], false, true);
  EXPECT_EQ(links.owned, EntityHandle(1, 1));
}

TEST(EntityLinks, InTheEditorsAnOwnedEntityShowsItsFieldsUnderTheLink) {
  WorldScope scope;
  Holder& holder = makeHolder();
  Holder& other = makeHolder();
  // The partner is a Holder as well, so if the walk went into it a second "Value" would appear.
  // The single "Value" and the two "Display Name" entries, one from the holder and one from its
  // pouch, show that only the owned entity is entered.
  holder.partner = other.handle;
  std::vector<FieldDescriptor> sheet;
  describeEntityFields(holder, sheet, false);
  std::vector<std::string> names;
  for (const FieldDescriptor& d : sheet) names.push_back(toBytes(d.name));
  // The pouch's own fields follow the holder's "Value": its Entity fields,
  // then "Coins"; the partner, not owned, adds nothing after them.
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names.back(), "Coins");
  EXPECT_EQ(std::count(names.begin(), names.end(), "Display Name"), 2);
  EXPECT_EQ(std::count(names.begin(), names.end(), "Value"), 1);

  // Copying through the numbers reaches the nested field.
  FieldDescriptor coins;
  coins.value.intValue = 12;
  // Numbers run on through the nested entity, so the last name's position is the number of
  // "Coins". The source is the last descriptor here, whereas EntityStream::copyField takes it
  // ahead of the target.
  copyEntityField(holder, static_cast<std::int32_t>(names.size() - 1), nullptr, &coins, false);
  EXPECT_EQ(static_cast<Pouch*>(holder.inventory.get())->coins, 12);
}

TEST(EntityLinks, AnOverrideWithoutTheOwnedRecordDestroysWhatTheEntityOwned) {
  WorldScope scope;
  Holder& holder = makeHolder();
  // A plain pointer is kept because the handle no longer leads to the pouch once it is destroyed.
  // Removal is deferred, so its pendingRemoval can still be read.
  Entity* pouch = holder.inventory.get();
  const std::string withoutInventory =
      ByteBuilder().header("<esh>", 1).u32(1).string("esbin").i32(11).u32(4).u32(0).bytes();
  ReportCapture warnings;
  // The override mode is a global that the reader consults. It is set just around the read and
  // reset before any check, so that an assertion leaving the test early cannot carry it into the
  // next one.
  entityOverride = true;
  readBlock(holder, withoutInventory, true, true);
  entityOverride = false;
  ASSERT_EQ(warnings.count(), 1u);
  EXPECT_EQ(warnings.reports()[0].source, "game/entity/estream");
  EXPECT_EQ(warnings.reports()[0].line, 806);
  EXPECT_NE(warnings.last().find("override removing Inventory entity"), std::string::npos);
  EXPECT_EQ(pouch->pendingRemoval, 1);
}

TEST(EntityLinks, AnOverrideReadsTheEmbeddedFileIntoTheOwnedEntityOfTheSameClass) {
  WorldScope scope;
  Holder& source = makeHolder();
  static_cast<Pouch*>(source.inventory.get())->coins = 9;
  // A link that differs from the target holder's own partner, so taking it over from the block
  // would be noticed.
  source.partner = EntityHandle(5, 5);
  const std::string bytes = block(source, true);

  Holder& holder = makeHolder();
  Holder& partner = makeHolder();
  holder.partner = partner.handle;
  // Keeping the handle, and not just the class, shows that the file was read into the existing
  // pouch and that no new one was made.
  EntityHandle pouch = holder.inventory;
  entityOverride = true;
  readBlock(holder, bytes, true, true);
  entityOverride = false;
  // The same pouch, with the file's coins; links it does not own are left.
  EXPECT_EQ(holder.inventory, pouch);
  EXPECT_EQ(static_cast<Pouch*>(pouch.get())->coins, 9);
  EXPECT_EQ(holder.partner, partner.handle);
}

TEST(EntityLinks, AnOverrideReplacesAnOwnedEntityOfAnotherClass) {
  WorldScope scope;
  Holder& source = makeHolder();
  const std::string bytes = block(source, true);
  Holder& holder = makeHolder();
  Entity* pouch = holder.inventory.get();
  Holder& stranger = makeHolder();
  // The holder's own pouch is now unlinked but still in the World, and a Holder stands where the
  // file has a "TestPouch". The last check makes sure a new pouch was made instead of the old one
  // being picked up again.
  holder.inventory = stranger.handle;
  entityOverride = true;
  readBlock(holder, bytes, true, true);
  entityOverride = false;
  EXPECT_EQ(stranger.pendingRemoval, 1);
  ASSERT_TRUE(holder.inventory.isValid());
  EXPECT_EQ(holder.inventory.get()->getClassType().getName(), "TestPouch");
  EXPECT_NE(holder.inventory.get(), pouch);
}

// A full entity table makes nothing of the file's class: the entity keeps
// what it owned rather than being left with nothing.
TEST(EntityLinks, AnOverrideThatCannotMakeTheFilesClassKeepsTheOwnedEntity) {
  WorldScope scope;
  Holder& source = makeHolder();
  const std::string bytes = block(source, true);
  Holder& holder = makeHolder();
  Holder& stranger = makeHolder();
  holder.inventory = stranger.handle;
  // Has to come after every makeHolder call, since those need free slots themselves. From here on
  // no entity can be made, so the reader must have its replacement in hand before it gives up the
  // old entity.
  FullEntityTable full(scope.world);
  ReportCapture warnings;
  entityOverride = true;
  readBlock(holder, bytes, true, true);
  entityOverride = false;
  EXPECT_EQ(warnings.countContaining("The entity table is full"), 1u);
  EXPECT_EQ(holder.inventory, stranger.handle);
  EXPECT_EQ(stranger.pendingRemoval, 0);
}

TEST(EntityLinks, AnEmbeddedFileWithABadHeaderIsReportedAndTheEntityKept) {
  WorldScope scope;
  // Only the tag of the embedded file is wrong; the record around it is well formed, so the reader
  // gets as far as opening the file.
  const std::string text = ByteBuilder().header("<entitx>", 2).bytes();
  const std::string bytes = inventoryRecordHolding(text);
  Holder& holder = makeHolder();
  EntityHandle pouch = holder.inventory;
  ReportCapture warnings;
  entityOverride = true;
  readBlock(holder, bytes, true, true);
  entityOverride = false;
  ASSERT_EQ(warnings.count(), 1u);
  EXPECT_EQ(warnings.reports()[0].line, 754);
  EXPECT_NE(warnings.last().find("Invalid file format"), std::string::npos);
  EXPECT_EQ(holder.inventory, pouch);
  EXPECT_TRUE(pouch.isValid());
}

TEST(EntityLinks, AnOverrideWithAnEmbeddedFileOfAnUnknownClassKeepsTheOwnedEntity) {
  WorldScope scope;
  const std::string text =
      ByteBuilder().header("<entity>", 2).string("NoSuchClass").header("<esh>", 1).u32(0).bytes();
  const std::string bytes = inventoryRecordHolding(text);
  Holder& holder = makeHolder();
  const EntityHandle pouch = holder.inventory;
  ReportCapture warnings;
  entityOverride = true;
  readBlock(holder, bytes, true, true);
  entityOverride = false;
  EXPECT_EQ(holder.inventory, pouch);
  EXPECT_TRUE(pouch.isValid());
  EXPECT_EQ(warnings.countContaining("NoSuchClass"), 1u);
}

TEST(EntityLinks, AnOverrideWithADamagedEmbeddedBlockLeavesTheOwnedEntityAsItWas) {
  WorldScope scope;
  Holder& source = makeHolder();
  static_cast<Pouch*>(source.inventory.get())->coins = 9;
  const std::string whole = entityFileBytes(source.inventory);
  const std::string blockAt = "<esh>";
  const std::string texts[] = {
      // Cut short, and a block of another tag.
      whole.substr(0, whole.size() - 3),
      whole.substr(0, whole.find(blockAt)) + "<esx>" + whole.substr(whole.find(blockAt) + blockAt.size()),
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.size());
    const std::string bytes = inventoryRecordHolding(text);
    Holder& holder = makeHolder();
    const EntityHandle pouch = holder.inventory;
    // The file says 9 and the pouch holds 4, so a block applied even in part before the damage was
    // noticed would show in the coins.
    static_cast<Pouch*>(holder.inventory.get())->coins = 4;
    ReportCapture warnings;
    entityOverride = true;
    readBlock(holder, bytes, true, true);
    entityOverride = false;
    EXPECT_EQ(holder.inventory, pouch);
    ASSERT_TRUE(pouch.isValid());
    EXPECT_EQ(static_cast<Pouch*>(holder.inventory.get())->coins, 4);
    EXPECT_EQ(warnings.countContaining("damaged"), 1u);
  }
}

// An override's embedded entity file of the old version 1 is read over
// the owned entity as one of version 2 is; one of a version the game never
// wrote is refused and the owned entity kept.
TEST(EntityLinks, AnOverridesEmbeddedFileOfTheOldVersionIsReadAndOneOfAnUnknownVersionRefused) {
  WorldScope scope;
  Holder& source = makeHolder();
  static_cast<Pouch*>(source.inventory.get())->coins = 9;
  const std::string whole = entityFileBytes(source.inventory);
  const std::string current = ByteBuilder().header("<entity>", 2).bytes();
  // The loop replaces the first current.size() bytes with a header of another version. This makes
  // sure that those bytes really are the header and nothing more is cut away.
  ASSERT_EQ(whole.compare(0, current.size(), current), 0);
  struct Case {
    std::int32_t version;
    bool read;
  };
  for (const Case c : {Case{1, true}, Case{2, true}, Case{0, false}, Case{3, false}}) {
    SCOPED_TRACE(c.version);
    // Only the version number differs between the cases; class name and block are the same bytes.
    // Versions 1 and 2 therefore give 9 coins, while 0 and 3 leave the 4 the pouch had and warn
    // once.
    const std::string text =
        ByteBuilder().header("<entity>", c.version).bytes() + whole.substr(current.size());
    Holder& holder = makeHolder();
    const EntityHandle pouch = holder.inventory;
    static_cast<Pouch*>(holder.inventory.get())->coins = 4;
    ReportCapture warnings;
    entityOverride = true;
    readBlock(holder, inventoryRecordHolding(text), true, true);
    entityOverride = false;
    EXPECT_EQ(holder.inventory, pouch);
    ASSERT_TRUE(pouch.isValid());
    EXPECT_EQ(static_cast<Pouch*>(holder.inventory.get())->coins, c.read ? 9 : 4);
    EXPECT_EQ(warnings.countContaining("Invalid file format"), c.read ? 0u : 1u);
  }
}

TEST(EntityLinks, EmbeddedRecordsThatDoNotFillTheirRecordLeaveTheLinkAlone) {
  WorldScope scope;
  Holder& holder = makeHolder();
  const std::string file = entityFileBytes(holder.inventory);
  const std::string cases[] = {
      // The text is shorter than its record, longer, or of another type.
      ByteBuilder()
          .header("<esh>", 1)
          .u32(1)
          .string("Inventory")
          .i32(4)
          .u32(static_cast<std::uint32_t>(file.size() + 6))
          .string(file)
          .u16(0)
          .bytes(),
      ByteBuilder()
          .header("<esh>", 1)
          .u32(1)
          .string("Inventory")
          .i32(4)
          .u32(static_cast<std::uint32_t>(file.size() + 2))
          .string(file)
          .bytes(),
      ByteBuilder()
          .header("<esh>", 1)
          .u32(1)
          .string("Inventory")
          .i32(11)
          .u32(static_cast<std::uint32_t>(file.size() + 4))
          .string(file)
          .bytes(),
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes.size());
    Links links;
    links.owned = holder.inventory;
    readBlock(links, bytes, true);
    EXPECT_EQ(links.owned, holder.inventory);
    EXPECT_TRUE(holder.inventory.isValid());
  }
}

TEST(EntityLinks, AnEmbeddedFileThatDoesNotLoadLeavesTheOwnedEntityInPlace) {
  WorldScope scope;
  Holder& source = makeHolder();
  const std::string pouchFile = entityFileBytes(source.inventory);
  const std::string texts[] = {
      // Another tag; a class no one registered; a whole record holding a
      // file cut short.
      ByteBuilder().header("<entitx>", 2).bytes(),
      ByteBuilder().header("<entity>", 2).string("NoSuchClass").header("<esh>", 1).u32(0).bytes(),
      pouchFile.substr(0, pouchFile.size() - 3),
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.size());
    const std::string bytes = inventoryRecordHolding(text);
    Holder& holder = makeHolder();
    const EntityHandle pouch = holder.inventory;
    ReportCapture warnings;
    // Without the override mode an embedded file is loaded as a new entity instead of into the old
    // one. The link may change over only after that load succeeds, so the holder keeps its pouch
    // in each of these cases.
    readBlock(holder, bytes, true);
    EXPECT_EQ(holder.inventory, pouch);
    EXPECT_TRUE(pouch.isValid());
    EXPECT_EQ(warnings.countContaining("Inventory"), 1u);
  }
}

// The entities in the World that are not on their way out.
std::size_t liveEntities(World& world) {
  // Entities marked for removal still sit in the table, so counting occupied slots would not do.
  // Callers compare the count before and after a read, so leftovers from earlier steps do not
  // matter.
  std::size_t n = 0;
  for (std::size_t i = 1; i < world.entities.size(); ++i) {
    const Entity* e = world.entities[i].entity;
    if (e != nullptr && e != world.nullEntity && e->pendingRemoval == 0 && e->destroying == 0) ++n;
  }
  return n;
}

TEST(EntityLinks, AnEmbeddedFileOnALinkTheEntityDoesNotOwnMakesNothing) {
  // No holder owns its partner, so no holder's file embeds one: a file that
  // does (a damaged one) would make an entity that nothing owns or ever
  // destroys, and take the place of the partner the holder had.
  WorldScope scope;
  const std::string partnerFile = entityFileBytes(makeHolder().handle);
  const std::string bytes = ByteBuilder()
                                .header("<esh>", 1)
                                .u32(1)
                                .string("Partner")
                                .i32(4)
                                .u32(static_cast<std::uint32_t>(partnerFile.size() + 4))
                                .string(partnerFile)
                                .bytes();
  {
    SCOPED_TRACE("a file read afresh");
    // Taken after the holder that supplied partnerFile was made, so that holder and its pouch are
    // already part of the count.
    const std::size_t before = liveEntities(scope.world);
    ReportCapture warnings;
    EntityHandle read =
        readEntityFileBytes(ByteBuilder().header("<entity>", 2).string("TestHolder").bytes() + bytes);
    ASSERT_TRUE(read.isValid());
    EXPECT_TRUE(static_cast<Holder*>(read.get())->partner.isNull());
    // The holder and its pouch, nothing else.
    EXPECT_EQ(liveEntities(scope.world), before + 2);
    EXPECT_EQ(warnings.countContaining("Partner"), 1u);
  }
  {
    SCOPED_TRACE("a block read over a holder with a partner");
    Holder& holder = makeHolder();
    Holder& partner = makeHolder();
    holder.partner = partner.handle;
    // Counted again with the new holder and its partner in place. An unchanged count means the
    // embedded file made nothing and the read removed nothing.
    const std::size_t before = liveEntities(scope.world);
    ReportCapture warnings;
    readBlock(holder, bytes, true);
    EXPECT_EQ(holder.partner, partner.handle);
    EXPECT_EQ(partner.pendingRemoval, 0);
    EXPECT_EQ(liveEntities(scope.world), before);
  }
}

// A pouch's entity file lined by n - 1 pouches, built from the inside out.
std::string liningChain(int n) {
  std::string file;
  // The first round writes the innermost pouch with an empty block, and every later round wraps
  // the file so far in a "Lining" record. For n = 3 that gives a pouch holding a pouch holding a
  // pouch.
  for (int i = 0; i < n; ++i) {
    ByteBuilder block;
    block.header("<esh>", 1);
    if (file.empty()) {
      block.u32(0);
    } else {
      block.u32(1).string("Lining").i32(4).u32(static_cast<std::uint32_t>(file.size() + 4)).string(file);
    }
    file = ByteBuilder().header("<entity>", 2).string("TestPouch").bytes() + block.bytes();
  }
  return file;
}

TEST(EntityLinks, AnOverrideReadsEmbeddedFilesAtMost32Deep) {
  WorldScope scope;
  // 32 is the deepest chain that is read whole, without a warning. With 40 the outer 32 are kept
  // and the rest is dropped with one warning, not one for each of the 8 missing levels.
  for (const int n : {32, 40}) {
    SCOPED_TRACE(n);
    const std::string file = liningChain(n);
    const std::string bytes = ByteBuilder()
                                  .header("<esh>", 1)
                                  .u32(1)
                                  .string("Inventory")
                                  .i32(4)
                                  .u32(static_cast<std::uint32_t>(file.size() + 4))
                                  .string(file)
                                  .bytes();
    Holder& holder = makeHolder();
    ReportCapture warnings;
    entityOverride = true;
    readBlock(holder, bytes, true, true);
    entityOverride = false;
    int depth = 0;
    // A null link resolves to the null entity and not to a null pointer, so nullFlag ends the
    // walk. The holder's own pouch counts as 1, and the cast holds because every link in the chain
    // is a TestPouch.
    for (Entity* e = holder.inventory.get(); e->nullFlag == 0; e = static_cast<Pouch*>(e)->lining.get())
      ++depth;
    EXPECT_EQ(depth, 32);
    EXPECT_EQ(warnings.countContaining("nest deeper than 32"), n > 32 ? 1u : 0u);
    // The holder and the chain it read lie nowhere on the map.
    giveBackEntities(scope.world);
  }
}

TEST(EntityLinks, EquippedItemsAreTheirFilePathsInTheEditorsAndLoadAfreshOnCopy) {
  WorldScope scope;
  DataTree tree;
  Holder& knife = makeHolder();
  knife.value = 5;
  tree.write("entities/knife.ent", entityFileBytes(knife.handle));
  // Loaded from the path and not taken from knife, because the sheet shows the path an entity was
  // loaded from and a reload needs a file to read.
  EntityHandle equipped = loadEntityFile("entities/knife.ent");
  ASSERT_TRUE(equipped.isValid());

  Links links;
  links.equipped = equipped;
  std::vector<FieldDescriptor> sheet;
  describeEntityFields(links, sheet, false);
  ASSERT_EQ(sheet.size(), 1u);
  EXPECT_EQ(sheet[0].kind, FieldKind::entityPath);
  EXPECT_EQ(sheet[0].pathValue, "entities/knife.ent");

  // A copy pass of any field reloads the selected equipped item.
  copyEntityField(links, 5, nullptr, nullptr, false);
  EXPECT_EQ(equipped.get()->pendingRemoval, 1);
  ASSERT_TRUE(links.equipped.isValid());
  EXPECT_NE(links.equipped, equipped);
  EXPECT_EQ(static_cast<Holder*>(links.equipped.get())->value, 5);

  // A placement field is not selected by the template sheet.
  links.equipFlags = FieldFlags::instance;
  sheet.clear();
  describeEntityFields(links, sheet, false);
  EXPECT_TRUE(sheet.empty());
}

TEST(EntityLinks, ACopyPassKeepsAnEquippedItemThatCannotBeLoadedAgain) {
  WorldScope scope;
  DataTree tree;
  // No file at all, and a file that is gone.
  for (const char* path : {"", "entities/gone.ent"}) {
    SCOPED_TRACE(path);
    Holder& knife = makeHolder();
    // Setting the path by hand gives an item that looks loaded from a file although none can be
    // read. The new item must load before the old one is destroyed, or the entity would lose what
    // it held.
    knife.entPath = path;
    knife.value = 7;
    Links links;
    links.equipped = knife.handle;
    copyEntityField(links, 5, nullptr, nullptr, false);
    EXPECT_EQ(links.equipped, knife.handle);
    EXPECT_EQ(knife.pendingRemoval, 0);
    EXPECT_EQ(static_cast<Holder*>(links.equipped.get())->value, 7);
  }
  // A path the editor clears takes the item off.
  Holder& knife = makeHolder();
  Links links;
  links.equipped = knife.handle;
  FieldDescriptor cleared;
  cleared.pathValue = "";
  // Number 0 is the equipped item, so this pass writes the descriptor's path into it, unlike the
  // passes above, which match no field and only try to reload.
  copyEntityField(links, 0, nullptr, &cleared, false);
  EXPECT_EQ(knife.pendingRemoval, 1);
  EXPECT_FALSE(links.equipped.isValid());
}

}  // namespace
}  // namespace entity_test
