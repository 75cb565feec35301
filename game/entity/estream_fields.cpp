// The value fields: one codec per value kind says how its payload is sized,
// written and read, how two values compare and which descriptor slot shows
// it; runField applies the stream's per-mode rules to all of them alike.

#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/stream/binary_stream.h"
#include "game/entity/estream.h"
#include "game/entity/staged_output.h"
#include "game/world/name_compare.h"

namespace {

// ---- Fixed-size values: each lists its members in payload order ----

template <typename V>
struct Fixed;

template <>
struct Fixed<bool> {
  static constexpr StreamType type = StreamType::boolean;
  static constexpr FieldKind kind = FieldKind::checkBox;
  static constexpr std::uint32_t size = 1;
  template <typename T, typename F>
  static void members(T& v, F&& f) {
    f(v);
  }
  static void store(FieldDescriptor& d, bool v) { d.value.boolValue = v ? 1 : 0; }
  static void load(const FieldDescriptor& d, bool& v) { v = d.value.boolValue != 0; }
};

template <>
struct Fixed<float> {
  static constexpr StreamType type = StreamType::real;
  static constexpr FieldKind kind = FieldKind::real;
  static constexpr std::uint32_t size = 4;
  template <typename T, typename F>
  static void members(T& v, F&& f) {
    f(v);
  }
  static void store(FieldDescriptor& d, float v) { d.value.realValue = v; }
  static void load(const FieldDescriptor& d, float& v) { v = d.value.realValue; }
};

template <>
struct Fixed<std::int32_t> {
  static constexpr StreamType type = StreamType::integer;
  static constexpr FieldKind kind = FieldKind::integer;
  static constexpr std::uint32_t size = 4;
  template <typename T, typename F>
  static void members(T& v, F&& f) {
    f(v);
  }
  static void store(FieldDescriptor& d, std::int32_t v) { d.value.intValue = v; }
  static void load(const FieldDescriptor& d, std::int32_t& v) { v = d.value.intValue; }
};

template <>
struct Fixed<ColorVector> {
  static constexpr StreamType type = StreamType::color;
  static constexpr FieldKind kind = FieldKind::color;
  static constexpr std::uint32_t size = 12;
  template <typename T, typename F>
  static void members(T& v, F&& f) {
    f(v.r);
    f(v.g);
    f(v.b);
  }
  static void store(FieldDescriptor& d, const ColorVector& v) { d.colour = v; }
  static void load(const FieldDescriptor& d, ColorVector& v) { v = d.colour; }
};

template <>
struct Fixed<ColorRemap> {
  static constexpr StreamType type = StreamType::colorRemap;
  static constexpr FieldKind kind = FieldKind::colorRemap;
  static constexpr std::uint32_t size = 20;
  template <typename T, typename F>
  static void members(T& v, F&& f) {
    f(v.color.r);
    f(v.color.g);
    f(v.color.b);
    f(v.blend);
    f(v.desaturation);
  }
  static void store(FieldDescriptor& d, const ColorRemap& v) { d.colourRemap = v; }
  static void load(const FieldDescriptor& d, ColorRemap& v) { v = d.colourRemap; }
};

template <>
struct Fixed<Matrix34> {
  static constexpr StreamType type = StreamType::frame;
  static constexpr FieldKind kind = FieldKind::empty;
  static constexpr std::uint32_t size = 48;
  template <typename T, typename F>
  static void members(T& v, F&& f) {
    for (auto& element : v.r.m) f(element);
    f(v.t.x);
    f(v.t.y);
    f(v.t.z);
  }
  static void store(FieldDescriptor&, const Matrix34&) {}
  static void load(const FieldDescriptor&, Matrix34&) {}
};

template <>
struct Fixed<Rect> {
  static constexpr StreamType type = StreamType::rect;
  static constexpr FieldKind kind = FieldKind::empty;
  static constexpr std::uint32_t size = 16;
  template <typename T, typename F>
  static void members(T& v, F&& f) {
    f(v.left);
    f(v.top);
    f(v.right);
    f(v.bottom);
  }
  static void store(FieldDescriptor&, const Rect&) {}
  static void load(const FieldDescriptor&, Rect&) {}
};

template <>
struct Fixed<PlayerSelection> {
  static constexpr StreamType type = StreamType::player;
  static constexpr FieldKind kind = FieldKind::player;
  static constexpr std::uint32_t size = 2;
  template <typename T, typename F>
  static void members(T& v, F&& f) {
    f(v.mode);
    f(v.playerIndex);
  }
  static void store(FieldDescriptor& d, const PlayerSelection& v) { d.playerValue = v; }
  static void load(const FieldDescriptor& d, PlayerSelection& v) { v = d.playerValue; }
};

template <>
struct Fixed<QualifiedNumber> {
  static constexpr StreamType type = StreamType::qualifiedNumber;
  static constexpr FieldKind kind = FieldKind::qualifiedNumber;
  static constexpr std::uint32_t size = 5;
  template <typename T, typename F>
  static void members(T& v, F&& f) {
    f(v.mode);
    f(v.first);
    f(v.second);
  }
  static void store(FieldDescriptor& d, const QualifiedNumber& v) { d.qualifiedNumber = v; }
  static void load(const FieldDescriptor& d, QualifiedNumber& v) { v = d.qualifiedNumber; }
};

template <>
struct Fixed<ModifierValue> {
  static constexpr StreamType type = StreamType::modifier;
  static constexpr FieldKind kind = FieldKind::modifier;
  static constexpr std::uint32_t size = 5;
  template <typename T, typename F>
  static void members(T& v, F&& f) {
    f(v.operation);
    f(v.minimum);
    f(v.maximum);
  }
  static void store(FieldDescriptor& d, const ModifierValue& v) { d.modifierValue = v; }
  static void load(const FieldDescriptor& d, ModifierValue& v) { v = d.modifierValue; }
};

template <>
struct Fixed<RandomRange> {
  static constexpr StreamType type = StreamType::random;
  static constexpr FieldKind kind = FieldKind::random;
  static constexpr std::uint32_t size = 4;
  template <typename T, typename F>
  static void members(T& v, F&& f) {
    f(v.minimum);
    f(v.maximum);
  }
  static void store(FieldDescriptor& d, const RandomRange& v) { d.randomRange = v; }
  static void load(const FieldDescriptor& d, RandomRange& v) { v = d.randomRange; }
};

// A handle: u16 index, then u16 serial.
constexpr std::int32_t handlePayloadSize = 4;

// The payload of a fixed-size value: its members in order, a bool as one
// byte 0 or 1.
template <typename V>
void payloadBytes(const V& v, unsigned char* at) {
  Fixed<V>::members(v, [&](const auto& m) {
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(m)>, bool>) {
      *at++ = m ? 1 : 0;
    } else {
      std::memcpy(at, &m, sizeof m);
      at += sizeof m;
    }
  });
}

