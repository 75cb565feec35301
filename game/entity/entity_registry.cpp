// The class registry, the class-number records of the World's entity
// section, and entity files.

#include "game/entity/entity_registry.h"

#include <string>
#include <unordered_map>

#include "engine/file/file.h"
#include "engine/file/manager/file_manager.h"
#include "engine/file/string_file.h"
#include "engine/map/map_object.h"
#include "engine/report/error_record.h"
#include "engine/stream/binary_header.h"
#include "engine/stream/binary_stream.h"
#include "game/entity/estream.h"
#include "game/world/world.h"

namespace {

const char* const entityFileTag = "<entity>";
constexpr std::int32_t entityFileVersion = 2;
constexpr std::uint16_t noEntity = 0xFFFF;

// Made on first registration: classes register during static
// initialisation, in whatever order their files are initialised.
std::vector<Entity::ClassType*>& registry() {
  static std::vector<Entity::ClassType*> types;
  return types;
}

struct NameIndex {
  bool built = false;
  std::unordered_map<std::string, std::int32_t> numbers;
};

NameIndex& nameIndex() {
  static NameIndex index;
  return index;
}

// An entity made for a class-number record that did not read: it never had
// a slot of its own, so nothing would ever delete it; it may have been
// filed in the map on the way.
void discardUnslotted(Entity* entity) {
  if (theWorld != nullptr) theWorld->mapManager().removeObject(entity);
  delete entity;
}

// Whether an entity may be saved at all: the null entity and the base
// class describe nothing a file could bring back.
bool savable(Entity* entity) {
  if (entity->nullFlag == 0 && !(entity->getClassType().getName() == "Entity")) return true;
  reportWarning("game/entity/entity_registry", 286, "Trying to save null entity ** nothing was written");
  return false;
}

}  // namespace

// ---- Registry ----

std::int32_t registerClassType(Entity::ClassType& classType) {
  registry().push_back(&classType);
  return static_cast<std::int32_t>(registry().size());
}

ClassRegistration::ClassRegistration(Entity::ClassType& classType) {
  classType.classIndex = registerClassType(classType);
}

const std::vector<Entity::ClassType*>& entityRegistry() { return registry(); }

std::vector<String>& classNameTable() {
  static std::vector<String> names;
  return names;
}

void buildClassNameTable() {
  std::vector<String>& names = classNameTable();
  const std::vector<Entity::ClassType*>& types = registry();
  names.resize(types.size());
  for (std::size_t i = 0; i < types.size(); ++i) names[i] = types[i]->getName();
}

std::int32_t findClassIndex(const String& name) {
  NameIndex& index = nameIndex();
  if (!index.built) {
    const std::vector<Entity::ClassType*>& types = registry();
    for (std::size_t i = 0; i < types.size(); ++i) {
      const String typeName = types[i]->getName();
      index.numbers.emplace(std::string(typeName.text(), typeName.length()), static_cast<std::int32_t>(i));
    }
    index.built = true;
  }
  const auto found = index.numbers.find(std::string(name.text(), name.length()));
  return found != index.numbers.end() ? found->second : -1;
}

// ---- Class-number records ----

bool readEntityByClassIndex(BIStream& input, Entity*& out, std::uint16_t tableIndex) {
  out = nullptr;
  std::uint16_t number = 0;
  input >> number;
  if (input.failed()) return false;
  if (number == noEntity) return true;
  const std::vector<String>& names = classNameTable();
  if (number >= names.size()) return false;
  const std::int32_t k = findClassIndex(names[number]);
  if (k < 0) return false;
  Entity* entity = registry()[static_cast<std::size_t>(k)]->create(false);
  if (entity == nullptr) return false;
  entity->entryIndex = tableIndex;
  entity->initDefaults();
  entity->serial = nextMapObjectSerial();
  out = entity;
  if (readEntityFields(*entity, input, false)) return true;
  discardUnslotted(entity);
  out = nullptr;
  return false;
}

