#pragma once
// The records of a tagged block as the entity stream found them: for each
// record name, its type code, the position of its size word and the size
// read there. When a name comes twice the first record stays. Names compare
// as the engine's Strings do (ignoring letter case while
// String::caseSensitive is 0 or below). Every field of a record looks its
// name up here once per read, so the table keeps the names in one block,
// holds only the first record of each name, and finds them by walking the
// few an entity's block holds, or by hash in a larger block.

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/string/string.h"

struct TagEntry {
  std::int32_t type = 0;
  std::int32_t position = 0;  // of the record's size word
  std::uint32_t size = 0;     // the payload size stored there
};

class TagTable {
 public:
  void clear();
  // Exchanges the records (and the room) of two tables.
  void swap(TagTable& other) noexcept;
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  // A writer that writes records of one shape again and again (the copies
  // of one kind of entity) refreshes its table in place: the records of a
  // new block that repeat the held entries in order only move them.
  // True when entry i holds exactly that name and type, and names compare
  // as they did when the table was filled.
  bool holdsAt(std::size_t i, const char* name, std::uint32_t length, std::int32_t type) const {
    if (i >= entries_.size() || caseRule_ != String::caseSensitive) return false;
    const Entry& entry = entries_[i];
    return entry.nameLength == length && entry.tag.type == type &&
           std::memcmp(names_.data() + entry.nameOffset, name, length) == 0;
  }
  void placeAt(std::size_t i, std::int32_t position, std::uint32_t size) {
    entries_[i].tag.position = position;
    entries_[i].tag.size = size;
  }
  // Keeps the first n entries only (the rest are entered again).
  void truncate(std::size_t n);
  // Starts a lookup pass from the first entry.
  void rewind() { next_ = 0; }

  // Room for a name of `length` bytes; fill it, then enter the record with
  // `enter`. The room is valid until the next call.
  char* nameBuffer(std::uint32_t length);
  // Enters the record whose name was just put into nameBuffer, unless a
  // record of that name is already there.
  void enter(std::uint32_t length, const TagEntry& entry);

  // The record of that name, or null. Fields ask in the order the records
  // were written, so the record after the last one found is tried first.
  const TagEntry* find(const char* name, std::uint32_t length) const;
  // A zero-terminated name. Most names a walk asks for are absent: those
  // the lead bits turn away cost no call.
  const TagEntry* find(const char* name) const {
    if (entries_.empty() || !mayHold(name[0], name[0] != '\0' ? name[1] : '\0')) return nullptr;
    return findHeld(name, static_cast<std::uint32_t>(std::strlen(name)));
  }

 private:
  struct Entry {
    std::uint32_t nameOffset;
    std::uint32_t nameLength;
    std::uint32_t hash;
    TagEntry tag;
  };

  static std::uint32_t hashName(const char* name, std::uint32_t length);
  // Most fields a class reads are absent from a block (written only when
  // they differ from their defaults): a bit for the first two bytes of
  // each name held turns most of those away before the name is measured
  // or hashed. Bit 5 of both bytes is set, as in the hash, so that the
  // bit stands for the name however letter case is compared.
  static std::uint32_t leadBit(char first, char second) {
    const auto a = static_cast<std::uint32_t>(static_cast<unsigned char>(first) | 0x20u);
    const auto b = static_cast<std::uint32_t>(static_cast<unsigned char>(second) | 0x20u);
    return (a * 37u + b * 7u) & 255u;
  }
  bool mayHold(char first, char second) const {
    const std::uint32_t bit = leadBit(first, second);
    return (leads_[bit >> 6] >> (bit & 63) & 1) != 0;
  }
  bool sameName(const Entry& entry, const char* name, std::uint32_t length) const;
  // find past the empty-table and lead-bit tests.
  const TagEntry* findHeld(const char* name, std::uint32_t length) const;
  // The slot holding the entry of that name, or the empty slot where it
  // would go.
  std::size_t slotFor(const char* name, std::uint32_t length, std::uint32_t hash) const;
  void grow();

  // The names entered, in the first namesUsed_ bytes.
  std::vector<char> names_;
  std::size_t namesUsed_ = 0;
  std::vector<Entry> entries_;
  // Up to this many records a table is searched by walking its entries:
  // an entity's block holds a few, and hashing them costs more than it
  // saves. Past it the entries are hashed into the slots.
  static constexpr std::size_t linearLimit = 16;
  // Open addressing over a power-of-two number of slots: entry index + 1,
  // 0 for an empty slot; none while the table is walked.
  std::vector<std::uint32_t> slots_;
  // The entry after the last one found.
  mutable std::size_t next_ = 0;
  // The lead bits of the names held.
  std::uint64_t leads_[4] = {0, 0, 0, 0};
  // String::caseSensitive when the first entry was entered: which names
  // counted as repeats.
  int caseRule_ = 0;
};
