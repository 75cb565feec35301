#include "common/file_processor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/file/manager/file_manager.h"
#include "tests/engine/file/win32/disk_test_support.h"

namespace {

namespace fs = std::filesystem;
using disk_test::stdOf;
using disk_test::TempTree;
using disk_test::WarningCapture;

using Paths = std::vector<std::string>;

Paths pathsOf(const FileProcessor& processor) {
  Paths out;
  for (const String& p : processor.paths()) out.push_back(stdOf(p));
  return out;
}

Paths sorted(Paths paths) {
  std::sort(paths.begin(), paths.end());
  return paths;
}

// Records what the processing shows and cancels after a given number of
// progress reports.
class RecordingStatus : public Status {
 public:
  using Status::setProgress;
  void setMessage(const String& text) override { messages.push_back(stdOf(text)); }
  void setProgress(std::int32_t done, std::int32_t total) override { progress.emplace_back(done, total); }
  bool isCancelled() override { return cancelAfter >= 0 && static_cast<int>(progress.size()) > cancelAfter; }

  std::vector<std::string> messages;
  std::vector<std::pair<int, int>> progress;
  int cancelAfter = -1;
};

// A device that lists folders exactly as told, in the order told; a folder
// it does not know cannot be listed.
class ScriptedDevice : public FileDevice {
 public:
  struct Entry {
    std::string name;
    bool folder;
  };
  bool list(const String& directory, FileList& out, const String&) override {
    auto it = folders.find(stdOf(directory));
    if (it == folders.end()) return false;
    for (const Entry& entry : it->second) {
      FileStat stat;
      stat.flags = entry.folder ? 1 : 0;
      out.names.push_back(String(entry.name.c_str()));
      out.infos.push_back(stat);
      if (entry.folder) out.directories.push_back(String(entry.name.c_str()));
    }
    return true;
  }
  std::map<std::string, std::vector<Entry>> folders;
};

class FileProcessorTest : public testing::Test {
 protected:
  // The file manager serves the given roots of the tree, in order.
  void mount(std::initializer_list<std::string> roots) {
    std::string text;
    for (const std::string& root : roots) {
      if (!text.empty()) text += ';';
      text += tree.path(root);
    }
    fileManager.setSearchPath(String(text.c_str()));
  }
  // The file manager serves only a scripted device.
  ScriptedDevice& script() {
    fileManager.setSearchPath(String(tree.path("no such folder").c_str()));
    std::vector<Object*> devices;
    fileManager.getDevices(devices);
    for (Object* device : devices) fileManager.removeDevice(device);
    auto* device = new ScriptedDevice;
    fileManager.addDevice(device);
    device->release();
    return *device;
  }

