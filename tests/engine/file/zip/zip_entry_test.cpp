// Opening archive entries: local header tests, methods, modes, the refusal
// of entries that reach past their archive, and entries of archives whose
// mapping failed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/file/zip/zip_file_device.h"
#include "tests/engine/file/zip/zip_test_fixture.h"

namespace zip_test {
namespace {

class ZipEntryOpen : public ::testing::TestWithParam<ArchiveKind>, public ArchiveFixture {};

INSTANTIATE_TEST_SUITE_P(Kinds, ZipEntryOpen, ::testing::Values(ArchiveKind::mapped, ArchiveKind::buffered),
                         [](const auto& info) { return std::string(kindName(info.param)); });

std::string pattern(std::size_t n) {
  std::string s(n, 0);
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return s;
}

TEST_P(ZipEntryOpen, StoredAndDeflatedEntriesReadBack) {
  struct Case {
    const char* name;
    std::string content;
    std::uint16_t method;
    bool dataDescriptor;
    const char* mappedClass;
    const char* bufferedClass;
  };
  const Case cases[] = {
      {"stored.bin", pattern(10000), 0, false, "RamFile", "BufferedFile"},
      {"deflated.bin", pattern(200000), 8, false, "UnzipFile", "UnzipFile"},
      {"empty-stored", "", 0, false, "RamFile", "BufferedFile"},
      {"empty-deflated", "", 8, false, "UnzipFile", "UnzipFile"},
      {"descriptor-deflated", pattern(5000), 8, true, "UnzipFile", "UnzipFile"},
      {"descriptor-stored", pattern(64), 0, true, "RamFile", "BufferedFile"},
  };
  Writer writer;
  for (const Case& c : cases) {
    Entry& e = writer.add(c.name, c.content, c.method);
    e.dataDescriptor = c.dataDescriptor;
  }
  Held<ZipFileDevice> device(mount({writer.bytes()}, GetParam()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Held<File> file(device->open(c.name, 1));
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->className() == (GetParam() == ArchiveKind::mapped ? c.mappedClass : c.bufferedClass));
    EXPECT_EQ(file->size(), static_cast<std::int32_t>(c.content.size()));
    EXPECT_EQ(readAll(file.get(), 4097), c.content);
    EXPECT_EQ(file->tell(), static_cast<std::int32_t>(c.content.size()));
    char byte;
    EXPECT_EQ(file->read(&byte, 1), 0);  // nothing after the end
    EXPECT_EQ(file->write("x", 1), -1);  // entries are read-only
  }
}

TEST_P(ZipEntryOpen, Modes) {
  struct Case {
    std::uint32_t mode;
    bool opens;
  };
  const Case cases[] = {{1, true},  {9, true},  {0, false}, {2, false},  {3, false},
                        {4, false}, {6, false}, {8, false}, {10, false}, {11, false}};
  Writer writer;
  writer.add("a.txt", "alpha");
  Held<ZipFileDevice> device(mount({writer.bytes()}, GetParam()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Held<File> file(device->open("a.txt", c.mode));
    EXPECT_EQ(static_cast<bool>(file), c.opens);
  }
}

TEST_P(ZipEntryOpen, LocalHeaderMismatchRefusesEveryTime) {
  struct Case {
    const char* name;
    void (*damage)(Entry&);
    bool opens;
  };
  const Case cases[] = {
      {"signature", [](Entry& e) { e.localSignature = 0x04034b51; }, false},
      {"method", [](Entry& e) { e.localMethod = 0; }, false},
      {"crc", [](Entry& e) { e.localCrc = 1; }, false},
      {"compressed size", [](Entry& e) { e.localCompressedSize = 3; }, false},
      {"uncompressed size", [](Entry& e) { e.localUncompressedSize = 3; }, false},
      {"name length", [](Entry& e) { e.localName = "a.tx"; }, false},
      {"offset off by one", [](Entry& e) { e.localOffsetDelta = 1; }, false},
      {"offset past the archive", [](Entry& e) { e.localOffsetDelta = 1000000; }, false},
      {"offset far past any int", [](Entry& e) { e.localOffsetDelta = 0xF0000000; }, false},
      {"different name of the same length", [](Entry& e) { e.localName = "b.txt"; }, true},
      {"descriptor flag switches off the size tests",
       [](Entry& e) {
         e.dataDescriptor = true;
         e.localCrc = 5;
         e.localCompressedSize = 6;
         e.localUncompressedSize = 7;
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Writer writer;
    c.damage(writer.add("a.txt", "the entry under test"));
    writer.add("other.txt", "unaffected", 0);
    Held<ZipFileDevice> device(mount({writer.bytes()}, GetParam()));
    for (int attempt = 0; attempt < 2; ++attempt) {
      Held<File> file(device->open("a.txt", 1));
      EXPECT_EQ(static_cast<bool>(file), c.opens);
      if (file) {
        EXPECT_EQ(readAll(file.get()), "the entry under test");
      }
    }
    EXPECT_EQ(device->find("a.txt")->dataOffset, c.opens ? device->find("a.txt")->dataOffset : -1);
    Held<File> other(device->open("other.txt", 1));
    ASSERT_TRUE(other);
    EXPECT_EQ(readAll(other.get()), "unaffected");
  }
}

TEST_P(ZipEntryOpen, OnlyStoredAndDeflatedMethods) {
  const std::uint16_t methods[] = {12, 1, 9, 14, 99};
  for (std::uint16_t method : methods) {
    SCOPED_TRACE(method);
    Writer writer;
    writer.add("packed.bin", "bytes of another method", method);
    Held<ZipFileDevice> device(mount({writer.bytes()}, GetParam()));
    ASSERT_NE(device->find("packed.bin"), nullptr);
    EXPECT_EQ(device->open("packed.bin", 1), nullptr);
    EXPECT_EQ(device->open("packed.bin", 1), nullptr);
  }
}

TEST_P(ZipEntryOpen, DataOffsetIsCachedAfterTheFirstOpen) {
  Writer writer;
  writer.add("a.txt", "alpha", 0).localExtraLength = 0;
  writer.add("b.txt", "beta", 8);
  Held<ZipFileDevice> device(mount({writer.bytes()}, GetParam()));
  EXPECT_EQ(device->find("a.txt")->dataOffset, 0);
  Held<File> a(device->open("a.txt", 1));
  // Local header 30 bytes and the 5-byte name in front of the data.
  EXPECT_EQ(device->find("a.txt")->dataOffset, 35);
  EXPECT_EQ(device->find("a.txt")->localHeaderOffset, 0);
}

// Entries whose declared data reaches past their archive are refused with a
// warning: the archive's numbers are never trusted to stay inside the bytes.
TEST_P(ZipEntryOpen, EntriesReachingPastTheArchiveAreRefused) {
  struct Case {
    const char* name;
    void (*make)(Writer&);
  };
  const Case cases[] = {
      {"stored size past the end",
       [](Writer& w) {
         Entry& e = w.add("x", "0123456789", 0);
         e.centralCompressedSize = e.localCompressedSize = 5000;
         e.centralUncompressedSize = e.localUncompressedSize = 5000;
       }},
      {"stored sizes disagree",
       [](Writer& w) {
         Entry& e = w.add("x", "0123456789", 0);
         e.centralUncompressedSize = e.localUncompressedSize = 20;
       }},
      {"deflated compressed size past the end",
       [](Writer& w) {
         Entry& e = w.add("x", pattern(3000), 8);
         e.centralCompressedSize = e.localCompressedSize = 100000;
       }},
      {"size above the largest int",
       [](Writer& w) {
         Entry& e = w.add("x", pattern(300), 8);
         e.centralUncompressedSize = e.localUncompressedSize = 0x80000000u;
       }},
      {"stored size above the largest int",
       [](Writer& w) {
         Entry& e = w.add("x", "abc", 0);
         e.centralCompressedSize = e.localCompressedSize = 0xFFFFFFFFu;
         e.centralUncompressedSize = e.localUncompressedSize = 0xFFFFFFFFu;
       }},
      {"data offset past the end", [](Writer& w) { w.add("x", "abc", 0).localExtraLength = 60000; }},
      // Deflate unpacks at most about 1032 bytes from each of its own.
      {"deflated size beyond what its bytes can unpack",
       [](Writer& w) {
         Entry& e = w.add("x", pattern(300), 8);
         e.centralUncompressedSize = e.localUncompressedSize = 0x7FFFFFF0u;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Writer writer;
    c.make(writer);
    writer.add("y", "fine", 0);
    Held<ZipFileDevice> device(mount({writer.bytes()}, GetParam()));
    WarningCapture warnings;
    EXPECT_EQ(device->open("x", 1), nullptr);
    EXPECT_EQ(device->open("x", 1), nullptr);
    ASSERT_EQ(warnings.texts().size(), 1u);  // reported once, then remembered
    EXPECT_NE(warnings.texts()[0].find("zip_file_device("), std::string::npos);
    EXPECT_NE(warnings.texts()[0].find(" x "), std::string::npos);
    Held<File> y(device->open("y", 1));
    ASSERT_TRUE(y);
    EXPECT_EQ(readAll(y.get()), "fine");
  }
}

// The most compressible content there is, a long run of one byte, stays
// inside the bound the device sets on a deflated entry's stated size.
TEST_P(ZipEntryOpen, HighestDeflateRatioIsServed) {
  const std::string content(20 << 20, '\0');
  Writer writer;
  writer.add("zeros", content, 8);
  Held<ZipFileDevice> device(mount({writer.bytes()}, GetParam()));
  WarningCapture warnings;
  Held<File> x(device->open("zeros", 1));
  ASSERT_TRUE(x);
  EXPECT_EQ(x->size(), static_cast<std::int32_t>(content.size()));
  EXPECT_TRUE(warnings.texts().empty());
}

// The inflater sees the entry's compressed bytes and not one more: a
// compressed size that stops short of the real stream cuts the output.
TEST_P(ZipEntryOpen, InflaterSeesOnlyTheCompressedBytes) {
  const std::string content = pattern(50000);
  const std::size_t packed = rawDeflate(toBytes(content)).size();
  Writer writer;
  Entry& e = writer.add("x", content, 8);
  e.centralCompressedSize = e.localCompressedSize = static_cast<std::uint32_t>(packed / 2);
  writer.add("y", content, 8);  // a valid stream right after the short one
  Held<ZipFileDevice> device(mount({writer.bytes()}, GetParam()));
  Held<File> x(device->open("x", 1));
  ASSERT_TRUE(x);
  const std::string got = readAll(x.get());
  EXPECT_LT(got.size(), content.size());
  EXPECT_EQ(got, content.substr(0, got.size()));
}

// A stream that unpacks to more than the entry's stated size gives no byte
// past the stated size: the bytes up to it read, the read that reaches it
// fails.
TEST_P(ZipEntryOpen, OutputStopsAtTheStatedSize) {
  const std::string content = pattern(9000);
  Writer writer;
  Entry& e = writer.add("x", content, 8);
  e.centralUncompressedSize = e.localUncompressedSize = 1000;
  Held<ZipFileDevice> device(mount({writer.bytes()}, GetParam()));
  Held<File> x(device->open("x", 1));
  ASSERT_TRUE(x);
  WarningCapture warnings;
  std::vector<char> buffer(2000);
  ASSERT_EQ(x->read(buffer.data(), 999), 999);
  EXPECT_EQ(std::string(buffer.data(), 999), content.substr(0, 999));
  EXPECT_EQ(x->read(buffer.data(), 2000), -1);
  EXPECT_EQ(x->tell(), 1000);
  EXPECT_EQ(warnings.count(), 1u);
}

// An entry read to its end (in any pieces) must unpack to exactly its stated
// size, with the CRC-32 its headers state: a damaged one fails the read that
// reaches its end, with a warning naming the entry and its archive. A seek
// that skips to the end checks the size only; reads that stop short of the
// end are served as they were.
TEST_P(ZipEntryOpen, EntryProducedToItsEndIsChecked) {
  const std::string content = pattern(9000);
  struct Case {
    const char* name;
    void (*damage)(Entry&);
    const char* warning;  // null: intact
    bool sizeWrong = false;
  };
  const Case cases[] = {
      {"intact", [](Entry&) {}, nullptr},
      {"intact, sizes after the data", [](Entry& e) { e.dataDescriptor = true; }, nullptr},
      {"both headers one byte short",
       [](Entry& e) { e.centralUncompressedSize = e.localUncompressedSize = 8999; },
       "more than its 8999 bytes", true},
      {"both headers one byte long",
       [](Entry& e) { e.centralUncompressedSize = e.localUncompressedSize = 9001; },
       "ends after 9000 of its 9001 bytes", true},
      {"both CRCs wrong", [](Entry& e) { e.centralCrc = e.localCrc = crcOf(e.data) ^ 0x100u; }, "CRC-32"},
      {"CRC after the data wrong",
       [](Entry& e) {
         e.dataDescriptor = true;
         e.centralCrc = crcOf(e.data) + 1;
       },
       "CRC-32"},
  };
  const std::int32_t pieces[] = {1, 4096, 9000, 20000};
  for (const Case& c : cases) {
    Writer writer;
    c.damage(writer.add("Maps/Tiles.bin", content, 8));
    const Bytes bytes = writer.bytes();
    Held<ZipFileDevice> device(mountNamed(bytes, GetParam(), "data/", "pack.kez"));
    auto expectOutcome = [&](bool failed, const WarningCapture& warnings, bool crcChecked = true) {
      if (c.warning == nullptr || (!crcChecked && !c.sizeWrong)) {
        EXPECT_FALSE(failed);
        EXPECT_TRUE(warnings.empty()) << warnings.last();
        return;
      }
      EXPECT_TRUE(failed);
      ASSERT_EQ(warnings.count(), 1u);
      EXPECT_NE(warnings.last().find(c.warning), std::string::npos) << warnings.last();
      EXPECT_NE(warnings.last().find("maps/tiles.bin in data/pack.kez"), std::string::npos)
          << warnings.last();
    };
    for (std::int32_t piece : pieces) {
      SCOPED_TRACE(testing::Message() << c.name << ", in pieces of " << piece);
      Held<File> file(device->open("maps/tiles.bin", 1));
      ASSERT_TRUE(file);
      WarningCapture warnings;
      std::string got;
      std::vector<char> buffer(static_cast<std::size_t>(piece));
      bool failed = false;
      for (;;) {
        const std::int32_t n = file->read(buffer.data(), piece);
        failed = n < 0;
        if (n <= 0) break;
        got.append(buffer.data(), static_cast<std::size_t>(n));
      }
      expectOutcome(failed, warnings);
      EXPECT_EQ(got, content.substr(0, got.size()));
      if (c.warning == nullptr) {
        EXPECT_EQ(got, content);
      }
      // Once failed, it stays failed; a seek back reads it again.
      char byte;
      if (failed) {
        EXPECT_EQ(file->read(&byte, 1), -1);
      }
      EXPECT_EQ(file->seek(100), 100);
      ASSERT_EQ(file->read(&byte, 1), 1);
      EXPECT_EQ(byte, content[100]);
    }
    {
      SCOPED_TRACE(testing::Message() << c.name << ", skipped to its end");
      Held<File> file(device->open("maps/tiles.bin", 1));
      ASSERT_TRUE(file);
      WarningCapture warnings;
      const std::int32_t end = file->size();
      EXPECT_EQ(file->seek(end), std::min(end, 9000));
      char byte;
      expectOutcome(file->read(&byte, 1) < 0, warnings, false);
    }
    {
      SCOPED_TRACE(testing::Message() << c.name << ", only its start read");
      Held<File> file(device->open("maps/tiles.bin", 1));
      ASSERT_TRUE(file);
      WarningCapture warnings;
      char start[100];
      ASSERT_EQ(file->read(start, 100), 100);
      EXPECT_EQ(std::string(start, 100), content.substr(0, 100));
      EXPECT_TRUE(warnings.empty());
    }
  }
}

// Deflate data that cannot be unpacked fails the read with a warning naming
// the entry and its archive, as the checks at an entry's end do; the reads
// and skips after it fail without another.
TEST_P(ZipEntryOpen, CorruptDeflateDataAnswersMinusOne) {
  const std::string content = pattern(20000);
  Bytes bytes;
  {
    Writer writer;
    writer.add("x", content, 8);
    bytes = writer.bytes();
  }
  // 0xFF as the first block header is a reserved block type.
  bytes[30 + 1] = 0xFF;
  Held<ZipFileDevice> device(mountNamed(bytes, GetParam(), "data/", "pack.kez"));
  for (bool skipFirst : {false, true}) {
    SCOPED_TRACE(skipFirst ? "skipped to" : "read");
    Held<File> x(device->open("x", 1));
    ASSERT_TRUE(x);
    WarningCapture warnings;
    char buffer[100];
    if (skipFirst) {
      EXPECT_EQ(x->seek(5000), 0);
    } else {
      EXPECT_EQ(x->read(buffer, 100), -1);
    }
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_NE(warnings.last().find("x in data/pack.kez"), std::string::npos) << warnings.last();
    EXPECT_EQ(x->read(buffer, 100), -1);
    EXPECT_EQ(x->seek(50), 0);
    EXPECT_EQ(warnings.count(), 1u);
  }
}

// Entries of an archive whose mapping failed share the archive; each is a
// window of exactly its own bytes.
TEST(ZipBufferedArchive, EntriesAreWindowsOfTheirOwnBytes) {
  ArchiveFixture fixture;
  Writer writer;
  writer.add("a.txt", std::string(5000, 'a'), 0);
  writer.add("b.txt", std::string(7000, 'b'), 0);
  writer.add("c.txt", pattern(30000), 8);
  Held<ZipFileDevice> device(fixture.mount({writer.bytes()}, ArchiveKind::buffered));
  Held<File> a(device->open("a.txt", 1));
  Held<File> b(device->open("b.txt", 1));
  Held<File> c(device->open("c.txt", 1));
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->size(), 5000);
  EXPECT_EQ(a->seekFromEnd(0), 5000);
  EXPECT_EQ(a->seek(0), 0);
  // Reads taken in turns from entries of the one archive.
  std::string fromA, fromB, fromC;
  char buffer[1000];
  for (int i = 0; i < 40; ++i) {
    std::int32_t n = a->read(buffer, 333);
    if (n > 0) fromA.append(buffer, static_cast<std::size_t>(n));
    n = b->read(buffer, 777);
    if (n > 0) fromB.append(buffer, static_cast<std::size_t>(n));
    n = c->read(buffer, 999);
    if (n > 0) fromC.append(buffer, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(fromA, std::string(5000, 'a'));
  EXPECT_EQ(fromB, std::string(7000, 'b'));
  EXPECT_EQ(fromC, pattern(30000));
  a->seek(5001);
  EXPECT_EQ(a->read(buffer, 10), 0);
  EXPECT_EQ(a->seek(4998), 4998);
  EXPECT_EQ(readAll(a.get()), "aa");
}

TEST(ZipMappedArchive, EntriesOutliveTheDevice) {
  ArchiveFixture fixture;
  Writer writer;
  writer.add("s.txt", "stored survives", 0);
  writer.add("d.txt", "deflated survives", 8);
  auto* device = fixture.mount({writer.bytes()}, ArchiveKind::mapped);
  Held<File> s(device->open("s.txt", 1));
  Held<File> d(device->open("d.txt", 1));
  device->release();
  ASSERT_TRUE(s && d);
  EXPECT_EQ(readAll(s.get()), "stored survives");
  EXPECT_EQ(readAll(d.get()), "deflated survives");
}

}  // namespace
}  // namespace zip_test
