// The entity stream on its hot paths: the untagged (checksum) write of every
// live entity each networked frame, and the tagged read of every entity of a
// mission or saved game. 1,000 records shaped like an entity's base fields
// (26 fields: a rectangle, a frame, texts, ints, bools, four colour remaps,
// a real) are written and read through the stream; the reference, in the
// same run, is a hand-written writer and parser of the very same bytes.
// "ratio" is our time over the reference's; the goals are a write within
// 3x and a read within 5x.
//
// The same again for whole entities: 1,000 entities of the World written in
// the checksum form (writeChecksumFields) and read from the mission form
// (readEntityFields: the placing after the read and the sprite rebuild
// included), against hand-written code for the same bytes; the 1,000-entity
// write must also stay under 5 ms ("ms" against "ms_limit").

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/file/ram_file.h"
#include "engine/stream/binary_stream.h"
#include "game/entity/entity.h"
#include "game/entity/estream.h"
#include "game/world/world.h"

namespace {

using Clock = std::chrono::steady_clock;

// Sets the number of samples, the size of the buffers and the rates reported. The entity samples
// cast their number to std::int16_t for the handle, so a count above 32768 would no longer give
// each one an index of its own.
constexpr int recordCount = 1000;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// ---- The record ----

struct BaseFields : EntityStreamStruct {
  // The initializers are the field defaults, and stream() repeats them as its default arguments.
  // handReadTagged resets a record to them before parsing, so a default changed in one place has
  // to change in the other too.
  Rect imageRect;
  std::int32_t motileFlags = 0;
  bool bound = false;
  Matrix34 frame;
  String displayName = "Object";
  String internalName = "No Name";
  String itemType = "None";
  String tagName;
  bool broken = false;
  std::int32_t playerIndex = 0;
  String sprite;
  std::int32_t sequenceIndex = 0;
  std::int32_t sequenceFrame = 0;
  std::int32_t sequenceDelay = 66;
  std::int32_t animationFrame = 0;
  std::int32_t animationRotation = 0;
  ColorRemap remaps[4];
  float nextEngineThink = 0.0f;
  std::int32_t nextGameThinkLo = 0;
  std::int32_t nextGameThinkHi = 0;
  String entPath;
  std::int32_t attached = 0;
  std::int32_t vehicle = 0;

  void stream(EntityStream& s) override {
    // The order of these calls is the order of the fields in the untagged bytes. handWriteUntagged
    // repeats it by hand, and the name table and switch of handReadTagged and the list in
    // sameRecord name the same fields, so a field added, moved or removed here has to be followed
    // in each of them.
    s.rectField("ImageRect", imageRect, Rect(), 0);
    s.intField("motileflags", motileFlags, 0, 0);
    s.boolField("bound", bound, false, 0);
    s.frameField("frame", frame, Matrix34(), 0);
    // A group adds nothing to the untagged bytes: the hand-written writer goes straight from the
    // frame to the display name.
    s.group("Name");
    s.textField("Display Name", displayName, "Object", 2);
    s.textField("Internal Name", internalName, "No Name", 0);
    s.textField("Item Type", itemType, "None", 0);
    s.textField("Tag Name", tagName, "", 3);
    s.boolField("Broken", broken, false, 3);
    s.intField("Player Index", playerIndex, 0, 3);
    s.group("Image");
    s.stringField("Sprite", sprite, "", StreamType::sprite, 2);
    s.intField("sequenceIndex", sequenceIndex, 0, 0);
    s.intField("sequenceFrame", sequenceFrame, 0, 0);
    s.intField("sequenceDelay", sequenceDelay, 66, 0);
    s.intField("animationFrame", animationFrame, 0, 0);
    s.intField("animationRotation", animationRotation, 0, 3);
    static const char* const remapNames[4] = {"Base", "Skin", "Hair", "Team"};
    // One field per remap, named by its place: remaps[0] is "Base" and remaps[3] is "Team". The
    // reader turns the name back into that index.
    for (int i = 0; i < 4; ++i) s.colorRemapField(remapNames[i], remaps[i], ColorRemap(), 3);
    s.realField("Next Engine Think", nextEngineThink, 0.0f, 0);
    s.intField("NextGameThinkLo", nextGameThinkLo, 0, 0);
    s.intField("NextGameThinkHi", nextGameThinkHi, 0, 0);
    s.textField("EntPath", entPath, "", 0);
    s.intField("Attached", attached, 0, 0);
    s.intField("Vehicle", vehicle, 0, 0);
  }