  TempTree tree;
};

TEST_F(FileProcessorTest, MatchesTheExtensionIgnoringCase) {
  for (const char* name : {"a.ENT", "b.ent", "c.txt", "d.entx", "e", "f.tar.ent", "g.Ent", "ent"})
    tree.write(std::string("root/data/") + name, "x");
  tree.mkdir("root/data/folder.ent");
  tree.write("root/data/folder.ent/h.ent", "x");
  mount({"root"});
  struct Case {
    const char* extension;
    Paths expected;
  };
  const Case cases[] = {
      {"ent", {"data/a.ENT", "data/b.ent", "data/f.tar.ent", "data/g.Ent"}},
      {"ENT", {"data/a.ENT", "data/b.ent", "data/f.tar.ent", "data/g.Ent"}},
      {"txt", {"data/c.txt"}},
      {"*",
       {"data/a.ENT", "data/b.ent", "data/c.txt", "data/d.entx", "data/e", "data/ent", "data/f.tar.ent",
        "data/g.Ent"}},
      {"wav", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension);
    FileProcessor processor("data", c.extension, false);
    EXPECT_EQ(sorted(pathsOf(processor)), c.expected);
  }
}

TEST_F(FileProcessorTest, OwnFilesComeBeforeThoseOfSubFoldersInListingOrder) {
  ScriptedDevice& device = script();
  device.folders["top"] = {{"s1", true}, {"z.ent", false}, {"s2", true}, {"a.ent", false}, {"b.txt", false}};
  device.folders["top/s1"] = {{"deep", true}, {"m.ent", false}};
  device.folders["top/s1/deep"] = {{"d.ent", false}};
  device.folders["top/s2"] = {{"c.ent", false}};

  FileProcessor flat("top", "ent", false);
  EXPECT_EQ(pathsOf(flat), Paths({"top/z.ent", "top/a.ent"}));
  FileProcessor deep("top", "ent", true);
  EXPECT_EQ(pathsOf(deep),
            Paths({"top/z.ent", "top/a.ent", "top/s1/m.ent", "top/s1/deep/d.ent", "top/s2/c.ent"}));
  // collect adds to what is there.
  deep.collect("top/s2", "ent", false);
  EXPECT_EQ(pathsOf(deep).back(), "top/s2/c.ent");
  EXPECT_EQ(deep.paths().size(), 6u);
}

TEST_F(FileProcessorTest, UnlistableFolderWarnsAndTheWalkGoesOn) {
  ScriptedDevice& device = script();
  device.folders["top"] = {{"broken", true}, {"fine", true}, {"a.ent", false}};
  device.folders["top/fine"] = {{"b.ent", false}};
  {
    WarningCapture warnings;
    FileProcessor processor("top", "ent", true);
    EXPECT_EQ(pathsOf(processor), Paths({"top/a.ent", "top/fine/b.ent"}));
    ASSERT_EQ(warnings.texts().size(), 1u);
    EXPECT_EQ(warnings.texts()[0], "file_processor(62): warning: getFolder failed\n");
  }
  {
    WarningCapture warnings;
    FileProcessor processor("missing", "*", true);
    EXPECT_TRUE(processor.paths().empty());
    EXPECT_EQ(warnings.texts().size(), 1u);
  }
}

TEST_F(FileProcessorTest, RootFolderGivesRelativePaths) {
  tree.write("root/x.ent", "x");
  mount({"root"});
  FileProcessor processor("", "ent", false);
  EXPECT_EQ(pathsOf(processor), Paths({"x.ent"}));
  tree.write("root/sub/y.ent", "x");
  FileProcessor slashed("sub/", "ent", false);  // a trailing separator is not doubled
  EXPECT_EQ(pathsOf(slashed), Paths({"sub/y.ent"}));
}

TEST_F(FileProcessorTest, LinksBackUpTheTreeAreNotFollowedForever) {
  tree.write("root/a/x.ent", "x");
  tree.write("root/a/b/y.ent", "x");
  tree.write("root/c/z.ent", "x");
  fs::create_directory_symlink(tree.path("root/a"), tree.path("root/a/self"));
  fs::create_directory_symlink("..", tree.path("root/a/b/up"));
  fs::create_directory_symlink("../../c", tree.path("root/a/b/side"));  // not a loop: walked
  fs::create_directory_symlink("../a", tree.path("root/c/back"));       // a loop through c
  mount({"root"});
  FileProcessor processor("a", "ent", true);
  EXPECT_EQ(sorted(pathsOf(processor)), Paths({"a/b/side/z.ent", "a/b/y.ent", "a/x.ent"}));
}

// Two links in each folder to the next one down: walked once for each way
// there, the last folder's files came 2 to the power of the depth times
// over (a few dozen levels, more paths than memory holds). Every folder is
// walked once, by the first way the walk finds to it.
TEST_F(FileProcessorTest, FolderReachedByManyLinksIsWalkedOnce) {
  constexpr int depth = 6;
  for (int level = 0; level < depth; ++level) {
    const std::string here = "root/d" + std::to_string(level);
    const std::string next = "d" + std::to_string(level + 1);
    tree.mkdir(here);
    for (const char* link : {"p", "q"})
      fs::create_directory_symlink("../" + next, tree.path(here + "/" + link));
  }
  tree.write("root/d" + std::to_string(depth) + "/x.ent", "x");
  mount({"root"});
  FileProcessor processor("d0", "ent", true);
  ASSERT_EQ(processor.paths().size(), 1u);
  const std::string path = pathsOf(processor)[0];
  EXPECT_EQ(path.substr(path.size() - 6), "/x.ent");
  EXPECT_EQ(std::count(path.begin(), path.end(), '/'), depth + 1);
}

// A link in one search folder makes two folders one there, but not in the
// other search folder: both are walked, each listing its own files there.
TEST_F(FileProcessorTest, FoldersLinkedInOneSearchFolderOnlyAreBothWalked) {
  tree.write("one/top/y/a.ent", "x");
  fs::create_directory_symlink("y", tree.path("one/top/x"));
  tree.write("two/top/x/b.ent", "x");
  tree.write("two/top/y/c.ent", "x");
  mount({"one", "two"});
  FileProcessor processor("top", "ent", true);
  EXPECT_EQ(sorted(pathsOf(processor)), Paths({"top/x/a.ent", "top/x/b.ent", "top/y/a.ent", "top/y/c.ent"}));
}

TEST_F(FileProcessorTest, FolderInTwoSearchFoldersIsListedFromBoth) {
  tree.write("one/d/f.ent", "x");
  tree.write("one/d/s/g.ent", "x");
  tree.write("two/d/h.ent", "x");
  tree.write("two/d/s/i.ent", "x");
  mount({"one", "two"});
  FileProcessor flat("d", "ent", false);
  EXPECT_EQ(sorted(pathsOf(flat)), Paths({"d/f.ent", "d/h.ent"}));
  // "s" is listed by both devices but walked once: that walk lists it from
  // both search folders already.
  FileProcessor deep("d", "ent", true);
  EXPECT_EQ(sorted(pathsOf(deep)), Paths({"d/f.ent", "d/h.ent", "d/s/g.ent", "d/s/i.ent"}));
}

// A tree held in two search folders (loose files over an archive of the
// same folders) gives each file once per search folder that holds it, at
// any depth: a sub-folder walked once for every device that lists it gave
// the files k to the power of the depth times over, a deep chain of folders
// more paths than memory holds.
TEST_F(FileProcessorTest, SubFolderListedByEveryDeviceIsWalkedOnce) {
  const std::string chain = "d/a/b/c/e/f/g/h/i/j";
  tree.write("one/" + chain + "/x.ent", "x");
  tree.write("two/" + chain + "/y.ent", "x");
  mount({"one", "two"});
  FileProcessor deep("d", "ent", true);
  EXPECT_EQ(sorted(pathsOf(deep)), Paths({chain + "/x.ent", chain + "/y.ent"}));
}

// A folder's name may hold a newline: a folder in one search folder whose
// one place reads, joined up, like the two places of a folder held in both
// is another folder still, and both are walked.
TEST_F(FileProcessorTest, FolderNamedWithANewlineIsNotTakenForAnother) {
  tree.write("one/top/a.ent", "x");
  tree.write("two/top/b.ent", "x");
  // one/"top\n" + the path of two/top: its place is that of one/top, a
  // newline, and that of two/top.
  const std::string twoTop = fs::canonical(tree.path("two/top")).string();
  const std::string deep = "top\n" + twoTop;
  tree.write("one/" + deep + "/c.ent", "x");
  mount({"one", "two"});
  FileProcessor processor("", "ent", true);
  EXPECT_EQ(sorted(pathsOf(processor)), sorted({"top/a.ent", "top/b.ent", deep + "/c.ent"}));
}

// A name on the disk may hold a backslash, which an engine path reads as a
// separator: "..\up" taken as a name of the folder leads out of it, to
// another folder (with more of them, out of the search folder and over the
// whole disk), and a file of such a name is another file by its path.
// Neither is a name in the folder: neither is walked nor handed out.
TEST_F(FileProcessorTest, NamesThatAPathReadsAsSeveralAreLeftOut) {
  tree.write("root/top/a.ent", "x");
  tree.write("root/up/secret.ent", "x");
  tree.write("root/outside.ent", "x");
  tree.mkdir("root/top/..\\up");
  tree.write("root/top/..\\outside.ent", "x");
  tree.write("root/top/sub\\b.ent", "x");
  tree.write("root/top/sub/c.ent", "x");
  mount({"root"});
  FileProcessor processor("top", "ent", true);
  EXPECT_EQ(sorted(pathsOf(processor)), Paths({"top/a.ent", "top/sub/c.ent"}));
}

// An absolute folder (one picked in a file dialog) is the same folder on
// every search folder's device: its files come once, however many search
// folders there are.
TEST_F(FileProcessorTest, AbsoluteFolderGivesEachFileOnce) {
  tree.write("elsewhere/a.ent", "x");
  tree.write("elsewhere/sub/b.ent", "x");
  tree.mkdir("one");
  tree.mkdir("two");
  tree.mkdir("three");
  mount({"one", "two", "three"});
  const std::string folder = tree.path("elsewhere");
  for (bool recursive : {false, true}) {
    SCOPED_TRACE(recursive);
    FileProcessor processor(String(folder.c_str()), "ent", recursive);
    Paths expected = {folder + "/a.ent"};
    if (recursive) expected.push_back(folder + "/sub/b.ent");
    EXPECT_EQ(pathsOf(processor), expected);
  }
}

// A callback may collect more into the processor it is called from (a file
// that names another folder to bring in): the path it was handed stays
// its own while the list grows, and what was added waits for another run.
TEST_F(FileProcessorTest, CallbackMayCollectMoreWhileItRuns) {
  ScriptedDevice& device = script();
  device.folders["f"] = {{"a.ent", false}, {"b.ent", false}};
  device.folders["g"] = {};
  for (int i = 0; i < 64; ++i) device.folders["g"].push_back({"g" + std::to_string(i) + ".ent", false});
  FileProcessor processor("f", "ent", false);
  RecordingStatus status;
  Paths seen;
  processor.process(
      [&](const String& path) {
        processor.collect("g", "ent", false);
        seen.push_back(stdOf(path));
        return true;
      },
      status);
  EXPECT_EQ(seen, Paths({"f/a.ent", "f/b.ent"}));
  EXPECT_EQ(processor.paths().size(), 2u + 2u * 64u);
}

struct ProcessCase {
  const char* what;
  int files;
  int stopAt;       // the callback answers false on this call (1-based), 0 never
  int cancelAfter;  // the status reports cancelling after this many progress reports, -1 never
  int calls;
};

class FileProcessorProcess : public FileProcessorTest, public testing::WithParamInterface<ProcessCase> {};

TEST_P(FileProcessorProcess, ProcessesInOrderWithProgressUntilStopped) {
  const ProcessCase& c = GetParam();
  ScriptedDevice& device = script();
  std::vector<ScriptedDevice::Entry>& entries = device.folders["f"];
  Paths all;
  for (int i = 0; i < c.files; ++i) {
    std::string name = std::to_string(i);
    name.insert(0, 1, 'n').append(".ent");
    entries.push_back({name, false});
    all.push_back(std::string("f/").append(name));
  }
  entries.push_back({"other.txt", false});
  FileProcessor processor("f", "ent", false);

  RecordingStatus status;
  status.cancelAfter = c.cancelAfter;
  Paths seen;
  processor.process(
      [&](const String& path) {
        seen.push_back(stdOf(path));
        return static_cast<int>(seen.size()) != c.stopAt;
      },
      status);

  EXPECT_EQ(status.messages, std::vector<std::string>({"Processing File"}));
  EXPECT_EQ(seen, Paths(all.begin(), all.begin() + c.calls));
  for (std::size_t i = 0; i < status.progress.size(); ++i) {
    EXPECT_EQ(status.progress[i], std::make_pair(static_cast<int>(i) + 1, c.files));
  }
  EXPECT_GE(status.progress.size(), seen.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, FileProcessorProcess,
                         testing::Values(ProcessCase{"all", 3, 0, -1, 3},
                                         ProcessCase{"no match", 0, 0, -1, 0},
                                         ProcessCase{"callback stops at once", 3, 1, -1, 1},
                                         ProcessCase{"callback stops", 4, 2, -1, 2},
                                         ProcessCase{"cancelled after two", 5, 0, 2, 2},
                                         ProcessCase{"cancelled before any", 2, 0, 0, 0}),
                         [](const testing::TestParamInfo<ProcessCase>& info) {
                           std::string name = info.param.what;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

}  // namespace
