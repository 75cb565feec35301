// Round trips of every value kind at the edges of what it holds: a record
// written, read back into a fresh record and written again gives the same
// bytes, and the same values bit for bit. The values are compared through
// the checksum form, which writes every field's payload whatever its
// default, so that a value changed on the way (a sign of zero, a NaN's
// bits, a text's letter case) shows even where the tagged bytes agree.

#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "game/entity/entity_registry.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/entity_fixtures.h"
#include "tests/support/estream_fixtures.h"
#include "tests/support/little_endian.h"
#include "tests/support/report_capture.h"

namespace estream_test {
namespace {

using little_endian::ByteBuilder;

// A record of one field over a value of its own. Fresh, it holds T's
// zero, which the read replaces with a stored value or the default.
template <typename T>
struct OneField : EntityStreamStruct {
  using Field = std::function<void(EntityStream&, T&, const T&)>;
  OneField(Field field, T defaultValue) : field(std::move(field)), defaultValue(std::move(defaultValue)) {}
  void stream(EntityStream& s) override { field(s, value, defaultValue); }
  Field field;
  T defaultValue;
  T value{};
};

struct RoundTripCase {
  std::string label;
  // A record holding the case's value, or a fresh one.
  std::function<std::unique_ptr<EntityStreamStruct>(bool withValue)> make;
};

template <typename T>
RoundTripCase fieldCase(std::string label, T value, T defaultValue, typename OneField<T>::Field field) {
  return {std::move(label), [=](bool withValue) {
            auto record = std::make_unique<OneField<T>>(field, defaultValue);
            if (withValue) record->value = value;
            return record;
          }};
}

float bitsToFloat(std::uint32_t bits) { return std::bit_cast<float>(bits); }

void real(EntityStream& s, float& v, const float& d) { s.realField("Real", v, d, 0); }
void integer(EntityStream& s, std::int32_t& v, const std::int32_t& d) { s.intField("Int", v, d, 0); }
void wide(EntityStream& s, std::int64_t& v, const std::int64_t& d) { s.int64Field("Wide", v, d); }
void flag(EntityStream& s, bool& v, const bool& d) { s.boolField("Flag", v, d, 0); }
void colour(EntityStream& s, ColorVector& v, const ColorVector& d) { s.colorField("Colour", v, d, 0); }
void remap(EntityStream& s, ColorRemap& v, const ColorRemap& d) { s.colorRemapField("Remap", v, d, 0); }
void frame(EntityStream& s, Matrix34& v, const Matrix34& d) { s.frameField("frame", v, d, 0); }
void rect(EntityStream& s, Rect& v, const Rect& d) { s.rectField("Rect", v, d, 0); }
void player(EntityStream& s, PlayerSelection& v, const PlayerSelection& d) {
  s.playerField("Player", v, d, 0);
}
void qualified(EntityStream& s, QualifiedNumber& v, const QualifiedNumber& d) {
  s.qualifiedNumberField("Qualified", v, d, 0);
}
void modifier(EntityStream& s, ModifierValue& v, const ModifierValue& d) { s.modifierField("Mod", v, d, 0); }
void random(EntityStream& s, RandomRange& v, const RandomRange& d) { s.randomField("Random", v, d, 0); }
void quantity(EntityStream& s, QuantityType& v, const QuantityType& d) {
  s.quantityTypeField("Qty", v, d, 0);
}
void inventory(EntityStream& s, InventoryList& v, const InventoryList& d) {
  s.inventoryField("Items", v, d, 0);
}
void handles(EntityStream& s, EntityHandleList& v, const EntityHandleList& d) {
  s.handleListField("Links", v, d, 0);
}

// A text field of the given code over a String; the default is a C text.
RoundTripCase textCase(std::string label, std::string value, const char* defaultText,
                       StreamType type = StreamType::text) {
  return fieldCase<String>(
      std::move(label), String::fromBytes(value.data(), static_cast<std::uint32_t>(value.size())),
      String(defaultText), [defaultText, type](EntityStream& s, String& v, const String&) {
        if (type == StreamType::text)
          s.textField("Text", v, defaultText, 0);
        else
          s.stringField("Text", v, defaultText, type, 0);
      });
}

Matrix34 frameWith(float element) {
  Matrix34 m;
  m.r.m[4] = element;
  m.t.z = element;
  return m;
}

std::vector<RoundTripCase> cases() {
  constexpr float inf = std::numeric_limits<float>::infinity();
  constexpr float maxFloat = std::numeric_limits<float>::max();
  const float quietNaN = std::numeric_limits<float>::quiet_NaN();
  return {
      fieldCase<float>("real -0 over the default 0", -0.0f, 0.0f, real),
      fieldCase<float>("real 0 over the default -0", 0.0f, -0.0f, real),
      fieldCase<float>("real NaN", quietNaN, 0.0f, real),
      fieldCase<float>("real NaN with a payload and its sign", bitsToFloat(0xFFC12345u), 0.0f, real),
      fieldCase<float>("real NaN over the same NaN", bitsToFloat(0x7FC00001u), bitsToFloat(0x7FC00001u),
                       real),
      fieldCase<float>("real NaN over another NaN", bitsToFloat(0x7FC00002u), bitsToFloat(0x7FC00001u), real),
      fieldCase<float>("real +inf", inf, 0.0f, real),
      fieldCase<float>("real -inf", -inf, 1.5f, real),
      fieldCase<float>("real smallest denormal", bitsToFloat(1u), 0.0f, real),
      fieldCase<float>("real largest denormal", bitsToFloat(0x007FFFFFu), 0.0f, real),
      fieldCase<float>("real largest finite", maxFloat, 0.0f, real),
      fieldCase<float>("real lowest finite", -maxFloat, 0.0f, real),
      fieldCase<float>("real with a long shortest text", 0.1f + 0.2f, 0.0f, real),
      fieldCase<float>("real 2^24 + 2", 16777218.0f, 0.0f, real),
      fieldCase<std::int32_t>("int lowest", std::numeric_limits<std::int32_t>::min(), 0, integer),
      fieldCase<std::int32_t>("int highest", std::numeric_limits<std::int32_t>::max(), 0, integer),
      fieldCase<std::int32_t>("int 0 over a default", 0, -1, integer),
      fieldCase<std::int64_t>("int64 lowest", std::numeric_limits<std::int64_t>::min(), 0, wide),
      fieldCase<std::int64_t>("int64 highest", std::numeric_limits<std::int64_t>::max(), 0, wide),
      fieldCase<std::int64_t>("int64 -1", -1, 0, wide),
      fieldCase<std::int64_t>("int64 low half only", 0xFFFFFFFFll, 0, wide),
      fieldCase<std::int64_t>("int64 high half only", static_cast<std::int64_t>(0xFFFFFFFF00000000ull), 0,
                              wide),
      fieldCase<std::int64_t>("int64 0 over a default", 0, std::numeric_limits<std::int64_t>::min(), wide),
      fieldCase<bool>("bool false over true", false, true, flag),
      fieldCase<bool>("bool true over false", true, false, flag),
      fieldCase<ColorVector>("colour -0, NaN, inf", ColorVector{-0.0f, quietNaN, -inf}, ColorVector{0, 0, 0},
                             colour),
      fieldCase<ColorVector>("colour -0 over 0", ColorVector{-0.0f, 0.0f, 0.0f}, ColorVector{0, 0, 0},
                             colour),
      fieldCase<ColorRemap>("remap denormal and -0",
                            ColorRemap{ColorVector{bitsToFloat(1u), maxFloat, -maxFloat}, -0.0f, quietNaN},
                            ColorRemap(), remap),
      fieldCase<ColorRemap>("remap -0 only", ColorRemap{ColorVector::white, -0.0f, 0.0f}, ColorRemap(),
                            remap),
      fieldCase<Matrix34>("frame -0", frameWith(-0.0f), frameWith(0.0f), frame),
      fieldCase<Matrix34>("frame NaN and inf", frameWith(quietNaN), Matrix34(), frame),
      fieldCase<Rect>(
          "rect extremes",
          Rect(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), -1, 0),
          Rect(), rect),
      fieldCase<PlayerSelection>("player 255 255", PlayerSelection{255, 255}, PlayerSelection{1, 0}, player),
      fieldCase<PlayerSelection>("player 0 0", PlayerSelection{0, 0}, PlayerSelection{1, 0}, player),
      fieldCase<QualifiedNumber>("qualified extremes", QualifiedNumber{255, -32768, 32767},
                                 QualifiedNumber{QualifiedNumber::lessThan, 1, 1}, qualified),
      fieldCase<QualifiedNumber>("qualified bounds reversed",
                                 QualifiedNumber{QualifiedNumber::equalTo, 10, 1},
                                 QualifiedNumber{QualifiedNumber::equalTo, 1, 10}, qualified),
      fieldCase<QualifiedNumber>("qualified mode only", QualifiedNumber{QualifiedNumber::greaterThan, 1, 1},
                                 QualifiedNumber{QualifiedNumber::lessThan, 1, 1}, qualified),
      fieldCase<ModifierValue>("modifier extremes", ModifierValue{255, -32768, 32767}, ModifierValue(),
                               modifier),
      fieldCase<ModifierValue>("modifier at its default", ModifierValue(), ModifierValue(), modifier),
      fieldCase<RandomRange>("random extremes", RandomRange{32767, -32768}, RandomRange(), random),
      fieldCase<QuantityType>("quantity empty texts", QuantityType("", ""), QuantityType("Alive", ""),
                              quantity),
      fieldCase<QuantityType>("quantity odd bytes", QuantityType("a\"b\\c{d}\r\n", "\xff z"),
                              QuantityType("Alive", ""), quantity),
      fieldCase<QuantityType>("quantity case only", QuantityType("ALIVE", ""), QuantityType("Alive", ""),
                              quantity),
      fieldCase<InventoryList>("inventory empty over a list", InventoryList(), InventoryList{{"x", 1, 0}},
                               inventory),
      fieldCase<InventoryList>("inventory extremes",
                               InventoryList{{"", std::numeric_limits<std::int32_t>::min(),
                                              std::numeric_limits<std::int32_t>::max()},
                                             {"entities/items/\xc3\xa9t\xc3\xa9 \"q\"\\{}\n.ent", -1, 0}},
                               InventoryList(), inventory),
      fieldCase<InventoryList>("inventory path case only", InventoryList{{"A.ent", 1, 0}},
                               InventoryList{{"a.ent", 1, 0}}, inventory),
      fieldCase<EntityHandleList>("handle list empty over a list", EntityHandleList(),
                                  EntityHandleList{EntityHandle(1, 2)}, handles),
      fieldCase<EntityHandleList>(
          "handle list extremes",
          EntityHandleList{EntityHandle(0, 0), EntityHandle(-1, 65535), EntityHandle(1, 1)},
          EntityHandleList(), handles),
      textCase("text empty over a default", "", "No Name"),
      textCase("text quotes, backslashes and braces", "say \"hi\" \\ {x} [y]", "No Name"),
      textCase("text line ends and tabs", "a\nb\r\nc\td\r", "No Name"),
      textCase("text non-ASCII and a zero byte", std::string("\xc3\xa9\xff\x00\x80z", 6), "No Name"),
      textCase("text letter case only", "no name", "No Name"),
      textCase("text longer than a String read", std::string(70000, 'q'), ""),
      textCase("sprite letter case only", "Sprites/A.spr", "sprites/a.spr", StreamType::sprite),
      textCase("zone empty over a default", "", "Anywhere", StreamType::zone),
  };
}

std::string checksumForm(EntityStreamStruct& record) { return writeBlock(record, false); }

// Lowers the String comparison's case switch while alive, as a caller
// comparing without regard to letter case does.
struct CaseBlind {
  CaseBlind() { --String::caseSensitive; }
  ~CaseBlind() { ++String::caseSensitive; }
  CaseBlind(const CaseBlind&) = delete;
  CaseBlind& operator=(const CaseBlind&) = delete;
};

TEST(EntityStreamRoundTrip, EveryValueKindReadsBackAsWritten) {
  // Texts that differ from their defaults in letter case only must be
  // stored whatever the case switch says while the record is written.
  for (const bool caseBlind : {false, true}) {
    for (const RoundTripCase& c : cases()) {
      SCOPED_TRACE(c.label + (caseBlind ? " (written case-blind)" : ""));
      const std::unique_ptr<EntityStreamStruct> written = c.make(true);
      bool wroteOk = false;
      std::string bytes;
      {
        std::unique_ptr<CaseBlind> blind = caseBlind ? std::make_unique<CaseBlind>() : nullptr;
        bytes = writeBlock(*written, true, &wroteOk);
      }
      EXPECT_TRUE(wroteOk);
      const std::unique_ptr<EntityStreamStruct> read = c.make(false);
      EXPECT_TRUE(readBlock(*read, bytes));
      EXPECT_EQ(checksumForm(*read), checksumForm(*written)) << "the value changed";
      EXPECT_EQ(writeBlock(*read), bytes) << "written again, the bytes differ";
    }
  }
}

// What a read cannot take back is refused at the write with a report: a
// record whose payload is over the record limit, as every reader refuses
// it. A payload at the limit still reads back.
struct Oversized : EntityStreamStruct {
  struct Inner : EntityStreamStruct {
    String text;
    void stream(EntityStream& s) override { s.textField("Inner Text", text, "", 0); }
  };
  String text;
  InventoryList items;
  std::string extra;
  Inner inner;
  bool withInner = false;
  void stream(EntityStream& s) override {
    s.textField("Text", text, "", 0);
    s.inventoryField("Items", items, InventoryList(), 0);
    if (withInner) s.structField("Inner", inner, false);
  }
  bool writeExtra(BOStream& output) override {
    output.write(extra.data(), static_cast<std::int32_t>(extra.size()));
    return true;
  }
  bool readExtra(BIStream& input) override {
    extra.clear();
    char byte = 0;
    while (input.read(&byte, 1).good()) extra.push_back(byte);
    return true;
  }
};

TEST(EntityStreamRoundTrip, RecordsLargerThanAReadTakesAreRefusedWithAReport) {
  constexpr std::uint32_t limit = EntityStream::maxRecordSize;
  const auto bytes = [](std::uint32_t n) { return String::allocateFilled(n, 'w'); };
  struct Case {
    const char* label;
    std::function<void(Oversized&)> fill;
    bool fits;
  };
  const Case cases[] = {
      {"a text filling the record to the limit", [&](Oversized& r) { r.text = bytes(limit - 4); }, true},
      {"a text one byte over", [&](Oversized& r) { r.text = bytes(limit - 3); }, false},
      {"extra data filling the record to the limit",
       [&](Oversized& r) { r.extra = std::string(limit - 4, 'x'); }, true},
      {"extra data one byte over", [&](Oversized& r) { r.extra = std::string(limit - 3, 'x'); }, false},
      {"an inventory one byte over",
       [&](Oversized& r) {
         r.items = {{bytes(limit - 15), 1, 0}};
       },
       false},
      {"a nested record holding a text over the limit",
       [&](Oversized& r) {
         r.withInner = true;
         r.inner.text = bytes(limit - 3);
       },
       false},
      {"a nested record whose block is over the limit",
       [&](Oversized& r) {
         r.withInner = true;
         r.inner.text = bytes(limit - 20);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Oversized written;
    c.fill(written);
    ReportCapture warnings;
    bool ok = false;
    const std::string block = writeBlock(written, true, &ok);
    EXPECT_EQ(ok, c.fits);
    EXPECT_EQ(warnings.countContaining("more than a record can read back"), c.fits ? 0u : 1u);
    if (!c.fits) continue;
    Oversized read;
    read.withInner = written.withInner;
    EXPECT_TRUE(readBlock(read, block));
    EXPECT_EQ(toBytes(read.text), toBytes(written.text));
    EXPECT_EQ(read.extra, written.extra);
  }
}

// A record's extra data goes through a stream of its own: a String there
// longer than a read takes is refused by that stream and missing from the
// "esbin" bytes, so the write fails with a report, in both forms, rather
// than answer a block that reads back without it. One at the longest a
// read takes still reads back.
TEST(EntityStreamRoundTrip, ExtraDataItsOwnStreamRefusesFailsTheWrite) {
  struct TextExtra : EntityStreamStruct {
    String text;
    bool writeExtra(BOStream& output) override {
      output << text;
      return !output.failed();
    }
    bool readExtra(BIStream& input) override {
      input >> text;
      return !input.failed();
    }
  };
  for (const std::uint32_t length : {BIStream::maxStringLength, BIStream::maxStringLength + 1}) {
    const bool fits = length <= BIStream::maxStringLength;
    for (const bool tagged : {true, false}) {
      SCOPED_TRACE(std::to_string(length) + (tagged ? " tagged" : " untagged"));
      TextExtra written;
      written.text = String::allocateFilled(length, 'e');
      ReportCapture warnings;
      bool ok = false;
      const std::string block = writeBlock(written, tagged, &ok);
      EXPECT_EQ(ok, fits);
      EXPECT_EQ(warnings.countContaining("esbin could not be written whole"), fits ? 0u : 1u);
      if (!fits || !tagged) continue;
      TextExtra read;
      EXPECT_TRUE(readBlock(read, block));
      EXPECT_EQ(toBytes(read.text), toBytes(written.text));
    }
  }
}

// A block from a newer writer holds records this build does not know: each
// is stepped over by its size wherever it stands, and every other field
// reads as written.
TEST(EntityStreamRoundTrip, RecordsOfANewerWriterAreSteppedOver) {
  EveryFieldRecord written;
  written.setSample();
  const std::vector<TaggedRecord> records = taggedRecords(writeBlock(written));
  ASSERT_GT(records.size(), 4u);
  const std::string nestedBlock =
      ByteBuilder().header("<esh>", 1).u32(1).string("Number").i32(3).u32(4).i32(99).bytes();
  const TaggedRecord unknown[] = {
      {"Future Field", 99, "\x01\x02\x03"},
      {"Future Blob", 11,
       ByteBuilder().u32(static_cast<std::uint32_t>(nestedBlock.size())).raw(nestedBlock).bytes()},
      {"Future Empty", 7777, ""},
      {"Future None", 24, ""},
      // Bytes that look like the next record's start.
      {"Future Lookalike", 3, ByteBuilder().string("Number").i32(3).u32(4).i32(-1).bytes()},
      {std::string("\xc3\xa9t\xc3\xa9 {\"x\"}\r\n", 13), 4, ByteBuilder().string("text").bytes()},
  };
  const std::size_t places[] = {0, records.size() / 2, records.size() - 1, records.size()};
  for (const TaggedRecord& extra : unknown) {
    for (const std::size_t place : places) {
      SCOPED_TRACE(extra.name + " at " + std::to_string(place));
      std::vector<TaggedRecord> newer = records;
      newer.insert(newer.begin() + static_cast<std::ptrdiff_t>(place), extra);
      ByteBuilder b;
      b.header("<esh>", 1).u32(static_cast<std::uint32_t>(newer.size()));
      for (const TaggedRecord& r : newer) putRecord(b, r.name, r.type, r.payload);
      EveryFieldRecord read;
      EXPECT_TRUE(readBlock(read, b.bytes()));
      EXPECT_EQ(checksumForm(read), checksumForm(written));
      EXPECT_EQ(read.extra, written.extra);
    }
  }
}

// Random values of every kind, each drawn from the whole of what it holds
// (any float's bits, NaNs and zeros of either sign included; any int; texts
// of any bytes, zero included) or from the few values a default is most
// easily mistaken for (the default itself, the default in another letter
// case, the default with its sign or a bit changed): whatever a record
// holds reads back exactly, written under either letter-case rule.
class Draw {
 public:
  explicit Draw(std::uint32_t seed) : state_(seed * 2654435761u + 1u) {}
  std::uint32_t bits() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // 0 to n - 1.
  std::uint32_t below(std::uint32_t n) { return bits() % n; }
  bool chance(std::uint32_t inN) { return below(inN) == 0; }

  float real(float defaultValue) {
    switch (below(4)) {
      case 0:
        return defaultValue;
      case 1:
        return -defaultValue;
      case 2:
        return std::bit_cast<float>(std::bit_cast<std::uint32_t>(defaultValue) ^ (1u << below(32)));
      default:
        return std::bit_cast<float>(bits());
    }
  }
  std::int32_t integer(std::int32_t defaultValue) {
    return chance(3) ? defaultValue + static_cast<std::int32_t>(below(3)) - 1
                     : static_cast<std::int32_t>(bits());
  }
  template <typename T>
  T small(T defaultValue) {
    return chance(3) ? defaultValue : static_cast<T>(bits());
  }
  String text(const char* defaultText) {
    std::string out;
    switch (below(4)) {
      case 0:
        out = defaultText;
        break;
      case 1:
        // The default with the case of every letter turned.
        out = defaultText;
        for (char& c : out)
          c = static_cast<char>(std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c)
                                                                            : std::toupper(c));
        break;
      default: {
        const std::uint32_t length = chance(20) ? 300 + below(70000) : below(12);
        for (std::uint32_t i = 0; i < length; ++i) out.push_back(static_cast<char>(bits()));
      }
    }
    return String::fromBytes(out.data(), static_cast<std::uint32_t>(out.size()));
  }

 private:
  std::uint32_t state_;
};

void drawRecord(EveryFieldRecord& r, Draw& d) {
  const EveryFieldRecord defaults;
  r.flag = d.chance(2);
  r.real = d.real(defaults.real);
  r.number = d.integer(defaults.number);
  r.text = d.text("No Name");
  r.colour = ColorVector{d.real(defaults.colour.r), d.real(defaults.colour.g), d.real(defaults.colour.b)};
  r.remap = ColorRemap{ColorVector{d.real(1.0f), d.real(1.0f), d.real(1.0f)}, d.real(0.0f), d.real(0.0f)};
  r.items.clear();
  for (std::uint32_t i = d.below(4); i > 0; --i) r.items.push_back({d.text(""), d.integer(0), d.integer(0)});
  r.sprite = d.text("");
  r.choice = d.chance(2) ? EveryFieldRecord::choiceList[d.below(3)] : d.text("Medium");
  r.entPath = d.text("");
  for (float& element : r.frame.r.m) element = d.real(element);
  r.frame.t = Vec3{d.real(0.0f), d.real(0.0f), d.real(0.0f)};
  r.imageRect = Rect(d.integer(0), d.integer(0), d.integer(0), d.integer(0));
  r.links.clear();
  for (std::uint32_t i = d.below(4); i > 0; --i)
    r.links.push_back(EntityHandle(d.small<std::int16_t>(0), d.small<std::uint16_t>(0)));
  r.pathText = d.text("");
  r.player = PlayerSelection{d.small<std::uint8_t>(1), d.small<std::uint8_t>(0)};
  r.qualified = QualifiedNumber{d.small<std::uint8_t>(0), d.small<std::int16_t>(1), d.small<std::int16_t>(1)};
  r.unit = d.text("");
  r.quantity = QuantityType(d.text("Alive"), d.text(""));
  r.zone = d.text("Anywhere");
  r.modifier = ModifierValue{d.small<std::uint8_t>(0), d.small<std::int16_t>(0), d.small<std::int16_t>(0)};
  r.random = RandomRange{d.small<std::int16_t>(0), d.small<std::int16_t>(0)};
  r.missionFile = d.text("");
  r.soundFile = d.text("");
  const String extra = d.text("");
  r.extra = toBytes(extra);
}

TEST(EntityStreamRoundTrip, RandomValuesOfEveryKindReadBackAsWritten) {
  for (std::uint32_t seed = 0; seed < 400; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Draw draw(seed);
    EveryFieldRecord written;
    drawRecord(written, draw);
    const bool caseBlind = (seed & 1) != 0;
    std::string bytes;
    bool wroteOk = false;
    {
      std::unique_ptr<CaseBlind> blind = caseBlind ? std::make_unique<CaseBlind>() : nullptr;
      bytes = writeBlock(written, true, &wroteOk);
    }
    ASSERT_TRUE(wroteOk);
    // Read over a record holding other values, so that a value left out
    // as its default must come back as exactly that; the handle list is
    // read into an empty one, since a read appends to what it holds.
    EveryFieldRecord read;
    read.setSample();
    read.links.clear();
    ASSERT_TRUE(readBlock(read, bytes));
    ASSERT_EQ(checksumForm(read), checksumForm(written));
    ASSERT_EQ(read.extra, written.extra);
    ASSERT_EQ(writeBlock(read), bytes);
  }
}

}  // namespace
}  // namespace estream_test