  // A placed character: most fields away from their defaults.
  void setSample(int i) {
    // The values depend on i alone, so the samples are the same in every run, and neighbouring
    // records differ, which shows up a reader that slips from one record into the next.
    imageRect = Rect(i, i + 1, i + 40, i + 80);
    motileFlags = i & 0x1f;
    bound = true;
    frame.r.setRotationY(static_cast<float>(i) * 0.01f);
    frame.t = Vec3{static_cast<float>(i), 0.5f, static_cast<float>(-i)};
    displayName = "Scout";
    internalName = "scout_01";
    itemType = "Human";
    // Every third record has a five-byte tag and the others an empty one, so the record length
    // varies and the empty text is covered as well.
    tagName = (i % 3) == 0 ? "squad" : "";
    playerIndex = 1 + i % 4;
    sprite = "sprites/characters/TribalMale.spr";
    sequenceIndex = i % 7;
    sequenceFrame = i % 11;
    animationFrame = i % 5;
    animationRotation = i % 8;
    // Only the first and last remap are set. The two between them stay at their defaults and cover
    // the default case.
    remaps[0] = ColorRemap{ColorVector{0.9f, 0.8f, 0.7f}, 0.5f, 0.75f};
    remaps[3] = ColorRemap{ColorVector{1.0f, 0.0f, 0.0f}, 0.5f, 0.5f};
    nextEngineThink = static_cast<float>(i) * 0.07f;
    nextGameThinkLo = i * 70;
    entPath = "entities/characters/scout.ent";
    attached = 0x10000 + i;
    vehicle = 0;
  }
};

// ---- The hand-written writer and parser ----

class ByteWriter {
 public:
  // Keeps a reference to the caller's vector, which must outlive the writer and already have its
  // full size: the writer copies into it and does not grow it.
  explicit ByteWriter(std::vector<std::uint8_t>& out) : out_(out) {}
  template <typename T>
  void put(T v) {
    // Copies the value in the machine's own byte order and in the width of the deduced type: 16u
    // puts four bytes, a std::uint8_t puts one. The type of an argument is therefore part of the
    // format. There is no bounds check.
    std::memcpy(out_.data() + at_, &v, sizeof v);
    at_ += sizeof v;
  }
  void text(const String& s) {
    // The length goes in front of the bytes and no terminator follows, so "Scout" takes 4 + 5 = 9
    // bytes.
    put(s.length());
    std::memcpy(out_.data() + at_, s.text(), s.length());
    at_ += s.length();
  }
  std::size_t size() const { return at_; }

