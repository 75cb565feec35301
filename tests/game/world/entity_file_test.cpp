// The Entities section: round trips of a table with free entries, every
// stored version, records that cannot be made, the stored free list checked
// and rebuilt, progress, and cuts at every length.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/file/string_file.h"
#include "engine/gui/status.h"
#include "engine/stream/binary_stream.h"
#include "game/entity/entity_registry.h"
#include "tests/game/world/world_fixtures.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/little_endian.h"
#include "tests/support/report_capture.h"
#include "tests/support/scripted_entity.h"

namespace {

using little_endian::ByteBuilder;

// Keeps every progress report as (done, total).
class RecordingStatus : public Status {
 public:
  using Status::setProgress;
  void setProgress(std::int32_t done, std::int32_t total) override { reports.emplace_back(done, total); }
  std::vector<std::pair<std::int32_t, std::int32_t>> reports;
};

std::string writeSection(World& world, Status* progress = nullptr) {
  Status silent;
  auto* file = new StringFile;
  BOStream output(true, file);
  EXPECT_TRUE(world.writeEntities(output, progress != nullptr ? *progress : silent));
  const String bytes = file->string();
  file->release();
  return std::string(bytes.text(), bytes.length());
}

bool readSection(World& world, const std::string& bytes, bool resolveEntityPaths = false,
                 Status* progress = nullptr) {
  Status silent;
  BIStream input(false,
                 new StringFile(String::fromBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()))));
  return world.readEntities(input, resolveEntityPaths, progress != nullptr ? *progress : silent);
}

ScriptedEntity* makeScripted(std::int32_t counter, float weight, const char* label) {
  auto* entity = static_cast<ScriptedEntity*>(ScriptedEntity::classType.create(true));
  entity->counter = counter;
  entity->weight = weight;
  entity->label = label;
  return entity;
}

// The tagged block of a scripted entity with these fields.
std::string fieldsOf(std::int32_t counter, float weight, const char* label) {
  ScriptedEntity entity;
  entity.counter = counter;
  entity.weight = weight;
  entity.label = label;
  auto* file = new StringFile;
  BOStream output(true, file);
  EntityStream stream;
  EXPECT_TRUE(stream.writeTagged(entity, output, false));
  const String bytes = file->string();
  file->release();
  return std::string(bytes.text(), bytes.length());
}

ScriptedEntity* scriptedAt(World& world, std::size_t index) {
  return dynamic_cast<ScriptedEntity*>(world.entities[index].entity);
}

// Six entities, the second and fifth removed: a table of 1000 entries with
// a free list that starts at the last entry freed.
void fillTable(World& world) {
  std::vector<ScriptedEntity*> made;
  for (int i = 0; i < 6; ++i) made.push_back(makeScripted(i * 10, 0.5f * static_cast<float>(i), "crate"));
  made[3]->label = "";
  for (int i : {1, 4}) {
    EntityHandle handle = EntityHandle::fromEntity(made[static_cast<std::size_t>(i)]);
    world.removeEntity(handle);
  }
  world.drainRemovalQueue();
}

TEST(EntitiesSection, WriteReadWriteIsByteIdentical) {
  WorldScope writer;
  fillTable(writer.world);
  ASSERT_EQ(writer.world.freeEntry, 5);
  const std::string first = writeSection(writer.world);

  WorldScope reader;
  ASSERT_TRUE(readSection(reader.world, first));
  World& world = reader.world;
  ASSERT_EQ(world.entities.size(), 1000u);
  EXPECT_EQ(world.freeEntry, 5);
  EXPECT_EQ(world.entities[5].nextFree, 2);
  EXPECT_EQ(world.entities[2].nextFree, 7);
  EXPECT_EQ(world.entities[2].serial, 2);
  for (std::size_t i : {1u, 3u, 4u, 6u}) {
    SCOPED_TRACE(i);
    ScriptedEntity* entity = scriptedAt(world, i);
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->entryIndex, i);
    EXPECT_EQ(entity->counter, static_cast<std::int32_t>(i - 1) * 10);
    EXPECT_EQ(entity->weight, 0.5f * static_cast<float>(i - 1));
    EXPECT_EQ(entity->label, i == 4 ? "" : "crate");
    EXPECT_EQ(EntityHandle::fromEntity(entity).get(), entity);
  }
  EXPECT_EQ(world.entities[2].entity, world.nullEntity);
  EXPECT_EQ(world.nullEntity->className, "nullEntity");

  EXPECT_EQ(writeSection(world), first);
  // The layout's head: header, the class table, counts and the free list.
  ByteBuilder head;
  head.header("<entity_file>", 3).u32(static_cast<std::uint32_t>(entityRegistry().size()));
  EXPECT_EQ(first.substr(0, head.size()), head.bytes());
}