bool writeEntityByClassIndex(BOStream& output, EntityHandle handle) {
  if (!handle.isValid()) {
    output << noEntity;
    return !output.failed();
  }
  Entity* entity = handle.get();
  const std::int32_t number = findClassIndex(entity->getClassType().getName());
  if (number < 0) return false;
  output << static_cast<std::uint16_t>(number);
  if (output.failed()) return false;
  return writeEntityFields(*entity, output, false);
}

// ---- Entity files ----

EntityHandle readEntityFile(BIStream& input, const String& path) {
  const NestingLevel level;
  if (!level.allowed()) return EntityHandle();
  BinaryHeader header;
  header.read(input);
  if (!(header.tag == entityFileTag) || header.version < 1 || header.version > entityFileVersion) {
    worldMessage("Invalid file format");
    return EntityHandle();
  }
  String name;
  input >> name;
  const std::int32_t k = findClassIndex(name);
  if (k < 0) return EntityHandle();
  Entity* entity = registry()[static_cast<std::size_t>(k)]->create(true);
  if (entity == nullptr) return EntityHandle();
  // Before anything embedded in the file takes its number.
  entity->serial = nextMapObjectSerial();

  const bool savedOldFormat = oldEntityFormat;
  if (header.version < 2) oldEntityFormat = true;
  if (!readEntityFields(*entity, input, true)) {
    oldEntityFormat = savedOldFormat;
    entity->destroy();
    return EntityHandle();
  }
  if (!path.isEmpty()) entity->entPath = path;

  const bool savedOverride = entityOverride;
  entityOverride = true;
  applyEntityPathOverride(*entity);
  entityOverride = savedOverride;

  if (entity->isActor()) entity->releaseHandSlots();
  entity->postLoad();
  oldEntityFormat = savedOldFormat;
  return entity->handle;
}

EntityHandle loadEntityFromStream(BIStream& input) { return readEntityFile(input, String()); }

EntityHandle loadEntityFile(const String& path) {
  if (path.isEmpty()) return EntityHandle();
  // The path comes from stored data: it must stay inside the data folders.
  if (!FileManager::isSafeRelativePath(path)) {
    reportWarning("game/entity/entity_registry", __LINE__, "Entity file path refused: %s", path.text());
    return EntityHandle();
  }
  File* file = fileManager.open(path, fileMode::read);
  if (file == nullptr) return EntityHandle();
  std::vector<std::uint8_t> bytes;
  const std::int64_t size = file->size();
  const std::int64_t read = readInSteps(*file, size > 0 ? size : 0, bytes);
  file->release();
  if (read < 0) return EntityHandle();
  StringFile memory(String::fromBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
  BIStream input(true, &memory);
  return readEntityFile(input, path);
}

bool writeEntityFile(BOStream& output, EntityHandle handle) {
  Entity* entity = handle.get();
  if (!savable(entity)) return false;
  // Owned links from damaged data may loop back.
  const NestingLevel level;
  if (!level.allowed()) return false;
  BinaryHeader(entityFileTag, entityFileVersion).write(output);
  output << entity->getClassType().getName();
  if (output.failed()) return false;
  return writeEntityFields(*entity, output, true);
}

bool saveEntityFile(const String& path, EntityHandle handle) {
  if (!savable(handle.get())) return false;
  // Written aside and put in place only when complete: a failed save
  // leaves the file that was there.
  const String temporary = path + ".tmp";
  File* file = fileManager.open(temporary, fileMode::write);
  if (file == nullptr) return false;
  bool written = false;
  {
    BOStream output(true, file);
    written = writeEntityFile(output, handle);
    written = file->flush() == 0 && written && !output.failed();
  }
  file->release();
  if (written && fileManager.rename(temporary, path)) return true;
  fileManager.remove(temporary);
  return false;
}
