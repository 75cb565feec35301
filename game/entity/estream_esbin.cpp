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
  const EntityStream::RecordView record = stream.recordPayload(esbinName, StreamType::blob, -1);
  if (record.data == nullptr) return String();
  // Bytes kept even when they end short of the record; a length past the
  // record's end would take what follows as extra data, so nothing is
  // taken then.
  Payload payload(record.data, record.size);
  String extra;
  return payload.text(extra) ? extra : String();
}

}  // namespace

void writeEsbinChunk(EntityStream& stream, EntityStreamStruct& record) {
  // A file of the call's own: whoever made it holds its first reference,
  // and the stream over it gives back the one it took.
  StringFile file;
  bool complete = true;
  {
    BOStream extra(true, &file);
    record.writeExtra(extra);
    complete = !extra.failed();
  }
  const String bytes = file.string();
  const std::uint32_t length = bytes.length();
  StagedOutput& output = stream.staging();
  output.text(esbinName, 5);
  output.put(static_cast<std::int32_t>(StreamType::blob));
  const std::int64_t sizeAt = output.count();
  output.put(length + 4);
  output.text(bytes.text(), length);
  ++stream.counter;
  stream.recordWritten(esbinName, 5, StreamType::blob, sizeAt);
  // A write the record's own stream refused (a String longer than a read
  // takes) is missing from these bytes: the record would read back without
  // it, so the write fails rather than answer a block that is not the
  // record.
  if (!complete) stream.refuseIncomplete(esbinName);
}

void readEsbinChunk(EntityStream& stream, EntityStreamStruct& record) {
  // The record reads from a file of its own, from its start, whatever is
  // found; without a record it reads an empty one.
  StringFile file(readEsbinBytes(stream));
  BIStream extra(true, &file);
  record.readExtra(extra);
}
