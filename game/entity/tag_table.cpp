#include "game/entity/tag_table.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/string/string.h"

namespace {

char folded(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

void TagTable::clear() {
  namesUsed_ = 0;
  entries_.clear();
  slots_.clear();
  next_ = 0;
  for (std::uint64_t& word : leads_) word = 0;
}

void TagTable::swap(TagTable& other) noexcept {
  names_.swap(other.names_);
  std::swap(namesUsed_, other.namesUsed_);
  entries_.swap(other.entries_);
  slots_.swap(other.slots_);
  std::swap(next_, other.next_);
  std::swap(caseRule_, other.caseRule_);
  for (std::size_t i = 0; i < 4; ++i) std::swap(leads_[i], other.leads_[i]);
}

void TagTable::truncate(std::size_t n) {
  if (n >= entries_.size()) return;
  namesUsed_ = entries_[n].nameOffset;
  entries_.resize(n);
  next_ = 0;
  for (std::uint64_t& word : leads_) word = 0;
  for (const Entry& held : entries_) {
    const char* name = names_.data() + held.nameOffset;
    const std::uint32_t bit =
        leadBit(held.nameLength > 0 ? name[0] : '\0', held.nameLength > 1 ? name[1] : '\0');
    leads_[bit >> 6] |= std::uint64_t{1} << (bit & 63);
  }
  if (entries_.size() <= linearLimit) {
    slots_.clear();
  } else {
    slots_.assign(slots_.size() / 2, 0);
    grow();
  }
}

char* TagTable::nameBuffer(std::uint32_t length) {
  // A block's names are short: one allocation holds a whole entity's. The
  // room grows (and is cleared) only when a block needs more than before;
  // it is there from the first name on, so that even an empty name has an
  // address to be read into.
  const std::size_t at = namesUsed_;
  if (names_.empty() || at + length > names_.size())
    names_.resize(std::max<std::size_t>({at + length, 2 * names_.size(), 1024}));
  namesUsed_ = at + length;
  return names_.data() + at;
}

void TagTable::enter(std::uint32_t length, const TagEntry& entry) {
  const auto offset = static_cast<std::uint32_t>(namesUsed_ - length);
  const char* name = names_.data() + offset;
  // A name's bytes past its length read as the zero that ends a C string.
  const char first = length > 0 ? name[0] : '\0';
  const char second = length > 1 ? name[1] : '\0';
  if (entries_.empty()) caseRule_ = String::caseSensitive;
  if (slots_.empty()) {
    // Few records: a name whose lead bit is new cannot repeat one held,
    // and any other is compared with the few held.
    if (mayHold(first, second)) {
      for (const Entry& held : entries_) {
        if (sameName(held, name, length)) {
          namesUsed_ = offset;
          return;
        }
      }
    }
    if (entries_.capacity() == 0) entries_.reserve(32);
    entries_.push_back(Entry{offset, length, 0, entry});
    const std::uint32_t bit = leadBit(first, second);
    leads_[bit >> 6] |= std::uint64_t{1} << (bit & 63);
    if (entries_.size() > linearLimit) {
      for (Entry& held : entries_) held.hash = hashName(names_.data() + held.nameOffset, held.nameLength);
      grow();
    }
    return;
  }
  if ((entries_.size() + 1) * 2 > slots_.size()) grow();
  const std::uint32_t hash = hashName(name, length);
  const std::size_t slot = slotFor(name, length, hash);
  if (slots_[slot] != 0) {
    // The first record of a name stays; the duplicate's name is dropped.
    namesUsed_ = offset;
    return;
  }
  entries_.push_back(Entry{offset, length, hash, entry});
  const std::uint32_t bit = leadBit(first, second);
  leads_[bit >> 6] |= std::uint64_t{1} << (bit & 63);
  slots_[slot] = static_cast<std::uint32_t>(entries_.size());
}

const TagEntry* TagTable::find(const char* name, std::uint32_t length) const {
  if (entries_.empty()) return nullptr;
  if (!mayHold(length > 0 ? name[0] : '\0', length > 1 ? name[1] : '\0')) return nullptr;
  return findHeld(name, length);
}

const TagEntry* TagTable::findHeld(const char* name, std::uint32_t length) const {
  // Only the first record of a name is held, so a match here is the one.
  if (next_ < entries_.size() && sameName(entries_[next_], name, length)) return &entries_[next_++].tag;
  if (slots_.empty()) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (sameName(entries_[i], name, length)) {
        next_ = i + 1;
        return &entries_[i].tag;
      }
    }
    return nullptr;
  }
  const std::size_t slot = slotFor(name, length, hashName(name, length));
  if (slots_[slot] == 0) return nullptr;
  next_ = slots_[slot];
  return &entries_[slots_[slot] - 1].tag;
}

std::uint32_t TagTable::hashName(const char* name, std::uint32_t length) {
  // The length and the first and last eight bytes, with bit 5 of every
  // byte set: letters that differ only in case hash alike (as do a few
  // other pairs, which the comparison sorts out), so that names meet in
  // one chain whichever way they are compared.
  constexpr std::uint64_t caseBits = 0x2020202020202020ull;
  std::uint64_t head = 0;
  std::uint64_t tail = 0;
  if (length >= 8) {
    std::memcpy(&head, name, 8);
    std::memcpy(&tail, name + length - 8, 8);
  } else {
    for (std::uint32_t i = 0; i < length; ++i)
      head |= std::uint64_t{static_cast<unsigned char>(name[i])} << (8 * i);
    tail = head;
  }
  std::uint64_t mixed = ((head | caseBits) * 0x9E3779B97F4A7C15ull) ^ ((tail | caseBits) + length);
  mixed *= 0xC2B2AE3D27D4EB4Full;
  return static_cast<std::uint32_t>(mixed >> 32);
}

bool TagTable::sameName(const Entry& entry, const char* name, std::uint32_t length) const {
  if (entry.nameLength != length) return false;
  const char* stored = names_.data() + entry.nameOffset;
  // Fields ask with the name as it was written: the bytes match at once.
  if (std::memcmp(stored, name, length) == 0) return true;
  if (String::caseSensitive > 0) return false;
  for (std::uint32_t i = 0; i < length; ++i)
    if (folded(stored[i]) != folded(name[i])) return false;
  return true;
}

std::size_t TagTable::slotFor(const char* name, std::uint32_t length, std::uint32_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t index = slots_[slot];
    if (index == 0) return slot;
    const Entry& entry = entries_[index - 1];
    if (entry.hash == hash && sameName(entry, name, length)) return slot;
  }
}

void TagTable::grow() {
  slots_.assign(slots_.empty() ? 64 : slots_.size() * 2, 0);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    std::size_t slot = entries_[i].hash & mask;
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = static_cast<std::uint32_t>(i + 1);
  }
}