// Whether a value would be stored as its default's bytes: only then may it
// be left out, since the read gives back exactly those. Floats compare by
// their bits, not as numbers: -0 equals 0 as a number but would come back
// as 0 (and a NaN never equals itself as a number, though it may be the
// default's very bits).
template <typename V>
bool sameValue(const V& a, const V& b) {
  unsigned char first[Fixed<V>::size];
  unsigned char second[Fixed<V>::size];
  payloadBytes(a, first);
  payloadBytes(b, second);
  return std::memcmp(first, second, sizeof first) == 0;
}

// Every codec answers: whether the type code has an editor slot; its fixed
// payload size (-1: variable); the writer of a value's size word and
// payload; the value a read starts from and the payload's reader, which
// consumes the record's bytes; equality with the default; the describe and
// the two exchange directions.
template <typename V>
struct FixedCodec {
  using Value = V;
  static bool hasSlot(StreamType type) {
    return Fixed<V>::kind != FieldKind::empty && type == Fixed<V>::type;
  }
  static std::int32_t fixedSize() { return static_cast<std::int32_t>(Fixed<V>::size); }
  // The size word, then the payload.
  static void write(StagedOutput& out, const V& v) {
    unsigned char* at = out.reserve(4 + Fixed<V>::size);
    const std::uint32_t size = Fixed<V>::size;
    std::memcpy(at, &size, 4);
    payloadBytes(v, at + 4);
  }
  static V start(const V& current) { return current; }
  static bool read(Payload& payload, V& v) {
    bool complete = true;
    Fixed<V>::members(v, [&](auto& m) {
      if constexpr (std::is_same_v<std::remove_cvref_t<decltype(m)>, bool>) {
        std::uint8_t byte = 0;
        complete = payload.get(byte) && complete;
        m = byte != 0;
      } else {
        complete = payload.get(m) && complete;
      }
    });
    return complete;
  }
  static bool equal(const V& a, const V& b) { return sameValue(a, b); }
  static void describe(FieldDescriptor& d, const char* name, const V& v) {
    d.kind = Fixed<V>::kind;
    d.name = name;
    Fixed<V>::store(d, v);
  }
  static void store(FieldDescriptor& d, const V& v) { Fixed<V>::store(d, v); }
  static void load(const FieldDescriptor& d, V& v) { Fixed<V>::load(d, v); }
};

