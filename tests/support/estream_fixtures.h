#pragma once
// Records for the entity stream's tests, fuzz target and benchmark: one
// that declares a field of every value kind, one whose fields are given by
// a function, and the helpers that write a record into bytes and read it
// back from them.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/file/string_file.h"
#include "engine/stream/binary_stream.h"
#include "game/entity/estream.h"
#include "tests/support/little_endian.h"

namespace estream_test {

// A field of every value kind, each with a default that is not its type's
// zero, so that a value left unread shows.
struct EveryFieldRecord : EntityStreamStruct {
  static inline const std::vector<String> choiceList = {"Low", "Medium", "High"};
  static constexpr std::int32_t choiceHeight = 18 * 3 + 5;

  bool flag = true;
  float real = 1.5f;
  std::int32_t number = 7;
  String text = "No Name";
  ColorVector colour{0.5f, 0.25f, 1.0f};
  ColorRemap remap;
  InventoryList items;
  String sprite;
  String choice = "Medium";
  String entPath;
  Matrix34 frame;
  Rect imageRect;
  EntityHandleList links;
  String pathText;
  PlayerSelection player{1, 0};
  QualifiedNumber qualified{QualifiedNumber::lessThan, 1, 1};
  String unit;
  QuantityType quantity{"Alive", ""};
  String zone = "Anywhere";
  ModifierValue modifier;
  RandomRange random;
  String missionFile;
  String soundFile;
  // The "esbin" payload: written as it stands, read back whole.
  std::string extra;
  bool extraRead = false;
  // The trigger values are written even at their defaults; clear this to
  // leave them out of the walk.
  bool alwaysWrittenFields = true;

  void stream(EntityStream& s) override {
    s.classMarker("EveryFieldRecord");
    s.boolField("Flag", flag, true, FieldFlags::classTemplate);
    s.realField("Real", real, 1.5f, FieldFlags::classTemplate);
    s.intField("Number", number, 7, FieldFlags::instance | FieldFlags::classTemplate);
    s.textField("Text", text, "No Name", FieldFlags::classTemplate);
    s.colorField("Colour", colour, ColorVector{0.5f, 0.25f, 1.0f}, FieldFlags::classTemplate);
    s.colorRemapField("Remap", remap, ColorRemap(), FieldFlags::classTemplate);
    s.inventoryField("Items", items, InventoryList(), FieldFlags::instance);
    s.stringField("Sprite", sprite, "", StreamType::sprite, FieldFlags::classTemplate);
    s.choiceField("Choice", choice, "Medium", choiceList, choiceHeight, FieldFlags::classTemplate);
    s.stringField("EntPath", entPath, "", StreamType::entityPath, FieldFlags::classTemplate);
    s.group("Placement");
    s.frameField("frame", frame, Matrix34(), FieldFlags::classTemplate);
    s.rectField("ImageRect", imageRect, Rect(), FieldFlags::classTemplate);
    s.handleListField("Links", links, EntityHandleList(), FieldFlags::classTemplate);
    s.stringField("Path", pathText, "", StreamType::pathText, FieldFlags::classTemplate);
    s.playerField("Player", player, PlayerSelection{1, 0}, FieldFlags::classTemplate);
    s.qualifiedNumberField("Qualified", qualified, QualifiedNumber{QualifiedNumber::lessThan, 1, 1},
                           FieldFlags::classTemplate);
    s.stringField("Set Unit", unit, "", StreamType::unit, FieldFlags::classTemplate);
    if (alwaysWrittenFields)
      s.quantityTypeField("Quantity", quantity, QuantityType("Alive", ""), FieldFlags::classTemplate);
    s.stringField("Working Zone", zone, "Anywhere", StreamType::zone, FieldFlags::classTemplate);
    if (alwaysWrittenFields) {
      s.modifierField("Set Modifier", modifier, ModifierValue(), FieldFlags::classTemplate);
      s.randomField("Random", random, RandomRange(), FieldFlags::classTemplate);
    }
    s.stringField("MissionFile", missionFile, "", StreamType::missionFile, FieldFlags::classTemplate);
    s.stringField("Sound File", soundFile, "", StreamType::soundFile,
                  FieldFlags::classTemplate | FieldFlags::noChecksum);
  }

  bool writeExtra(BOStream& output) override {
    output.write(extra.data(), static_cast<std::int32_t>(extra.size()));
    return !extra.empty();
  }

  bool readExtra(BIStream& input) override {
    extraRead = true;
    extra.clear();
    char byte = 0;
    while (input.read(&byte, 1).good()) extra.push_back(byte);
    return !extra.empty();
  }

