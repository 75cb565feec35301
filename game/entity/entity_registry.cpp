// The class registry, the class-number records of the World's entity
// section, and entity files.

#include "game/entity/entity_registry.h"

#include <algorithm>
#include <map>
#include <string>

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
// The tag of the tagged block that holds a record's fields.
const char* const blockTag = "<esh>";
constexpr std::int32_t entityFileVersion = 2;

// Class numbers by name, rebuilt when classes were registered since.
struct NameIndex {
  // Compared byte for byte, whatever the String comparison's case switch.
  std::map<std::string, std::int32_t> numbers;
  std::size_t builtFor = 0;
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

// Made on first registration: classes register during static
// initialisation, in whatever order their files are initialised.
std::vector<Entity::ClassType*>& entityRegistry() {
  static std::vector<Entity::ClassType*> registry;
  return registry;
}

std::int32_t registerClassType(Entity::ClassType* classType) {
  std::vector<Entity::ClassType*>& registry = entityRegistry();
  registry.push_back(classType);
  classType->classIndex = static_cast<std::int32_t>(registry.size());
  return classType->classIndex;
}

std::vector<String>& classNameTable() {
  static std::vector<String> table;
  return table;
}

void buildClassNameTable() {
  const std::vector<Entity::ClassType*>& registry = entityRegistry();
  std::vector<String>& table = classNameTable();
  table.resize(registry.size());
  for (std::size_t i = 0; i < registry.size(); ++i) table[i] = registry[i]->getName();
}

std::int32_t findClassIndex(const String& name) {
  const std::vector<Entity::ClassType*>& registry = entityRegistry();
  NameIndex& index = nameIndex();
  if (index.builtFor != registry.size()) {
    index.numbers.clear();
    // The first of two classes of one name keeps it.
    for (std::size_t i = 0; i < registry.size(); ++i)
      index.numbers.emplace(std::string(registry[i]->getName().text(), registry[i]->getName().length()),
                            static_cast<std::int32_t>(i));
    index.builtFor = registry.size();
  }
  auto at = index.numbers.find(std::string(name.text(), name.length()));
  return at == index.numbers.end() ? -1 : at->second;
}

// ---- Class-number records ----

bool readEntityByClassIndex(BIStream& input, Entity*& out, std::uint16_t tableIndex, String* storedClass) {
  out = nullptr;
  if (storedClass != nullptr) *storedClass = String();
  std::uint16_t number = noEntityClass;
  input >> number;
  if (input.failed()) return false;
  if (number == noEntityClass) return true;
  const std::vector<String>& table = classNameTable();
  if (storedClass != nullptr) {
    if (number < table.size())
      *storedClass = table[number];
    else
      String::format(*storedClass, "class number %u", static_cast<unsigned>(number));
  }
  const std::int32_t k = number < table.size() ? findClassIndex(table[number]) : -1;
  if (k < 0) {
    // Step over the fields of a class this build cannot make.
    EntityStream skip;
    skip.readTagTable(input);
    return false;
  }
  // The fields come as a tagged block: without its header the record's end
  // cannot be found, and whatever follows would be taken for the next
  // records, so the section stops here.
  const std::int32_t blockStart = input.tell();
  BinaryHeader block;
  if (!block.readExpected(input, blockTag)) {
    reportWarning("game/entity/entity_registry", __LINE__,
                  "Entity record of class %s has no field block: the entities after it are not read",
                  table[number].text());
    input.setState(Stream::fail);
    return false;
  }
  input.seek(blockStart);
  Entity* entity = entityRegistry()[static_cast<std::size_t>(k)]->create(false);
  if (entity == nullptr) return false;
  entity->entryIndex = tableIndex;
  entity->initDefaults();
  entity->serial = nextMapObjectSerial();
  if (!readEntityFields(*entity, input, false)) {
    discardUnslotted(entity);
    return false;
  }
  out = entity;
  return true;
}

bool writeEntityByClassIndex(BOStream& output, EntityHandle handle) {
  if (handle.index == 0 || !handle.isValid()) {
    output << noEntityClass;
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

namespace {

std::vector<String>& pathsInUse(EntityFileInUse::Use use) {
  static std::vector<String> loading;
  static std::vector<String> applying;
  return use == EntityFileInUse::Use::loading ? loading : applying;
}

// Files opened since no entity record or file was being read.
std::uint32_t filesOpened = 0;

}  // namespace

EntityFileInUse::EntityFileInUse(Use use, const String& path)
    : paths_(pathsInUse(use)), allowed_(std::find(paths_.begin(), paths_.end(), path) == paths_.end()) {
  if (!allowed_) return;
  if (NestingLevel::outermost() && pathsInUse(Use::loading).empty() && pathsInUse(Use::applying).empty())
    filesOpened = 0;
  if (filesOpened >= maxFilesPerRead) {
    if (filesOpened == maxFilesPerRead) {
      ++filesOpened;
      reportWarning("game/entity/entity_registry", __LINE__,
                    "Entity file %s: entity files lead to more than %u files: the rest are not read",
                    path.text(), maxFilesPerRead);
    }
    allowed_ = false;
    outOfFiles_ = true;
    return;
  }
  ++filesOpened;
  paths_.push_back(path);
}

EntityFileInUse::~EntityFileInUse() {
  if (allowed_) paths_.pop_back();
}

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
  Entity* entity = entityRegistry()[static_cast<std::size_t>(k)]->create(true);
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
  if (!path.isEmpty()) {
    // The entity's own file is the one just read: reading it over the
    // entity again would repeat every field, and what an override adds to
    // rather than replaces (the stacks of an inventory) would come twice.
    entity->entPath = path;
    entity->overridden = 1;
  } else {
    // An embedded entity names its own file, which may have changed since
    // the file that embeds it was written.
    const bool savedOverride = entityOverride;
    const bool savedStacks = entityCarriesStoredStacks;
    entityOverride = true;
    entityCarriesStoredStacks = true;
    applyEntityPathOverride(entity);
    entityCarriesStoredStacks = savedStacks;
    entityOverride = savedOverride;
  }

  if (entity->isActor()) entity->releaseHandSlots();
  entity->postLoadOnce();
  oldEntityFormat = savedOldFormat;
  return entity->handle;
}

EntityHandle loadEntityFromStream(BIStream& input) { return readEntityFile(input, String()); }

EntityHandle loadEntityFile(const String& path) {
  if (path.isEmpty()) return EntityHandle();
  // The path comes from stored data: it must stay inside the data folders.
  if (!FileManager::acceptDataPath(path, "Entity file path")) return EntityHandle();
  const EntityFileInUse inUse(EntityFileInUse::Use::loading, path);
  if (!inUse.allowed()) {
    if (!inUse.outOfFiles())
      reportWarning("game/entity/entity_registry", __LINE__,
                    "Entity file %s leads back to itself while it is read: not read again", path.text());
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
  // A file of the data folders is never a copy's own bytes, even when a
  // copy being read asks for it: a record in it that carries the copy's
  // mark is read as it stands.
  const RecordHandOver::Suspend outsideBytes(RecordHandOver::current());
  return readEntityFile(input, path);
}

bool writeEntityFile(BOStream& output, EntityHandle handle) {
  Entity* entity = handle.get();
  if (!savable(entity)) return false;
  // Owned links from damaged data may loop back. The file cut there is
  // not the entity's: the output fails, so that no caller takes it whole.
  const NestingLevel level(NestingLevel::Refused::failsTheWrite);
  if (!level.allowed()) {
    output.setState(Stream::fail);
    return false;
  }
  BinaryHeader(entityFileTag, entityFileVersion).write(output);
  output << entity->getClassType().getName();
  if (output.failed()) return false;
  return writeEntityFields(*entity, output, true);
}

bool saveEntityFile(const String& path, EntityHandle handle) {
  if (!savable(handle.get())) return false;
  return fileManager.writeReplacing(path, [handle](File& file) {
    BOStream output(true, &file);
    return writeEntityFile(output, handle) && !output.failed();
  });
}