// Type 7: u32 count, then per entry count, non-lootable count and path.
struct InventoryCodec {
  using Value = InventoryList;
  // Two counts and an empty path.
  static constexpr std::uint32_t smallestEntry = 12;
  static bool hasSlot(StreamType type) { return type == StreamType::inventory; }
  static std::int32_t fixedSize() { return -1; }
  static void write(StagedOutput& out, const InventoryList& list) {
    std::uint32_t size = 4;
    for (const InventoryEntry& entry : list) size += 12 + entry.entPath.length();
    out.put(size);
    out.put(static_cast<std::uint32_t>(list.size()));
    for (const InventoryEntry& entry : list) {
      out.put(entry.count);
      out.put(entry.nonLootableCount);
      out.text(entry.entPath);
    }
  }
  static InventoryList start(const InventoryList&) { return InventoryList(); }
  static bool read(Payload& payload, InventoryList& list) {
    std::uint32_t count = 0;
    // A count the record cannot hold is refused before anything is made.
    if (!payload.get(count) || count > payload.left() / smallestEntry) return false;
    list.resize(count);
    for (InventoryEntry& entry : list) {
      if (!payload.get(entry.count) || !payload.get(entry.nonLootableCount) || !payload.text(entry.entPath))
        return false;
    }
    return true;
  }
  static bool equal(const InventoryList& a, const InventoryList& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i].count != b[i].count || a[i].nonLootableCount != b[i].nonLootableCount ||
          !sameName(a[i].entPath, b[i].entPath))
        return false;
    }
    return true;
  }
  static void describe(FieldDescriptor& d, const char* name, const InventoryList& v) {
    d.kind = FieldKind::inventory;
    d.name = name;
    d.entries = v;
  }
  static void store(FieldDescriptor& d, const InventoryList& v) { d.entries = v; }
  static void load(const FieldDescriptor& d, InventoryList& v) { v = d.entries; }
};

// Type 15: u32 count, then per handle u16 index and u16 serial. No editor
// form.
struct HandleListCodec {
  using Value = EntityHandleList;
  static bool hasSlot(StreamType) { return false; }
  static std::int32_t fixedSize() { return -1; }
  static void write(StagedOutput& out, const EntityHandleList& list) {
    const auto count = static_cast<std::uint32_t>(list.size());
    out.put(4 + 4 * count);
    out.put(count);
    for (const EntityHandle& handle : list) {
      out.put(handle.index);
      out.put(handle.serial);
    }
  }
  // The stored handles go after those the list holds.
  static EntityHandleList start(const EntityHandleList& current) { return current; }
  static bool read(Payload& payload, EntityHandleList& list) {
    std::uint32_t count = 0;
    // A count the record cannot hold is refused before anything is made.
    if (!payload.get(count) || count > payload.left() / 4) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
      EntityHandle handle;
      payload.get(handle.index);
      payload.get(handle.serial);
      list.push_back(handle);
    }
    return true;
  }
  static bool equal(const EntityHandleList& a, const EntityHandleList& b) { return a == b; }
  static void describe(FieldDescriptor&, const char*, const EntityHandleList&) {}
  static void store(FieldDescriptor&, const EntityHandleList&) {}
  static void load(const FieldDescriptor&, EntityHandleList&) {}
};

