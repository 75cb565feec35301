// The attribute record: its field walk, its raw extra-data form and the
// name-based modification.

#include "game/core/attributes.h"

#include <cstring>
#include <type_traits>

#include "engine/profile/profile.h"
#include "engine/report/error_record.h"
#include "engine/stream/binary_header.h"
#include "engine/stream/binary_stream.h"
#include "game/world/world.h"

namespace {

constexpr const char* source = "game/core/attributes";

// The raw arrays of the extra data, in their order; the tag bytes only from
// version 2 on. `visit` gets each array in turn.
template <typename Record, typename Visit>
void eachExtraArray(Record& a, bool withTags, Visit&& visit) {
  visit(a.stats.values);
  visit(a.traits.values);
  visit(a.derived.values);
  visit(a.skills.values);
  if (withTags) visit(a.skills.tags);
  visit(a.oTraits.flags);
  visit(a.perks.values);
  visit(a.chems.values);
}

constexpr std::size_t extraBytes(bool withTags) {
  return 4 * (Stats::count + Traits::count + Derived::count + Skills::count + Perks::count + Chems::count) +
         (withTags ? Skills::count : 0) + OTraits::count;
}

}  // namespace

bool Attributes::operator==(const Attributes& other) const {
  return temporaryEffect == other.temporaryEffect && stats == other.stats && traits == other.traits &&
         derived == other.derived && skills == other.skills && oTraits == other.oTraits &&
         perks == other.perks && chems == other.chems && levSincePerk == other.levSincePerk;
}

void Attributes::stream(EntityStream& stream) {
  static Profile section("Attributes DM");
  ProfileScope timing(section);

  stream.group("Attributes");
  stream.boolField("Temporary Effect", temporaryEffect, true, FieldFlags::classTemplate);
  stream.intField("levSincePerk", levSincePerk, 0, FieldFlags::classTemplate);
  if (savedGameStream) {
    // Written as true, so a saved game says its groups are in the extra
    // data; a record read without it (one written outside a saved game)
    // has them as nested records. The editors still walk the groups.
    bool binary = true;
    stream.boolField("Binary", binary, false, 0);
    const bool editor = stream.mode == StreamMode::copy || stream.mode == StreamMode::describe;
    if (!editor && binary) return;
  }
  stream.structField("Stats", stats, false);
  stream.structField("Traits", traits, false);
  stream.structField("DerivedStats", derived, false);
  stream.structField("Skills", skills, false);
  stream.structField("OTraits", oTraits, false);
  stream.structField("Perks", perks, false);
  stream.structField("Chems", chems, false);
}

bool Attributes::writeExtra(BOStream& output) {
  if (!savedGameStream) return false;
  BinaryHeader(extraTag, extraVersion).write(output);
  unsigned char bytes[extraBytes(true)];
  unsigned char* at = bytes;
  eachExtraArray(*this, true, [&](const auto& array) {
    for (const auto& value : array) {
      if constexpr (std::is_same_v<std::remove_cvref_t<decltype(value)>, bool>) {
        *at++ = value ? 1 : 0;
      } else {
        const std::int32_t v = value;
        std::memcpy(at, &v, 4);
        at += 4;
      }
    }
  });
  output.write(bytes, static_cast<std::int32_t>(sizeof bytes));
  return true;
}

bool Attributes::readExtra(BIStream& input) {
  if (!savedGameStream || input.bytesLeft() == 0) return false;
  BinaryHeader header;
  header.read(input);
  if (input.failed() || !(header.tag == extraTag)) return false;
  const bool withTags = header.version > 1;
  const std::size_t size = extraBytes(withTags);
  unsigned char bytes[extraBytes(true)];
  input.read(bytes, static_cast<std::int32_t>(size));
  if (input.failed()) {
    reportWarning(source, __LINE__, "Attribute record %s version %d is cut short", extraTag, header.version);
    return false;
  }
  const unsigned char* at = bytes;
  eachExtraArray(*this, withTags, [&](auto& array) {
    for (auto& value : array) {
      if constexpr (std::is_same_v<std::remove_cvref_t<decltype(value)>, bool>) {
        value = *at++ != 0;
      } else {
        std::memcpy(&value, at, 4);
        at += 4;
      }
    }
  });
  return true;
}

void Attributes::modify(const String& name, std::int32_t amount) {
  std::int32_t i = Stats::indexOf(name);
  if (i >= 0) {
    stats[static_cast<std::size_t>(i)] += amount;
    return;
  }
  if ((i = Skills::indexOf(name)) >= 0) {
    skills[static_cast<std::size_t>(i)] += amount;
    return;
  }
  if ((i = Traits::indexOf(name)) >= 0) {
    traits[static_cast<std::size_t>(i)] += amount;
    return;
  }
  if ((i = Derived::indexOf(name)) >= 0) {
    derived[static_cast<std::size_t>(i)] += amount;
    return;
  }
  if ((i = Chems::indexOf(name)) >= 0) chems[static_cast<std::size_t>(i)] += amount;
}