// A scripted entity that also stores the base fields, its think times
// among them.
class StoredThinker : public ScriptedEntity {
 public:
  class Type : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override { return finishCreate(new StoredThinker, addToWorld); }
    String getName() const override { return "StoredThinker"; }
  };
  static inline Type classType;

  StoredThinker() { className = "StoredThinker"; }
  ClassType& getClassType() override { return classType; }
  void stream(EntityStream& stream) override {
    Entity::stream(stream);
    ScriptedEntity::stream(stream);
  }
};
const ClassRegistration storedThinkerRegistration(StoredThinker::classType);

// A read entity keeps its think clock: the stored time, not what the entity
// had when it was made, decides the tick it thinks in, in the last entry
// of the section as in the first.
TEST(EntitiesSection, ReadEntitiesThinkWhenTheirStoredTimesCome) {
  WorldScope writer;
  for (int i = 0; i < 6; ++i) StoredThinker::classType.create(true);
  for (int i : {2, 5}) {
    EntityHandle handle(writer.world.entities[static_cast<std::size_t>(i)].serial,
                        static_cast<std::uint16_t>(i));
    writer.world.removeEntity(handle);
  }
  writer.world.drainRemovalQueue();
  scriptedAt(writer.world, 1)->setNextEngineThink(0.1f);
  scriptedAt(writer.world, 6)->setNextEngineThink(0.0001f);
  const std::string section = writeSection(writer.world);

  WorldScope reader;
  World& world = reader.world;
  ASSERT_TRUE(readSection(world, section));
  world.mapManager().mapReady = 1;
  world.lastRealTime = 0;
  ScriptedFrames frames;
  std::int64_t now = 0;
  std::vector<std::pair<int, std::int32_t>> draws;  // (tick, entry)
  for (int tick = 0; tick < 4; ++tick) {
    std::int32_t before[7] = {};
    for (std::size_t i : {1u, 3u, 4u, 6u}) before[i] = scriptedAt(world, i)->lastDraw;
    frames.ticksAvailable = 1;
    while (world.tickCount == tick) world.frame(now += 100, &frames, nullptr);
    for (std::size_t i : {1u, 3u, 4u, 6u})
      if (scriptedAt(world, i)->lastDraw != before[i]) draws.emplace_back(tick, static_cast<std::int32_t>(i));
  }
  EXPECT_EQ(draws, (std::vector<std::pair<int, std::int32_t>>{{0, 6}, {2, 1}}));
}

// A game saved after removals but before the tick's drain holds what the
// drain leaves: the removed entities do not come back when it is loaded.
TEST(EntitiesSection, EntitiesQueuedForDeletionAreSavedAsTheDrainLeavesThem) {
  WorldScope scope;
  World& world = scope.world;
  std::vector<ScriptedEntity*> made;
  for (int i = 0; i < 5; ++i) made.push_back(makeScripted(i, 1.0f, "crate"));
  for (int i : {3, 1}) {
    EntityHandle handle = EntityHandle::fromEntity(made[static_cast<std::size_t>(i)]);
    world.removeEntity(handle);
  }
  const std::string pending = writeSection(world);
  EXPECT_EQ(scriptedAt(world, 4), made[3]) << "saving deletes nothing";
  world.drainRemovalQueue();
  EXPECT_EQ(writeSection(world), pending);

  WorldScope reader;
  ASSERT_TRUE(readSection(reader.world, pending));
  EXPECT_EQ(reader.world.entities[2].entity, reader.world.nullEntity);
  EXPECT_EQ(reader.world.entities[4].entity, reader.world.nullEntity);
  EXPECT_EQ(reader.world.freeEntry, 2);
}

