// The extra-data record "esbin": the bytes a record writes for itself
// beside its named fields, carried as the last record of its block.

#include "engine/file/string_file.h"
#include "engine/stream/binary_stream.h"
#include "game/entity/estream.h"
#include "game/entity/staged_output.h"

namespace {

const char* const esbinName = "esbin";

// The bytes of the "esbin" record in the stream's tag map, or none. Like
// every text payload they are read as raw bytes bounded by the record, so
// extra data of any size up to the record limit reads back.
String readEsbinBytes(EntityStream& stream) {
  BIStream* input = stream.input;
  if (input == nullptr || input->failed()) return String();
  const TagEntry* found = stream.tagMap.find(esbinName);
  if (found == nullptr || found->type != static_cast<std::int32_t>(StreamType::blob)) return String();
  // The table walk made sure the record ends within the data.
  const std::int32_t end = found->position + 4 + static_cast<std::int32_t>(found->size);
  String bytes;
  if (found->size <= EntityStream::maxRecordSize && found->size >= 4) {
    input->seek(found->position + 4);
    std::uint32_t length = 0;
    *input >> length;
    // A length past the record's end would take the bytes of what follows
    // as extra data: nothing is taken then.
    if (!input->failed() && length > 0 && length <= found->size - 4) {
      bytes = String::allocateFilled(length, 0);
      input->read(bytes.writableText(), static_cast<std::int32_t>(length));
      if (input->failed()) bytes = String();
    }
  }
  if (!input->failed() && input->tell() != end) input->seek(end);
  return bytes;
}

}  // namespace

void writeEsbinChunk(EntityStream& stream, EntityStreamStruct& record) {
  // A file of the call's own: whoever made it holds its first reference,
  // and the stream over it gives back the one it took.
  StringFile file;
  {
    BOStream extra(true, &file);
    record.writeExtra(extra);
  }
  const String bytes = file.string();
  StagedOutput& output = stream.staging();
  output.text(esbinName, 5);
  output.put(static_cast<std::int32_t>(StreamType::blob));
  output.put(bytes.length() + 4);
  output.text(bytes);
  ++stream.counter;
}

void readEsbinChunk(EntityStream& stream, EntityStreamStruct& record) {
  // The record reads from a file of its own, from its start, whatever is
  // found; without a record it reads an empty one.
  StringFile file(readEsbinBytes(stream));
  BIStream extra(true, &file);
  record.readExtra(extra);
}
