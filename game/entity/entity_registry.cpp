#include "game/entity/entity_registry.h"

#include <map>
#include <string>

#include "engine/map/map_object.h"
#include "engine/stream/binary_stream.h"
#include "game/entity/estream.h"

bool entityOverride = false;

namespace {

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

}  // namespace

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
  Entity* entity = entityRegistry()[static_cast<std::size_t>(k)]->create(false);
  if (entity == nullptr) return false;
  entity->entryIndex = tableIndex;
  entity->initDefaults();
  entity->serial = nextMapObjectSerial();
  EntityStream stream;
  if (!stream.readTagged(*entity, input, false, false)) {
    // Never given an entry: the World has nothing to queue it from.
    delete entity;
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
  EntityStream stream;
  return stream.writeTagged(*entity, output, false);
}

void applyEntityPathOverride(Entity* entity) { (void)entity; }
