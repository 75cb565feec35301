// The stream's entry points, its structure markers, the record table of a
// tagged block and the rules every field follows in each mode. The value
// fields themselves are in estream_fields.cpp, the "esbin" record in
// estream_esbin.cpp.

#include "game/entity/estream.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <typeinfo>

#include "engine/file/file.h"
#include "engine/report/error_record.h"
#include "engine/stream/binary_header.h"
#include "engine/stream/binary_stream.h"
#include "game/entity/entity.h"
#include "platform/base/format.h"

namespace {

const char* const blockTag = "<esh>";
constexpr std::int32_t blockVersion = 1;

// The smallest record: an empty name (its length word), the type and the
// size, no payload.
constexpr std::int64_t smallestRecord = 12;

// The block header as BinaryHeader writes it for the tag and version above:
// every tagged block begins with it, so it is written and checked as bytes,
// without the header's Strings.
constexpr char blockHeader[] = {'<', 'e', 's', 'h', '>', 0, '1', 0};
constexpr std::int32_t blockTagLength = 5;

// Reads a header as BinaryHeader::read does (byte by byte up to each 0
// byte, at most 500 bytes of tag and 4 of version, so that the input ends
// where it would) and answers whether its tag is the block's, compared as
// Strings compare.
bool readBlockHeader(BIStream& input, std::int64_t dataEnd) {
  // The header as every block is written, in one read where the data
  // surely holds its bytes: the byte-wise read would end at the same
  // place. Any other bytes are read again byte by byte.
  const File* file = input.file();
  if (dataEnd >= 0 && file != nullptr && !file->holdsChar() && !input.failed()) {
    const std::int32_t at = input.tell();
    if (at >= 0 && dataEnd - at >= static_cast<std::int64_t>(sizeof blockHeader)) {
      char bytes[sizeof blockHeader];
      input.read(bytes, static_cast<std::int32_t>(sizeof bytes));
      if (!input.failed() && std::memcmp(bytes, blockHeader, sizeof bytes) == 0) return true;
      if (input.failed()) return false;
      input.seek(at);
    }
  }
  char text[BinaryHeader::maxTagLength + 1];
  std::int32_t length = -1;
  for (std::int32_t i = 0; i <= BinaryHeader::maxTagLength; ++i) {
    char c;
    input >> c;
    if (c == 0) {
      length = i;
      break;
    }
    text[i] = c;
  }
  if (length <= 0) return false;
  for (std::int32_t i = 0; i <= BinaryHeader::maxVersionLength; ++i) {
    char c;
    input >> c;
    if (c == 0) break;
  }
  if (length != blockTagLength) return false;
  return (String::caseSensitive > 0 ? std::strncmp(text, blockTag, blockTagLength)
                                    : plat::strnicmp(text, blockTag, blockTagLength)) == 0;
}

// The handle of the record when it is an entity. A class is an entity or
// not, at one fixed distance from its stream base, for good: the answer
// for the class streamed last is kept, so that the copies an item's
// splits make one after another cast once.
EntityHandle ownerOf(EntityStreamStruct& record) {
  struct LastClass {
    const std::type_info* type = nullptr;
    bool entity = false;
    std::ptrdiff_t offset = 0;
  };
  thread_local LastClass last;
  const std::type_info& type = typeid(record);
  if (last.type == nullptr || *last.type != type) {
    const auto* entity = dynamic_cast<const Entity*>(&record);
    last.type = &type;
    last.entity = entity != nullptr;
    last.offset = entity != nullptr
                      ? reinterpret_cast<const char*>(entity) - reinterpret_cast<const char*>(&record)
                      : 0;
  }
  if (!last.entity) return EntityHandle();
  const auto* entity = reinterpret_cast<const Entity*>(reinterpret_cast<const char*>(&record) + last.offset);
  return EntityHandle::fromEntity(entity);
}

}  // namespace

// ---- Entry points ----

void EntityStream::copyField(EntityStreamStruct& record, std::int32_t targetIndex, std::int32_t firstNumber,
                             const FieldDescriptor* source, FieldDescriptor* target, bool instanceSelector) {
  mode = StreamMode::copy;
  this->targetIndex = targetIndex;
  this->source = source;
  this->target = target;
  this->instanceSelector = instanceSelector;
  counter = firstNumber;
  record.stream(*this);
}

void EntityStream::describe(EntityStreamStruct& record, const std::vector<FieldDescriptor>& descriptors,
                            std::int32_t firstNumber, bool instanceSelector) {
  mode = StreamMode::describe;
  this->descriptors = descriptors;
  this->instanceSelector = instanceSelector;
  counter = firstNumber;
  record.stream(*this);
}

