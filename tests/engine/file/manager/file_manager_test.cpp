#include "engine/file/manager/file_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/file/string_file.h"
#include "engine/file/win32/win32_file_device.h"
#include "platform/file/file_faults.h"
#include "tests/engine/file/win32/disk_test_support.h"

namespace {

using disk_test::CurrentDirectory;
using disk_test::readAll;
using disk_test::stdOf;
using disk_test::TempTree;
using disk_test::WarningCapture;

// An archive device whose archives are text files of "name=content" lines.
class FakeArchiveDevice : public FileDevice {
 public:
  String className() const override { return "FakeArchiveDevice"; }

  File* open(const String& path, std::uint32_t mode) override {
    if ((mode & ~fileMode::mapped) != fileMode::read) return nullptr;
    auto it = entries.find(stdOf(path));
    if (it == entries.end()) return nullptr;
    return new StringFile(String(it->second.c_str()));
  }

  void add(File* archive) {
    archiveClasses.push_back(stdOf(archive->className()));
    std::string text = readAll(archive);
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      std::size_t eq = line.find('=');
      // The first archive holding a name wins.
      if (eq != std::string::npos) entries.emplace(line.substr(0, eq), line.substr(eq + 1));
      start = end + 1;
    }
  }

  std::vector<std::string> archiveClasses;
  std::map<std::string, std::string> entries;
  bool indexed = false;
};

FileDevice* createFake() { return new FakeArchiveDevice; }
bool addToFake(FileDevice& device, File* archive) {
  static_cast<FakeArchiveDevice&>(device).add(archive);
  return true;
}
void indexFake(FileDevice& device) { static_cast<FakeArchiveDevice&>(device).indexed = true; }

// A temporary tree as the current directory, a manager of its own, and the
// fake archive device installed.
class FileManagerTest : public testing::Test {
 protected:
  FileManagerTest() : cwd_(tree.root()), saved_(FileManager::archiveDeviceFactory) {
    FileManager::archiveDeviceFactory = {createFake, addToFake, indexFake};
  }
  ~FileManagerTest() override { FileManager::archiveDeviceFactory = saved_; }

  std::string read(const char* path, std::uint32_t mode = 1) {
    File* file = manager.open(path, mode);
    if (!file) return "<null>";
    std::string text = readAll(file);
    file->release();
    return text;
  }
  std::vector<FileDevice*> devices() {
    std::vector<FileDevice*> out;
    manager.getFileDevices(out);
    return out;
  }
  std::string abs(const std::string& relative) { return tree.path(relative); }
  // The names in a folder of the tree, sorted.
  std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(tree.path(folder)))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempTree tree;
  FileManager manager;

 private:
  CurrentDirectory cwd_;
  FileManager::ArchiveDeviceFactory saved_;
};

std::vector<std::string> strings(const std::vector<String>& in) {
  std::vector<std::string> out;
  for (const String& s : in) out.push_back(stdOf(s));
  return out;
}

