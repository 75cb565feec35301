// The speech node section "<speech_node>".

#include "game/world/speech_records.h"

#include "engine/report/error_record.h"
#include "engine/stream/binary_header.h"
#include "engine/stream/binary_stream.h"

bool SpeechNode::write(BOStream& output) const {
  BinaryHeader(tag, version).write(output);
  output << type << name;
  for (int i = 0; i < lineCount; ++i) output << lineKeys[i] << lineEvents[i];
  output << event;
  return !output.failed();
}

bool SpeechNode::read(BIStream& input) {
  BinaryHeader header;
  header.read(input);
  if (!(header.tag == tag)) {
    reportWarning("world-speech", __LINE__, "invalid speech node");
    return false;
  }
  input >> type >> name;
  event = String();
  for (int i = 0; i < lineCount; ++i) {
    input >> lineKeys[i] >> lineEvents[i];
    // Version 2 gave every line a node event of its own; the last one read
    // is the one that stays.
    if (header.version == 2) input >> event;
  }
  if (header.version >= 3) input >> event;
  return !input.failed();
}
