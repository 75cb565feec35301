// The archive device's reading of end records and central directories, and
// its table of names.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/file/zip/zip_file_device.h"
#include "tests/engine/file/zip/zip_test_fixture.h"

namespace zip_test {
namespace {

// Each TEST_P below runs once per ArchiveKind, passing GetParam() on, so mapped and buffered
// archives have to meet the same expectations.
class ZipDirectory : public ::testing::TestWithParam<ArchiveKind>, public ArchiveFixture {};

INSTANTIATE_TEST_SUITE_P(Kinds, ZipDirectory, ::testing::Values(ArchiveKind::mapped, ArchiveKind::buffered),
                         [](const auto& info) { return std::string(kindName(info.param)); });

// The end record's signature in file order, which is 0x06054b50 read as a little-endian number.
const Bytes endSignature = {0x50, 0x4B, 0x05, 0x06};

// The answer is an offset, and 0 also stands for "not found", so a signature at 0 gives the same
// answer as none. A null archive answers -1.
TEST_P(ZipDirectory, FindEndRecord) {
  struct Case {
    const char* name;
    std::size_t size;
    std::vector<std::size_t> signatures;  // where the four signature bytes go
    std::int32_t expected;
  };
  // The search window is the last 65535 bytes: in a file of 70000 it begins at 4465, so a
  // signature there is found and one at 4464 is not. Place 2996 of 3000 leaves room for just the 4
  // signature bytes, so the search does not ask for a whole 22-byte record.
  const Case cases[] = {
      {"empty file", 0, {}, 0},
      {"no signature", 5000, {}, 0},
      {"signature at 0 only", 22, {0}, 0},
      {"signature at 0 in a longer file", 3000, {0}, 0},
      {"nearest the end wins", 3000, {100, 2000}, 2000},
      {"last possible place", 3000, {2996}, 2996},
      {"across the first block boundary", 3000, {1970}, 1970},
      {"across the second block boundary", 3000, {946}, 946},
      {"first byte of the window", 70000, {70000 - 65535}, 70000 - 65535},
      {"one byte before the window", 70000, {70000 - 65536}, 0},
      {"beyond the window, nearer one inside", 70000, {10, 60000}, 60000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The filler 0x11 is none of the signature's bytes, so only the planted copies can match.
    Bytes bytes(c.size, 0x11);
    for (std::size_t at : c.signatures)
      std::copy(endSignature.begin(), endSignature.end(), bytes.begin() + at);
    Held<File> archive(archiveOf(bytes, GetParam()));
    EXPECT_EQ(ZipFileDevice::findEndRecord(archive.get()), c.expected);
  }
  EXPECT_EQ(ZipFileDevice::findEndRecord(nullptr), -1);
}

TEST_P(ZipDirectory, CommentLengths) {
  // The record is found while it begins within the last 65535 bytes: with
  // its 22 bytes that allows a comment of 65513 bytes.
  struct Case {
    std::size_t commentLength;
    bool found;
  };
  const Case cases[] = {{0, true}, {100, true}, {65000, true}, {65513, true}, {65514, false}, {65535, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commentLength);
    Writer writer;
    writer.add("a.txt", "alpha");
    writer.comment(std::string(c.commentLength, 'c'));
    // mount fills in one answer per archive, in the order the archives are given.
    std::vector<bool> added;
    Held<ZipFileDevice> device(mount({writer.bytes()}, GetParam(), &added));
    EXPECT_EQ(added[0], c.found);
    EXPECT_EQ(device->entryCount(), c.found ? 1u : 0u);
    if (c.found) {
      EXPECT_EQ(device->endRecord().commentLength, c.commentLength);
    }
  }
}

TEST_P(ZipDirectory, PrependedStubShiftsEveryOffset) {
  Writer writer;
  writer.add("one.txt", "first entry", 0);
  writer.add("two.txt", std::string(3000, 'z'), 8);
  // With 100 bytes in front, everything in the archive stands 100 bytes further on. Reading the
  // contents of both entries, one with method 0 and one with 8, shows that the shift reaches the
  // data and not just the directory.
  writer.stub(Bytes(100, 0xCC));
  Held<ZipFileDevice> device(mount({writer.bytes()}, GetParam()));
  ASSERT_EQ(device->entryCount(), 2u);
  Held<File> one(device->open("one.txt", 1));
  Held<File> two(device->open("two.txt", 1));
  ASSERT_TRUE(one && two);
  EXPECT_EQ(readAll(one.get()), "first entry");
  EXPECT_EQ(readAll(two.get()), std::string(3000, 'z'));
}

TEST_P(ZipDirectory, RefusedEndRecords) {
  struct Case {
    const char* name;
    void (*damage)(EndRecordFields&);
  };
  // Two entries are written, so a diskEntries of 1 disagrees with the total. The size 0xFFFFFFF0
  // would be -16 as a signed 32-bit number, so this case also catches a comparison that takes it
  // for a small one.
  const Case cases[] = {
      {"disk number", [](EndRecordFields& e) { e.diskNumber = 1; }},
      {"central directory disk", [](EndRecordFields& e) { e.centralDisk = 2; }},
      {"entries on this disk differ", [](EndRecordFields& e) { e.diskEntries = 1; }},
      {"directory beyond the record", [](EndRecordFields& e) { e.centralOffset = 100000; }},
      {"directory size beyond the record", [](EndRecordFields& e) { e.centralSize = 0xFFFFFFF0u; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Writer writer;
    writer.add("a.txt", "alpha");
    writer.add("b.txt", "beta");
    c.damage(writer.end());
    std::vector<bool> added;
    Held<ZipFileDevice> device(mount({writer.bytes()}, GetParam(), &added));
    EXPECT_FALSE(added[0]);
    EXPECT_EQ(device->entryCount(), 0u);
    // A refused end record keeps the whole archive out, whereas a broken central directory, tested
    // next, leaves the archive in place without entries.
    EXPECT_EQ(device->archiveCount(), 0u);
  }
}

TEST_P(ZipDirectory, BrokenCentralDirectoryDropsThatArchivesEntries) {
  struct Case {
    const char* name;
    void (*damage)(Writer&);
  };
  // The damage comes after a.txt and b.txt, so two good entries have already gone by when reading
  // fails. The bad signature is one more than the proper 0x02014b50.
  const Case cases[] = {
      {"bad signature", [](Writer& w) { w.add("c.txt", "gamma").centralSignature = 0x02014b51; }},
      {"more entries counted than present",
       [](Writer& w) {
         w.add("c.txt", "gamma");
         // Three entries are present and four are claimed. Both counts are raised together, since
         // a difference between them would already be refused at the end record and the directory
         // would not be reached.
         w.end().totalEntries = 4;
         w.end().diskEntries = 4;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Writer good;
    good.add("good.txt", "kept");
    Writer broken;
    broken.add("a.txt", "alpha");
    broken.add("b.txt", "beta");
    c.damage(broken);
    std::vector<bool> added;
    // The broken archive goes first, so dropping its entries must neither stop the good one from
    // being added nor take its entry along.
    Held<ZipFileDevice> device(mount({broken.bytes(), good.bytes()}, GetParam(), &added));
    EXPECT_FALSE(added[0]);
    EXPECT_TRUE(added[1]);
    EXPECT_EQ(device->archiveCount(), 2u);  // kept, without entries
    EXPECT_EQ(device->entryCount(), 1u);
    // Its own record was intact, but an archive's entries are kept or dropped together.
    EXPECT_EQ(device->find("a.txt"), nullptr);
    Held<File> kept(device->open("good.txt", 1));
    ASSERT_TRUE(kept);
    EXPECT_EQ(readAll(kept.get()), "kept");
  }
}

TEST_P(ZipDirectory, EmptyArchiveAddsNothing) {
  Writer writer;
  const Bytes bytes = writer.bytes();
  // An end record without a comment is 22 bytes, so here it begins at offset 0. The archive is
  // still accepted and merely adds no entries.
  ASSERT_EQ(bytes.size(), 22u);
  std::vector<bool> added;
  Held<ZipFileDevice> device(mount({bytes}, GetParam(), &added));
  EXPECT_TRUE(added[0]);
  EXPECT_EQ(device->entryCount(), 0u);
  EXPECT_EQ(device->open("a.txt", 1), nullptr);
}

TEST_P(ZipDirectory, NamesAreLowerCasedWithSlashes) {
  Writer writer;
  writer.add("GUI\\Back\\Main.ZAR", "picture");
  writer.add("sound/Shot.WAV", "bang", 0);
  Held<ZipFileDevice> device(mount({writer.bytes()}, GetParam()));
  ASSERT_NE(device->find("gui/back/main.zar"), nullptr);
  EXPECT_TRUE(device->find("gui/back/main.zar")->name == "gui/back/main.zar");
  // open folds the path it is given just as the stored names were folded, so any mix of case and
  // slashes reaches the same entry.
  const char* paths[] = {"GUI\\Back\\Main.ZAR", "gui/back/main.zar", "Gui/Back\\MAIN.zar", "SOUND\\SHOT.wav"};
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    Held<File> file(device->open(path, 1));
    EXPECT_TRUE(file);
  }
  // Names must match in full: one letter too few or too many finds nothing.
  EXPECT_EQ(device->open("gui/back/main.za", 1), nullptr);
  EXPECT_EQ(device->open("gui/back/main.zarx", 1), nullptr);
  EXPECT_EQ(device->open("", 1), nullptr);
}

TEST_P(ZipDirectory, EqualHashesAreAllFound) {
  // Both names hash to 4333540.
  Writer writer;
  writer.add("aaaabh", "first of the pair");
  writer.add("baaaaa", "second of the pair", 0);
  writer.add("other", "x");
  Held<ZipFileDevice> device(mount({writer.bytes()}, GetParam()));
  ASSERT_NE(device->find("aaaabh"), nullptr);
  EXPECT_EQ(device->find("aaaabh")->hash, 4333540);
  EXPECT_EQ(device->find("baaaaa")->hash, 4333540);
  // With equal hashes only a comparison of the names can tell the two apart; going by the hash
  // alone would give the same content for both paths.
  Held<File> a(device->open("aaaabh", 1));
  Held<File> b(device->open("baaaaa", 1));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(readAll(a.get()), "first of the pair");
  EXPECT_EQ(readAll(b.get()), "second of the pair");
  // Equal hashes keep the order they were read in.
  EXPECT_EQ(device->find("aaaabh")->index + 1, device->find("baaaaa")->index);
}

TEST_P(ZipDirectory, TableIsSortedByUnsignedHash) {
  // "\xff" hashes to -1 and "\xe9t\xe9.txt" to -22511360: as unsigned
  // numbers they sort after every name of plain ASCII letters.
  Writer writer;
  writer.add("\xff", "minus one");
  writer.add("b.txt", "b");
  writer.add("\xe9t\xe9.txt", "summer");
  writer.add("a", "a");
  Held<ZipFileDevice> device(mount({writer.bytes()}, GetParam()));
  ASSERT_EQ(device->entryCount(), 4u);
  for (std::size_t i = 1; i < device->entryCount(); ++i) {
    // The casts matter: as signed numbers -22511360 and -1 would come before 97, but unsigned they
    // are 4272455936 and 4294967295 and come last.
    EXPECT_LE(static_cast<std::uint32_t>(device->entry(i - 1).hash),
              static_cast<std::uint32_t>(device->entry(i).hash));
    // An entry's index is its position in the sorted table, not its position in the archive.
    EXPECT_EQ(device->entry(i).index, i);
  }
  EXPECT_TRUE(device->entry(0).name == "a");
  EXPECT_EQ(device->entry(0).hash, 97);
  EXPECT_EQ(device->entry(3).hash, -1);
  EXPECT_EQ(device->find("\xe9t\xe9.txt")->hash, -22511360);
  Held<File> summer(device->open("\xe9T\xe9.TXT", 1));  // only A to Z are lower-cased
  ASSERT_TRUE(summer);
  EXPECT_EQ(readAll(summer.get()), "summer");
}

TEST_P(ZipDirectory, FirstArchiveWins) {
  Writer first;
  first.add("shared.txt", "from the first archive");
  first.add("dup.txt", "first copy", 0);
  first.add("dup.txt", "second copy", 0);
  Writer second;
  second.add("shared.txt", "from the second archive");
  second.add("only2.txt", "second only");
  Held<ZipFileDevice> device(mount({first.bytes(), second.bytes()}, GetParam()));
  // 3 + 2 entries: duplicates stay in the table, within one archive and across two, and a lookup
  // takes the one that was read first.
  EXPECT_EQ(device->entryCount(), 5u);
  struct Case {
    const char* path;
    const char* content;
  };
  const Case cases[] = {
      {"shared.txt", "from the first archive"}, {"dup.txt", "first copy"}, {"only2.txt", "second only"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Held<File> file(device->open(c.path, 1));
    ASSERT_TRUE(file);
    EXPECT_EQ(readAll(file.get()), c.content);
  }
}

TEST_P(ZipDirectory, IndexCanBeBuiltAgain) {
  Writer first;
  first.add("x.txt", "old");
  Writer second;
  second.add("x.txt", "new");
  second.add("y.txt", "why");
  Held<ZipFileDevice> device(mount({first.bytes()}, GetParam()));
  Held<File> archive(archiveOf(second.bytes(), GetParam()));
  EXPECT_TRUE(device->addArchive(archive.get()));
  // addArchive only queues the entries of the second archive; the one from the first was already
  // indexed by mount.
  EXPECT_EQ(device->pendingCount(), 2u);
  EXPECT_EQ(device->open("y.txt", 1), nullptr);  // not in the table yet
  // Building again takes the queued entries into the existing table and empties the queue.
  device->buildIndex();
  EXPECT_EQ(device->pendingCount(), 0u);
  Held<File> x(device->open("x.txt", 1));
  Held<File> y(device->open("y.txt", 1));
  ASSERT_TRUE(x && y);
  // The older archive still wins after the second build, so adding an archive later does not
  // replace a name that is already there.
  EXPECT_EQ(readAll(x.get()), "old");
  EXPECT_EQ(readAll(y.get()), "why");
}

TEST_P(ZipDirectory, CentralExtraAndCommentAreSkipped) {
  Writer writer;
  // In the directory 9 bytes of extra data and the 9 of "a comment" follow this name. The record
  // of b.txt is found only if all 18 are stepped over.
  Entry& a = writer.add("a.txt", "alpha");
  a.centralExtraLength = 9;
  a.centralComment = "a comment";
  writer.add("b.txt", "beta", 0).centralComment = "another";
  Held<ZipFileDevice> device(mount({writer.bytes()}, GetParam()));
  Held<File> b(device->open("b.txt", 1));
  ASSERT_TRUE(b);
  EXPECT_EQ(readAll(b.get()), "beta");
  EXPECT_EQ(device->find("a.txt")->extraLength, 9);
  EXPECT_EQ(device->find("a.txt")->commentLength, 9);
}

TEST_P(ZipDirectory, TruncatedArchivesNeverReadOutside) {
  Writer writer;
  writer.add("one.txt", std::string(700, 'o'), 0);
  writer.add("two.txt", std::string(5000, 't'), 8);
  writer.add("three.txt", "", 0);
  writer.comment("tail");
  const Bytes whole = writer.bytes();
  // Tries every length from nothing up to and including the whole archive, so the cut falls once
  // at each byte of the headers, the data, the directory and the end record.
  for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    Held<ZipFileDevice> device(mount({part}, GetParam()));
    for (std::size_t i = 0; i < device->entryCount(); ++i) {
      Held<File> file(device->openEntry(i));
      // An entry may be listed and still fail to open, which is an acceptable outcome for a cut
      // archive.
      if (!file) continue;
      const std::string content = readAll(file.get(), 333);
      // Content may come out short, but never longer than the size the directory gives.
      EXPECT_LE(content.size(), device->entry(i).uncompressedSize);
    }
    // Only the whole archive has its end record where the directory says.
    if (cut == whole.size()) {
      EXPECT_EQ(device->entryCount(), 3u);
    }
  }
}

TEST(ZipDevice, AnswersOnlyOpen) {
  // This is a plain TEST without the parameterised class, so it makes its own fixture and names
  // the archive kind itself.
  ArchiveFixture fixture;
  Writer writer;
  writer.add("a.txt", "alpha");
  Held<ZipFileDevice> device(fixture.mount({writer.bytes()}, ArchiveKind::mapped));
  EXPECT_TRUE(device->className() == "ZipFileDevice");
  FileStat stat;
  FileList list;
  String full;
  // The name a.txt is in the archive, yet the device answers false: apart from opening, it does
  // not serve the questions and changes of a file device.
  EXPECT_FALSE(device->exists("a.txt"));
  EXPECT_FALSE(device->stat("a.txt", stat));
  EXPECT_FALSE(device->list("", list, ""));
  EXPECT_FALSE(device->fullPath("a.txt", full, true));
  EXPECT_FALSE(device->remove("a.txt"));
  EXPECT_FALSE(device->mkdir("d"));
  EXPECT_FALSE(device->rmdir("d"));
  EXPECT_FALSE(device->addArchive(nullptr));
}

}  // namespace
}  // namespace zip_test