// Versions 1 and 2 lack the live count; version 1 also carries an old
// table that is read and dropped.
TEST(EntitiesSection, EveryStoredVersionReads) {
  for (int version : {1, 2, 3}) {
    SCOPED_TRACE(version);
    ByteBuilder section;
    section.header("<entity_file>", version).u32(2).string("Martian").string("ScriptedEntity");
    if (version < 2) section.u32(2).string("old").string("names");
    section.u16(4);
    if (version > 2) section.u16(2);
    section.u16(2);  // the free list: entry 2 alone
    section.u16(0).i16(3).u16(1).raw(fieldsOf(7, 2.5f, "first"));
    section.u16(0).i16(4).u16(0xFFFF);
    section.u16(0).i16(-2).u16(1).raw(fieldsOf(-9, 1.0f, "third"));

    WorldScope scope;
    ReportCapture warnings;
    ASSERT_TRUE(readSection(scope.world, section.bytes()));
    EXPECT_TRUE(warnings.empty()) << warnings.last();
    World& world = scope.world;
    ASSERT_EQ(world.entities.size(), 4u);
    EXPECT_EQ(world.freeEntry, 2);
    ASSERT_NE(scriptedAt(world, 1), nullptr);
    EXPECT_EQ(scriptedAt(world, 1)->counter, 7);
    EXPECT_EQ(scriptedAt(world, 1)->weight, 2.5f);
    EXPECT_EQ(scriptedAt(world, 1)->label, "first");
    EXPECT_EQ(world.entities[1].serial, 3);
    EXPECT_EQ(world.entities[2].entity, world.nullEntity);
    EXPECT_EQ(world.entities[2].serial, 4);
    ASSERT_NE(scriptedAt(world, 3), nullptr);
    EXPECT_EQ(scriptedAt(world, 3)->counter, -9);
    EXPECT_EQ(world.entities[3].serial, -2);
    // The file's class table maps its numbers: stored number 1 is the
    // scripted class whatever number this program's registry gives it.
    EXPECT_EQ(classNameTable()[1], "ScriptedEntity");
  }
}

// A record whose class this build cannot make leaves its entry empty, says
// so naming the class (missions and saved games alike), and the records
// after it still read.
TEST(EntitiesSection, ARecordThatCannotBeMadeLeavesItsEntryEmpty) {
  for (bool mission : {false, true}) {
    SCOPED_TRACE(mission ? "mission" : "saved game");
    ByteBuilder section;
    section.header("<entity_file>", 3).u32(2).string("Martian").string("ScriptedEntity");
    section.u16(5).u16(4).u16(0);
    section.u16(0).i16(1).u16(0).raw(fieldsOf(1, 1.0f, "alien"));  // "Martian": not registered
    section.u16(0).i16(2).u16(1).raw(fieldsOf(2, 1.0f, "second"));
    section.u16(0).i16(3).u16(9).raw(fieldsOf(3, 1.0f, "lost"));  // no class number 9
    section.u16(0).i16(4).u16(1).raw(fieldsOf(4, 1.0f, "fourth"));

    WorldScope scope;
    World& world = scope.world;
    ReportCapture warnings;
    ASSERT_TRUE(readSection(world, section.bytes(), mission));
    EXPECT_EQ(world.entities[1].entity, world.nullEntity);
    EXPECT_EQ(world.entities[3].entity, world.nullEntity);
    ASSERT_NE(scriptedAt(world, 2), nullptr);
    EXPECT_EQ(scriptedAt(world, 2)->label, "second");
    ASSERT_NE(scriptedAt(world, 4), nullptr);
    EXPECT_EQ(scriptedAt(world, 4)->label, "fourth");
    ASSERT_EQ(warnings.countContaining("entity read failure"), 2u);
    EXPECT_NE(warnings.texts()[0].find("world-entities(264): warning: entity read failure: Martian"),
              std::string::npos)
        << warnings.texts()[0];
    EXPECT_NE(warnings.texts()[1].find("entity read failure: class number 9"), std::string::npos);
    // Handles to the lost entities stay stale when their entries are reused.
    EXPECT_EQ(world.entities[1].serial, 2);
    EXPECT_EQ(world.entities[3].serial, 4);
    // The emptied entries join the free list.
    EXPECT_EQ(world.freeEntry, 1);
    EXPECT_EQ(world.entities[1].nextFree, 3);
    EXPECT_EQ(world.entities[3].nextFree, 0);
  }
}

