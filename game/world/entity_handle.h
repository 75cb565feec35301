#pragma once
// How every object refers to an entity: the entry of the World's entity
// table and the serial that entry had when the handle was taken. Entities
// hold handles, never pointers, across ticks: a handle whose entity is gone
// resolves to the World's null entity, which does nothing, and is reset to
// the null handle where it is stored, so a stale reference never reaches
// freed memory and callers never test for null.

#include <cstdint>
#include <list>

class Entity;

class EntityHandle {
 public:
  constexpr EntityHandle() = default;
  constexpr EntityHandle(std::int16_t serial, std::uint16_t index) : serial(serial), index(index) {}

  // The handle of an entity: its entry index and that entry's current
  // serial. A null pointer, or an entity without an entry in the current
  // World, gives the null handle.
  static EntityHandle fromEntity(const Entity* entity);

  // The null handle {0, 0}.
  void clear() {
    serial = 0;
    index = 0;
  }
  void assign(const EntityHandle& other) { *this = other; }

  // The entity, never null: when the entry at the index holds the handle's
  // serial its entity (the null entity for the null handle); otherwise the
  // handle is reset to the null handle in place and the null entity is the
  // answer. Defined inline in world.h, beside the table it reads: every
  // resolution is one indexed read and one compare where the caller stands.
  inline Entity* get();
  inline Entity* entity();

  // Names a live entity: an index other than 0 whose entry holds the same
  // serial and an entity. Unlike get, leaves a stale handle as it is.
  bool isValid() const;

  constexpr bool isNull() const { return serial == 0 && index == 0; }
  constexpr bool operator==(const EntityHandle& other) const = default;

  // In this order: the file formats and the network copy the two halves as
  // they stand.
  std::int16_t serial = 0;
  std::uint16_t index = 0;

 private:
  // What a handle resolves to while no World exists (before start-up,
  // after shutdown): a null entity of its own, always the same one. Pure
  // for the compiler: a loop of resolutions keeps the table where it is.
  [[gnu::pure]] static Entity* detachedNullEntity();
};

// Squads, item lists and selections: handles in order, with insertion
// before any node and erasure of one node.
using EntityHandleList = std::list<EntityHandle>;
