// The fields that carry more than a value: links to other entities, links
// to equipped items, and nested records. They decide how an entity that
// another one owns (its inventory) travels with its owner: embedded as a
// whole entity file when an entity file is written, as a plain handle when
// the World writes a mission or a saved game, as a nested record in the
// editors and in files of the old format; and how an entity file applied
// again over an existing entity treats what the entity owns.

#include <cstring>

#include "engine/file/string_file.h"
#include "engine/report/error_record.h"
#include "engine/stream/binary_header.h"
#include "engine/stream/binary_stream.h"
#include "game/entity/entity.h"
#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"
#include "game/entity/estream.h"
#include "game/entity/staged_output.h"
#include "game/world/world.h"

bool oldEntityFormat = false;
bool entityOverride = false;

namespace {

const char* const linkedEntityFileTag = "<entity>";

int nestingDepth = 0;

bool isOwnedClass(Entity* entity) {
  return (entity->getClassType().getFlags() & EntityClassFlags::Owned) != 0;
}

// An input stream over the bytes of a text.
class TextInput {
 public:
  explicit TextInput(const String& text) : file_(text), input_(true, &file_) {}
  BIStream& stream() { return input_; }

 private:
  StringFile file_;
  BIStream input_;
};

}  // namespace

// ---- Records handed over while an entity is copied ----

namespace {

RecordHandOver* currentHandOver = nullptr;
std::uint32_t handOverSerial = 0;

}  // namespace

RecordHandOver::RecordHandOver() : previous_(currentHandOver), serial_(++handOverSerial) {
  currentHandOver = this;
}

RecordHandOver::~RecordHandOver() { currentHandOver = previous_; }

RecordHandOver* RecordHandOver::current() { return currentHandOver; }

std::uint32_t RecordHandOver::add(EntityStreamStruct& source) {
  if (sourceCount_ < heldInPlace) {
    firstSources_[sourceCount_] = &source;
  } else {
    moreSources_.push_back(&source);
  }
  return sourceCount_++;
}

EntityStreamStruct* RecordHandOver::find(const unsigned char* payload, std::uint32_t size) const {
  if (payload == nullptr || size != payloadSize) return nullptr;
  std::uint32_t words[4];
  std::memcpy(words, payload, sizeof words);
  if (words[0] != payloadSize - 4 || words[1] != magic || words[2] != serial_ || words[3] >= sourceCount_)
    return nullptr;
  return words[3] < heldInPlace ? firstSources_[words[3]] : moreSources_[words[3] - heldInPlace];
}

RecordHandOver::Suspend::Suspend(RecordHandOver* handOver) : handOver_(handOver) {
  if (handOver_ == nullptr) return;
  saved_ = handOver_->suspended_;
  handOver_->suspended_ = true;
}

RecordHandOver::Suspend::~Suspend() {
  if (handOver_ != nullptr) handOver_->suspended_ = saved_;
}

NestingLevel::NestingLevel(Refused refused) : allowed_(nestingDepth < maxDepth) {
  ++nestingDepth;
  if (!allowed_ && nestingDepth == maxDepth + 1)
    reportWarning("game/entity/estream", __LINE__, "Entity records nest deeper than %d levels: %s", maxDepth,
                  refused == Refused::failsTheWrite ? "the write fails" : "the rest is skipped");
}

NestingLevel::~NestingLevel() { --nestingDepth; }

bool NestingLevel::outermost() { return nestingDepth == 0; }

// ---- Shared record helpers ----

bool EntityStream::recordText(const char* name, StreamType type, String& text) {
  const RecordView view = recordPayload(name, type, -1);
  if (view.data == nullptr) return false;
  // Raw bytes bounded by the record: a text of any length the record holds
  // reads back, far past the 65,535 characters of a String read.
  Payload payload(view.data, view.size);
  if (payload.text(text) && payload.left() == 0) return true;
  text = String();
  input->seek(view.end);
  return false;
}

