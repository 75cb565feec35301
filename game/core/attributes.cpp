// The attribute record: its field walk, its raw extra-data form and the
// name-based modification.

#include "game/core/attributes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>
#include <typeinfo>

#include "engine/math/saturating.h"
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

// Which entries of a name table share a name, as a block's reader sees
// them: it finds the first record of a name, names compared as Strings
// (so following String::caseSensitive). `first[i]` is the first entry
// whose name equals entry i's.
template <std::size_t N>
struct NameClasses {
  std::array<std::uint8_t, N> first{};
  bool shared = false;
  // The entries whose name another entry shares, by their first entry and
  // then in order: the only ones a copy cannot take one by one.
  std::array<std::uint8_t, N> sharing{};
  std::size_t sharingCount = 0;
};

template <auto table, std::size_t N>
const NameClasses<N>& nameClasses() {
  static_assert(N < 256);
  static NameClasses<N> classes[2];
  static bool made[2] = {false, false};
  const std::size_t way = String::caseSensitive > 0 ? 1 : 0;
  if (!made[way]) {
    const auto& names = table();
    NameClasses<N>& c = classes[way];
    for (std::size_t i = 0; i < N; ++i) {
      std::size_t j = 0;
      while (!(names[j] == names[i])) ++j;
      c.first[i] = static_cast<std::uint8_t>(j);
      if (j != i) c.shared = true;
    }
    for (std::size_t i = 0; i < N; ++i) {
      if (c.first[i] != i) continue;
      std::size_t members = 0;
      for (std::size_t k = i; k < N; ++k) members += c.first[k] == i ? 1 : 0;
      if (members < 2) continue;
      for (std::size_t k = i; k < N; ++k)
        if (c.first[k] == i) c.sharing[c.sharingCount++] = static_cast<std::uint8_t>(k);
    }
    made[way] = true;
  }
  return classes[way];
}

// Entries [begin, end) of a group as its named fields carry them from
// `from` to `to`: a value equal to the default (zero) is not written and
// reads back as zero, and every field reads the first written record of
// its name, so entries sharing a name all take the first non-zero value
// among them.
template <auto table, typename T, std::size_t N>
void copyNamed(std::array<T, N>& to, const std::array<T, N>& from, std::size_t begin, std::size_t end) {
  const NameClasses<N>& classes = nameClasses<table, N>();
  // An entry whose name is its own reads back as it was.
  std::copy(from.begin() + static_cast<std::ptrdiff_t>(begin),
            from.begin() + static_cast<std::ptrdiff_t>(end), to.begin() + static_cast<std::ptrdiff_t>(begin));
  if (!classes.shared) return;
  // Each run of entries sharing a name takes the first non-zero value
  // among those in range.
  for (std::size_t run = 0; run < classes.sharingCount;) {
    const std::uint8_t name = classes.first[classes.sharing[run]];
    std::size_t runEnd = run;
    T value{};
    bool found = false;
    for (; runEnd < classes.sharingCount && classes.first[classes.sharing[runEnd]] == name; ++runEnd) {
      const std::size_t k = classes.sharing[runEnd];
      if (!found && k >= begin && k < end && from[k] != T{}) {
        value = from[k];
        found = true;
      }
    }
    for (std::size_t m = run; m < runEnd; ++m) {
      const std::size_t i = classes.sharing[m];
      if (i >= begin && i < end) to[i] = value;
    }
    run = runEnd;
  }
}

}  // namespace

bool Attributes::copyStreamedFields(const EntityStreamStruct& from, const EntityStream& stream) {
  (void)stream;  // no field is an instance field: a template read takes them all
  // Only a record of this very class is taken field by field (anything
  // else goes through the bytes): the exact-type test spares the cast's
  // walk of the class tree at every copy.
  if (typeid(from) != typeid(Attributes)) return false;
  const auto* source = static_cast<const Attributes*>(&from);
  temporaryEffect = source->temporaryEffect;
  levSincePerk = source->levSincePerk;
  if (savedGameStream) {
    // The groups travel whole in the extra data: every array as it is.
    stats.values = source->stats.values;
    traits.values = source->traits.values;
    derived.values = source->derived.values;
    skills.values = source->skills.values;
    skills.tags = source->skills.tags;
    oTraits.flags = source->oTraits.flags;
    perks.values = source->perks.values;
    chems.values = source->chems.values;
    return true;
  }
  copyNamed<&Stats::nameTable>(stats.values, source->stats.values, 0, Stats::count);
  // "race" is not streamed; "sex" travels as its text, and a value without
  // one goes out as the first.
  copyNamed<&Traits::nameTable>(traits.values, source->traits.values, 0, Traits::sex);
  const std::int32_t sex = source->traits.values[Traits::sex];
  traits.values[Traits::sex] = sex >= 0 && sex < 3 ? sex : 0;
  copyNamed<&Derived::nameTable>(derived.values, source->derived.values, 0, Derived::count);
  // The skills' values and tags share a block; their names never meet
  // (a tag's is "tg" and the skill's).
  copyNamed<&Skills::nameTable>(skills.values, source->skills.values, 0, Skills::count);
  copyNamed<&Skills::tagNameTable>(skills.tags, source->skills.tags, 0, Skills::count);
  copyNamed<&OTraits::nameTable>(oTraits.flags, source->oTraits.flags, 0, OTraits::count);
  copyNamed<&Perks::nameTable>(perks.values, source->perks.values, 0, Perks::count);
  copyNamed<&Chems::nameTable>(chems.values, source->chems.values, 0, Chems::count);
  return true;
}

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
    const bool editor = stream.forEditor();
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
  // Held to the int range: the value may come from a damaged file.
  const auto change = [amount](std::int32_t& value) { value = addSaturated(value, amount); };
  std::int32_t i = Stats::indexOf(name);
  if (i >= 0) {
    change(stats[static_cast<std::size_t>(i)]);
    return;
  }
  if ((i = Skills::indexOf(name)) >= 0) {
    change(skills[static_cast<std::size_t>(i)]);
    return;
  }
  if ((i = Traits::indexOf(name)) >= 0) {
    change(traits[static_cast<std::size_t>(i)]);
    return;
  }
  if ((i = Derived::indexOf(name)) >= 0) {
    change(derived[static_cast<std::size_t>(i)]);
    return;
  }
  if ((i = Chems::indexOf(name)) >= 0) change(chems[static_cast<std::size_t>(i)]);
}