// Type 20: two texts. Copying exchanges both.
struct QuantityTypeCodec {
  using Value = QuantityType;
  static bool hasSlot(StreamType type) { return type == StreamType::quantityType; }
  static std::int32_t fixedSize() { return -1; }
  static void write(StagedOutput& out, const QuantityType& v) {
    out.put(8 + v.first.length() + v.second.length());
    out.text(v.first);
    out.text(v.second);
  }
  static QuantityType start(const QuantityType&) { return QuantityType(); }
  static bool read(Payload& payload, QuantityType& v) {
    return payload.text(v.first) && payload.text(v.second);
  }
  static bool equal(const QuantityType& a, const QuantityType& b) {
    return sameName(a.first, b.first) && sameName(a.second, b.second);
  }
  static void describe(FieldDescriptor& d, const char* name, const QuantityType& v) {
    d.kind = FieldKind::quantityType;
    d.name = name;
    store(d, v);
  }
  static void store(FieldDescriptor& d, const QuantityType& v) {
    d.pairFirst = v.first;
    d.pairSecond = v.second;
  }
  static void load(const FieldDescriptor& d, QuantityType& v) { v.assign(d.pairFirst, d.pairSecond); }
};

// The nine text codes, each with its own slot and kind.
struct TextSlot {
  FieldKind kind;
  String FieldDescriptor::*slot;
};

TextSlot textSlot(StreamType type) {
  switch (type) {
    case StreamType::text:
      return {FieldKind::text, &FieldDescriptor::textValue};
    case StreamType::sprite:
      return {FieldKind::sprite, &FieldDescriptor::spriteValue};
    case StreamType::choice:
      return {FieldKind::choice, &FieldDescriptor::choiceValue};
    case StreamType::entityPath:
      return {FieldKind::entityPath, &FieldDescriptor::pathValue};
    case StreamType::pathText:
      return {FieldKind::pathText, &FieldDescriptor::text16Value};
    case StreamType::unit:
      return {FieldKind::unit, &FieldDescriptor::text19Value};
    case StreamType::zone:
      return {FieldKind::zone, &FieldDescriptor::zoneValue};
    case StreamType::missionFile:
      return {FieldKind::missionFile, &FieldDescriptor::text25Value};
    case StreamType::soundFile:
      return {FieldKind::soundFile, &FieldDescriptor::text26Value};
    default:
      return {FieldKind::empty, nullptr};
  }
}

// A field read back to its default takes the caller's text. The texts are
// the callers' literals, the same few again and again: the last ones made
// are kept as Strings (compared byte for byte before use, whatever the
// pointer held before), so that such a field shares a block instead of
// making one.
const String& sharedDefaultText(const char* text) {
  struct Kept {
    const char* pointer = nullptr;
    String text;
  };
  constexpr std::size_t keptCount = 8;
  thread_local Kept kept[keptCount];
  thread_local std::size_t nextKept = 0;
  const std::size_t length = std::strlen(text);
  for (const Kept& k : kept)
    if (k.pointer == text && k.text.length() == length && std::memcmp(k.text.text(), text, length) == 0)
      return k.text;
  Kept& k = kept[nextKept];
  nextKept = (nextKept + 1) % keptCount;
  k.pointer = text;
  k.text = String(text);
  return k.text;
}

struct TextCodec {
  using Value = String;
  TextSlot target;
  const std::vector<String>* choices;
  std::int32_t choiceExtent;

  bool hasSlot(StreamType) const { return target.slot != nullptr; }
  static std::int32_t fixedSize() { return -1; }
  static void write(StagedOutput& out, const String& v) { out.sizedText(v); }
  // The read starts from the value (shared, not copied), which it keeps
  // when the record holds the same bytes.
  static String start(const String& current) { return current; }
  // A text shorter than its record is caught by the record's end test.
  static bool read(Payload& payload, String& v) { return payload.textOver(v); }
  // Byte for byte, as sameValue compares: a text that differs from its
  // default in letter case only is written whatever the String
  // comparison's case switch says, or it would read back as the default.
  static bool equal(const String& value, const char* defaultText) { return sameBytes(value, defaultText); }
  // Byte for byte, whatever the letter case rule.
  static bool sameBytes(const String& value, const char* defaultText) {
    const std::size_t length = std::strlen(defaultText);
    return value.length() == length && std::memcmp(value.text(), defaultText, length) == 0;
  }
  void describe(FieldDescriptor& d, const char* name, const String& v) const {
    if (target.kind == FieldKind::choice) {
      d.setChoice(name, v, *choices, choiceExtent, String());
      return;
    }
    d.kind = target.kind;
    d.name = name;
    d.*target.slot = v;
  }
  // A choice exchanges its chosen text only, never its list.
  void store(FieldDescriptor& d, const String& v) const { d.*target.slot = v; }
  void load(const FieldDescriptor& d, String& v) const { v = d.*target.slot; }
};