 private:
  std::vector<std::uint8_t>& out_;
  std::size_t at_ = 0;
};

// The untagged form by hand: per field u32 size and the payload, then the
// tagged "esbin" record with no extra bytes.
void handWriteUntagged(ByteWriter& w, const BaseFields& r) {
  // Each field starts with its payload size; here four coordinates of four bytes make 16. No name
  // or type is written, so a field is known by its position alone.
  w.put(16u);
  // The comma operator runs its operands from left to right, so the order on the line is the order
  // of the bytes.
  w.put(r.imageRect.left), w.put(r.imageRect.top), w.put(r.imageRect.right), w.put(r.imageRect.bottom);
  w.put(4u), w.put(r.motileFlags);
  w.put(1u), w.put(static_cast<std::uint8_t>(r.bound));
  // Nine floats of rotation and three of position: 12 * 4 = 48 bytes.
  w.put(48u);
  for (float m : r.frame.r.m) w.put(m);
  w.put(r.frame.t.x), w.put(r.frame.t.y), w.put(r.frame.t.z);
  for (const String* s : {&r.displayName, &r.internalName, &r.itemType, &r.tagName}) {
    // The size counts the length word that text() puts first. For "scout_01" the size is 12, the
    // length 8, and eight bytes follow; an empty text has size 4 and length 0.
    w.put(4 + s->length());
    w.text(*s);
  }
  w.put(1u), w.put(static_cast<std::uint8_t>(r.broken));
  w.put(4u), w.put(r.playerIndex);
  w.put(4 + r.sprite.length()), w.text(r.sprite);
  for (std::int32_t v :
       {r.sequenceIndex, r.sequenceFrame, r.sequenceDelay, r.animationFrame, r.animationRotation})
    w.put(4u), w.put(v);
  for (const ColorRemap& c : r.remaps) {
    w.put(20u);
    w.put(c.color.r), w.put(c.color.g), w.put(c.color.b), w.put(c.blend), w.put(c.desaturation);
  }
  w.put(4u), w.put(r.nextEngineThink);
  w.put(4u), w.put(r.nextGameThinkLo);
  w.put(4u), w.put(r.nextGameThinkHi);
  w.put(4 + r.entPath.length()), w.text(r.entPath);
  w.put(4u), w.put(r.attached);
  w.put(4u), w.put(r.vehicle);
  // This record has the tagged layout that walkTaggedBlock reads: name length, name, type, payload
  // size, payload. Here that is 5, the five letters, type 11, size 4 and a zero, 21 bytes in all.
  w.put(5u);
  // Going through a string_view leaves out the literal's terminator, so exactly the five announced
  // bytes are put.
  for (char c : std::string_view("esbin")) w.put(c);
  w.put(11), w.put(4u), w.put(0u);
}

class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  // The subtraction is unsigned and relies on at_ not being past size_, or it would wrap to a huge
  // number. Written this way round, a huge n read from the data cannot overflow a sum.
  bool has(std::size_t n) const { return size_ - at_ >= n; }
  template <typename T>
  bool get(T& v) {
    // On too few bytes neither v nor the position changes, so the caller's default stays in v.
    if (!has(sizeof v)) return false;
    std::memcpy(&v, data_ + at_, sizeof v);
    at_ += sizeof v;
    return true;
  }
  // Returns a view into the buffer, not a copy, and does not check the range: callers call has(n)
  // first or know n from a size already checked. The view is valid as long as the buffer is.
  std::string_view view(std::size_t n) {
    std::string_view v(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return v;
  }
  std::size_t at() const { return at_; }
  void seek(std::size_t at) { at_ = at; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// A tagged block walked by hand: the header, then each record's name, type
// and size, checked against what is left. The record is matched to the
// table entry of its name (the one after the last match is tried first,
// as records come in the order they were written; -1 for none), onRecord
// (entry, type, size) parses its payload in place, and the walk goes on
// from the record's end. False for a damaged block.
template <typename Entry, std::size_t N, typename NameOf, typename OnRecord>
bool walkTaggedBlock(ByteReader& r, const Entry (&table)[N], NameOf nameOf, OnRecord onRecord) {
  constexpr int entryCount = static_cast<int>(N);
  // The header is eight bytes with zeros inside, so the length is given explicitly; without it the
  // view would end at the first zero. The literal is in two pieces because "\01" in one piece
  // would be read as a single octal escape.
  if (!r.has(8) || r.view(8) != std::string_view("<esh>\0"
                                                 "1\0",
                                                 8))
    return false;
  std::uint32_t count = 0;
  if (!r.get(count)) return false;
  int next = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t length = 0;
    // Length and size come from the data, so each is checked against the bytes left before it is
    // used to move on.
    if (!r.get(length) || !r.has(length)) return false;
    const std::string_view name = r.view(length);
    std::int32_t type = 0;
    std::uint32_t size = 0;
    if (!r.get(type) || !r.get(size) || !r.has(size)) return false;
    // Fixed before the payload is parsed, so that the walk depends on the announced size and not
    // on how much onRecord reads.
    const std::size_t end = r.at() + size;
    int found = -1;
    // After a match on the last entry next equals entryCount, so the bound is tested before the
    // table is indexed.
    if (next < entryCount && nameOf(table[next]) == name) {
      found = next;
    } else {
      // Looks through the whole table without stopping at a match, so of two entries with the same
      // name the later one would win. The names within each table here are distinct.
      for (int k = 0; k < entryCount; ++k)
        if (nameOf(table[k]) == name) found = k;
    }
    // An unknown name gives -1 + 1 = 0, so the next record is tried against the first entry again.
    // A match on entry 4 makes entry 5 the next guess.
    next = found + 1;
    onRecord(found, type, size);
    // Skips whatever onRecord left unread, such as an unknown record or one of the wrong type, and
    // goes back if it read too far. After the last record the position is at the start of the next
    // block, which lets callers read blocks one after another.
    r.seek(end);
  }
  return true;
}

// A text record's payload: its length, then the bytes.
void readText(ByteReader& r, std::int32_t type, std::uint32_t size, String& out) {
  std::uint32_t n = 0;
  // The length must fill the payload exactly: a size of 9 goes with a length of 5. Otherwise out
  // keeps its default. Two types are accepted because the sprite name, which has a stream type of
  // its own, is parsed here along with the plain texts.
  if ((type == 4 || type == 8) && r.get(n) && n == size - 4) out = String::fromBytes(r.view(n).data(), n);
}

// The tagged block by hand: each record dispatched on its name, its type
// and size checked, its payload parsed in place. Fields without a record
// keep the defaults the record was reset to.
bool handReadTagged(ByteReader& r, BaseFields& f) {
  // The same record is read into again in each iteration, so without this reset a field with no
  // record would keep the value of the iteration before.
  f = BaseFields();
  // The position in this list is the case number in the switch below, so the two change together.
  // The names are in written order, which lets the walk's first guess hit. "esbin" has no field
  // but is listed, so that it too is found without a search.
  static const std::string_view names[] = {"ImageRect",
                                           "motileflags",
                                           "bound",
                                           "frame",
                                           "Display Name",
                                           "Internal Name",
                                           "Item Type",
                                           "Tag Name",
                                           "Broken",
                                           "Player Index",
                                           "Sprite",
                                           "sequenceIndex",
                                           "sequenceFrame",
                                           "sequenceDelay",
                                           "animationFrame",
                                           "animationRotation",
                                           "Base",
                                           "Skin",
                                           "Hair",
                                           "Team",
                                           "Next Engine Think",
                                           "NextGameThinkLo",
                                           "NextGameThinkHi",
                                           "EntPath",
                                           "Attached",
                                           "Vehicle",
                                           "esbin"};
  const auto nameOf = [](std::string_view name) { return name; };
  return walkTaggedBlock(r, names, nameOf, [&](int field, std::int32_t type, std::uint32_t size) {
    auto text = [&](String& out) { readText(r, type, size, out); };
    // Reads a value of fixed size only when both type and size fit, the size being taken from the
    // variable itself. Otherwise the variable is left as it was.
    auto fixed = [&](auto& v, std::int32_t wanted) {
      if (type == wanted && size == sizeof v) r.get(v);
    };
    switch (field) {
      case 0:
        if (type == 14 && size == 16)
          r.get(f.imageRect.left), r.get(f.imageRect.top), r.get(f.imageRect.right),
              r.get(f.imageRect.bottom);
        break;
      case 1:
        fixed(f.motileFlags, 3);
        break;
      case 2: {
        // Read as a byte and then compared with zero, since copying a byte other than 0 or 1
        // straight into a bool would not give a valid value. If the type or size does not fit, b
        // stays 0 and the field becomes false.
        std::uint8_t b = 0;
        fixed(b, 1);
        f.bound = b != 0;
        break;
      }
      case 3:
        if (type == 13 && size == 48) {
          for (float& m : f.frame.r.m) r.get(m);
          r.get(f.frame.t.x), r.get(f.frame.t.y), r.get(f.frame.t.z);
        }
        break;
      case 4:
        text(f.displayName);
        break;
      case 5:
        text(f.internalName);
        break;
      case 6:
        text(f.itemType);
        break;
      case 7:
        text(f.tagName);
        break;
      case 8: {
        std::uint8_t b = 0;
        fixed(b, 1);
        f.broken = b != 0;
        break;
      }
      case 9:
        fixed(f.playerIndex, 3);
        break;
      case 10:
        text(f.sprite);
        break;
      case 11:
        fixed(f.sequenceIndex, 3);
        break;
      case 12:
        fixed(f.sequenceFrame, 3);
        break;
      case 13:
        fixed(f.sequenceDelay, 3);
        break;
      case 14:
        fixed(f.animationFrame, 3);
        break;
      case 15:
        fixed(f.animationRotation, 3);
        break;
      case 16:
      case 17:
      case 18:
      case 19:
        if (type == 6 && size == 20) {
          // Cases 16 to 19 are the four remaps in order, so "Hair", entry 18, goes to remaps[2].
          ColorRemap& c = f.remaps[field - 16];
          r.get(c.color.r), r.get(c.color.g), r.get(c.color.b), r.get(c.blend), r.get(c.desaturation);
        }
        break;
      case 20:
        fixed(f.nextEngineThink, 2);
        break;
      case 21:
        fixed(f.nextGameThinkLo, 3);
        break;
      case 22:
        fixed(f.nextGameThinkHi, 3);
        break;
      case 23:
        text(f.entPath);
        break;
      case 24:
        fixed(f.attached, 3);
        break;
      case 25:
        fixed(f.vehicle, 3);
        break;
      // Reached by "esbin", entry 26, and by -1 for a name not in the table. Nothing is read, and
      // the walk steps over the payload.
      default:
        break;
    }
  });
}

std::vector<BaseFields>& samples() {
  // Built on the first call and then shared by the write and read benchmarks. The library may call
  // a benchmark function several times to settle its iteration count, and the static keeps the
  // records from being built again each time.
  static std::vector<BaseFields> records = [] {
    std::vector<BaseFields> v(recordCount);
    for (int i = 0; i < recordCount; ++i) v[i].setSample(i);
    return v;
  }();
  return records;
}

bool sameRecord(const BaseFields& a, const BaseFields& b) {
  // Floats are compared for exact equality: they are stored as raw bytes, so a round trip has to
  // give the same value and needs no tolerance.
  return a.imageRect == b.imageRect && a.motileFlags == b.motileFlags && a.bound == b.bound &&
         a.frame.r == b.frame.r && a.frame.t == b.frame.t && a.displayName == b.displayName &&
         a.internalName == b.internalName && a.itemType == b.itemType && a.tagName == b.tagName &&
         a.broken == b.broken && a.playerIndex == b.playerIndex && a.sprite == b.sprite &&
         a.sequenceIndex == b.sequenceIndex && a.sequenceFrame == b.sequenceFrame &&
         a.sequenceDelay == b.sequenceDelay && a.animationFrame == b.animationFrame &&
         a.animationRotation == b.animationRotation && a.remaps[0] == b.remaps[0] &&
         a.remaps[1] == b.remaps[1] && a.remaps[2] == b.remaps[2] && a.remaps[3] == b.remaps[3] &&
         a.nextEngineThink == b.nextEngineThink && a.nextGameThinkLo == b.nextGameThinkLo &&
         a.nextGameThinkHi == b.nextGameThinkHi && a.entPath == b.entPath && a.attached == b.attached &&
         a.vehicle == b.vehicle;
}

void setCounters(benchmark::State& state, double ours, double reference, double limit) {
  // The two times are sums over all iterations, so the records are counted over all of them too:
  // 10 iterations are 10,000 records, and 0.02 seconds for them gives 500,000 records/s.
  const double records = static_cast<double>(recordCount) * static_cast<double>(state.iterations());
  state.counters["records/s"] = records / ours;
  state.counters["reference_records/s"] = records / reference;
  state.counters["ratio"] = ours / reference;
  // Only reported next to the ratio; the two are not compared here.
  state.counters["limit"] = limit;
}

// Times the hand-written writer and ours, one after the other, each writing
// every record into a buffer of its own; the run fails where they wrote
// different bytes. reference(ByteWriter&) and ours(BOStream&) write the
// records.
template <typename Reference, typename Ours>
void timeWriters(benchmark::State& state, Reference reference, Ours ours, double& referenceTime,
                 double& oursTime) {
  // Allocated once, outside the timed loop. The longest BaseFields record, one with a tag, takes
  // 428 bytes, so 1024 for each leaves room; longer sample texts or more fields use up that
  // margin, which ByteWriter does not check.
  std::vector<std::uint8_t> oursBytes(recordCount * 1024), referenceBytes(recordCount * 1024);
  // The library's own time covers the whole body, both writers and the comparison. Only the clock
  // readings inside tell the two apart, so the counters are the figures to look at.
  for (auto _ : state) {
    auto t0 = Clock::now();
    ByteWriter writer(referenceBytes);
    reference(writer);
    // Makes the compiler treat memory as used at this point, so the stores of the reference are
    // not put off past the clock reading or dropped.
    benchmark::ClobberMemory();
    auto t1 = Clock::now();
    // Making and opening the file falls between t1 and t2, so it counts as part of our time.
    auto* file = new RamFile;
    file->open(oursBytes.data(), static_cast<std::int32_t>(oursBytes.size()));
    BOStream out(false, file);
    ours(out);
    benchmark::ClobberMemory();
    auto t2 = Clock::now();
    referenceTime += seconds(t1 - t0);
    oursTime += seconds(t2 - t1);
    // Checked after t2, so it is in neither sum. The lengths are compared first, so memcmp runs
    // only when both wrote the same number of bytes.
    if (out.failed() || out.tell() != static_cast<std::int32_t>(writer.size()) ||
        std::memcmp(oursBytes.data(), referenceBytes.data(), writer.size()) != 0)
      state.SkipWithError("the two writers differ");
  }
}

// The blocks write(BOStream&) puts out, written once; total is their
// length.
template <typename Write>
std::vector<std::uint8_t> writtenBlocks(Write write, std::int32_t& total) {
  // Twice the room per record of the untagged buffers, as tagged records also carry a name and a
  // type. The vector keeps this full size, so callers must use total and not size() for the end of
  // the data.
  std::vector<std::uint8_t> blocks(recordCount * 2048);
  auto* file = new RamFile;
  file->open(blocks.data(), static_cast<std::int32_t>(blocks.size()));
  BOStream out(false, file);
  write(out);
  total = out.tell();
  return blocks;
}

// Times the hand-written reader and ours, one after the other, each reading
// every record from the blocks; the run fails where ours did not read them
// all. reference(ByteReader&) and ours(BIStream&) read the records.
template <typename Reference, typename Ours>
void timeReaders(benchmark::State& state, std::vector<std::uint8_t>& blocks, std::int32_t total,
                 Reference reference, Ours ours, double& referenceTime, double& oursTime) {
  for (auto _ : state) {
    auto t0 = Clock::now();
    ByteReader reader(blocks.data(), static_cast<std::size_t>(total));
    reference(reader);
    benchmark::ClobberMemory();
    auto t1 = Clock::now();
    auto* file = new RamFile;
    // Opened with the length of the written blocks and not of the buffer, so both readers are
    // given the same bytes.
    file->open(blocks.data(), total);
    BIStream in(false, file);
    ours(in);
    benchmark::ClobberMemory();
    auto t2 = Clock::now();
    referenceTime += seconds(t1 - t0);
    oursTime += seconds(t2 - t1);
    // Tests only that the stream did not fail and ended exactly at the last block. Whether the
    // values are right is for the caller to compare after the loop.
    if (in.failed() || in.tell() != total) state.SkipWithError("the stream did not read every block");
  }
}

void BM_UntaggedWrite(benchmark::State& state) {
  std::vector<BaseFields>& records = samples();
  double oursTime = 0, referenceTime = 0;
  timeWriters(
      state,
      [&](ByteWriter& writer) {
        for (const BaseFields& r : records) handWriteUntagged(writer, r);
      },
      [&](BOStream& out) {
        for (BaseFields& r : records) {
          // A new stream for each record, so the cost of setting one up is part of the measured
          // time.
          EntityStream stream;
          stream.writeUntagged(r, out);
        }
      },
      referenceTime, oursTime);
  setCounters(state, oursTime, referenceTime, 3.0);
}
BENCHMARK(BM_UntaggedWrite)->Unit(benchmark::kMillisecond);

void BM_TaggedRead(benchmark::State& state) {
  std::vector<BaseFields>& records = samples();
  std::int32_t total = 0;
  // Our own writer makes the input, outside the timing, and both readers then parse the same
  // bytes.
  std::vector<std::uint8_t> blocks = writtenBlocks(
      [&](BOStream& out) {
        for (BaseFields& r : records) {
          EntityStream stream;
          stream.writeTagged(r, out, false);
        }
      },
      total);
  // The targets are made before the timing starts and are read into again in every iteration, so
  // the check below sees the result of the last one.
  std::vector<BaseFields> oursRead(recordCount), referenceRead(recordCount);
  double oursTime = 0, referenceTime = 0;
  timeReaders(
      state, blocks, total,
      [&](ByteReader& reader) {
        for (BaseFields& r : referenceRead) handReadTagged(reader, r);
      },
      [&](BIStream& in) {
        for (BaseFields& r : oursRead) {
          EntityStream stream;
          stream.readTagged(r, in, false, false);
        }
      },
      referenceTime, oursTime);
  // Both results are held against the original samples and not just against each other, so a
  // mistake common to both readers would show as well.
  for (int i = 0; i < recordCount; ++i)
    if (!sameRecord(oursRead[i], records[i]) || !sameRecord(referenceRead[i], records[i])) {
      state.SkipWithError("a record read back differently");
      break;
    }
  setCounters(state, oursTime, referenceTime, 5.0);
}
BENCHMARK(BM_TaggedRead)->Unit(benchmark::kMillisecond);

// ---- Whole entities ----

// The World the entities live in, made once.
World& benchWorld() {
  // Held through a pointer that nothing here deletes, so no World destructor runs at exit while
  // the static lists still point to entities.
  static World* world = [] {
    auto* w = new World;
    theWorld = w;
    return w;
  }();
  return *world;
}

// A placed character's base fields, not filed in the map.
void setEntitySample(Entity& e, int i) {
  // The members are set directly, with the same pattern of values as BaseFields::setSample, so the
  // two pairs of benchmarks handle data of much the same shape and length.
  e.screenExtents = Rect(i, i + 1, i + 40, i + 80);
  e.flags = static_cast<std::uint16_t>(i & 0x1f);
  e.orientation.setRotationY(static_cast<float>(i) * 0.01f);
  e.position = Vec3{static_cast<float>(i), 0.5f, static_cast<float>(-i)};
  e.displayName = "Scout";
  e.internalName = "scout_01";
  e.itemType = "Human";
  e.tagName = (i % 3) == 0 ? "squad" : "";
  e.playerIndex = 1 + i % 4;
  e.spriteName = "sprites/characters/BenchScout.spr";
  e.sequenceIndex = static_cast<std::uint16_t>(i % 7);
  e.sequenceFrame = static_cast<std::uint16_t>(i % 11);
  e.animationFrame = static_cast<std::uint16_t>(i % 5);
  e.animationRotation = static_cast<std::int8_t>(i % 8);
  e.remaps[0] = ColorRemap{ColorVector{0.9f, 0.8f, 0.7f}, 0.5f, 0.75f};
  e.remaps[3] = ColorRemap{ColorVector{1.0f, 0.0f, 0.0f}, 0.5f, 0.5f};
  e.setNextEngineThink(static_cast<float>(i) * 0.07f);
  // A 64-bit value, which the stream form splits in two. The largest sample is 999 * 70 = 69930,
  // so the high half is 0 in all of them.
  e.setNextGameThink(static_cast<std::int64_t>(i) * 70);
  e.entPath = "entities/characters/scout.ent";
  e.attached = EntityHandle(static_cast<std::int16_t>(i), static_cast<std::uint16_t>(i + 1));
}

std::vector<Entity*>& entitySamples() {
  static std::vector<Entity*> entities = [] {
    // Called for its effect: it sets theWorld before the first entity is created.
    benchWorld();
    std::vector<Entity*> v;
    for (int i = 0; i < recordCount; ++i) {
      Entity* e = Entity::classType.create(true);
      setEntitySample(*e, i);
      v.push_back(e);
    }
    return v;
  }();
  return entities;
}

// The checksum form of an entity by hand: the base fields untagged (links
// have no untagged form), then the tagged "esbin" record.
void handWriteEntityUntagged(ByteWriter& w, const Entity& e) {
  w.put(16u);
  w.put(e.screenExtents.left), w.put(e.screenExtents.top), w.put(e.screenExtents.right),
      w.put(e.screenExtents.bottom);
  // Widened to 32 bits because put() copies the argument's own width, and the size just written
  // promises four bytes.
  w.put(4u), w.put(static_cast<std::int32_t>(e.flags));
  // What BaseFields keeps in bound is asked of the entity here, through isFiled().
  w.put(1u), w.put(static_cast<std::uint8_t>(e.isFiled()));
  w.put(48u);
  for (float m : e.orientation.m) w.put(m);
  w.put(e.position.x), w.put(e.position.y), w.put(e.position.z);
  for (const String* s : {&e.displayName, &e.internalName, &e.itemType, &e.tagName}) {
    w.put(4 + s->length());
    w.text(*s);
  }
  w.put(1u), w.put(static_cast<std::uint8_t>(e.broken != 0));
  w.put(4u), w.put(e.playerIndex);
  w.put(4 + e.spriteName.length()), w.text(e.spriteName);
  for (std::int32_t v :
       {static_cast<std::int32_t>(e.sequenceIndex), static_cast<std::int32_t>(e.sequenceFrame),
        static_cast<std::int32_t>(e.sequenceDelay), static_cast<std::int32_t>(e.animationFrame),
        static_cast<std::int32_t>(e.animationRotation)})
    w.put(4u), w.put(v);
  for (const ColorRemap& c : e.remaps) {
    w.put(20u);
    w.put(c.color.r), w.put(c.color.g), w.put(c.color.b), w.put(c.blend), w.put(c.desaturation);
  }
  w.put(4u), w.put(e.nextEngineThink());
  // The low half first, then the high half, shifted as unsigned so that no sign bits come in. A
  // value of 2^32 + 5 is written as 5 and then 1.
  w.put(4u), w.put(static_cast<std::int32_t>(static_cast<std::uint64_t>(e.nextGameThink())));
  w.put(4u), w.put(static_cast<std::int32_t>(static_cast<std::uint64_t>(e.nextGameThink()) >> 32));
  w.put(4 + e.entPath.length()), w.text(e.entPath);
  w.put(5u);
  for (char c : std::string_view("esbin")) w.put(c);
  w.put(11), w.put(4u), w.put(0u);
}

void BM_EntityChecksumWrite(benchmark::State& state) {
  std::vector<Entity*>& entities = entitySamples();
  double oursTime = 0, referenceTime = 0;
  timeWriters(
      state,
      [&](ByteWriter& writer) {
        for (const Entity* e : entities) handWriteEntityUntagged(writer, *e);
      },
      [&](BOStream& out) {
        for (Entity* e : entities) e->writeChecksumFields(out);
      },
      referenceTime, oursTime);
  setCounters(state, oursTime, referenceTime, 3.0);
  // The average time for one pass over all the entities: 0.03 seconds over 10 iterations is 3 ms.
  state.counters["ms"] = oursTime * 1000.0 / static_cast<double>(state.iterations());
  state.counters["ms_limit"] = 5.0;
}
BENCHMARK(BM_EntityChecksumWrite)->Unit(benchmark::kMillisecond);

// The base fields of an entity as the hand-written reader fills them.
struct EntityRecord {
  Rect imageRect;
  // Indexed by the slot table in handReadEntity. The 66 at index 5 is the default of
  // "sequenceDelay"; if that slot moves, the default has to move with it.
  std::int32_t ints[13] = {0, 0, 0, 0, 0, 66, 0, 0, 0, 0, 0, 0, 0};
  std::uint8_t bools[2] = {0, 0};
  // The first nine are the rotation, with the identity as default, the next three the position,
  // and the last is "Next Engine Think".
  float reals[13] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0};
  String texts[6] = {"Object", "No Name", "None", "", "", ""};
  ColorRemap remaps[4];
  // Three links of two 16-bit halves each, starting at 0, 2 and 4.
  std::uint16_t handles[6] = {0, 0, 0, 0, 0, 0};
};

// The mission form by hand: one table says where each record's payload
// goes; names are matched in the order they were written, the table
// searched only when the next one is not it.
bool handReadEntity(ByteReader& r, EntityRecord& f) {
  f = EntityRecord();
  enum Kind { rectangle, integer, boolean, frameKind, text, remap, real, handle };
  struct Slot {
    std::string_view name;
    // The kind picks the array and the type and size to expect, and at is the index in that array.
    // For the rectangle and the frame at is not used.
    Kind kind;
    int at;
  };
  // The order is that of the written records, for the walk's first guess, and is independent of
  // at: "sequenceDelay" comes before "animationFrame" but goes to ints[5], the other to ints[4].
  static const Slot slots[] = {
      {"ImageRect", rectangle, 0},
      {"motileflags", integer, 0},
      {"bound", boolean, 0},
      {"frame", frameKind, 0},
      {"Display Name", text, 0},
      {"Internal Name", text, 1},
      {"Item Type", text, 2},
      {"Tag Name", text, 3},
      {"Broken", boolean, 1},
      {"Player Index", integer, 1},
      {"Sprite", text, 4},
      {"sequenceIndex", integer, 2},
      {"sequenceFrame", integer, 3},
      {"sequenceDelay", integer, 5},
      {"animationFrame", integer, 4},
      {"animationRotation", integer, 6},
      {"Base", remap, 0},
      {"Skin", remap, 1},
      {"Hair", remap, 2},
      {"Team", remap, 3},
      {"Next Engine Think", real, 12},
      {"NextGameThinkLo", integer, 7},
      {"NextGameThinkHi", integer, 8},
      {"EntPath", text, 5},
      {"Attached", handle, 0},
      {"Trap", handle, 2},
      {"Vehicle", handle, 4},
  };
  const auto nameOf = [](const Slot& slot) { return slot.name; };
  return walkTaggedBlock(r, slots, nameOf, [&](int found, std::int32_t type, std::uint32_t size) {
    // Records without a slot, "esbin" among them, come in as -1, which must not be used as an
    // index.
    if (found >= 0) {
      const Slot& slot = slots[found];
      switch (slot.kind) {
        case rectangle:
          if (type == 14 && size == 16)
            r.get(f.imageRect.left), r.get(f.imageRect.top), r.get(f.imageRect.right),
                r.get(f.imageRect.bottom);
          break;
        case integer:
          if (type == 3 && size == 4) r.get(f.ints[slot.at]);
          break;
        case boolean:
          if (type == 1 && size == 1) r.get(f.bools[slot.at]);
          break;
        case frameKind:
          if (type == 13 && size == 48)
            for (float& v : f.reals) r.get(v);
          // The loop above runs over all 13 reals, while the frame fills only 12. The last one
          // takes bytes from beyond the payload, so it is put back to 0 here until its own record
          // comes, and the walk's seek puts the position right.
          f.reals[12] = 0;
          break;
        case text:
          readText(r, type, size, f.texts[slot.at]);
          break;
        case remap:
          if (type == 6 && size == 20) {
            ColorRemap& c = f.remaps[slot.at];
            r.get(c.color.r), r.get(c.color.g), r.get(c.color.b), r.get(c.blend), r.get(c.desaturation);
          }
          break;
        case real:
          if (type == 2 && size == 4) r.get(f.reals[slot.at]);
          break;
        case handle:
          // The four bytes are read as two halves of 16 bits; the first is the index that the
          // check in BM_EntityTaggedRead compares.
          if (type == 12 && size == 4) r.get(f.handles[slot.at]), r.get(f.handles[slot.at + 1]);
          break;
      }
    }
  });
}

void BM_EntityTaggedRead(benchmark::State& state) {
  std::vector<Entity*>& entities = entitySamples();
  std::int32_t total = 0;
  std::vector<std::uint8_t> blocks = writtenBlocks(
      [&](BOStream& out) {
        for (Entity* e : entities) writeEntityFields(*e, out, false);
      },
      total);
  // A second set of entities, so that the samples stay untouched for the comparison. It is created
  // after entitySamples() has set up the World, and once only, so creation is not part of the
  // measured reading.
  static std::vector<Entity*> readInto = [] {
    std::vector<Entity*> v;
    for (int i = 0; i < recordCount; ++i) v.push_back(Entity::classType.create(true));
    return v;
  }();
  std::vector<EntityRecord> referenceRead(recordCount);
  double oursTime = 0, referenceTime = 0;
  timeReaders(
      state, blocks, total,
      [&](ByteReader& reader) {
        for (EntityRecord& r : referenceRead) handReadEntity(reader, r);
      },
      [&](BIStream& in) {
        for (Entity* e : readInto) readEntityFields(*e, in, false);
      },
      referenceTime, oursTime);
  for (int i = 0; i < recordCount; ++i) {
    const Entity& a = *readInto[i];
    const Entity& b = *entities[i];
    const EntityRecord& h = referenceRead[i];
    // A sample of the fields and not all of them. Of our entity the position, name, think time and
    // link are compared; of the hand-read record the path, player index and link index, which
    // cover three kinds of slot.
    if (!(a.position == b.position) || !(a.displayName == b.displayName) ||
        a.nextGameThink() != b.nextGameThink() || !(a.attached == b.attached) || !(h.texts[5] == b.entPath) ||
        h.ints[1] != b.playerIndex || h.handles[0] != b.attached.index) {
      state.SkipWithError("an entity read back differently");
      break;
    }
  }
  setCounters(state, oursTime, referenceTime, 5.0);
}
BENCHMARK(BM_EntityTaggedRead)->Unit(benchmark::kMillisecond);

}  // namespace