void EntityStream::writeTextRecord(const char* name, StreamType type, const String& text) {
  const std::uint32_t length = text.length();
  StagedOutput& out = staging();
  const auto nameLength = static_cast<std::uint32_t>(std::strlen(name));
  out.text(name, nameLength);
  out.put(static_cast<std::int32_t>(type));
  const std::int64_t sizeAt = out.count();
  out.put(length + 4);
  out.text(text.text(), length);
  ++counter;
  recordWritten(name, nameLength, type, sizeAt);
}

// ---- Entity links ----

bool EntityStream::dropEmbedded(EntityHandle& handle, bool (*keeps)(Entity& linked)) {
  if (mode != StreamMode::read || !inlineEntities || !handle.isValid() || keeps(*handle.get())) return false;
  handle.get()->destroy();
  handle.clear();
  return true;
}

void EntityStream::entityField(const char* name, EntityHandle& handle, bool owned) {
  // An override takes from the file only what the entity owns.
  if (entityOverride && !owned) return;
  const bool tagged = mode == StreamMode::read || mode == StreamMode::write;
  if (mode == StreamMode::read && entityOverride) {
    overrideLink(name, handle);
    return;
  }
  if (tagged && inlineEntities && !oldEntityFormat) {
    if (mode == StreamMode::write) {
      // Only what the owner owns travels inside its file; any other link is
      // left out and reads back unchanged.
      if (!owner.get()->ownsEntity(handle)) return;
      StringFile file;
      bool written = false;
      bool failed = false;
      {
        BOStream embedded(true, &file);
        written = writeEntityFile(embedded, handle);
        failed = embedded.failed();
      }
      if (written) {
        writeTextRecord(name, StreamType::text, file.string());
      } else if (failed) {
        // What the embedded file could not hold is lost to this file too.
        failWrite();
      }
      return;
    }
    String text;
    if (!recordText(name, StreamType::text, text) || input->failed()) return;
    TextInput embedded(text);
    const EntityHandle loaded = loadEntityFromStream(embedded.stream());
    // A damaged embedded file gives nothing: the entity keeps what it holds
    // (the inventory a fresh entity made for itself) rather than none.
    if (!loaded.isValid()) {
      reportWarning("game/entity/estream", __LINE__,
                    "%s: the embedded entity does not read, the one held is kept", name);
      return;
    }
    EntityHandle held = handle;
    handle = loaded;
    // Only what the owner owns travels inside its file: an entity embedded
    // for any other link (a damaged file) would belong to nothing and never
    // go, and would put an end to the entity the link named. The owner is
    // asked with the link in place, as the writer asked it.
    if (!owned && !owner.get()->ownsEntity(handle)) {
      reportWarning("game/entity/estream", __LINE__,
                    "%s: the embedded entity is not the entity's own, the link is kept as it was", name);
      handle.get()->destroy();
      handle = held;
      return;
    }
    // The entity that the new one replaces.
    if (held.isValid()) held.get()->destroy();
    return;
  }
  if (tagged && !inlineEntities) {
    if (mode == StreamMode::write) {
      StagedOutput& out = staging();
      const auto length = static_cast<std::uint32_t>(std::strlen(name));
      out.text(name, length);
      out.put(static_cast<std::int32_t>(StreamType::handle));
      const std::int64_t sizeAt = out.count();
      out.put(static_cast<std::uint32_t>(fixedPayloadSize(StreamType::handle)));
      out.put(handle.index);
      out.put(handle.serial);
      ++counter;
      recordWritten(name, length, StreamType::handle, sizeAt);
      return;
    }
    if (skipInstanceFields) return;
    const RecordView view = recordPayload(name, StreamType::handle, fixedPayloadSize(StreamType::handle));
    if (view.data == nullptr) {
      handle.clear();
      return;
    }
    std::memcpy(&handle.index, view.data, 2);
    std::memcpy(&handle.serial, view.data + 2, 2);
    return;
  }
  // The editors and the old format: an entity of an owned class shows its
  // fields under the link's name; other links add nothing. Nested records
  // have no checksum form, so a checksum walk need not look.
  if (mode == StreamMode::checksum) return;
  Entity* linked = handle.get();
  if (isOwnedClass(linked)) structField(name, *linked, false);
}

