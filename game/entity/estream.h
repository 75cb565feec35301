#pragma once
// The entity stream: every record that declares its fields by name
// (entities, attribute groups, actor status, weapon modes, trigger
// properties, campaign missions) derives from EntityStreamStruct and names
// each field once, in a fixed order, in its stream operation. One walk of
// that operation over an EntityStream does one job for every field, chosen
// by the stream's mode: copy one field to or from an editor, describe the
// fields for a property sheet, read or write the tagged block "<esh>", or
// write the untagged checksum form.
//
// Tagged block, little-endian:
//   "<esh>" 0 "1" 0                 the common binary header, version 1
//   u32 count                       records that follow (back-patched)
//   count x { String name, i32 type, u32 size, payload }
// A field equal to its default has no record; the last record of a whole
// record's block is the extra data "esbin" (type 11). The untagged form has
// per field only u32 size and payload (no header, names, types or count),
// leaves out fields flagged noChecksum, and still ends with a tagged "esbin".
//
// Reading never reports: a missing or malformed record gives the field its
// default, and the read entry point answers false only when the input
// failed. The order of the field calls is the file format: keep it fixed.

#include <cstdint>
#include <vector>

#include "engine/image/rect.h"
#include "engine/math/matrix34.h"
#include "engine/string/string.h"
#include "game/entity/estream_values.h"
#include "game/entity/field_descriptor.h"
#include "game/entity/qualified_number.h"
#include "game/entity/record_bytes.h"
#include "game/entity/staged_output.h"
#include "game/entity/tag_table.h"
#include "game/world/entity_handle.h"

class BIStream;
class BOStream;
class EntityStream;

// Set while an entity file of the old format (version 1) is read: owned
// entities then travel as nested records instead of whole entity files.
extern bool oldEntityFormat;
// Set while an entity file is read over an entity that already exists (the
// entity-path override): links that the entity does not own are left
// alone, owned ones take the file's contents, and the entity keeps its
// EntPath. Whoever sets either flag restores it.
extern bool entityOverride;

// Holds one level of nesting (a nested record, an embedded entity file)
// while alive. Stored data decides how deep records nest, so past
// maxDepth levels a level is refused: allowed() is false and one warning
// says so, and what the refusal does: a read or copy skips the rest, a
// write fails.
class NestingLevel {
 public:
  static constexpr int maxDepth = 32;
  enum class Refused { skipsTheRest, failsTheWrite };
  explicit NestingLevel(Refused refused = Refused::skipsTheRest);
  ~NestingLevel();
  NestingLevel(const NestingLevel&) = delete;
  NestingLevel& operator=(const NestingLevel&) = delete;
  bool allowed() const { return allowed_; }
  // Whether no entity record is being read or written.
  static bool outermost();

 private:
  bool allowed_;
};

// The type word of a tagged record. Codes 11 and 12 carry nested records
// and entity links; 24 has no payload.
enum class StreamType : std::int32_t {
  boolean = 1,
  real = 2,
  integer = 3,
  text = 4,
  color = 5,
  colorRemap = 6,
  inventory = 7,
  sprite = 8,
  choice = 9,
  entityPath = 10,
  blob = 11,
  handle = 12,
  frame = 13,
  rect = 14,
  handleList = 15,
  pathText = 16,
  player = 17,
  qualifiedNumber = 18,
  unit = 19,
  quantityType = 20,
  zone = 21,
  modifier = 22,
  random = 23,
  none = 24,
  missionFile = 25,
  soundFile = 26,
};

// The payload size a record of the type must have for a read to take it
// (a record of any other size gives its field the default), or -1 for the
// types whose payload holds its own counts and lengths.
std::int32_t fixedPayloadSize(StreamType type);

// Whether a read takes a record of the type with this payload, or gives
// its field the default: a fixed-size value needs its size, a value that
// holds its own counts and lengths must end exactly where its record ends,
// and no record above the size limit is read. A nested block's record
// keeps its bytes whatever follows them, as does a type no field reads.
bool recordPayloadTaken(StreamType type, const unsigned char* data, std::uint32_t size);