// The stored free list is kept as stored when it is sound, and rebuilt
// from the empty entries, ascending, when it is not.
TEST(EntitiesSection, TheStoredFreeListIsCheckedAndRebuiltOnlyWhenBroken) {
  // Entries 1 .. 7; entities in 1, 3 and 6; 2, 4, 5 and 7 empty.
  struct Case {
    const char* name;
    std::uint16_t head;
    std::vector<std::uint16_t> next;  // nextFree of entries 1 .. 7
    bool kept;
  };
  const Case cases[] = {
      {"sound, in any order", 5, {0, 7, 0, 0, 2, 0, 4}, true},
      {"sound, ascending", 2, {0, 4, 0, 5, 7, 0, 0}, true},
      {"a link outside the table", 2, {0, 4, 0, 40, 7, 0, 0}, false},
      {"a link onto an entity", 2, {0, 4, 0, 6, 7, 0, 0}, false},
      {"a cycle", 2, {0, 4, 0, 5, 2, 0, 0}, false},
      {"an empty entry never reached", 2, {0, 4, 0, 0, 7, 0, 0}, false},
      {"a head outside the table", 900, {0, 4, 0, 5, 7, 0, 0}, false},
      {"a head on an entity", 3, {0, 4, 0, 5, 7, 0, 0}, false},
      {"no list while entries are empty", 0, {0, 0, 0, 0, 0, 0, 0}, false},
  };
  // The section as this program writes it: the class table names every
  // class the program registers, whichever they are.
  buildClassNameTable();
  const std::vector<String> classes = classNameTable();
  const auto scriptedClass = static_cast<std::uint16_t>(scriptedEntityClassNumber - 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ByteBuilder section;
    section.header("<entity_file>", 3).u32(static_cast<std::uint32_t>(classes.size()));
    for (const String& name : classes) section.string(std::string_view(name.text(), name.length()));
    section.u16(8).u16(3).u16(c.head);
    for (std::uint16_t i = 1; i <= 7; ++i) {
      const bool live = i == 1 || i == 3 || i == 6;
      section.u16(c.next[i - 1]).i16(i);
      if (live)
        section.u16(scriptedClass).raw(fieldsOf(i, 1.0f, ""));
      else
        section.u16(0xFFFF);
    }
    WorldScope scope;
    World& world = scope.world;
    ReportCapture warnings;
    ASSERT_TRUE(readSection(world, section.bytes()));
    EXPECT_EQ(warnings.count(), c.kept ? 0u : 1u);
    if (c.kept) {
      EXPECT_EQ(world.freeEntry, c.head);
      for (std::uint16_t i = 1; i <= 7; ++i) EXPECT_EQ(world.entities[i].nextFree, c.next[i - 1]);
      EXPECT_EQ(writeSection(world), section.bytes());
    } else {
      EXPECT_NE(warnings.last().find("world-entities("), std::string::npos);
      EXPECT_EQ(world.freeEntry, 2);
      const std::uint16_t rebuilt[] = {0, 4, 0, 5, 7, 0, 0};
      for (std::uint16_t i = 1; i <= 7; ++i) EXPECT_EQ(world.entities[i].nextFree, rebuilt[i - 1]);
    }
    // Allocation takes the entries of the list, never an entity's.
    std::vector<std::uint16_t> taken;
    for (int k = 0; k < 4; ++k) taken.push_back(makeScripted(0, 1.0f, "new")->entryIndex);
    for (std::uint16_t index : taken)
      EXPECT_TRUE(index == 2 || index == 4 || index == 5 || index == 7) << index;
    EXPECT_EQ(scriptedAt(world, 1)->counter, 1);
    EXPECT_EQ(scriptedAt(world, 6)->counter, 6);
  }
}

TEST(EntitiesSection, ProgressGoesFrom200InThousandths) {
  WorldScope writer;
  fillTable(writer.world);  // four live entities
  RecordingStatus writing;
  const std::string bytes = writeSection(writer.world, &writing);
  using Reports = std::vector<std::pair<std::int32_t, std::int32_t>>;
  EXPECT_EQ(writing.reports, (Reports{{400, 1000}, {600, 1000}, {800, 1000}, {1000, 1000}}));

  WorldScope savedGame;
  RecordingStatus reading;
  ASSERT_TRUE(readSection(savedGame.world, bytes, false, &reading));
  EXPECT_EQ(reading.reports, (Reports{{400, 1000}, {600, 1000}, {800, 1000}, {1000, 1000}}));

  WorldScope mission;
  RecordingStatus resolving;
  ASSERT_TRUE(readSection(mission.world, bytes, true, &resolving));
  EXPECT_EQ(resolving.reports, (Reports{{300, 1000},
                                        {400, 1000},
                                        {500, 1000},
                                        {600, 1000},
                                        {700, 1000},
                                        {800, 1000},
                                        {900, 1000},
                                        {1000, 1000}}));
  EXPECT_FALSE(entityOverride);
}

