#pragma once
// Builds zip archives in memory for the archive device's tests and
// benchmarks: stored and deflated entries, data descriptors, comments, a
// prepended stub, and every header field open to deliberate damage.

#include <zlib.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zip_test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes toBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Raw deflate (no zlib wrapper), as zip entries hold it.
inline Bytes rawDeflate(const Bytes& data, int level = 6) {
  z_stream s{};
  if (deflateInit2(&s, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflate");
  Bytes out(deflateBound(&s, static_cast<uLong>(data.size())) + 16);
  s.next_in = const_cast<Bytef*>(data.data());
  s.avail_in = static_cast<uInt>(data.size());
  s.next_out = out.data();
  s.avail_out = static_cast<uInt>(out.size());
  if (deflate(&s, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

inline std::uint32_t crcOf(const Bytes& data) {
  return static_cast<std::uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
}

// One entry. The optional fields override what the writer would put in the
// central or local header.
struct Entry {
  std::string name;
  Bytes data;                   // uncompressed content
  std::uint16_t method = 8;     // 0 stores, 8 deflates, anything else stores the bytes as they are
  bool dataDescriptor = false;  // flag bit 3: sizes and CRC after the data, zero in the local header

  std::optional<std::string> localName;
  std::optional<std::uint16_t> localMethod;
  std::optional<std::uint32_t> centralSignature;
  std::optional<std::uint32_t> localSignature;
  std::optional<std::uint32_t> centralCrc, localCrc;
  std::optional<std::uint32_t> centralCompressedSize, localCompressedSize;
  std::optional<std::uint32_t> centralUncompressedSize, localUncompressedSize;
  std::optional<std::uint16_t> localExtraLength;  // declared only; no bytes written
  std::optional<std::int64_t> localOffsetDelta;   // added to the central header's offset
  std::uint16_t centralExtraLength = 0;           // bytes written after the name
  std::string centralComment;
};

struct EndRecordFields {
  std::optional<std::uint16_t> diskNumber, centralDisk, diskEntries, totalEntries;
  std::optional<std::uint32_t> centralSize, centralOffset;
};

class Writer {
 public:
  Entry& add(const std::string& name, const std::string& data, std::uint16_t method = 8) {
    entries_.push_back(Entry{});
    entries_.back().name = name;
    entries_.back().data = toBytes(data);
    entries_.back().method = method;
    return entries_.back();
  }
  Entry& add(const Entry& entry) {
    entries_.push_back(entry);
    return entries_.back();
  }
  Writer& comment(std::string text) {
    comment_ = std::move(text);
    return *this;
  }
  // Bytes in front of the archive; the archive's own offsets do not count them.
  Writer& stub(Bytes bytes) {
    stub_ = std::move(bytes);
    return *this;
  }
  EndRecordFields& end() { return end_; }

  Bytes bytes() const {
    Bytes out = stub_;
    const std::size_t base = stub_.size();
    std::vector<std::uint32_t> offsets;
    std::vector<Bytes> packed;
    for (const Entry& e : entries_) {
      Bytes body = e.method == 8 ? rawDeflate(e.data) : e.data;
      const std::uint32_t crc = crcOf(e.data);
      const auto csize = static_cast<std::uint32_t>(body.size());
      const auto usize = static_cast<std::uint32_t>(e.data.size());
      offsets.push_back(static_cast<std::uint32_t>(static_cast<std::int64_t>(out.size() - base) +
                                                   e.localOffsetDelta.value_or(0)));
      const std::string& localName = e.localName ? *e.localName : e.name;
      u32(out, e.localSignature.value_or(0x04034b50));
      u16(out, 20);
      u16(out, e.dataDescriptor ? 8 : 0);
      u16(out, e.localMethod.value_or(e.method));
      u32(out, 0x21210000);  // time and date
      u32(out, e.localCrc.value_or(e.dataDescriptor ? 0 : crc));
      u32(out, e.localCompressedSize.value_or(e.dataDescriptor ? 0 : csize));
      u32(out, e.localUncompressedSize.value_or(e.dataDescriptor ? 0 : usize));
      u16(out, static_cast<std::uint16_t>(localName.size()));
      u16(out, e.localExtraLength.value_or(0));
      out.insert(out.end(), localName.begin(), localName.end());
      out.insert(out.end(), body.begin(), body.end());
      if (e.dataDescriptor) {
        u32(out, 0x08074b50);
        u32(out, crc);
        u32(out, csize);
        u32(out, usize);
      }
      packed.push_back(std::move(body));
    }
    const std::size_t centralStart = out.size();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const Entry& e = entries_[i];
      u32(out, e.centralSignature.value_or(0x02014b50));
      u16(out, 20);  // made by
      u16(out, 20);  // needed
      u16(out, e.dataDescriptor ? 8 : 0);
      u16(out, e.method);
      u16(out, 0x0000);
      u16(out, 0x2121);
      u32(out, e.centralCrc.value_or(crcOf(e.data)));
      u32(out, e.centralCompressedSize.value_or(static_cast<std::uint32_t>(packed[i].size())));
      u32(out, e.centralUncompressedSize.value_or(static_cast<std::uint32_t>(e.data.size())));
      u16(out, static_cast<std::uint16_t>(e.name.size()));
      u16(out, e.centralExtraLength);
      u16(out, static_cast<std::uint16_t>(e.centralComment.size()));
      u16(out, 0);
      u16(out, 0);
      u32(out, 0);
      u32(out, offsets[i]);
      out.insert(out.end(), e.name.begin(), e.name.end());
      out.insert(out.end(), e.centralExtraLength, 0xEE);
      out.insert(out.end(), e.centralComment.begin(), e.centralComment.end());
    }
    const std::size_t centralEnd = out.size();
    const auto count = static_cast<std::uint16_t>(entries_.size());
    u32(out, 0x06054b50);
    u16(out, end_.diskNumber.value_or(0));
    u16(out, end_.centralDisk.value_or(0));
    u16(out, end_.diskEntries.value_or(count));
    u16(out, end_.totalEntries.value_or(count));
    u32(out, end_.centralSize.value_or(static_cast<std::uint32_t>(centralEnd - centralStart)));
    u32(out, end_.centralOffset.value_or(static_cast<std::uint32_t>(centralStart - base)));
    u16(out, static_cast<std::uint16_t>(comment_.size()));
    out.insert(out.end(), comment_.begin(), comment_.end());
    return out;
  }

  static void u16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  static void u32(Bytes& out, std::uint32_t v) {
    u16(out, static_cast<std::uint16_t>(v));
    u16(out, static_cast<std::uint16_t>(v >> 16));
  }

 private:
  // A deque keeps the references add returns valid across later adds.
  std::deque<Entry> entries_;
  std::string comment_;
  Bytes stub_;
  EndRecordFields end_;
};

}  // namespace zip_test
