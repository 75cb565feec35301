#include "game/net/recording.h"

#include <algorithm>
#include <cstring>

#include "engine/file/uncompress_file.h"
#include "engine/report/error_record.h"
#include "engine/stream/binary_header.h"
#include "engine/stream/binary_stream.h"
#include "engine/stream/byte_order.h"

namespace {

// The buffer size every reader of compressed bodies uses.
constexpr std::int32_t bodyBufferSize = 65536;
// The least bytes a frame record takes: its count and its header.
constexpr std::int64_t minFrameRecord = 4 + CommandFrame::headerSize;

// The inflated body, taken in pieces of 64 KB as the records ask for them:
// memory follows what the body really holds, never a length it claims.
class BodyReader {
 public:
  explicit BodyReader(UncompressFile& body) : body_(body), stored_(body.size()) {
    buffer_.resize(bodyBufferSize);
  }

  // Whether n more bytes are there; they are then at data().
  bool need(std::size_t n) {
    if (end_ - start_ >= n) return true;
    if (start_ > 0) {
      std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
      end_ -= start_;
      start_ = 0;
    }
    if (buffer_.size() < n) buffer_.resize(n);
    while (end_ < n) {
      const std::int32_t got = body_.read(buffer_.data() + end_, std::int32_t(buffer_.size() - end_));
      if (got <= 0) return false;
      end_ += std::size_t(got);
    }
    return true;
  }
  const std::uint8_t* data() const { return buffer_.data() + start_; }
  void skip(std::size_t n) {
    start_ += n;
    consumed_ += std::int64_t(n);
  }
  bool readWord(std::uint32_t& value) {
    if (!need(4)) return false;
    value = loadLE32(data());
    skip(4);
    return true;
  }
  // Whether the count fits in what the body says it still holds.
  bool fits(std::int64_t bytes) const { return bytes <= stored_ - consumed_; }
  // Nothing follows, and the stream ended whole.
  bool atCompleteEnd() {
    if (end_ > start_) return false;
    std::uint8_t extra = 0;
    return body_.read(&extra, 1) == 0 && body_.streamComplete();
  }

 private:
  UncompressFile& body_;
  const std::int64_t stored_;
  std::vector<std::uint8_t> buffer_;
  std::size_t start_ = 0;
  std::size_t end_ = 0;
  std::int64_t consumed_ = 0;
};

bool readBlock(BodyReader& in, MessageBytes& block) {
  std::uint32_t length = 0;
  if (!in.readWord(length) || length > Recording::maxBlockBytes || !in.fits(length)) return false;
  block.clear();
  while (block.size() < length) {
    const std::size_t piece = std::min<std::size_t>(bodyBufferSize, length - block.size());
    if (!in.need(piece)) return false;
    block.insert(block.end(), in.data(), in.data() + piece);
    in.skip(piece);
  }
  // Fewer than 4 bytes make no message: the block is just an id of 0.
  if (block.size() < 4) block.assign(4, 0);
  return true;
}

bool readFrame(BodyReader& in, Recording& recording) {
  std::uint32_t n = 0;
  if (!in.readWord(n) || n > std::uint32_t(CommandFrame::maxCommands)) return false;
  const std::size_t length = CommandFrame::headerSize + std::size_t(n) * Command::recordSize;
  if (!in.fits(std::int64_t(length)) || !in.need(length)) return false;
  // The header's own count must be the record's.
  if (loadLE32(in.data() + 12) != n) return false;
  auto frame = CommandFrame::copyOf(in.data(), std::int32_t(length));
  if (!frame) return false;
  in.skip(length);
  recording.frames.push_back(std::move(frame));
  return true;
}

bool readBody(Recording& recording, BodyReader& in) {
  if (!readBlock(in, recording.playerListBlock) || !readBlock(in, recording.startBlock) ||
      !readBlock(in, recording.filesBlock))
    return false;
  std::uint32_t frameCount = 0;
  if (!in.readWord(frameCount) || frameCount > Recording::maxFrames ||
      !in.fits(std::int64_t(frameCount) * minFrameRecord))
    return false;
  // Bounded by the body's stated size just above, and by a reasonable
  // game's length, so a lying size reserves little.
  recording.frames.reserve(std::min<std::uint32_t>(frameCount, 1u << 16));
  for (std::uint32_t i = 0; i < frameCount; ++i)
    if (!readFrame(in, recording)) return false;
  // Nothing may follow the frames, and the stream must end whole: a body
  // cut inside its checksum delivers every byte of its data too.
  return in.atCompleteEnd();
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
    reportWarning("recording", __LINE__, "not a recording: tag \"%s\" version %d", header.tag.text(),
                  header.version);
    in.setState(Stream::fail);
    return;
  }
  UncompressFile body;
  bool read = false;
  // The size the body states bounds every record read from it; one past
  // the budget (or past what an int holds) is refused before any is read.
  if (body.open(in.file(), bodyBufferSize) && body.size() >= 0 &&
      std::uint32_t(body.size()) <= Recording::maxBodyBytes) {
    BodyReader reader(body);
    read = readBody(recording, reader);
  }
  if (!read) {
    reportWarning("recording", __LINE__,
                  "damaged recording: its body is cut, broken, larger than a recording may be or holds "
                  "more than it has");
    recording.clear();
    in.setState(Stream::fail);
  }
}
