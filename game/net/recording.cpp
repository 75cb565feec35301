#include "game/net/recording.h"

#include <algorithm>

#include "engine/file/uncompress_file.h"
#include "engine/report/error_record.h"
#include "engine/stream/binary_header.h"
#include "engine/stream/binary_stream.h"

namespace {

// The buffer size every reader of compressed bodies uses.
constexpr std::int32_t bodyBufferSize = 65536;
// A block is read in pieces of this size, so that a length larger than
// the body never becomes one large allocation.
constexpr std::uint32_t readPiece = 65536;
// The least bytes a frame record takes: its count and its header.
constexpr std::int64_t minFrameRecord = 4 + CommandFrame::headerSize;

// Whether the count fits in what the body still holds.
bool fitsBytesLeft(BIStream& in, std::int64_t bytes) {
  const std::int64_t left = in.bytesLeft();
  return left < 0 || bytes <= left;
}

bool readBlock(BIStream& in, MessageBytes& block) {
  std::uint32_t length = 0;
  in >> length;
  if (in.failed() || !fitsBytesLeft(in, length)) return false;
  block.clear();
  while (block.size() < length) {
    const std::uint32_t piece = std::min<std::uint32_t>(readPiece, length - std::uint32_t(block.size()));
    const std::size_t at = block.size();
    block.resize(at + piece);
    in.read(block.data() + at, std::int32_t(piece));
    if (in.failed()) return false;
  }
  // Fewer than 4 bytes make no message: the block is just an id of 0.
  if (block.size() < 4) block.assign(4, 0);
  return true;
}

bool readBody(Recording& recording, BIStream& in) {
  if (!readBlock(in, recording.playerListBlock) || !readBlock(in, recording.startBlock) ||
      !readBlock(in, recording.filesBlock))
    return false;
  std::uint32_t frameCount = 0;
  in >> frameCount;
  if (in.failed() || !fitsBytesLeft(in, std::int64_t(frameCount) * minFrameRecord)) return false;
  for (std::uint32_t i = 0; i < frameCount; ++i) {
    auto frame = std::make_unique<CommandFrame>();
    if (!frame->read(in)) return false;
    recording.frames.push_back(std::move(frame));
  }
  return true;
}

}  // namespace

void Recording::clear() {
  frames.clear();
  playerListBlock.clear();
  startBlock.clear();
  filesBlock.clear();
}

void readRecording(Recording& recording, BIStream& in) {
  recording.clear();
  BinaryHeader header;
  header.read(in);
  if (in.failed() || !(header.tag == Recording::tag) || header.version != Recording::version) {
    reportWarning("recording", __LINE__, "not a recording: tag \"%s\" version %d", header.tag.text(), header.version);
    in.setState(Stream::fail);
    return;
  }
  UncompressFile body;
  bool read = false;
  if (body.open(in.file(), bodyBufferSize)) {
    BIStream bodyIn(true, &body);
    read = readBody(recording, bodyIn);
    // Nothing may follow the frames, and the stream must end whole: a body
    // cut inside its checksum delivers every byte of its data too.
    std::uint8_t extra = 0;
    read = read && body.read(&extra, 1) == 0 && body.streamComplete();
  }
  if (!read) {
    reportWarning("recording", __LINE__, "damaged recording: its body is cut, broken or holds more than it has");
    recording.clear();
    in.setState(Stream::fail);
  }
}