// The flag word of every field call.
struct FieldFlags {
  // A per-placement property: shown by the placement editor, and not read
  // while a stream skips instance fields.
  static constexpr std::int32_t instance = 1;
  // A class-file property: shown by the template editor.
  static constexpr std::int32_t classTemplate = 2;
  // Left out of the checksum form.
  static constexpr std::int32_t noChecksum = 4;
};

// What one walk does; see the file comment.
enum class StreamMode : std::int32_t {
  copy = 0,
  describe = 1,
  read = 2,
  write = 3,
  checksum = 4,
  // Walks for the editors that no value field answers yet: each entry point
  // runs the record through them and reports what it was handed.
  mode5 = 5,
  mode6 = 6,
  describeVariant = 7,
};

// The base of every record that declares its fields by name. All three
// operations do nothing by default.
class EntityStreamStruct {
 public:
  virtual ~EntityStreamStruct() = default;

  // Names every field, in the record's fixed order, with one field call on
  // the stream.
  virtual void stream(EntityStream& stream) { (void)stream; }
  // Data that does not fit named fields: written into the "esbin" record
  // and read back from it (an empty stream when the record is missing).
  // The answer says whether the record had anything of its own; the stream
  // does not use it.
  virtual bool writeExtra(BOStream& output) {
    (void)output;
    return false;
  }
  virtual bool readExtra(BIStream& input) {
    (void)input;
    return false;
  }
  // An entity copy (cloneEntity) writes the source and reads the bytes
  // into a fresh entity. A nested record that can make itself exactly what
  // reading the source record's block would make it, without the bytes,
  // answers true here; the copy then hands the source record over instead
  // (see RecordHandOver). copyStreamedFields answers false when it cannot
  // (another kind of record): the stream then goes through the bytes.
  virtual bool copiesStreamedFields() const { return false; }
  virtual bool copyStreamedFields(const EntityStreamStruct& source, const EntityStream& stream) {
    (void)source;
    (void)stream;
    return false;
  }
};

// Held by an entity copy around its write and its read. While it writes,
// a nested record that copies its streamed fields is written as a small
// record naming the source record; while it reads, such a record hands the
// source to the copy's record, which takes its fields from it. Only the
// copy's own bytes ever hold these records: they are never written while
// no copy is being made, and a copy reading bytes that do not carry its own
// mark reads them as usual. Entity files read from the data folders while a
// copy is read (the files its embedded entities apply) suspend it: their
// bytes are never the copy's own, whatever marks they hold.
class RecordHandOver {
 public:
  RecordHandOver();
  ~RecordHandOver();
  RecordHandOver(const RecordHandOver&) = delete;
  RecordHandOver& operator=(const RecordHandOver&) = delete;
  // From the write to the read.
  void startReading() { reading_ = true; }

  // The copy being made now, or null.
  static RecordHandOver* current();
  bool writing() const { return !reading_ && !suspended_; }
  bool reading() const { return reading_ && !suspended_; }
  // The number the source record travels under.
  std::uint32_t add(EntityStreamStruct& source);
  // The source record named by that payload, or null when it is not one of
  // this copy's.
  EntityStreamStruct* find(const unsigned char* payload, std::uint32_t size) const;
  // The mark of this copy's records: the payload's first two words.
  std::uint32_t serial() const { return serial_; }
  static constexpr std::uint32_t magic = 0x434F5059;  // "YPOC"
  // A text payload: u32 length 12, then magic, serial and number.
  static constexpr std::uint32_t payloadSize = 16;
  // Writes through the usual bytes for a while (a record that could not
  // take its fields from the source reads them from its block).
  class Suspend {
   public:
    explicit Suspend(RecordHandOver* handOver);
    ~Suspend();
    Suspend(const Suspend&) = delete;
    Suspend& operator=(const Suspend&) = delete;