// The size of the fixed value among V... whose type code it is, or -1.
template <typename... V>
std::int32_t fixedSizeOf(StreamType type) {
  std::int32_t size = -1;
  ((size = Fixed<V>::type == type ? static_cast<std::int32_t>(Fixed<V>::size) : size), ...);
  return size;
}

// A codec's read of a record's payload, taken only when it ends where the
// record does: bytes short of it or left over make another record than
// the writer wrote.
template <typename Codec>
bool readWhole(const Codec& codec, Payload& payload, typename Codec::Value& value) {
  return codec.read(payload, value) && payload.left() == 0;
}

}  // namespace

std::int32_t fixedPayloadSize(StreamType type) {
  if (type == StreamType::handle) return handlePayloadSize;
  return fixedSizeOf<bool, float, std::int32_t, ColorVector, ColorRemap, Matrix34, Rect, PlayerSelection,
                     QualifiedNumber, ModifierValue, RandomRange>(type);
}

bool recordPayloadTaken(StreamType type, const unsigned char* data, std::uint32_t size) {
  if (size > EntityStream::maxRecordSize) return false;
  const std::int32_t fixedSize = fixedPayloadSize(type);
  if (fixedSize >= 0) return size == static_cast<std::uint32_t>(fixedSize);
  Payload payload(data, size);
  switch (type) {
    case StreamType::inventory: {
      InventoryList list;
      return readWhole(InventoryCodec{}, payload, list);
    }
    case StreamType::handleList: {
      EntityHandleList list;
      return readWhole(HandleListCodec{}, payload, list);
    }
    case StreamType::quantityType: {
      QuantityType value;
      return readWhole(QuantityTypeCodec{}, payload, value);
    }
    default: {
      if (textSlot(type).slot == nullptr) return true;
      String text;
      return readWhole(TextCodec{textSlot(type), nullptr, 0}, payload, text);
    }
  }
}

// ---- The per-mode rules of every value field ----

template <typename Codec, typename Default>
void EntityStream::runField(const char* name, typename Codec::Value& value, const Default& defaultValue,
                            StreamType type, std::int32_t flags, const Codec& codec, bool alwaysWrite) {
  using Value = typename Codec::Value;
  // The checksum form of every live entity is written each networked
  // frame: its test comes before the others.
  if (mode == StreamMode::checksum) {
    if ((flags & FieldFlags::noChecksum) == 0) codec.write(staging(), value);
    return;
  }
  switch (mode) {
    case StreamMode::copy: {
      if (!isSelected(flags)) return;
      if (counter == targetIndex && codec.hasSlot(type)) {
        // Taken first: source and target may be one descriptor.
        Value incoming = value;
        if (source != nullptr) codec.load(*source, incoming);
        if (target != nullptr) codec.store(*target, value);
        value = std::move(incoming);
      }
      ++counter;
      return;
    }
    case StreamMode::describe: {
      if (!isSelected(flags)) return;
      FieldDescriptor& descriptor = descriptorAtCounter();
      if (codec.hasSlot(type)) codec.describe(descriptor, name, value);
      ++counter;
      return;
    }
    case StreamMode::read: {
      // Instance fields keep their values while a template is applied; the
      // inventory is the one field that is read all the same.
      if (skipInstanceFields && (flags & FieldFlags::instance) != 0 && type != StreamType::inventory) return;
      const RecordView record = recordPayload(name, type, codec.fixedSize());
      if (record.data == nullptr) {
        // A text that already holds its default's bytes keeps its block.
        if constexpr (std::is_same_v<Codec, TextCodec>) {
          if (!TextCodec::sameBytes(value, defaultValue)) value = sharedDefaultText(defaultValue);
          return;
        }
        value = defaultValue;
        return;
      }
      // Read aside, so that a refused record leaves nothing half-read. The
      // payload must end exactly where its size says.
      Payload payload(record.data, record.size);
      Value read = codec.start(value);
      if (readWhole(codec, payload, read)) {
        value = std::move(read);
      } else {
        if (!input->failed()) input->seek(record.end);
        value = defaultValue;
      }
      return;
    }
    case StreamMode::write: {
      if (!alwaysWrite && codec.equal(value, defaultValue)) return;
      StagedOutput& out = staging();
      const auto length = static_cast<std::uint32_t>(std::strlen(name));
      out.text(name, length);
      out.put(static_cast<std::int32_t>(type));
      const std::int64_t sizeAt = out.count();
      codec.write(out, value);
      ++counter;
      recordWritten(name, length, type, sizeAt);
      return;
    }
    case StreamMode::checksum:  // written above
    case StreamMode::mode5:
    case StreamMode::mode6:
    case StreamMode::describeVariant:
      return;
  }
}