namespace entity_test {
namespace {

// Links in both forms: an entity file embeds what the entity owns (nested
// as deep as it goes) and leaves other links out; the World's class-number
// record stores every link as its handle, null, the entity itself or one
// that names nothing. Either form written, read and written again gives
// the same bytes.
TEST(EntityStreamRoundTrip, LinksReadBackAsWrittenInBothForms) {
  struct Case {
    const char* label;
    std::function<void(Holder&)> set;
  };
  const Case cases[] = {
      {"defaults", [](Holder&) {}},
      {"values at their ends",
       [](Holder& h) {
         h.value = std::numeric_limits<std::int32_t>::min();
         static_cast<Pouch*>(h.inventory.get())->coins = std::numeric_limits<std::int32_t>::max();
         h.displayName = "a\"b\\c{}\r\n\xff";
       }},
      {"a link to itself", [](Holder& h) { h.partner = h.handle; }},
      {"a link that names nothing", [](Holder& h) { h.partner = EntityHandle(5, 777); }},
      {"an owned entity inside the owned one",
       [](Holder& h) {
         auto* pouch = static_cast<Pouch*>(h.inventory.get());
         pouch->lining = Pouch::classType.create(true)->handle;
         static_cast<Pouch*>(pouch->lining.get())->coins = -5;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WorldScope scope;
    buildClassNameTable();
    Holder& holder = makeHolder();
    c.set(holder);

    const std::string file = entityFileBytes(holder.handle);
    const EntityHandle fromFile = readEntityFileBytes(file);
    ASSERT_TRUE(fromFile.isValid());
    EXPECT_EQ(entityFileBytes(fromFile), file);

    const std::string record =
        written([&](BOStream& out) { EXPECT_TRUE(writeEntityByClassIndex(out, holder.handle)); });
    StringFile recordFile(fromBytes(record));
    BIStream in(true, &recordFile);
    Entity* read = nullptr;
    ASSERT_TRUE(readEntityByClassIndex(in, read, static_cast<std::uint16_t>(holder.handle.index)));
    ASSERT_NE(read, nullptr);
    // The record of the entity read, under the class number it was read by.
    const std::string again = written([&](BOStream& out) {
      out << static_cast<std::uint16_t>(findClassIndex(read->getClassType().getName()));
      writeEntityFields(*read, out, false);
    });
    EXPECT_EQ(again, record);
    delete read;
  }
}

}  // namespace
}  // namespace entity_test