   private:
    RecordHandOver* handOver_;
    bool saved_ = false;
  };

 private:
  RecordHandOver* previous_;
  // The sources by number: an entity's few nested records fit beside the
  // copy without an allocation; any more go to the vector.
  static constexpr std::size_t heldInPlace = 8;
  EntityStreamStruct* firstSources_[heldInPlace] = {};
  std::vector<EntityStreamStruct*> moreSources_;
  std::uint32_t sourceCount_ = 0;
  std::uint32_t serial_;
  bool reading_ = false;
  bool suspended_ = false;
};

class EntityStream {
 public:
  // No record is read with a payload above this size.
  static constexpr std::uint32_t maxRecordSize = 16000000;

  EntityStream() = default;
  EntityStream(const EntityStream&) = delete;
  EntityStream& operator=(const EntityStream&) = delete;

  // ---- Entry points: each sets the mode and what it uses, runs the
  // record's stream operation once and leaves counter where the walk ended.

  // Mode 0: the selected field numbered targetIndex (counting from
  // firstNumber) gives its value to target and takes source's. Either may
  // be null.
  void copyField(EntityStreamStruct& record, std::int32_t targetIndex, std::int32_t firstNumber,
                 const FieldDescriptor* source, FieldDescriptor* target, bool instanceSelector);
  // Mode 1: starts from a copy of the given descriptors and stores one per
  // selected field and marker at its number; the caller takes
  // `descriptors` afterwards.
  void describe(EntityStreamStruct& record, const std::vector<FieldDescriptor>& descriptors,
                std::int32_t firstNumber, bool instanceSelector);
  // Mode 2: reads a tagged block. True unless the input failed.
  bool readTagged(EntityStreamStruct& record, BIStream& input, bool inlineEntities, bool skipInstanceFields);
  // Mode 2 for a block read over a record that already holds values: a
  // block without its header, or whose record table is cut short, gives
  // the record nothing (rather than its values up to the damage and
  // defaults after it) and answers false.
  bool readWholeTagged(EntityStreamStruct& record, BIStream& input, bool inlineEntities,
                       bool skipInstanceFields);
  // Mode 3: writes a tagged block. True unless the output failed.
  bool writeTagged(EntityStreamStruct& record, BOStream& output, bool inlineEntities);
  // Mode 4: writes the checksum form. True unless the output failed.
  bool writeUntagged(EntityStreamStruct& record, BOStream& output);
  // Mode 2 over a block that this process's own writer has just written
  // with writtenTable set: `written` is that table (lent for the read and
  // left as it was), the input stands at the block's start and
  // blockEnd is where the block ends. The fields read exactly what
  // readTagged would give them, without walking the record table again.
  // Only for bytes that nothing but that writer touched: outside bytes go
  // through readTagged, which checks them.
  bool readWrittenBlock(EntityStreamStruct& record, BIStream& input, TagTable& written, std::int32_t blockEnd,
                        bool inlineEntities, bool skipInstanceFields);
  // Fills tagMap from a tagged block's header and record table and leaves
  // the input after the last record read. A wrong tag leaves the map empty;
  // a table cut short keeps the records before the cut (and the input
  // failed). The version is not checked.
  void readTagTable(BIStream& input);

  // ---- Structure markers between fields (editor modes only; ignored while
  // instanceSelector is set).
  void group(const char* name);
  void classMarker(const char* name);

  // ---- Value fields. Each takes the field's name (its record key and
  // editor label), the value, the default, the type code and the flags.

  // One instance per value type: bool (1), float (2), std::int32_t (3),
  // ColorVector (5), ColorRemap (6), InventoryList (7), Matrix34 (13, the
  // frame), Rect (14), EntityHandleList (15), PlayerSelection (17),
  // QualifiedNumber (18).
  template <typename T>
  void valueField(const char* name, T& value, const T& defaultValue, StreamType type, std::int32_t flags);