// ---- Value field entry points ----

template <typename T>
void EntityStream::valueField(const char* name, T& value, const T& defaultValue, StreamType type,
                              std::int32_t flags) {
  if constexpr (std::is_same_v<T, InventoryList>) {
    runField(name, value, defaultValue, type, flags, InventoryCodec{}, false);
  } else if constexpr (std::is_same_v<T, EntityHandleList>) {
    runField(name, value, defaultValue, type, flags, HandleListCodec{}, false);
  } else {
    runField(name, value, defaultValue, type, flags, FixedCodec<T>{}, false);
  }
}

template void EntityStream::valueField<bool>(const char*, bool&, const bool&, StreamType, std::int32_t);
template void EntityStream::valueField<float>(const char*, float&, const float&, StreamType, std::int32_t);
template void EntityStream::valueField<std::int32_t>(const char*, std::int32_t&, const std::int32_t&,
                                                     StreamType, std::int32_t);
template void EntityStream::valueField<ColorVector>(const char*, ColorVector&, const ColorVector&, StreamType,
                                                    std::int32_t);
template void EntityStream::valueField<ColorRemap>(const char*, ColorRemap&, const ColorRemap&, StreamType,
                                                   std::int32_t);
template void EntityStream::valueField<InventoryList>(const char*, InventoryList&, const InventoryList&,
                                                      StreamType, std::int32_t);
template void EntityStream::valueField<Matrix34>(const char*, Matrix34&, const Matrix34&, StreamType,
                                                 std::int32_t);
template void EntityStream::valueField<EntityHandleList>(const char*, EntityHandleList&,
                                                         const EntityHandleList&, StreamType, std::int32_t);
template void EntityStream::valueField<Rect>(const char*, Rect&, const Rect&, StreamType, std::int32_t);
template void EntityStream::valueField<PlayerSelection>(const char*, PlayerSelection&, const PlayerSelection&,
                                                        StreamType, std::int32_t);
template void EntityStream::valueField<QualifiedNumber>(const char*, QualifiedNumber&, const QualifiedNumber&,
                                                        StreamType, std::int32_t);

void EntityStream::boolField(const char* name, bool& value, bool defaultValue, std::int32_t flags) {
  runField(name, value, defaultValue, StreamType::boolean, flags, FixedCodec<bool>{}, false);
}

void EntityStream::walkRealField(const char* name, float& value, float defaultValue, std::int32_t flags) {
  runField(name, value, defaultValue, StreamType::real, flags, FixedCodec<float>{}, false);
}

void EntityStream::walkIntField(const char* name, std::int32_t& value, std::int32_t defaultValue,
                                std::int32_t flags) {
  runField(name, value, defaultValue, StreamType::integer, flags, FixedCodec<std::int32_t>{}, false);
}

void EntityStream::playerField(const char* name, PlayerSelection& value, PlayerSelection defaultValue,
                               std::int32_t flags) {
  runField(name, value, defaultValue, StreamType::player, flags, FixedCodec<PlayerSelection>{}, false);
}

void EntityStream::qualifiedNumberField(const char* name, QualifiedNumber& value,
                                        QualifiedNumber defaultValue, std::int32_t flags) {
  runField(name, value, defaultValue, StreamType::qualifiedNumber, flags, FixedCodec<QualifiedNumber>{},
           false);
}

void EntityStream::colorField(const char* name, ColorVector& value, ColorVector defaultValue,
                              std::int32_t flags) {
  runField(name, value, defaultValue, StreamType::color, flags, FixedCodec<ColorVector>{}, false);
}

void EntityStream::colorRemapField(const char* name, ColorRemap& value, const ColorRemap& defaultValue,
                                   std::int32_t flags) {
  runField(name, value, defaultValue, StreamType::colorRemap, flags, FixedCodec<ColorRemap>{}, false);
}