bool EntityStream::writeTagged(EntityStreamStruct& record, BOStream& output, bool inlineEntities) {
  mode = StreamMode::write;
  this->output = &output;
  this->inlineEntities = inlineEntities;
  owner = ownerOf(record);
  counter = 0;
  static_assert(sizeof blockHeader == blockTagLength + 3 && blockVersion == 1);
  // The header and the count's word go out with the fields, in one write.
  StagedOutput& out = staging();
  out.flush();
  const std::int32_t start = output.tell();
  out.bytes(blockHeader, sizeof blockHeader);
  // The count is known only after the walk: reserve its word and patch it.
  const std::int32_t countPosition =
      start < 0 ? start : start + static_cast<std::int32_t>(sizeof blockHeader);
  out.put(std::uint32_t{0});
  if (writtenTable != nullptr) {
    // The table is refreshed in place while the records repeat its
    // entries; see enterWritten.
    writtenCount_ = 0;
    writtenRepeats_ = true;
    writtenBase_ = std::int64_t{start} + static_cast<std::int64_t>(sizeof blockHeader) + 4 - out.count();
  }
  record.stream(*this);
  writeEsbinChunk(*this, record);
  if (writtenTable != nullptr) {
    // Entries past the records written belong to an earlier block.
    if (writtenRepeats_) writtenTable->truncate(writtenCount_);
    writtenTable->rewind();
  }
  staged_.flush();
  const std::int32_t endPosition = output.tell();
  output.seek(countPosition);
  output << static_cast<std::uint32_t>(counter);
  output.seek(endPosition);
  return !output.failed();
}

bool EntityStream::writeUntagged(EntityStreamStruct& record, BOStream& output) {
  mode = StreamMode::checksum;
  this->output = &output;
  counter = 0;
  record.stream(*this);
  writeEsbinChunk(*this, record);
  staged_.flush();
  return !output.failed();
}

void EntityStream::beginRead(EntityStreamStruct& record, BIStream& input, bool inlineEntities,
                             bool skipInstanceFields) {
  mode = StreamMode::read;
  this->input = &input;
  this->inlineEntities = inlineEntities;
  this->skipInstanceFields = skipInstanceFields;
  owner = ownerOf(record);
}

bool EntityStream::readTagged(EntityStreamStruct& record, BIStream& input, bool inlineEntities,
                              bool skipInstanceFields) {
  beginRead(record, input, inlineEntities, skipInstanceFields);
  readTagTable(input);
  return readFields(record, input.tell());
}

bool EntityStream::readWholeTagged(EntityStreamStruct& record, BIStream& input, bool inlineEntities,
                                   bool skipInstanceFields) {
  beginRead(record, input, inlineEntities, skipInstanceFields);
  readTagTable(input);
  // Every block written holds at least its "esbin" record.
  if (input.failed() || tagMap.empty()) return false;
  return readFields(record, input.tell());
}

bool EntityStream::readWrittenBlock(EntityStreamStruct& record, BIStream& input, TagTable& written,
                                    std::int32_t blockEnd, bool inlineEntities, bool skipInstanceFields) {
  beginRead(record, input, inlineEntities, skipInstanceFields);
  // The block's bytes are kept as the table walk would keep them, in one
  // read; the input then stands at the block's end, as after the walk.
  const std::int32_t start = input.tell();
  block_.start(input, start, blockEnd);
  if (blockEnd > start) block_.skip(static_cast<std::uint32_t>(blockEnd - start));
  block_.finish();
  written.rewind();
  tagMap.swap(written);
  const bool read = readFields(record, input.tell());
  tagMap.swap(written);
  return read;
}

bool EntityStream::readFields(EntityStreamStruct& record, std::int32_t afterTable) {
  // Fields may move the input inside the block; whoever reads on expects
  // it just after the block.
  record.stream(*this);
  readEsbinChunk(*this, record);
  input->seek(afterTable);
  return !input->failed();
}

void EntityStream::enterWritten(const char* name, std::uint32_t length, StreamType type,
                                std::int64_t sizeAt) {
  const std::int64_t position = writtenBase_ + sizeAt;
  const auto size = static_cast<std::uint32_t>(staged_.count() - sizeAt - 4);
  if (writtenRepeats_) {
    // Copies of one kind of entity write the same records block after
    // block: only their places change.
    if (writtenTable->holdsAt(writtenCount_, name, length, static_cast<std::int32_t>(type))) {
      writtenTable->placeAt(writtenCount_++, static_cast<std::int32_t>(position), size);
      return;
    }
    // From here the block differs: its earlier records are the entries
    // kept, the rest are entered as a read would enter them.
    writtenTable->truncate(writtenCount_);
    writtenRepeats_ = false;
  }
  std::memcpy(writtenTable->nameBuffer(length), name, length);
  writtenTable->enter(length,
                      TagEntry{static_cast<std::int32_t>(type), static_cast<std::int32_t>(position), size});
}