  void boolField(const char* name, bool& value, bool defaultValue, std::int32_t flags);
  // The checksum form of every live entity goes out each networked frame:
  // the commonest fields write it here, the other modes take the walk's
  // rules.
  void realField(const char* name, float& value, float defaultValue, std::int32_t flags) {
    if (mode != StreamMode::checksum) {
      walkRealField(name, value, defaultValue, flags);
    } else if ((flags & FieldFlags::noChecksum) == 0) {
      staging().sized(value);
    }
  }
  void intField(const char* name, std::int32_t& value, std::int32_t defaultValue, std::int32_t flags) {
    if (mode != StreamMode::checksum) {
      walkIntField(name, value, defaultValue, flags);
    } else if ((flags & FieldFlags::noChecksum) == 0) {
      staging().sized(value);
    }
  }
  void playerField(const char* name, PlayerSelection& value, PlayerSelection defaultValue,
                   std::int32_t flags);
  void qualifiedNumberField(const char* name, QualifiedNumber& value, QualifiedNumber defaultValue,
                            std::int32_t flags);
  void colorField(const char* name, ColorVector& value, ColorVector defaultValue, std::int32_t flags);
  void colorRemapField(const char* name, ColorRemap& value, const ColorRemap& defaultValue,
                       std::int32_t flags);
  void inventoryField(const char* name, InventoryList& value, const InventoryList& defaultValue,
                      std::int32_t flags);
  void rectField(const char* name, Rect& value, const Rect& defaultValue, std::int32_t flags);
  // Twelve floats: the nine of the orientation, then the position.
  void frameField(const char* name, Matrix34& value, const Matrix34& defaultValue, std::int32_t flags);
  // Handles as u16 index, then u16 serial. A read appends the stored
  // handles to the list; the default is copied first, so it may be the
  // list itself.
  void handleListField(const char* name, EntityHandleList& value, const EntityHandleList& defaultValue,
                       std::int32_t flags);

  // A text of one of the codes 4, 8, 9, 10, 16, 19, 21, 25, 26; the code
  // picks its editor slot. The choices and their list height matter to a
  // choice (9) only.
  void stringField(const char* name, String& value, const char* defaultText, StreamType type,
                   const std::vector<String>& choices, std::int32_t choiceExtent, std::int32_t flags);
  // The same without choices.
  void stringField(const char* name, String& value, const char* defaultText, StreamType type,
                   std::int32_t flags);
  void choiceField(const char* name, String& value, const char* defaultText,
                   const std::vector<String>& choices, std::int32_t choiceExtent, std::int32_t flags);
  void textField(const char* name, String& value, const char* defaultText, std::int32_t flags) {
    if (mode != StreamMode::checksum) {
      walkTextField(name, value, defaultText, flags);
    } else if ((flags & FieldFlags::noChecksum) == 0) {
      staging().sizedText(value);
    }
  }

  // A text of code 16 without choices.
  void pathTextField(const char* name, String& value, const char* defaultText, std::int32_t flags);
  // A 64-bit value as two int fields, name + "Lo" and name + "Hi" (the low
  // and high 32 bits), with flags 0; the halves are stored back after.
  void int64Field(const char* name, std::int64_t& value, std::int64_t defaultValue);

  // Trigger values: written even when they equal their default.
  void modifierField(const char* name, ModifierValue& value, const ModifierValue& defaultValue,
                     std::int32_t flags);
  void randomField(const char* name, RandomRange& value, const RandomRange& defaultValue, std::int32_t flags);
  void quantityTypeField(const char* name, QuantityType& value, const QuantityType& defaultValue,
                         std::int32_t flags);

  // ---- Links and nested records.