void EntityStream::overrideLink(const char* name, EntityHandle& handle) {
  const TagEntry* entry = tagMap.find(name);
  if (entry == nullptr) {
    // The file no longer has what the entity owns here.
    if (handle.isValid()) {
      Entity* linked = handle.get();
      reportWarning("game/entity/estream", 806, "override removing %s entity", linked->className.text());
      linked->destroy();
    }
    return;
  }
  if (entry->type != static_cast<std::int32_t>(StreamType::text)) return;
  String text;
  if (!recordText(name, StreamType::text, text) || input->failed()) return;
  // An embedded inventory is read over with the override still set, so
  // inventories within it come back here: the nesting stops as an entity
  // file's does.
  const NestingLevel level;
  if (!level.allowed()) return;

  TextInput embedded(text);
  BIStream& file = embedded.stream();
  BinaryHeader header;
  header.read(file);
  if (!(header.tag == linkedEntityFileTag) || header.version < 1 || header.version > 2) {
    reportWarning("game/entity/estream", 754, "Invalid file format");
    Entity* linked = handle.get();
    const EntityHandle fresh = loadEntityFile(linked->entPath);
    if (fresh.isValid()) {
      linked->destroy();
      handle = fresh;
    }
    return;
  }
  String className;
  file >> className;
  const std::int32_t k = findClassIndex(className);
  if (k < 0) {
    // Nothing could take its place: the entity keeps what it owns.
    reportWarning("game/entity/estream", __LINE__, "override: %s entity of unknown class %s kept as it is",
                  name, className.text());
    return;
  }
  Entity* linked = handle.get();
  if (entityRegistry()[static_cast<std::size_t>(k)] != &linked->getClassType()) {
    // Another class: what the entity had goes, and the file's class takes
    // its place. A full entity table makes none: the entity keeps what it
    // had rather than be left with nothing.
    Entity* made = entityRegistry()[static_cast<std::size_t>(k)]->create(true);
    if (made == nullptr) return;
    if (handle.isValid()) linked->destroy();
    handle = made->handle;
  }
  if (!handle.isValid()) return;
  Entity* target = handle.get();

  // An inventory takes the file's own links too; anything else reads its
  // file as a whole.
  const bool saved = entityOverride;
  if (!(target->className == "Inventory")) entityOverride = false;
  bool whole = false;
  {
    // A damaged block leaves what the entity owns as it was, rather than
    // read up to the damage and reset to defaults after it.
    EntityStream nested;
    whole = nested.readWholeTagged(*target, file, true, true);
  }
  entityOverride = saved;
  if (!whole) {
    reportWarning("game/entity/estream", __LINE__, "override: the embedded %s entity is damaged, not read",
                  name);
    return;
  }

  EntityHandle fromFile = loadEntityFile(target->entPath);
  Entity* templateEntity = fromFile.get();
  if (fromFile.isValid() && !(templateEntity->className == target->className)) {
    target->destroy();
    handle = fromFile;
    return;
  }
  applyEntityPathOverride(target);
  if (fromFile.isValid()) templateEntity->destroy();
}

void EntityStream::equipmentField(const char* name, EntityHandle& handle, std::int32_t flags) {
  if (mode == StreamMode::read || mode == StreamMode::write) {
    if (entityOverride) {
      if ((flags & FieldFlags::instance) != 0) return;
      entityField(name, handle, true);
      handle.get()->setCount(1);
      return;
    }
    entityField(name, handle, false);
    return;
  }
  if (!isSelected(flags)) return;
  Entity* linked = handle.get();
  String path = linked->nullFlag != 0 ? String() : linked->entPath;
  const bool targeted = mode == StreamMode::copy && counter == targetIndex;
  stringField(name, path, "", StreamType::entityPath, flags);
  if (mode != StreamMode::copy) return;
  // A copy pass loads every selected equipped item afresh from its file.
  // The item goes only when something takes its place, or when the editor
  // cleared its path: one made without a file, or whose file is gone,
  // would otherwise be lost to an edit of another field.
  if (path.isEmpty()) {
    if (!targeted) return;
    if (handle.isValid()) linked->destroy();
    handle.clear();
    return;
  }
  const EntityHandle fresh = loadEntityFile(path);
  if (!fresh.isValid()) {
    if (handle.isValid())
      reportWarning("game/entity/estream", __LINE__, "%s: %s does not load, the equipped item is kept", name,
                    path.text());
    return;
  }
  if (handle.isValid()) linked->destroy();
  handle = fresh;
  handle.get()->setCount(1);
}

