// An entity's own file read over it again, and copies of entities.
//
// EntPath values come from missions, saved games and entity files. Old data
// stores them as absolute paths of the machine that made it: a slash, a
// drive letter, then ":/kez/core/" and the path inside the data tree; that
// prefix is cut off. Any other absolute path, and any path with "..", is
// refused: stored data never opens files outside the data folders. A path
// outside "entities" is reported but still read, so that missions naming
// other folders keep working.

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/file/file.h"
#include "engine/file/manager/file_manager.h"
#include "engine/map/map_object.h"
#include "engine/report/error_record.h"
#include "engine/stream/binary_header.h"
#include "engine/stream/binary_stream.h"
#include "game/entity/entity_registry.h"
#include "game/entity/estream.h"
#include "game/world/world.h"

bool entityCloning = false;
bool entityCarriesStoredStacks = false;

namespace {

const char* const oldDataRoot = ":/kez/core/";
constexpr std::uint32_t oldDataRootAt = 2;
constexpr std::uint32_t oldDataPrefixLength = 13;

// The flag back as it was on every way out.
class SavedFlag {
 public:
  SavedFlag(bool& flag, bool value) : flag_(flag), saved_(flag) { flag_ = value; }
  ~SavedFlag() { flag_ = saved_; }
  SavedFlag(const SavedFlag&) = delete;
  SavedFlag& operator=(const SavedFlag&) = delete;

 private:
  bool& flag_;
  bool saved_;
};

bool hasOldDataRoot(const String& path) {
  return path.length() >= oldDataPrefixLength && path[0] == '/' &&
         path.compare(oldDataRootAt, 11, String(oldDataRoot), 0, 11) == 0;
}

// "entities" and the folders below it, letter case ignored as the data
// tree's folders are.
bool liesInEntities(const String& path) {
  String folder;
  splitPath(path, &folder, nullptr, nullptr);
  String first = folder;
  const std::int32_t slash = folder.findFirstOf("/\\");
  if (slash >= 0) first = folder.substr(0, static_cast<std::uint32_t>(slash));
  first.toLower();
  return first == "entities";
}

// The bytes of one entity copy: appended to a block that grows by
// doubling, then read back from its start.
class CopyBytes : public File {
 public:
  CopyBytes() { bytes_.reserve(initialSize); }
  String className() const override { return "CopyBytes"; }
  std::int32_t read(void* buffer, std::int32_t count) override {
    const std::int32_t n = std::clamp(size() - position_, 0, std::max(count, 0));
    if (n > 0) std::memcpy(buffer, bytes_.data() + position_, static_cast<std::size_t>(n));
    position_ += n;
    return n;
  }
  std::int32_t write(const void* buffer, std::int32_t count) override {
    if (count <= 0 || position_ < 0 || count > INT32_MAX - position_) return 0;
    const std::size_t end = static_cast<std::size_t>(position_) + static_cast<std::size_t>(count);
    if (end > bytes_.size()) bytes_.resize(end);
    std::memcpy(bytes_.data() + position_, buffer, static_cast<std::size_t>(count));
    position_ = static_cast<std::int32_t>(end);
    return count;
  }
  std::int32_t seek(std::int32_t position) override {
    position_ = position;
    return position >= 0 && position <= size() ? position : -1;
  }
  std::int32_t size() override { return static_cast<std::int32_t>(bytes_.size()); }
  std::int32_t tell() override { return position_; }
  // Empty again, keeping the room it has grown to.
  void reset() {
    bytes_.clear();
    position_ = 0;
  }

 private:
  // A copy with its attribute records handed over fits easily.
  static constexpr std::size_t initialSize = 4096;
  std::vector<unsigned char> bytes_;
  std::int32_t position_ = 0;
};

// What a copy writes and reads with. Splitting stacks copies an entity
// each time, and most of a small entity's copy would otherwise go to
// allocating these afresh: the outermost copy reuses one set, and a copy
// made while another is under way (an entity read inline in the copy) gets
// its own.
struct CopyContext {
  CopyBytes memory;
  EntityStream writer;
  EntityStream reader;
  // The records the writer wrote, handed to the reader of the same bytes
  // so that it need not walk them again.
  TagTable written;
};

class CopyContextLease {
 public:
  CopyContextLease() {
    if (!busy_) {
      busy_ = true;
      context_ = &shared();
      shared_ = true;
      context_->memory.reset();
    } else {
      own_ = std::make_unique<CopyContext>();
      context_ = own_.get();
    }
  }
  ~CopyContextLease() {
    if (shared_) busy_ = false;
  }
  CopyContextLease(const CopyContextLease&) = delete;
  CopyContextLease& operator=(const CopyContextLease&) = delete;
  CopyContext& operator*() const { return *context_; }
  CopyContext* operator->() const { return context_; }

