#pragma once
// Entity classes for the tests, fuzz targets and benchmarks of the entity
// framework, registered like the game's own: a holder that owns a pouch
// (its "Inventory", made for itself when it enters the World) and links to
// a partner it does not own; the pouch, of an owned class; a class that is
// never registered. With them the helpers that write entity files and
// class-number records into bytes and read them back, and a temporary data
// folder mounted as the search path.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/file/manager/file_manager.h"
#include "engine/file/string_file.h"
#include "engine/stream/binary_stream.h"
#include "game/entity/entity.h"
#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"
#include "game/world/frame_source.h"
#include "game/world/world.h"
#include "game/world/world_handler.h"
#include "tests/support/byte_streams.h"
#include "tests/support/map_data_tree.h"

namespace entity_test {

// An owned entity: what a holder carries. Its record name is "Inventory",
// as the inventory's is, so that an override applies the file's links to
// it.
class Pouch : public Entity {
 public:
  class ClassTypePouch : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override { return finishCreate(new Pouch, addToWorld); }
    String getName() const override { return "TestPouch"; }
    std::uint32_t getFlags() const override { return EntityClassFlags::Owned; }
  };
  static inline ClassTypePouch classType;

  Pouch() { className = "Inventory"; }
  ClassType& getClassType() override { return classType; }
  void initDefaults() override {
    Entity::initDefaults();
    coins = 0;
  }
  void stream(EntityStream& s) override {
    Entity::stream(s);
    s.intField("Coins", coins, 0, FieldFlags::classTemplate);
    s.entityField("Lining", lining, true);
  }
  void getOwnedEntities(EntityHandleList& owned) override {
    Entity::getOwnedEntities(owned);
    if (lining.isValid()) owned.push_back(lining);
  }

  std::int32_t coins = 0;
  // A pouch inside the pouch: nesting.
  EntityHandle lining;
};

// A placeable entity that owns a pouch and links to a partner.
class Holder : public Entity {
 public:
  class ClassTypeHolder : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override { return finishCreate(new Holder, addToWorld); }
    String getName() const override { return "TestHolder"; }
    std::uint32_t getFlags() const override { return EntityClassFlags::Placeable; }
  };
  static inline ClassTypeHolder classType;

  Holder() { className = "TestHolder"; }
  ClassType& getClassType() override { return classType; }
  void initDefaults() override {
    Entity::initDefaults();
    value = 0;
  }
  // A holder in the World starts with a pouch of its own.
  void onCreated() override {
    Entity* pouch = Pouch::classType.create(true);
    inventory = pouch->handle;
  }
  void stream(EntityStream& s) override {
    Entity::stream(s);
    s.group("Holder");
    s.intField("Value", value, 0, FieldFlags::instance | FieldFlags::classTemplate);
    s.entityField("Inventory", inventory, true);
    s.entityField("Partner", partner, false);
  }
  void getOwnedEntities(EntityHandleList& owned) override {
    Entity::getOwnedEntities(owned);
    if (inventory.isValid()) owned.push_back(inventory);
  }

  std::int32_t value = 0;
  EntityHandle inventory;
  EntityHandle partner;
};

// A new Holder in the World, with its pouch.
inline Holder& makeHolder() { return *static_cast<Holder*>(Holder::classType.create(true)); }

// A class nobody registered.
class Unregistered : public Entity {
 public:
  class ClassTypeUnregistered : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override { return finishCreate(new Unregistered, addToWorld); }
    String getName() const override { return "TestUnregistered"; }
  };
  static inline ClassTypeUnregistered classType;
  Unregistered() { className = "TestUnregistered"; }
  ClassType& getClassType() override { return classType; }
};

inline const ClassRegistration pouchRegistration(Pouch::classType);
inline const ClassRegistration holderRegistration(Holder::classType);

inline std::string toBytes(const String& s) { return std::string(s.text(), s.length()); }
inline String fromBytes(const std::string& bytes) {
  return String::fromBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

// What a writer puts into a string file.
template <typename Write>
std::string written(Write&& write) {
  return byte_streams::writtenBytes(std::forward<Write>(write));
}

inline std::string entityFileBytes(EntityHandle handle) {
  return written([&](BOStream& out) { writeEntityFile(out, handle); });
}

inline EntityHandle readEntityFileBytes(const std::string& bytes, const String& path = String()) {
  StringFile file(fromBytes(bytes));
  BIStream in(true, &file);
  return readEntityFile(in, path);
}

// A temporary folder mounted as the only search folder while alive, whose
// files the tests also read back.
class DataTree : public map_data::MountedTree {
 public:
  std::string read(const std::string& relative) const {
    std::ifstream in(root() / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool exists(const std::string& relative) const { return std::filesystem::exists(root() / relative); }
};

}  // namespace entity_test

namespace entity_test {

// Records what the World tells the game screens: coloured lines (World
// messages and entity errors), entity texts and entity messages.
class RecordingHandler : public WorldHandler {
 public:
  struct Line {
    EntityHandle speaker;
    std::string text;
    std::uint32_t colour;
  };
  bool onEntitySpeech(EntityHandle speaker, const String& text, std::uint32_t colour) override {
    lines.push_back({speaker, toBytes(text), colour});
    return true;
  }
  void onEntityText(EntityHandle entity, const String& text, std::uint32_t colour) override {
    texts.push_back({entity, toBytes(text), colour});
  }
  void onEntityMessage(EntityHandle entity, std::int32_t level, const String& text, std::uint8_t popUp,
                       std::uint32_t colour) override {
    messages.push_back(
        {entity, toBytes(text) + "/" + std::to_string(level) + "/" + std::to_string(popUp), colour});
  }
  // Listens to the World, taking the lines that waited for a listener
  // first so that only new ones are recorded; lets go when it goes.
  explicit RecordingHandler(World& world) : world_(world) {
    world_.worldHandler = this;
    postWorldMessage(EntityHandle(), String(), 0);
    lines.clear();
  }
  ~RecordingHandler() override { world_.worldHandler = nullptr; }
  RecordingHandler(const RecordingHandler&) = delete;
  RecordingHandler& operator=(const RecordingHandler&) = delete;

  std::vector<Line> lines;
  std::vector<Line> texts;
  std::vector<Line> messages;

 private:
  World& world_;
};

// Runs ticks of the World's own frame step, one a frame: each tick reseeds
// the generator, runs every entity's think clocks and drains the removals.
class TickDriver : public FrameClient {
 public:
  // Marks the map as loaded: the frame step runs only then.
  explicit TickDriver(World& world) : world_(world) {
    acceptCommands = 1;
    world_.mapManager().mapReady = 1;
  }
  bool update() override { return allowed_ > 0; }
  bool runFrames() override {
    --allowed_;
    return true;
  }

  void run(int ticks) {
    for (int i = 0; i < ticks; ++i) {
      allowed_ = 1;
      const std::int32_t before = world_.tickCount;
      // A frame of the longest step: its tick is always due.
      world_.frame(world_.lastRealTime + 100, this, nullptr);
      if (world_.tickCount == before) break;
    }
  }

 private:
  World& world_;
  int allowed_ = 0;
};

}  // namespace entity_test
