// The file manager with the real archive device: archives found in the
// search folders are mounted after their folder's loose files.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/file/manager/file_manager.h"
#include "platform/file/file_faults.h"
#include "tests/engine/file/win32/disk_test_support.h"
#include "tests/support/little_endian.h"

namespace {

using disk_test::CurrentDirectory;
using disk_test::readAll;
using disk_test::TempTree;
using disk_test::WarningCapture;

using little_endian::put16;
using little_endian::put32;

// A zip archive of stored entries.
std::string storedZip(const std::vector<std::pair<std::string, std::string>>& entries) {
  // Local headers with their data gather in out while the directory records gather in central,
  // because a zip keeps its directory behind the entries.
  std::string out, central;
  for (const auto& [name, data] : entries) {
    std::uint32_t crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    // Taken before the header is written, since the directory must point at its start. With
    // "x.txt" holding "archived x" first, the next entry begins at 30 + 5 + 10 = 45.
    std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    put32(out, 0x04034b50);
    put16(out, 10);
    put16(out, 0);
    put16(out, 0);
    put32(out, 0);
    put32(out, crc);
    // Stored data is not compressed, so the packed and the unpacked size are the same number.
    put32(out, static_cast<std::uint32_t>(data.size()));
    put32(out, static_cast<std::uint32_t>(data.size()));
    put16(out, static_cast<std::uint32_t>(name.size()));
    put16(out, 0);
    out += name;
    out += data;
    // The directory record repeats the checksum, sizes and name of the local header; these must
    // agree with it.
    put32(central, 0x02014b50);
    put16(central, 20);
    put16(central, 10);
    put16(central, 0);
    put16(central, 0);
    put32(central, 0);
    put32(central, crc);
    put32(central, static_cast<std::uint32_t>(data.size()));
    put32(central, static_cast<std::uint32_t>(data.size()));
    put16(central, static_cast<std::uint32_t>(name.size()));
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put32(central, 0);
    put32(central, offset);
    central += name;
  }
  // Read before central is appended; afterwards out.size() would give the end of the directory
  // instead of its start.
  std::uint32_t centralOffset = static_cast<std::uint32_t>(out.size());
  out += central;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  // The entry count is written twice, for this disk and for the whole archive, which are equal in
  // a single-part zip.
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put32(out, static_cast<std::uint32_t>(central.size()));
  put32(out, centralOffset);
  put16(out, 0);
  return out;
}

// Gives "<null>" for a path that no device opens, so a missing file can be compared like any
// content. The opened file is released here once its text has been copied.
std::string readThrough(FileManager& manager, const char* path) {
  File* file = manager.open(path, 1);
  if (!file) return "<null>";
  std::string text = readAll(file);
  file->release();
  return text;
}

TEST(FileManagerArchives, LooseFilesThenArchivesFolderByFolder) {
  TempTree tree;
  CurrentDirectory cwd(tree.root());
  tree.write("a/x.txt", "loose x");
  // The entry is stored as "Gui\Y.txt" but asked for below as "gui/y.txt" and "GUI\Y.TXT", so both
  // separators and case must be levelled for it to be found.
  tree.write("a/data.kez", storedZip({{"x.txt", "archived x"}, {"Gui\\Y.txt", "archived y"}}));
  tree.write("b/data.kez", storedZip({{"gui/y.txt", "b y"}, {"z.txt", "b z"}}));
  for (bool mappingFails : {false, true}) {
    SCOPED_TRACE(mappingFails ? "buffered archives" : "mapped archives");
    WarningCapture warnings;
    // One failure for each of the two archives. The count must be back at 0 after mounting, which
    // shows that both mappings were tried.
    if (mappingFails) plat::fileFaults().failMaps = 2;
    FileManager manager;
    manager.setSearchPath("a;b");
    EXPECT_EQ(plat::fileFaults().failMaps, 0);
    plat::fileFaults().failMaps = 0;
    std::vector<FileDevice*> devices;
    manager.getFileDevices(devices);
    std::vector<std::string> classes;
    for (FileDevice* d : devices) classes.push_back(disk_test::stdOf(d->className()));
    EXPECT_EQ(classes, std::vector<std::string>(
                           {"Win32FileDevice", "ZipFileDevice", "Win32FileDevice", "ZipFileDevice"}));
    EXPECT_EQ(readThrough(manager, "x.txt"), "loose x");
    // Both archives hold this name; the one in a wins because its folder comes first in the search
    // path.
    EXPECT_EQ(readThrough(manager, "gui/y.txt"), "archived y");
    EXPECT_EQ(readThrough(manager, "GUI\\Y.TXT"), "archived y");
    EXPECT_EQ(readThrough(manager, "z.txt"), "b z");
    EXPECT_EQ(readThrough(manager, "w.txt"), "<null>");
    // Each archive that could not be mapped warns once and is still mounted, so the reads above
    // give the same results in both rounds.
    EXPECT_EQ(warnings.texts().size(), mappingFails ? 2u : 0u);
  }
}

}  // namespace