void EntityStream::refuseOversized(const char* name, std::int64_t sizeAt) {
  const std::int64_t size = staged_.count() - sizeAt - 4;
  reportWarning("game/entity/estream", __LINE__,
                "%s holds %lld bytes, more than a record can read back (%u): not written", name,
                static_cast<long long>(size), maxRecordSize);
  failWrite();
}

void EntityStream::refuseIncomplete(const char* name) {
  reportWarning("game/entity/estream", __LINE__, "%s could not be written whole: not written", name);
  failWrite();
}

void EntityStream::failWrite() {
  staging().flush();
  if (output != nullptr) output->setState(Stream::fail);
}

void EntityStream::readTagTable(BIStream& input) {
  tagMap.clear();
  const std::int64_t dataEnd = input.file() != nullptr ? input.file()->size() : -1;
  if (!readBlockHeader(input, dataEnd)) return;
  std::uint32_t count = 0;
  input >> count;
  if (input.failed()) return;

  // The count comes from the file: never walk further than the bytes left
  // could hold, and never past the end of the data.
  const std::int64_t position = input.tell();
  bool cut = false;
  if (dataEnd >= 0 && position >= 0) {
    const std::int64_t fit = std::max<std::int64_t>(dataEnd - position, 0) / smallestRecord;
    cut = count > fit;
    if (cut) count = static_cast<std::uint32_t>(fit);
  }
  // The walk keeps the bytes it reads: the fields decode from them.
  block_.start(input, position, dataEnd);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t length = 0;
    // Names are Strings: the String read's length limit holds for them.
    if (!block_.read(&length, 4)) break;
    if (length > BIStream::maxStringLength) {
      input.setState(Stream::fail);
      break;
    }
    std::int32_t typeAndSize[2] = {0, 0};
    if (!block_.read(tagMap.nameBuffer(length), length) || !block_.read(typeAndSize, sizeof typeAndSize))
      break;
    const std::int64_t sizePosition = block_.position() - 4;
    const auto size = static_cast<std::uint32_t>(typeAndSize[1]);
    const std::int64_t end = sizePosition + 4 + size;
    if (sizePosition > INT32_MAX) {
      input.setState(Stream::fail);
      break;
    }
    tagMap.enter(length, TagEntry{typeAndSize[0], static_cast<std::int32_t>(sizePosition), size});
    if (end > INT32_MAX || (dataEnd >= 0 && end > dataEnd)) {
      // The record runs past the data: the table is cut short here.
      input.setState(Stream::end | Stream::fail);
      break;
    }
    block_.skip(size);
  }
  block_.finish();
  // More records were promised than the data can hold: the walk above read
  // what is there, and the input fails as a read past the end would.
  if (cut) input.setState(Stream::end | Stream::fail);
}

// ---- Markers ----

void EntityStream::group(const char* name) { marker(FieldKind::group, name); }

void EntityStream::classMarker(const char* name) { marker(FieldKind::classMarker, name); }

void EntityStream::marker(FieldKind kind, const char* name) {
  // The placement editor shows no structure.
  if (instanceSelector) return;
  if (mode == StreamMode::describe) {
    FieldDescriptor& descriptor = descriptorAtCounter();
    descriptor.kind = kind;
    descriptor.name = name;
    ++counter;
  } else if (mode == StreamMode::copy) {
    // Numbering agrees between describe and copy.
    ++counter;
  }
}

// ---- Shared field rules ----

bool EntityStream::isSelected(std::int32_t flags) const {
  return (flags & (instanceSelector ? FieldFlags::instance : FieldFlags::classTemplate)) != 0;
}

FieldDescriptor& EntityStream::descriptorAtCounter() {
  // A number below zero cannot name a sheet entry; such a walk still
  // counts but stores nothing.
  static FieldDescriptor discarded;
  if (counter < 0) {
    discarded = FieldDescriptor();
    return discarded;
  }
  descriptors.resize(static_cast<std::size_t>(counter) + 1);
  descriptors[static_cast<std::size_t>(counter)] = FieldDescriptor();
  return descriptors[static_cast<std::size_t>(counter)];
}

EntityStream::RecordView EntityStream::recordPayload(const char* name, StreamType type,
                                                     std::int32_t fixedSize) {
  RecordView view;
  // Most fields have no record: the table answers them before the input
  // is asked.
  const TagEntry* found = tagMap.find(name);
  if (found == nullptr || found->type != static_cast<std::int32_t>(type)) return view;
  if (input == nullptr || input->failed()) return view;
  // The walk read the size word and made sure the record ends within the
  // data.
  view.size = found->size;
  view.end = found->position + 4 + static_cast<std::int32_t>(found->size);
  if ((fixedSize >= 0 && view.size != static_cast<std::uint32_t>(fixedSize)) || view.size > maxRecordSize) {
    input->seek(view.end);
    return view;
  }
  view.data = block_.payload(*found);
  return view;
}