  // A link to another entity. owned is set for links to entities that the
  // streamed entity owns and replaces when its entity file is applied again
  // (its inventory); clear for every other link. In the tagged modes a link
  // is a 4-byte handle (u16 index, u16 serial; type 12), or with
  // inlineEntities an owned entity is embedded as a whole entity file (type
  // 4); in the other modes a link to an entity of an owned class shows that
  // entity's fields as a nested record under the link's name.
  void entityField(const char* name, EntityHandle& handle, bool owned);
  // After an entityField read with inlineEntities: an entity the file
  // embedded for the link that is not of the kind the link holds (keeps
  // answers false: a damaged or edited file) was made for that link alone,
  // and nothing would own or destroy it; it is destroyed and the link
  // cleared. True when it was. The kind is asked only of an embedded
  // entity: a link read as a handle may name an entry the table has not
  // read yet, which resolving it would clear.
  bool dropEmbedded(EntityHandle& handle, bool (*keeps)(Entity& linked));
  // A link to an equipped item: a link in the tagged modes, the item's
  // entity file path (type 10) in the others. A copy pass loads the
  // selected items afresh from those files.
  void equipmentField(const char* name, EntityHandle& handle, std::int32_t flags);
  // A record inside the record, under the field's name. In the editor
  // modes its fields continue the outer numbering (the outer counter and,
  // describing, the descriptors go on from where it ended), unless
  // hideInEditor. Read and written as a blob (type 11) whose text is the
  // nested record's own tagged block: written even when every nested field
  // is at its default, and read with the outer stream's flags, so that a
  // missing or damaged record gives every nested field its default. Not
  // part of the checksum form.
  void structField(const char* name, EntityStreamStruct& record, bool hideInEditor);

  // A record's payload, found for a field to decode.
  struct RecordView {
    const unsigned char* data = nullptr;  // null: no payload to decode
    std::uint32_t size = 0;
    std::int32_t end = 0;  // the input position after the record
  };
  // Mode 2: the payload of the record of that name and type. None when the
  // tag map has no such record or the input failed; none either, with the
  // input moved to the record's end, when its size is above the limit or
  // not the fixed size asked for (-1: any). The payload comes from the
  // bytes the table walk kept, so the input stays where it is otherwise; a
  // field that refuses what it decodes moves the input to `end`.
  RecordView recordPayload(const char* name, StreamType type, std::int32_t fixedSize);

  // Modes 3 and 4: the fields' bytes go to `output` through this, gathered
  // into large writes; the entry points flush it at the end of the walk.
  // Code that writes to `output` itself, or asks its position, flushes it
  // first.
  StagedOutput& staging() {
    if (staged_.output() != output) staged_.attach(output);
    return staged_;
  }

  // Mode 3: called by every record write once the record is complete, with
  // the staging count where its size word went. A record whose payload is
  // larger than a read takes fails the write. With writtenTable set, the
  // record is entered there as readTagTable would enter it from the bytes.
  void recordWritten(const char* name, std::uint32_t length, StreamType type, std::int64_t sizeAt) {
    if (mode != StreamMode::write) return;
    if (staged_.count() - sizeAt - 4 > std::int64_t{maxRecordSize}) refuseOversized(name, sizeAt);
    if (writtenTable != nullptr) enterWritten(name, length, type, sizeAt);
  }

  // Modes 3 and 4: a record whose own bytes could not all be written (the
  // stream it wrote them to failed) is reported and fails the write, as an
  // oversized one does.
  void refuseIncomplete(const char* name);

  // ---- The stream's state, read and set by the entry points and by the
  // nested records that run a stream of their own.

