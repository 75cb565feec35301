// Archives read from the disk through the folder device: mapped as usual,
// and buffered when the mapping fails, where each entry must still be a file
// of exactly its own bytes.

#include <gtest/gtest.h>

#include <string>

#include "engine/file/win32/win32_file_device.h"
#include "engine/file/zip/zip_file_device.h"
#include "platform/file/file_faults.h"
#include "tests/engine/file/win32/disk_test_support.h"
#include "tests/engine/file/zip/zip_test_fixture.h"

namespace zip_test {
namespace {

std::string stdOf(const String& s) { return std::string(s.text(), s.length()); }

TEST(ZipDiskArchive, MappedAndBufferedArchivesServeTheSameEntries) {
  disk_test::TempTree tree;
  Writer writer;
  writer.add("Maps\\Town.txt", std::string(9000, 't'), 0);
  writer.add("maps/next.txt", "next entry", 0);
  std::string deflated;
  for (int i = 0; i < 5000; ++i) deflated += std::to_string(i) + ' ';
  writer.add("text/big.txt", deflated, 8);
  const Bytes bytes = writer.bytes();
  tree.write("data.kez", std::string(bytes.begin(), bytes.end()));

  struct Case {
    const char* name;
    bool mappingFails;
    const char* archiveClass;
    const char* storedClass;
  };
  const Case cases[] = {{"mapped", false, "Win32MmapFile", "RamFile"},
                        {"mapping failed", true, "BufferedFile", "BufferedFile"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    disk_test::WarningCapture warnings;  // the failed mapping warns
    Held<Win32FileDevice> folder(new Win32FileDevice(tree.deviceRoot()));
    if (c.mappingFails) plat::fileFaults().failMaps = 1;
    Held<File> archive(folder->open("data.kez", 9));
    plat::fileFaults().failMaps = 0;
    ASSERT_TRUE(archive);
    EXPECT_EQ(stdOf(archive->className()), c.archiveClass);
    Held<ZipFileDevice> device(new ZipFileDevice);
    ASSERT_TRUE(device->addArchive(archive.get()));
    device->buildIndex();

    Held<File> town(device->open("maps/town.txt", 9));
    Held<File> next(device->open("MAPS\\NEXT.TXT", 1));
    Held<File> big(device->open("text/big.txt", 1));
    ASSERT_TRUE(town && next && big);
    EXPECT_EQ(stdOf(town->className()), c.storedClass);
    EXPECT_EQ(town->size(), 9000);
    EXPECT_EQ(town->seekFromEnd(0), 9000);
    char byte;
    EXPECT_EQ(town->read(&byte, 1), 0);  // the next entry's header is not part of it
    town->seek(0);
    // Turns between the entries of the one archive.
    std::string a, b, d;
    char buffer[700];
    for (int i = 0; i < 60; ++i) {
      std::int32_t n = town->read(buffer, 500);
      if (n > 0) a.append(buffer, static_cast<std::size_t>(n));
      n = next->read(buffer, 3);
      if (n > 0) b.append(buffer, static_cast<std::size_t>(n));
      n = big->read(buffer, 700);
      if (n > 0) d.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(a, std::string(9000, 't'));
    EXPECT_EQ(b, "next entry");
    EXPECT_EQ(d, deflated);
    EXPECT_EQ(big->seek(10), 10);
    ASSERT_EQ(big->read(buffer, 5), 5);
    EXPECT_EQ(std::string(buffer, 5), deflated.substr(10, 5));
  }
}

}  // namespace
}  // namespace zip_test