TEST_F(FileManagerTest, SearchPathSplitsIntoDirectories) {
  struct Case {
    const char* text;
    std::vector<std::string> directories;
  };
  const Case cases[] = {
      {"a;b", {"a/", "b/"}}, {"a;;b", {"a/", "", "b/"}}, {"a/;b\\;", {"a/", "b\\", ""}}, {"core", {"core/"}},
      {";", {"", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    manager.setSearchPath(c.text);
    EXPECT_EQ(stdOf(manager.searchPath()), c.text);
    EXPECT_EQ(strings(manager.searchDirectories()), c.directories);
  }
}

TEST_F(FileManagerTest, EmptyTextAppendsOneEmptyEntry) {
  manager.setSearchPath("a;b");
  manager.setSearchPath("");
  EXPECT_EQ(stdOf(manager.searchPath()), "");
  EXPECT_EQ(strings(manager.searchDirectories()), std::vector<std::string>({"a/", "b/", ""}));
  EXPECT_EQ(devices().size(), 3u);
}

TEST_F(FileManagerTest, EmptySearchPathServesTheCurrentDirectory) {
  tree.write("x.txt", "top");
  tree.write("core/y.txt", "core");
  ASSERT_TRUE(manager.create());
  ASSERT_EQ(devices().size(), 1u);
  EXPECT_EQ(stdOf(static_cast<Win32FileDevice*>(devices()[0])->root()), abs("") + "/");
  EXPECT_EQ(read("x.txt"), "top");
  EXPECT_EQ(read("core/y.txt"), "core");

  // "core" alone serves the folder core and not the current directory.
  manager.setSearchPath("core");
  ASSERT_EQ(devices().size(), 1u);
  EXPECT_EQ(stdOf(static_cast<Win32FileDevice*>(devices()[0])->root()), abs("core") + "/");
  EXPECT_EQ(read("y.txt"), "core");
  EXPECT_EQ(read("x.txt"), "<null>");

  // An empty entry stands for the current directory.
  manager.setSearchPath("a;;core");
  ASSERT_EQ(devices().size(), 3u);
  EXPECT_EQ(stdOf(static_cast<Win32FileDevice*>(devices()[1])->root()), abs("") + "/");
  EXPECT_EQ(read("x.txt"), "top");
  EXPECT_EQ(read("y.txt"), "core");
}

TEST_F(FileManagerTest, DevicesFollowTheSearchPath) {
  tree.write("a/x.txt", "a");
  tree.write("a/pack.kez", "p.txt=pack\n");
  tree.write("a/Other.KEZ", "o.txt=other\n");
  tree.write("a/zero.kez", "");
  tree.mkdir("a/folder.kez");
  tree.write("b/b.kez", "b.txt=b\n");
  tree.mkdir("c");
  WarningCapture warnings;
  manager.setSearchPath((abs("a") + ";" + abs("b") + "/;" + abs("c")).c_str());
  std::vector<FileDevice*> list = devices();
  ASSERT_EQ(list.size(), 5u);
  const char* classes[] = {"Win32FileDevice", "FakeArchiveDevice", "Win32FileDevice", "FakeArchiveDevice",
                           "Win32FileDevice"};
  for (std::size_t i = 0; i < list.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list[i]->className(), classes[i]);
    EXPECT_EQ(list[i]->referenceCount(), 1);  // the manager's own
  }
  EXPECT_EQ(stdOf(static_cast<Win32FileDevice*>(list[0])->root()), abs("a") + "/");
  EXPECT_EQ(stdOf(static_cast<Win32FileDevice*>(list[2])->root()), abs("b") + "/");
  EXPECT_EQ(stdOf(static_cast<Win32FileDevice*>(list[4])->root()), abs("c") + "/");
  auto* archivesA = static_cast<FakeArchiveDevice*>(list[1]);
  auto* archivesB = static_cast<FakeArchiveDevice*>(list[3]);
  EXPECT_TRUE(archivesA->indexed);
  EXPECT_TRUE(archivesB->indexed);
  // Opened mapped, in name order regardless of case; the empty one could
  // not be mapped and came buffered.
  EXPECT_EQ(archivesA->archiveClasses,
            std::vector<std::string>({"Win32MmapFile", "Win32MmapFile", "BufferedFile"}));
  EXPECT_EQ(archivesB->archiveClasses, std::vector<std::string>({"Win32MmapFile"}));
  EXPECT_EQ(warnings.texts(),
            std::vector<std::string>({"win32_mmap_file(49): warning: Failed CreateFileMapping()\n"}));
  EXPECT_EQ(read("o.txt"), "other");
  EXPECT_EQ(read("b.txt"), "b");
}

// An archive's name is one entry of its folder: one holding a backslash,
// which a path reads as a separator, would open another file (with "..\"
// one outside the search folder), so it is not mounted.
TEST_F(FileManagerTest, ArchiveNamesHoldingASeparatorAreNotMounted) {
  tree.write("outside.kez", "outside.txt=outside\n");
  tree.write("data/sub/inner.kez", "inner.txt=inner\n");
  tree.write("data/..\\outside.kez", "decoy.txt=decoy\n");
  tree.write("data/sub\\inner.kez", "decoy.txt=decoy\n");
  tree.write("data/pack.kez", "pack.txt=pack\n");
  WarningCapture warnings;
  manager.setSearchPath("data");
  ASSERT_EQ(devices().size(), 2u);
  EXPECT_EQ(static_cast<FakeArchiveDevice*>(devices()[1])->archiveClasses.size(), 1u);
  EXPECT_EQ(read("pack.txt"), "pack");
  EXPECT_EQ(read("outside.txt"), "<null>");
  EXPECT_EQ(read("inner.txt"), "<null>");
  EXPECT_EQ(read("decoy.txt"), "<null>");
  ASSERT_EQ(warnings.count(), 2u);
  EXPECT_EQ(warnings.countContaining("data/..\\outside.kez is not mounted: its name holds a path separator"),
            1u);
  EXPECT_EQ(warnings.countContaining("data/sub\\inner.kez is not mounted"), 1u);
}

TEST_F(FileManagerTest, WithoutAnArchiveDeviceFoldersStillMount) {
  tree.write("a/pack.kez", "p.txt=pack\n");
  FileManager::archiveDeviceFactory = {};
  manager.setSearchPath(abs("a").c_str());
  ASSERT_EQ(devices().size(), 1u);
  EXPECT_EQ(read("pack.kez"), "p.txt=pack\n");
}

TEST_F(FileManagerTest, EarlierFoldersAndLooseFilesWin) {
  tree.write("a/x.txt", "loose a");
  tree.write("a/pack.kez", "x.txt=archived a\ny.txt=archived a\n");
  tree.write("b/x.txt", "loose b");
  tree.write("b/y.txt", "loose b");
  tree.write("b/z.txt", "loose b");
  tree.write("b/pack.kez", "z.txt=archived b\nw.txt=archived b\n");
  manager.setSearchPath("a;b");
  struct Case {
    const char* path;
    const char* content;
  };
  const Case cases[] = {
      {"x.txt", "loose a"},     // loose beats archived in one folder
      {"y.txt", "archived a"},  // an earlier folder's archive beats a later loose file
      {"z.txt", "loose b"},    {"w.txt", "archived b"}, {"v.txt", "<null>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(read(c.path), c.content);
    EXPECT_EQ(read(c.path, 9), c.content);
  }
  EXPECT_TRUE(manager.remove("x.txt"));
  EXPECT_EQ(read("x.txt"), "archived a");
}

TEST_F(FileManagerTest, AFolderBeatsTheFoldersAfterIt) {
  tree.write("a/q.txt", "a");
  tree.write("b/q.txt", "b");
  manager.setSearchPath("a;b");
  EXPECT_EQ(read("q.txt"), "a");
  std::filesystem::remove(abs("a/q.txt"));
  EXPECT_EQ(read("q.txt"), "b");
  EXPECT_TRUE(manager.exists("q.txt"));
  EXPECT_TRUE(manager.remove("q.txt"));
  EXPECT_FALSE(tree.exists("b/q.txt"));
  EXPECT_EQ(read("q.txt"), "<null>");
  EXPECT_FALSE(manager.remove("q.txt"));
  EXPECT_FALSE(manager.exists("q.txt"));
}

// A write put in place whole: on success the file is replaced on the first
// folder; a write that fails leaves every folder as it was, with nothing
// made in the first where a later one holds the file.
TEST_F(FileManagerTest, WriteReplacingPutsOnlyAWholeFileInPlace) {
  tree.write("b/x.cfg", "old");
  tree.mkdir("a");
  manager.setSearchPath("a;b");
  const auto writeText = [](const char* text) {
    return [text](File& file) {
      const auto length = static_cast<std::int32_t>(std::string(text).size());
      return file.write(text, length) == length;
    };
  };

  plat::fileFaults().failWrites = 1;
  EXPECT_FALSE(manager.writeReplacing("x.cfg", writeText("new")));
  plat::fileFaults().failWrites = 0;
  EXPECT_FALSE(manager.writeReplacing("x.cfg", [](File&) { return false; }));
  EXPECT_EQ(entries("a"), std::vector<std::string>{});
  EXPECT_EQ(tree.read("b/x.cfg"), "old");

  EXPECT_TRUE(manager.writeReplacing("x.cfg", writeText("new")));
  EXPECT_EQ(tree.read("a/x.cfg"), "new");
  EXPECT_EQ(entries("a"), std::vector<std::string>{"x.cfg"});
  EXPECT_TRUE(manager.writeReplacing("x.cfg", writeText("newer")));
  EXPECT_EQ(read("x.cfg"), "newer");
  EXPECT_EQ(tree.read("b/x.cfg"), "old");

  // A new file whose bytes the disk does not confirm could be found empty
  // after a crash: it never takes the old one's place.
  plat::fileFaults().failCommits = 1;
  EXPECT_FALSE(manager.writeReplacing("x.cfg", writeText("lost")));
  EXPECT_EQ(plat::fileFaults().failCommits, 0);
  plat::fileFaults().failCommits = 0;
  EXPECT_EQ(read("x.cfg"), "newer");
  EXPECT_EQ(entries("a"), std::vector<std::string>{"x.cfg"});

  // A file made read-only is not replaced.
  std::filesystem::permissions(tree.path("a/x.cfg"), std::filesystem::perms::owner_read);
  EXPECT_FALSE(manager.writeReplacing("x.cfg", writeText("newest")));
  EXPECT_EQ(read("x.cfg"), "newer");
  EXPECT_EQ(entries("a"), std::vector<std::string>{"x.cfg"});
}

// The file that answers for the path is replaced where it is, or by one
// made in a folder before it. Where the first folder holds the file and
// cannot take the new one, a copy made in a later folder would be saved
// unseen: the next read still finds the old file. The write fails instead.
TEST_F(FileManagerTest, WriteReplacingNeverWritesBehindTheFileItReplaces) {
  tree.write("a/x.cfg", "old");
  tree.mkdir("b");
  manager.setSearchPath("a;b");
  const auto writeNew = [](File& file) { return file.write("new", 3) == 3; };
  // Nothing can be made in a.
  plat::fileFaults().failAsides = 1;
  EXPECT_FALSE(manager.writeReplacing("x.cfg", writeNew));
  EXPECT_EQ(plat::fileFaults().failAsides, 0);
  plat::fileFaults().failAsides = 0;
  EXPECT_EQ(read("x.cfg"), "old");
  EXPECT_EQ(entries("b"), std::vector<std::string>{});

  // A file of a later folder is replaced from an earlier one that can take
  // the new file, as before.
  std::filesystem::remove_all(tree.path("a"));
  tree.mkdir("a");
  tree.write("b/x.cfg", "old");
  EXPECT_TRUE(manager.writeReplacing("x.cfg", writeNew));
  EXPECT_EQ(read("x.cfg"), "new");
  EXPECT_EQ(tree.read("a/x.cfg"), "new");
}

// The file written aside has a name of its own: a file of the player's
// beside the one replaced, whatever its name, is neither overwritten nor
// removed, and a name as long as the system allows is saved like any other.
TEST_F(FileManagerTest, WriteReplacingTouchesNoOtherFile) {
  const long limit = ::pathconf(tree.path().c_str(), _PC_NAME_MAX);
  ASSERT_GT(limit, 20);
  const std::string longest(static_cast<std::size_t>(limit), 'n');
  const std::string nearLongest(static_cast<std::size_t>(limit) - 4, 'n');
  struct Case {
    std::string name;
    std::vector<std::string> others;
  };
  const Case cases[] = {
      {"x.cfg", {"x.cfg.tmp"}},
      {"y.cfg", {"y.cfg.tmp", "y.cfg.tmp.tmp", ".~"}},
      {nearLongest, {}},
      {longest, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.size());
    std::filesystem::remove_all(tree.path("a"));
    tree.mkdir("a");
    manager.setSearchPath("a");
    for (const std::string& other : c.others) tree.write("a/" + other, "mine");
    std::vector<std::string> expected = c.others;
    expected.push_back(c.name);
    std::sort(expected.begin(), expected.end());
    for (const char* text : {"new", "newer"}) {
      const auto length = static_cast<std::int32_t>(std::string(text).size());
      EXPECT_TRUE(manager.writeReplacing(c.name.c_str(),
                                         [&](File& file) { return file.write(text, length) == length; }));
      EXPECT_EQ(tree.read("a/" + c.name), text);
      for (const std::string& other : c.others) EXPECT_EQ(tree.read("a/" + other), "mine");
      EXPECT_EQ(entries("a"), expected);
    }
  }
}

TEST_F(FileManagerTest, RenameStaysOnTheDeviceThatHasTheFile) {
  tree.write("b/x.tmp", "new");
  tree.write("b/x.ent", "old");
  tree.mkdir("a");
  manager.setSearchPath("a;b");
  EXPECT_FALSE(manager.rename("none.tmp", "x.ent"));
  EXPECT_TRUE(manager.rename("x.tmp", "x.ent"));
  EXPECT_EQ(tree.read("b/x.ent"), "new");
  EXPECT_FALSE(tree.exists("b/x.tmp"));
  EXPECT_FALSE(tree.exists("a/x.ent"));
}

TEST_F(FileManagerTest, PathsAreNormalised) {
  tree.write("a/sub/f.txt", "f");
  manager.setSearchPath("a");
  for (const char* path : {"sub/f.txt", "sub\\f.txt", "SUB\\F.txt"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(read(path), "f");
    EXPECT_TRUE(manager.exists(path));
    FileStat stat;
    EXPECT_TRUE(manager.stat(path, stat));
    EXPECT_EQ(stat.flags, 0u);
  }
  FileStat stat;
  EXPECT_TRUE(manager.stat("sub", stat));
  EXPECT_EQ(stat.flags, 1u);
  EXPECT_FALSE(manager.stat("nothing", stat));
  // A file named as a folder is no file.
  EXPECT_EQ(read("sub\\F.txt\\"), "<null>");
  EXPECT_EQ(read("/c:/kez_log.txt"), "<null>");
  EXPECT_EQ(read("\\\\server\\share\\f.txt"), "<null>");
}

TEST_F(FileManagerTest, BadModesWarnOnEveryFolderDevice) {
  tree.write("a/f.txt", "f");
  tree.mkdir("b");
  manager.setSearchPath("a;b");
  WarningCapture warnings;
  EXPECT_EQ(manager.open("f.txt", 5), nullptr);
  EXPECT_EQ(warnings.texts(), std::vector<std::string>(2, "win32_file_dev(112): warning: Bad open flags\n"));
}

TEST_F(FileManagerTest, WritesGoToTheFirstFolder) {
  tree.mkdir("a");
  tree.mkdir("b");
  manager.setSearchPath("a;b");
  File* file = manager.open("new.txt", 2);
  ASSERT_NE(file, nullptr);
  file->write("n", 1);
  file->release();
  EXPECT_EQ(tree.read("a/new.txt"), "n");
  EXPECT_TRUE(manager.mkdir("screenshots"));
  EXPECT_TRUE(tree.exists("a/screenshots"));
  // The first folder has it already; the next one that can make it does.
  EXPECT_TRUE(manager.mkdir("screenshots"));
  EXPECT_TRUE(tree.exists("b/screenshots"));
  EXPECT_FALSE(manager.mkdir("screenshots"));
}

TEST_F(FileManagerTest, ListAsksEveryDeviceForARelativeFolder) {
  tree.write("a/shared.txt", "1");
  tree.write("a/onlya.txt", "1");
  tree.write("b/shared.txt", "2");
  tree.write("b/onlyb.txt", "2");
  tree.write("b/sub/inner.txt", "2");
  manager.setSearchPath("a;b");
  FileList list;
  EXPECT_TRUE(manager.list(".", list));
  std::vector<std::string> names = strings(list.names);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, std::vector<std::string>({"onlya.txt", "onlyb.txt", "shared.txt", "shared.txt", "sub"}));
  EXPECT_EQ(strings(list.directories), std::vector<std::string>({"sub"}));

  FileList inner;
  EXPECT_TRUE(manager.list("sub", inner));
  EXPECT_EQ(strings(inner.names), std::vector<std::string>({"inner.txt"}));
  FileList none;
  EXPECT_FALSE(manager.list("missing", none));
  EXPECT_TRUE(none.names.empty());

  // An absolute folder is the same one for both folder devices: listed once.
  FileList absolute;
  EXPECT_TRUE(manager.list(String(abs("b").c_str()), absolute));
  names = strings(absolute.names);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, std::vector<std::string>({"onlyb.txt", "shared.txt", "sub"}));
  EXPECT_EQ(strings(absolute.directories), std::vector<std::string>({"sub"}));
  EXPECT_EQ(absolute.infos.size(), 3u);

  FileList drives;
  EXPECT_TRUE(manager.list("\\", drives));
  EXPECT_EQ(strings(drives.names), std::vector<std::string>({"/"}));
  ASSERT_EQ(drives.infos.size(), 1u);
  EXPECT_EQ(drives.infos[0].flags, 4u);
}

TEST_F(FileManagerTest, FullPath) {
  tree.write("b/only_b.txt", "b");
  tree.mkdir("a");
  manager.setSearchPath("a;b");
  EXPECT_EQ(stdOf(manager.fullPath("only_b.txt")), abs("b/only_b.txt"));
  EXPECT_EQ(stdOf(manager.fullPath("missing.txt")), abs("a/missing.txt"));
  EXPECT_EQ(stdOf(manager.fullPath("sub/../x")), abs("a/x"));
  // No device answers: the path comes back as given.
  EXPECT_EQ(stdOf(manager.fullPath("/c:\\x")), "/c:\\x");
  FileManager empty;
  EXPECT_EQ(stdOf(empty.fullPath("a\\b")), "a\\b");
}

TEST_F(FileManagerTest, RelativePath) {
  tree.write("data/sub/f.txt", "f");
  tree.write("data2/g.txt", "g");
  tree.write("other/h.txt", "h");
  manager.setSearchPath("data;other");
  auto upper = [](std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return static_cast<char>(std::toupper(c)); });
    return text;
  };
  struct Case {
    std::string path;
    std::string relative;
  };
  const Case cases[] = {
      {"sub/f.txt", "sub/f.txt"},
      {abs("data/sub/f.txt"), "sub/f.txt"},
      {upper(abs("data/sub/f.txt")), "sub/f.txt"},  // found in the disk's own case
      {upper(abs("data/new.txt")), "NEW.TXT"},      // the root matches regardless of case
      {abs("other/h.txt"), "h.txt"},
      {abs("data"), ""},
      {abs("data2/g.txt"), abs("data2/g.txt")},  // a root ends at a separator
      {"/elsewhere/x", "/elsewhere/x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(stdOf(manager.relativePath(c.path.c_str())), c.relative);
  }
}