  TagTable tagMap;                           // mode 2
  // Mode 3: when set, writeTagged enters each record it writes here, at
  // its position in the output (see readWrittenBlock).
  TagTable* writtenTable = nullptr;
  std::vector<FieldDescriptor> descriptors;  // mode 1
  const FieldDescriptor* source = nullptr;   // mode 0: the new value
  FieldDescriptor* target = nullptr;         // mode 0: receives the old value
  std::int32_t targetIndex = 0;              // mode 0
  BIStream* input = nullptr;                 // mode 2
  BOStream* output = nullptr;                // modes 3 and 4
  // Modes 2 and 3: owned entities travel as whole entity files inside the
  // record; otherwise links travel as handles.
  bool inlineEntities = false;
  bool skipInstanceFields = false;  // mode 2
  // Modes 0 and 1: true selects the instance fields, false the template
  // fields.
  bool instanceSelector = false;
  // The running field number: fields selected in modes 0 and 1, records
  // written in mode 3.
  std::int32_t counter = 0;
  StreamMode mode = StreamMode::copy;
  // A read or a copy: the passes that bring values into the entity, after
  // which what is shown is rebuilt from them. The others only look.
  bool bringsValuesIn() const { return mode == StreamMode::read || mode == StreamMode::copy; }
  // A copy or a describe: the editors' passes, the only ones that want a
  // field's list of choices.
  bool forEditor() const { return mode == StreamMode::copy || mode == StreamMode::describe; }
  // Modes 2 and 3: the entity being streamed when the record is one; the
  // null handle otherwise.
  EntityHandle owner;

 private:
  // The start of every mode 2 read: the input, the read's choices and the
  // owner the record stands for.
  void beginRead(EntityStreamStruct& record, BIStream& input, bool inlineEntities, bool skipInstanceFields);
  // The value fields above in every mode but the checksum.
  void walkRealField(const char* name, float& value, float defaultValue, std::int32_t flags);
  void walkIntField(const char* name, std::int32_t& value, std::int32_t defaultValue, std::int32_t flags);
  void walkTextField(const char* name, String& value, const char* defaultText, std::int32_t flags);
  // The override read of an owned link: the file's embedded entity is read
  // over the linked one, or replaces it.
  void overrideLink(const char* name, EntityHandle& handle);
  // The bytes of a record's text payload (of any length the record holds);
  // false when there is no such record or its text does not fill it
  // exactly.
  bool recordText(const char* name, StreamType type, String& text);
  // Modes 3: a record of the type whose payload is the text.
  void writeTextRecord(const char* name, StreamType type, const String& text);

  // The per-mode rules of every value field; the codec knows the value
  // kind. The default may be of another type than the value (a text's is
  // the caller's C text) as long as the codec compares the two.
  template <typename Codec, typename Default>
  void runField(const char* name, typename Codec::Value& value, const Default& defaultValue, StreamType type,
                std::int32_t flags, const Codec& codec, bool alwaysWrite);

  void marker(FieldKind kind, const char* name);
  bool isSelected(std::int32_t flags) const;
  // Mode 1: the fresh descriptor at the current number.
  FieldDescriptor& descriptorAtCounter();

  void enterWritten(const char* name, std::uint32_t length, StreamType type, std::int64_t sizeAt);
  // A record that no read would take back: reported, and the output failed,
  // so that the write answers false rather than a block that reads back
  // without the record's value.
  void refuseOversized(const char* name, std::int64_t sizeAt);
  // Fails the write: what is staged goes out, and the output is marked
  // failed, so that the entry point answers false.
  void failWrite();
  // Walks the record's fields and its "esbin" over the table read or
  // handed over, and leaves the input at afterTable.
  bool readFields(EntityStreamStruct& record, std::int32_t afterTable);

  StagedOutput staged_;
  RecordBytes block_;
  // Mode 3: the output position of the staging count 0.
  std::int64_t writtenBase_ = 0;
  // Mode 3 with writtenTable: the records written so far repeat its first
  // writtenCount_ entries in order, while writtenRepeats_ is set.
  std::size_t writtenCount_ = 0;
  bool writtenRepeats_ = false;
};

// The extra-data record "esbin" (type 11) that ends every block written for
// a whole record: size = n + 4, then the n bytes the record's writeExtra
// produced as a String (u32 n, the bytes). Written in modes 3 and 4 (tagged
// in both) and counted; extra data that writeExtra's stream refused fails
// the write.
void writeEsbinChunk(EntityStream& stream, EntityStreamStruct& record);
// Hands the bytes of the "esbin" record in the tag map (none when it is
// missing, of another type or above the size limit) to the record's
// readExtra as an input stream of its own.
void readEsbinChunk(EntityStream& stream, EntityStreamStruct& record);