void EntityStream::inventoryField(const char* name, InventoryList& value, const InventoryList& defaultValue,
                                  std::int32_t flags) {
  runField(name, value, defaultValue, StreamType::inventory, flags, InventoryCodec{}, false);
}

void EntityStream::rectField(const char* name, Rect& value, const Rect& defaultValue, std::int32_t flags) {
  runField(name, value, defaultValue, StreamType::rect, flags, FixedCodec<Rect>{}, false);
}

void EntityStream::frameField(const char* name, Matrix34& value, const Matrix34& defaultValue,
                              std::int32_t flags) {
  runField(name, value, defaultValue, StreamType::frame, flags, FixedCodec<Matrix34>{}, false);
}

void EntityStream::stringField(const char* name, String& value, const char* defaultText, StreamType type,
                               const std::vector<String>& choices, std::int32_t choiceExtent,
                               std::int32_t flags) {
  runField(name, value, defaultText, type, flags, TextCodec{textSlot(type), &choices, choiceExtent}, false);
}

void EntityStream::stringField(const char* name, String& value, const char* defaultText, StreamType type,
                               std::int32_t flags) {
  static const std::vector<String> noChoices;
  stringField(name, value, defaultText, type, noChoices, 0, flags);
}

void EntityStream::choiceField(const char* name, String& value, const char* defaultText,
                               const std::vector<String>& choices, std::int32_t choiceExtent,
                               std::int32_t flags) {
  stringField(name, value, defaultText, StreamType::choice, choices, choiceExtent, flags);
}

void EntityStream::walkTextField(const char* name, String& value, const char* defaultText,
                                 std::int32_t flags) {
  static const std::vector<String> noChoices;
  runField(name, value, defaultText, StreamType::text, flags,
           TextCodec{{FieldKind::text, &FieldDescriptor::textValue}, &noChoices, 0}, false);
}

void EntityStream::pathTextField(const char* name, String& value, const char* defaultText,
                                 std::int32_t flags) {
  stringField(name, value, defaultText, StreamType::pathText, flags);
}

void EntityStream::int64Field(const char* name, std::int64_t& value, std::int64_t defaultValue) {
  // The two halves as the file stores them: the low one unsigned in
  // meaning, both as 32-bit ints.
  auto low = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
  auto high = static_cast<std::int32_t>(static_cast<std::uint64_t>(value) >> 32);
  const auto lowDefault =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(defaultValue)));
  const auto highDefault = static_cast<std::int32_t>(static_cast<std::uint64_t>(defaultValue) >> 32);
  if (mode == StreamMode::checksum) {
    // The checksum form names no field: the two halves need no names.
    intField(name, low, lowDefault, 0);
    intField(name, high, highDefault, 0);
    return;
  }
  // The two names, made without an allocation for the usual short ones.
  const std::size_t length = std::strlen(name);
  char shortName[64];
  std::string longName;
  char* halfName = shortName;
  if (length + 3 > sizeof shortName) {
    longName.resize(length + 3);
    halfName = longName.data();
  }
  std::memcpy(halfName, name, length);
  std::memcpy(halfName + length, "Lo", 3);
  intField(halfName, low, lowDefault, 0);
  std::memcpy(halfName + length, "Hi", 3);
  intField(halfName, high, highDefault, 0);
  value = static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32) |
                                    static_cast<std::uint32_t>(low));
}

void EntityStream::modifierField(const char* name, ModifierValue& value, const ModifierValue& defaultValue,
                                 std::int32_t flags) {
  runField(name, value, defaultValue, StreamType::modifier, flags, FixedCodec<ModifierValue>{}, true);
}

void EntityStream::randomField(const char* name, RandomRange& value, const RandomRange& defaultValue,
                               std::int32_t flags) {
  runField(name, value, defaultValue, StreamType::random, flags, FixedCodec<RandomRange>{}, true);
}

void EntityStream::quantityTypeField(const char* name, QuantityType& value, const QuantityType& defaultValue,
                                     std::int32_t flags) {
  runField(name, value, defaultValue, StreamType::quantityType, flags, QuantityTypeCodec{}, true);
}

void EntityStream::handleListField(const char* name, EntityHandleList& value,
                                   const EntityHandleList& defaultValue, std::int32_t flags) {
  // A copy: reading changes the list, and the default may be that list.
  const EntityHandleList defaultCopy = defaultValue;
  valueField(name, value, defaultCopy, StreamType::handleList, flags);
}