TEST_F(FileManagerTest, DriveAndNetworkEntriesAreSkipped) {
  tree.write("a/f.txt", "f");
  WarningCapture warnings;
  manager.setSearchPath("c:/games;a;\\\\server\\share");
  ASSERT_EQ(devices().size(), 1u);
  EXPECT_EQ(stdOf(static_cast<Win32FileDevice*>(devices()[0])->root()), abs("a") + "/");
  ASSERT_EQ(warnings.texts().size(), 2u);
  for (const std::string& text : warnings.texts()) {
    EXPECT_EQ(text.rfind("file_manager(", 0), 0u) << text;
    EXPECT_NE(text.find("warning: Search path entry not available on this system: "), std::string::npos)
        << text;
  }
  EXPECT_EQ(read("f.txt"), "f");
}

TEST_F(FileManagerTest, SettingTheSearchPathReleasesTheOldDevices) {
  tree.mkdir("a");
  manager.setSearchPath("a");
  FileDevice* old = devices()[0];
  old->retain();
  manager.setSearchPath("a");
  EXPECT_EQ(old->referenceCount(), 1);
  EXPECT_NE(devices()[0], old);
  old->release();
}

TEST_F(FileManagerTest, WithoutACurrentDirectoryNothingIsMounted) {
  tree.mkdir("a");
  manager.setSearchPath("a");
  ASSERT_EQ(devices().size(), 1u);
  WarningCapture warnings;
  plat::fileFaults().failCurrentDir = 1;
  manager.setSearchPath((abs("a") + ";b").c_str());
  EXPECT_EQ(plat::fileFaults().failCurrentDir, 0);
  EXPECT_TRUE(devices().empty());
  EXPECT_EQ(warnings.texts(),
            std::vector<std::string>({"win32_file_dev(355): warning: Could not locate current directory\n"}));
}

TEST(FileManagerGlobal, StartsEmpty) {
  EXPECT_EQ(fileManager.className(), "FileManager");
  std::vector<FileDevice*> list;
  fileManager.getFileDevices(list);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(stdOf(fileManager.searchPath()), "");
  EXPECT_EQ(fileManager.open("anything", 1), nullptr);
}

}  // namespace
