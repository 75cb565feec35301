#pragma once
// The class registry: every entity class's ClassType in registration order,
// so that an entity can be stored by class number and made again from it.
// The World stores its entities in missions and saved games as class-number
// records: a u16 class number (0xFFFF: no entity) and, for an entity, its
// fields as a tagged block.
//
// So far the registry holds the classes, the class-name table and the
// class-number records; the entity files (".ent") and their overrides come
// with the entity framework's life cycle.

#include <cstdint>
#include <vector>

#include "engine/string/string.h"
#include "game/entity/entity.h"
#include "game/world/entity_handle.h"

class BIStream;
class BOStream;

// The class number that stands for no entity.
inline constexpr std::uint16_t noEntityClass = 0xFFFF;

// The registered classes in registration order; a class's number is its
// position.
std::vector<Entity::ClassType*>& entityRegistry();
// Appends the class and answers its number + 1, which it also keeps.
std::int32_t registerClassType(Entity::ClassType* classType);
// One name per class number: filled from the registry when the World
// writes its entities, and from the file when it reads them.
std::vector<String>& classNameTable();
void buildClassNameTable();
// The class number of a name, -1 when no class of that name is registered.
std::int32_t findClassIndex(const String& name);

// Reads a class-number record and makes its entity for the entity-table
// entry tableIndex, without giving it the entry (the caller does). True
// with out null for a free entry's 0xFFFF. False, with out null, for a
// class number outside the class-name table, a name no class is
// registered under, or an input that failed; the record's fields are
// stepped over, so the next record reads from its start. storedClass, when
// given, receives the name the record's class number stands for.
bool readEntityByClassIndex(BIStream& input, Entity*& out, std::uint16_t tableIndex,
                            String* storedClass = nullptr);
// Writes the class-number record of the entity: 0xFFFF for a stale handle
// or entry 0. False, with nothing written, for an entity whose class is not
// registered, or when the output failed.
bool writeEntityByClassIndex(BOStream& output, EntityHandle handle);

// Raised while entity files are read or applied over existing entities.
extern bool entityOverride;
// Re-reads the entity's entity file over it. The entities keep their
// stored fields until entity files can be read.
void applyEntityPathOverride(Entity* entity);
