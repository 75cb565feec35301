// The fields that carry more than a value: nested records.

#include <cstring>

#include "engine/file/string_file.h"
#include "engine/stream/binary_stream.h"
#include "game/entity/estream.h"
#include "game/entity/staged_output.h"

void EntityStream::structField(const char* name, EntityStreamStruct& record, bool hideInEditor) {
  switch (mode) {
    case StreamMode::copy:
    case StreamMode::describe: {
      if (hideInEditor) return;
      EntityStream nested;
      if (mode == StreamMode::copy) {
        nested.copyField(record, targetIndex, counter, source, target, instanceSelector);
      } else {
        nested.describe(record, descriptors, counter, instanceSelector);
        descriptors = std::move(nested.descriptors);
      }
      counter = nested.counter;
      return;
    }
    case StreamMode::read: {
      // The nested block's bytes: none when the record is missing, of
      // another type or above the size limit. Like every text payload they
      // are read as raw bytes bounded by the record, so a nested record of
      // any size a writer wrote reads back; a text whose length runs past
      // the record's end is refused rather than taken from what follows.
      String text;
      const RecordView view = recordPayload(name, StreamType::blob, -1);
      if (view.data != nullptr) {
        Payload payload(view.data, view.size);
        if (!payload.text(text)) text = String();
      }
      StringFile file(text);
      BIStream nestedInput(true, &file);
      EntityStream nested;
      nested.readTagged(record, nestedInput, inlineEntities, skipInstanceFields);
      return;
    }
    case StreamMode::write: {
      StringFile file;
      {
        BOStream nestedOutput(true, &file);
        EntityStream nested;
        nested.writeTagged(record, nestedOutput, inlineEntities);
      }
      const String bytes = file.string();
      const std::uint32_t length = bytes.length();
      StagedOutput& out = staging();
      out.text(name, static_cast<std::uint32_t>(std::strlen(name)));
      out.put(static_cast<std::int32_t>(StreamType::blob));
      out.put(length + 4);
      out.text(bytes.text(), length);
      ++counter;
      return;
    }
    case StreamMode::checksum:
      return;
  }
}