// ---- Nested records ----

void EntityStream::structField(const char* name, EntityStreamStruct& record, bool hideInEditor) {
  switch (mode) {
    case StreamMode::copy:
    case StreamMode::describe: {
      if (hideInEditor) return;
      const NestingLevel level;
      if (!level.allowed()) return;
      EntityStream nested;
      if (mode == StreamMode::copy) {
        nested.copyField(record, targetIndex, counter, source, target, instanceSelector);
      } else {
        nested.describe(record, descriptors, counter, instanceSelector);
        descriptors = std::move(nested.descriptors);
      }
      counter = nested.counter;
      return;
    }
    case StreamMode::read: {
      // The nested block's bytes: none when the record is missing, of
      // another type or above the size limit. Like every text payload they
      // are read as raw bytes bounded by the record, so a nested record of
      // any size a writer wrote reads back; a text whose length runs past
      // the record's end is refused rather than taken from what follows.
      const RecordView view = recordPayload(name, StreamType::blob, -1);
      RecordHandOver* handOver = RecordHandOver::current();
      EntityStreamStruct* handed =
          handOver != nullptr && handOver->reading() && nestingDepth + 1 < NestingLevel::maxDepth
              ? handOver->find(view.data, view.size)
              : nullptr;
      String text;
      if (handed == nullptr && view.data != nullptr) {
        Payload payload(view.data, view.size);
        if (!payload.text(text)) text = String();
      }
      const NestingLevel level;
      if (!level.allowed()) return;
      if (handed != nullptr) {
        if (record.copyStreamedFields(*handed, *this)) return;
        // The copy's record cannot take the source's fields: the source's
        // block, as it would have been written, is read instead.
        const RecordHandOver::Suspend bytes(handOver);
        StringFile file;
        {
          BOStream nestedOutput(true, &file);
          EntityStream nested;
          nested.writeTagged(*handed, nestedOutput, inlineEntities);
        }
        text = file.string();
      }
      StringFile file(text);
      BIStream nestedInput(true, &file);
      EntityStream nested;
      nested.readTagged(record, nestedInput, inlineEntities, skipInstanceFields);
      return;
    }
    case StreamMode::write: {
      const NestingLevel level(NestingLevel::Refused::failsTheWrite);
      // A record left out would read back as its defaults: the write fails
      // instead of answering a block that is not the record.
      if (!level.allowed()) {
        failWrite();
        return;
      }
      RecordHandOver* handOver = RecordHandOver::current();
      // Records that copy themselves hold records of their own one level
      // down: they are handed over only where that level is allowed too.
      if (handOver != nullptr && handOver->writing() && nestingDepth < NestingLevel::maxDepth &&
          record.copiesStreamedFields()) {
        // An entity copy: the record travels as the source's number.
        const std::uint32_t payload[4] = {RecordHandOver::payloadSize - 4, RecordHandOver::magic,
                                          handOver->serial(), handOver->add(record)};
        StagedOutput& out = staging();
        const auto length = static_cast<std::uint32_t>(std::strlen(name));
        out.text(name, length);
        out.put(static_cast<std::int32_t>(StreamType::blob));
        const std::int64_t sizeAt = out.count();
        out.put(RecordHandOver::payloadSize);
        out.bytes(payload, sizeof payload);
        ++counter;
        recordWritten(name, length, StreamType::blob, sizeAt);
        return;
      }
      StringFile file;
      bool written = false;
      {
        BOStream nestedOutput(true, &file);
        EntityStream nested;
        written = nested.writeTagged(record, nestedOutput, inlineEntities);
      }
      // A nested block that could not be written whole fails this one.
      if (!written) {
        failWrite();
        return;
      }
      writeTextRecord(name, StreamType::blob, file.string());
      return;
    }
    case StreamMode::checksum:
    case StreamMode::mode5:
    case StreamMode::mode6:
    case StreamMode::describeVariant:
      return;
  }
}