TEST(EntitiesSection, WrongTagsAndCutsFailWithoutHarm) {
  WorldScope writer;
  fillTable(writer.world);
  const std::string bytes = writeSection(writer.world);

  {
    WorldScope scope;
    std::string other = bytes;
    other[1] = 'E';
    EXPECT_FALSE(readSection(scope.world, other));
  }
  // Cut at every length: false, and the World stays usable.
  WorldScope scope;
  World& world = scope.world;
  for (std::size_t keep = 0; keep < bytes.size(); ++keep) {
    SCOPED_TRACE(keep);
    ReportCapture warnings;
    ASSERT_FALSE(readSection(world, bytes.substr(0, keep)));
    ASSERT_FALSE(world.entities.empty());
    EXPECT_EQ(world.entities[0].entity, world.nullEntity);
    world.reset();
  }
  ASSERT_TRUE(readSection(world, bytes));
  EXPECT_EQ(writeSection(world), bytes);
}

// A class count that the bytes left cannot hold is refused before anything
// is made for it.
TEST(EntitiesSection, AHugeClassCountIsRefused) {
  WorldScope scope;
  ByteBuilder section;
  section.header("<entity_file>", 3).u32(0xFFFFFFF0u).string("ScriptedEntity");
  EXPECT_FALSE(readSection(scope.world, section.bytes()));
}

// Lockstep: two peers with the same base seed, fed the same command frames
// at different real-time pacing, draw the same numbers in every tick and
// end with byte-identical Entities sections.
TEST(WorldDeterminism, TwoPeersFedTheSameFramesStayIdentical) {
  struct Peer {
    WorldScope scope;
    ScriptedFrames frames;
    std::int64_t now = 0;
    std::int64_t frameMilliseconds = 0;
    std::vector<ScriptedEntity*> thinkers;
    std::vector<std::int32_t> digest;
  };
  // On the heap: the current World's pointer is handed from peer to peer.
  auto peers = std::make_unique<Peer[]>(2);
  peers[0].frameMilliseconds = 100;
  peers[1].frameMilliseconds = 16;
  for (Peer* peer = peers.get(); peer != peers.get() + 2; ++peer) {
    World& world = peer->scope.world;
    theWorld = &world;
    world.mapManager().mapReady = 1;
    world.lastRealTime = 0;
    world.baseSeed = 4711;
    // Each executed frame carries the host's random value.
    peer->frames.seedFor = [](std::int32_t tick) { return (tick * 7919 + 13) & 0x7fff; };
    for (int i = 0; i < 24; ++i) {
      ScriptedEntity* entity = makeScripted(0, 1.0f, i % 2 ? "odd" : "even");
      entity->period = 0.07f * static_cast<float>(1 + i % 5);
      entity->setNextEngineThink(0.0001f + 0.07f * static_cast<float>(i % 3));
      peer->thinkers.push_back(entity);
    }
  }
  for (int tick = 0; tick < 1000; ++tick) {
    for (Peer* at = peers.get(); at != peers.get() + 2; ++at) {
      Peer& peer = *at;
      World& world = peer.scope.world;
      theWorld = &world;
      const std::int32_t before = world.tickCount;
      peer.frames.ticksAvailable = 1;
      while (world.tickCount == before) {
        peer.now += peer.frameMilliseconds;
        world.frame(peer.now, &peer.frames, nullptr);
      }
      peer.digest.clear();
      for (ScriptedEntity* thinker : peer.thinkers) peer.digest.push_back(thinker->lastDraw);
      peer.digest.push_back(static_cast<std::int32_t>(world.random.seed()));
    }
    ASSERT_EQ(peers[0].digest, peers[1].digest) << "tick " << tick;
  }
  EXPECT_EQ(peers[0].scope.world.gameTime, peers[1].scope.world.gameTime);
  EXPECT_EQ(peers[0].scope.world.wind, peers[1].scope.world.wind);
  EXPECT_NE(peers[0].now, peers[1].now);
  EXPECT_NE(peers[0].thinkers[0]->counter, 0);

  std::string sections[2];
  for (int p = 0; p < 2; ++p) {
    theWorld = &peers[p].scope.world;
    sections[p] = writeSection(peers[p].scope.world);
  }
  EXPECT_EQ(sections[0], sections[1]);
  // The peers go in reverse order, each current while it goes.
  theWorld = &peers[1].scope.world;
}

}  // namespace