 private:
  static CopyContext& shared() {
    static CopyContext context;
    return context;
  }
  static inline bool busy_ = false;
  CopyContext* context_ = nullptr;
  std::unique_ptr<CopyContext> own_;
  bool shared_ = false;
};

}  // namespace

void applyEntityPathOverride(Entity* target) {
  if (target == nullptr) return;
  Entity& entity = *target;
  if (entity.entPath.isEmpty()) return;
  const SavedFlag overriding(entityOverride, true);
  // The file is no part of a copy being made, even when the entity is one
  // the copy carries (its embedded entities apply their files as the copy
  // is read): its EntPath is never read over the entity's.
  const SavedFlag notCopying(entityCloning, false);
  entity.overridden = 1;

  if (hasOldDataRoot(entity.entPath)) {
    entity.reportError("entPath being stripped: %s", entity.entPath.text());
    entity.entPath = entity.entPath.substr(oldDataPrefixLength);
  }
  if (!FileManager::isSafeRelativePath(entity.entPath)) {
    entity.reportError("Invalid entity path: %s", entity.entPath.text());
    return;
  }
  if (!liesInEntities(entity.entPath)) entity.reportError("Invalid entity path: %s", entity.entPath.text());

  // Applied again while it is being applied: its contents lead back to it.
  const EntityFileInUse inUse(EntityFileInUse::Use::applying, entity.entPath);
  if (!inUse.allowed()) {
    if (!inUse.outOfFiles())
      entity.reportError("Entity path leads back to itself: %s", entity.entPath.text());
    return;
  }
  File* file = fileManager.open(entity.entPath, fileMode::read);
  if (file == nullptr) {
    entity.reportError("File does not exist: %s", entity.entPath.text());
    return;
  }
  BIStream input(false, file);
  BinaryHeader header;
  header.read(input);
  if (!(header.tag == "<entity>") || header.version < 1 || header.version > 2) {
    entity.reportError("Invalid file format: %s", entity.entPath.text());
    return;
  }
  String className;
  input >> className;
  const std::int32_t k = findClassIndex(className);
  if (k >= 0 && entityRegistry()[static_cast<std::size_t>(k)] == &entity.getClassType()) {
    // Not a copy's own bytes, even while a copy is read (its embedded
    // entities apply their files): records in it carrying the copy's mark
    // are read as they stand.
    const RecordHandOver::Suspend outsideBytes(RecordHandOver::current());
    // A damaged file leaves the entity as it was.
    EntityStream stream;
    if (!stream.readWholeTagged(entity, input, true, true))
      entity.reportError("Invalid file format: %s", entity.entPath.text());
    return;
  }
  reportWarning("game/entity/entity", 951, "entity '%s' should be type %s, exiting override",
                entity.displayName.text(), entity.className.text());
}

EntityHandle cloneEntity(Entity& entity) {
  if (entity.offMap != 0) return EntityHandle();
  const SavedFlag cloning(entityCloning, true);
  // The nested records that can copy themselves skip their bytes.
  RecordHandOver handOver;
  const CopyContextLease context;
  CopyBytes& memory = context->memory;
  {
    BOStream output(true, &memory);
    context->writer.writtenTable = &context->written;
    const bool written = context->writer.writeTagged(entity, output, true);
    context->writer.writtenTable = nullptr;
    if (!written) return EntityHandle();
  }
  handOver.startReading();
  BIStream input(true, &memory);
  input.seek(0);
  // A full entity table refuses what the copy owns (its inventory, the
  // stacks in it, a weapon's rounds) without failing the read: a copy
  // that lacks any of it is not a copy of the entity.
  const std::uint32_t refusedBefore = theWorld != nullptr ? theWorld->refusedEntities : 0;
  Entity* copy = entity.getClassType().create(true);
  if (copy == nullptr) return EntityHandle();
  // Nothing but the writer above touched these bytes.
  if (!context->reader.readWrittenBlock(*copy, input, context->written, memory.size(), true, false) ||
      (theWorld != nullptr && theWorld->refusedEntities != refusedBefore)) {
    copy->destroy();
    return EntityHandle();
  }
  copy->serial = nextMapObjectSerial();
  copy->overridden = entity.overridden;
  // A trap laid on the entity came along as a trap of the copy's own, read
  // from an embedded file that leaves out the links the trap does not own:
  // it is laid on the copy, by whoever laid the source's. A copy is not
  // post-loaded, where a loaded entity tells its trap the same.
  if (copy->trap.isValid() && copy->trap != entity.trap)
    copy->trap.get()->setTrapOwner(entity.trap.get()->getOwner(), copy->handle);
  if (!entity.tagName.isEmpty() && theWorld != nullptr) theWorld->addTag(entity.tagName, copy->handle);
  return copy->handle;
}