  // Every field away from its default.
  void setSample() {
    flag = false;
    real = -2.25f;
    number = -123456;
    text = "Rusty Nail";
    colour = ColorVector{0.1f, 0.2f, 0.3f};
    remap = ColorRemap{ColorVector{0.75f, 0.5f, 0.25f}, 0.5f, 1.0f};
    items = {{"entities/weapons/knife.ent", 2, 1}, {"x", 5, 0}};
    sprite = "sprites/characters/TribalMale.spr";
    choice = "High";
    entPath = "entities/characters/scout.ent";
    frame.r.setRotationY(0.5f);
    frame.t = Vec3{1.0f, -2.0f, 3.5f};
    imageRect = Rect(-4, 5, 60, 70);
    links = {EntityHandle(3, 12), EntityHandle(-1, 65535), EntityHandle()};
    pathText = "maps/a.map";
    player = PlayerSelection{3, 7};
    qualified = QualifiedNumber{QualifiedNumber::equalTo, 10, -3};
    unit = "Squad 2";
    quantity = QuantityType("Dead", "Raiders");
    zone = "Bunker";
    modifier = ModifierValue{2, -5, 300};
    random = RandomRange{-1, 32767};
    missionFile = "missions/m01.mis";
    soundFile = "sound/door.wav";
    extra = std::string("\x00\x01\x02<attribs>", 12);
  }
};

// A record whose fields are whatever the given function names.
struct FieldsOf : EntityStreamStruct {
  explicit FieldsOf(std::function<void(EntityStream&)> fields) : fields(std::move(fields)) {}
  void stream(EntityStream& s) override { fields(s); }
  std::function<void(EntityStream&)> fields;
};

inline std::string toBytes(const String& s) { return std::string(s.text(), s.length()); }

// One record of a tagged block as it stands in the bytes.
struct TaggedRecord {
  std::string name;
  std::int32_t type = 0;
  std::string payload;
};

// The records of a tagged block, in order; those the bytes cut short are
// left out. end, when given, receives where the last whole record ended.
inline std::vector<TaggedRecord> taggedRecords(const std::string& block, std::size_t* end = nullptr) {
  std::vector<TaggedRecord> records;
  std::size_t at = 0;
  auto text = [&]() {
    const std::size_t zero = block.find('\0', at);
    at = zero == std::string::npos ? block.size() : zero + 1;
  };
  auto u32 = [&](std::uint32_t& v) {
    if (block.size() - at < 4) return false;
    v = static_cast<std::uint32_t>(static_cast<unsigned char>(block[at])) |
        static_cast<std::uint32_t>(static_cast<unsigned char>(block[at + 1])) << 8 |
        static_cast<std::uint32_t>(static_cast<unsigned char>(block[at + 2])) << 16 |
        static_cast<std::uint32_t>(static_cast<unsigned char>(block[at + 3])) << 24;
    at += 4;
    return true;
  };
  text();  // the tag
  text();  // the version
  std::uint32_t count = 0;
  std::size_t whole = at;
  if (u32(count)) {
    whole = at;
    for (std::uint32_t i = 0; i < count; ++i) {
      TaggedRecord r;
      std::uint32_t length = 0, type = 0, size = 0;
      if (!u32(length) || block.size() - at < length) break;
      r.name = block.substr(at, length);
      at += length;
      if (!u32(type) || !u32(size) || block.size() - at < size) break;
      r.type = static_cast<std::int32_t>(type);
      r.payload = block.substr(at, size);
      at += size;
      whole = at;
      records.push_back(std::move(r));
    }
  }
  if (end != nullptr) *end = whole;
  return records;
}

inline std::vector<std::string> namesOf(const std::vector<TaggedRecord>& records) {
  std::vector<std::string> names;
  for (const TaggedRecord& r : records) names.push_back(r.name);
  return names;
}

// Mode 3 (tagged) or mode 4 (untagged) into a byte string.
inline std::string writeBlock(EntityStreamStruct& record, bool tagged = true, bool* result = nullptr) {
  auto* file = new StringFile;
  bool ok = false;
  {
    BOStream out(true, file);
    EntityStream stream;
    ok = tagged ? stream.writeTagged(record, out, false) : stream.writeUntagged(record, out);
  }
  if (result != nullptr) *result = ok;
  const std::string bytes = toBytes(file->string());
  file->release();
  return bytes;
}

// Mode 2 from a byte string; position (if asked) receives where the input
// was left.
inline bool readBlock(EntityStreamStruct& record, const std::string& bytes, bool skipInstanceFields = false,
                      std::int32_t* position = nullptr) {
  BIStream in(false,
              new StringFile(String::fromBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()))));
  EntityStream stream;
  const bool ok = stream.readTagged(record, in, false, skipInstanceFields);
  if (position != nullptr) *position = in.tell();
  return ok;
}

// A tagged record: name, type code, payload size, payload.
inline little_endian::ByteBuilder& putRecord(little_endian::ByteBuilder& b, const std::string& name,
                                             std::int32_t type, const std::string& payload) {
  return b.string(name).i32(type).u32(static_cast<std::uint32_t>(payload.size())).raw(payload);
}

// An entity's "frame" record as its stream stores it: the orientation's
// rows one after the other, then the position.
inline std::string frameRecord(const Matrix3& orientation, const Vec3& position) {
  little_endian::ByteBuilder payload;
  for (int i = 0; i < 3; ++i) {
    const Vec3 row = orientation.row(i);
    payload.f32(row.x).f32(row.y).f32(row.z);
  }
  payload.f32(position.x).f32(position.y).f32(position.z);
  little_endian::ByteBuilder record;
  return putRecord(record, "frame", static_cast<std::int32_t>(StreamType::frame), payload.bytes()).bytes();
}

}  // namespace estream_test
