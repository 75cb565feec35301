#pragma once
// The class registry and the entity files. Every entity class registers its
// class-type object once, during static initialisation; its number is its
// place in the registry, so that an entity can be stored by class name (an
// entity file) or by class number (the World's class-number records) and be
// made again from it.
//
// Entity file (".ent"), little-endian:
//   "<entity>" 0 "2" 0     the common binary header (version 1 also read)
//   String                 the class name, e.g. "Inventory"
//   "<esh>" block          the entity's fields, owned entities embedded as
//                          whole entity files
// Class-number record: u16 class number (0xFFFF: no entity, and the record
// ends), then the entity's fields as a tagged block with links as handles.
//
// On top of the files sit the entity-path override, which reads an entity's
// own file over it again so that a mission picks up later changes to the
// file, and cloning, which copies an entity through its fields.

#include <cstdint>
#include <vector>

#include "engine/string/string.h"
#include "game/entity/entity.h"
#include "game/world/entity_handle.h"

class BIStream;
class BOStream;

// ---- The registry.

// The class number that stands for no entity.
inline constexpr std::uint16_t noEntityClass = 0xFFFF;

// The registered classes in registration order; a class's number is its
// position.
std::vector<Entity::ClassType*>& entityRegistry();
// Appends the class and answers its number + 1, which it also keeps beside
// the class type.
std::int32_t registerClassType(Entity::ClassType* classType);
// Registers a class type during static initialisation: one of these stands
// beside each class's class-type object.
struct ClassRegistration {
  explicit ClassRegistration(Entity::ClassType& classType) { registerClassType(&classType); }
};
// One name per class number: filled from the registry when the World
// writes its entities, and from the file when it reads them.
std::vector<String>& classNameTable();
// Sizes the class-name table to the registry and names entry i after class
// type i.
void buildClassNameTable();
// The class number of a name, -1 when no class of that name is registered.
std::int32_t findClassIndex(const String& name);

// ---- Class-number records.

// Reads a class-number record and makes its entity for the entity-table
// entry tableIndex, without giving it the entry (the caller does). True
// with out null for a free entry's 0xFFFF. False, with out null and nothing
// left behind, for a class number outside the class-name table, a name no
// class is registered under, a record whose fields do not read, or an input
// that failed; the fields of an unknown class are stepped over, so the next
// record reads from its start. storedClass, when given, receives the name
// the record's class number stands for.
bool readEntityByClassIndex(BIStream& input, Entity*& out, std::uint16_t tableIndex,
                            String* storedClass = nullptr);
// Writes the class-number record of the entity: 0xFFFF for a stale handle
// or entry 0. False, with nothing written, for an entity whose class is not
// registered, or when the output failed.
bool writeEntityByClassIndex(BOStream& output, EntityHandle handle);

// ---- Entity files.

// Reads an entity file into a new entity of the World: its fields, its
// owned entities, then postLoad. path, when not empty, is the file the
// bytes came from and becomes the entity's EntPath; without one (a file
// embedded in another) the override from the stored EntPath is applied
// before postLoad. The null handle, and nothing left in the World, when
// the file does not read.
EntityHandle readEntityFile(BIStream& input, const String& path);
// readEntityFile with an empty path: an entity file embedded in another.
EntityHandle loadEntityFromStream(BIStream& input);
// Reads an entity file of the data tree. Paths come from stored data:
// anything but a relative path inside the data folders (absolute, "..") is
// refused with a warning.
EntityHandle loadEntityFile(const String& path);
// Writes the entity file to the data tree: to a temporary file first, which
// replaces the file only when everything was written. False, with nothing
// touched, for the null entity or the base class.
bool saveEntityFile(const String& path, EntityHandle handle);
// Writes the entity file to a stream. False, with nothing written, for the
// null entity or the base class.
bool writeEntityFile(BOStream& output, EntityHandle handle);

// Holds a path while the entity file of it is being loaded, or applied
// over an entity, and tells whether the same use of the path was already
// under way further out. Stored data decides which files a file's
// contents lead to (an owned entity names its own file): one that leads
// back to a file still being read would be read again for ever. Each file
// is read again for every entity it is embedded in and for its override,
// so a long chain of distinct files costs a power of its length: one
// outermost read opens at most maxFilesPerRead files.
class EntityFileInUse {
 public:
  enum class Use { loading, applying };
  static constexpr std::uint32_t maxFilesPerRead = 8192;
  EntityFileInUse(Use use, const String& path);
  ~EntityFileInUse();
  EntityFileInUse(const EntityFileInUse&) = delete;
  EntityFileInUse& operator=(const EntityFileInUse&) = delete;
  // False when the path was already held for this use, or the outermost
  // read has opened its share of files: the caller refuses.
  bool allowed() const { return allowed_; }
  // Why allowed() is false: the read's share of files is used up (warned
  // once for the outermost read), rather than a path leading back.
  bool outOfFiles() const { return outOfFiles_; }

 private:
  std::vector<String>& paths_;
  bool allowed_;
  bool outOfFiles_ = false;
};

// ---- Overrides and clones.

// Set while an entity is cloned: its EntPath travels with the copy even
// while an override runs.
extern bool entityCloning;
// Set while an entity just read from stored bytes has its own file read
// over it: what it carries came with those bytes, so the stacks its file
// lists are not added to an inventory again.
extern bool entityCarriesStoredStacks;

// Reads the entity's EntPath file over it again: the file's fields, never
// its EntPath, replace the entity's. Problems are the entity's errors.
void applyEntityPathOverride(Entity* entity);
// A new entity of the same class with the same field values (owned
// entities copied too), found by the same Tag Name; the null handle for an
// off-map entity or when the copy does not read.
EntityHandle cloneEntity(Entity& entity);
