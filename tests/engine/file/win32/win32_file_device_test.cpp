/*
 * Drives Win32FileDevice against real files: open modes, mapped files, path lookup, renaming,
 * stat, listings and full paths. Most tests act through the device of a DeviceFixture and then
 * look at the disk through TempTree, which does not go through the device. Failures a healthy disk
 * won't produce are armed in plat::fileFaults() just before the call that should meet them, and a
 * WarningCapture has to be alive before the call that warns. Written bytes may wait in a file's
 * buffer, so the disk is checked after flush() or release().
 */
#include "engine/file/win32/win32_file_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "engine/file/win32/buffered_file.h"
#include "platform/file/file_faults.h"
#include "platform/file/memory_map.h"
#include "tests/engine/file/win32/disk_test_support.h"

namespace {

namespace fs = std::filesystem;
using disk_test::readAll;
using disk_test::stdOf;
using disk_test::TempTree;
using disk_test::WarningCapture;

// A folder device over a fresh temporary tree.
struct DeviceFixture {
  DeviceFixture() : device(new Win32FileDevice(tree.deviceRoot())) {}
  // Runs before the members are destroyed, so the device is released while its folder still
  // exists.
  ~DeviceFixture() { device->release(); }
  // Must stay declared ahead of device: members are initialised in this order, and the device's
  // initialiser calls tree.deviceRoot().
  TempTree tree;
  Win32FileDevice* device;
};

// Opens, reads to the end and releases in one step. A failed open gives "<null>", which keeps it
// apart from an empty file, whose text is "".
std::string readPath(FileDevice* device, const char* path, std::uint32_t mode = 1) {
  File* file = device->open(path, mode);
  if (!file) return "<null>";
  std::string text = readAll(file);
  file->release();
  return text;
}

// The system lists a folder in no fixed order, so names are sorted before comparing. The order is
// by bytes, capitals first, and expected lists must be written that way: "B.KEZ" before "a.txt".
std::vector<std::string> sorted(const std::vector<String>& names) {
  std::vector<std::string> out;
  for (const String& n : names) out.push_back(stdOf(n));
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Win32FileDevice, RootEndsInASeparator) {
  struct Case {
    const char* given;
    const char* root;
  };
  // A root that already ends in either separator is kept as it is, so "data\\" does not gain a
  // '/'. An empty root stays empty; adding a separator would turn it into "/", the top of the file
  // system.
  const Case cases[] = {{"data", "data/"}, {"data/", "data/"}, {"data\\", "data\\"}, {"", ""}, {"/", "/"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    auto* device = new Win32FileDevice(c.given);
    EXPECT_EQ(stdOf(device->root()), c.root);
    EXPECT_EQ(device->className(), "Win32FileDevice");
    device->release();
  }
}

TEST(Win32FileDevice, OpenModes) {
  struct Case {
    std::uint32_t mode;
    const char* before;  // content before the open, or null for no file
    // Null when the case writes nothing, as with mode 1, which reads.
    const char* written;
    const char* after;  // content once the file is released; null: not opened
  };
  // Mode 1 needs an existing file, while 2, 3 and 4 create a missing one. Modes 2 and 3 empty the
  // file first: "old content" becomes "new", with no tail of the longer text left. Mode 4 appends,
  // and 6, which is 4 with 2 added, does the same: "old" and "+new" give "old+new".
  const Case cases[] = {
      {1, "old", nullptr, "old"},    {1, nullptr, nullptr, nullptr},   {2, "old content", "new", "new"},
      {2, nullptr, "new", "new"},    {3, "old content", "new", "new"}, {3, nullptr, "new", "new"},
      {4, "old", "+new", "old+new"}, {4, nullptr, "new", "new"},       {6, "old", "+new", "old+new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.before ? " existing" : " missing"));
    DeviceFixture f;
    if (c.before) f.tree.write("f.txt", c.before);
    File* file = f.device->open("f.txt", c.mode);
    if (!c.after) {
      EXPECT_EQ(file, nullptr);
      continue;
    }
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->className(), "BufferedFile");
    if (c.written) {
      const std::int32_t n = static_cast<std::int32_t>(strlen(c.written));
      EXPECT_EQ(file->write(c.written, n), n);
    }
    // Mode 3 also reads. The position stands behind the written bytes, so without the seek readAll
    // would find nothing.
    if (c.mode == 3) {
      EXPECT_EQ(file->seek(0), 0);
      EXPECT_EQ(readAll(file), c.after);
    }
    file->release();
    // Read after the release, because the bytes may sit in the buffer until then.
    EXPECT_EQ(f.tree.read("f.txt"), c.after);
    // Permissions are checked just for files the open created. With the usual umask of 022 these
    // get 0666 less 022, which is 0644: the owner may read and write, others may not write.
    if (!c.before) {
      auto perms = fs::status(f.tree.path("f.txt")).permissions();
      EXPECT_NE(perms & fs::perms::owner_read, fs::perms::none);
      EXPECT_NE(perms & fs::perms::owner_write, fs::perms::none);
      EXPECT_EQ(perms & fs::perms::others_write, fs::perms::none);
    }
  }
}

TEST(Win32FileDevice, BadModesWarnAndOpenNothing) {
  DeviceFixture f;
  f.tree.write("f.txt", "x");
  // Refused are no access bits (0, and 8 for mapping alone), appending mixed with reading (5, 7,
  // and 13 and 15 with mapping), and unknown bits, even beside a valid mode: 17 is 16 + 1.
  for (std::uint32_t mode : {0u, 5u, 7u, 8u, 13u, 15u, 16u, 17u, 0x80000001u}) {
    SCOPED_TRACE(mode);
    WarningCapture warnings;
    EXPECT_EQ(f.device->open("f.txt", mode), nullptr);
    EXPECT_EQ(warnings.texts(), std::vector<std::string>({"win32_file_dev(112): warning: Bad open flags\n"}));
  }
  // The refusal comes before the file is touched: 7 contains the bit of mode 2, which would have
  // emptied it.
  EXPECT_EQ(f.tree.read("f.txt"), "x");
}

TEST(Win32FileDevice, MappedOpensFallBackToBuffered) {
  struct Case {
    const char* name;
    const char* content;
    // Zero arms no fault; otherwise the step of mapping that is to fail.
    int injectedStep;
    const char* className;
    const char* warning;  // null: none
  };
  // The empty file needs no injected fault, since the system refuses a mapping of zero length. It
  // must still open, as a buffered file of size 0.
  const Case cases[] = {
      {"mapped", "archive bytes", 0, "Win32MmapFile", nullptr},
      {"empty file", "", 0, "BufferedFile", "win32_mmap_file(49): warning: Failed CreateFileMapping()\n"},
      {"view fails", "archive bytes", plat::mapStepView, "BufferedFile",
       "win32_mmap_file(64): warning: Failed MapViewOfFile()\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceFixture f;
    f.tree.write("a.kez", c.content);
    if (c.injectedStep) {
      // Both are set before the open: the first arms one failure, the second picks the step it
      // strikes.
      plat::fileFaults().failMaps = 1;
      plat::fileFaults().failMapStep = c.injectedStep;
    }
    WarningCapture warnings;
    // 9 is mapping (8) with reading (1).
    File* file = f.device->open("a.kez", 9);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->className(), c.className);
    // Size and content are the same whichever class serves the file; a caller sees the fallback
    // just in the class name and the warning.
    EXPECT_EQ(file->size(), static_cast<std::int32_t>(strlen(c.content)));
    EXPECT_EQ(readAll(file), c.content);
    file->release();
    if (c.warning) {
      EXPECT_EQ(warnings.texts(), std::vector<std::string>({c.warning}));
    } else {
      EXPECT_TRUE(warnings.texts().empty());
    }
  }
}

TEST(Win32FileDevice, MappedWriteWarnsAndServesABufferedFile) {
  DeviceFixture f;
  f.tree.write("f.txt", "old");
  WarningCapture warnings;
  // 10 is mapping (8) with writing (2). The mapping is declined with a warning, yet the caller
  // gets a file that writes as usual.
  File* file = f.device->open("f.txt", 10);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->className(), "BufferedFile");
  EXPECT_EQ(file->write("new", 3), 3);
  file->release();
  EXPECT_EQ(f.tree.read("f.txt"), "new");
  EXPECT_EQ(warnings.texts(),
            std::vector<std::string>(
                {"win32_mmap_file(32): warning: Memory mapped write currently unsupported\n"}));
}

TEST(Win32FileDevice, WritesReachTheDiskOneBufferAtATime) {
  DeviceFixture f;
  File* file = f.device->open("big.bin", 2);
  ASSERT_NE(file, nullptr);
  std::string bytes(5000, 'q');
  ASSERT_EQ(file->write(bytes.data(), 5000), 5000);
  // The buffer holds 4096 bytes. Of the 5000 written, one full buffer has gone out and 904 bytes
  // wait for the flush.
  EXPECT_EQ(f.tree.size("big.bin"), 4096u);
  EXPECT_EQ(file->flush(), 0);
  EXPECT_EQ(f.tree.size("big.bin"), 5000u);
  // A second flush has nothing left to write; if the buffer were not marked empty by the first,
  // the file would grow to 5904.
  EXPECT_EQ(file->flush(), 0);
  EXPECT_EQ(f.tree.size("big.bin"), 5000u);
  file->release();
  EXPECT_EQ(f.tree.read("big.bin"), bytes);
}

TEST(Win32FileDevice, PathForms) {
  DeviceFixture f;
  f.tree.write("sub/dir/f.txt", "content");
  // Already a full path, so the device must not put its root in front.
  const std::string absolute = f.tree.path("sub/dir/f.txt");
  struct Case {
    std::string path;
    const char* expected;
  };
  const Case cases[] = {
      {"sub/dir/f.txt", "content"},
      {"sub\\dir\\f.txt", "content"},
      {"SUB/Dir/F.TXT", "content"},  // names in another letter case
      {absolute, "content"},
      {"sub/missing.txt", "<null>"},
      {"sub/dir", "<null>"},  // a directory is no file
      {"/c:/kez_log.txt", "<null>"},
      {"c:sub/dir/f.txt", "<null>"},
      {"\\\\server\\share\\f.txt", "<null>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(readPath(f.device, c.path.c_str()), c.expected);
    // The one place where exists() and open() part: "sub/dir" exists, but being a directory it
    // opens as null.
    EXPECT_EQ(f.device->exists(c.path.c_str()), std::string(c.expected) != "<null>" || c.path == "sub/dir");
  }
}

TEST(Win32FileDevice, CreatingReusesANameInAnotherCase) {
  DeviceFixture f;
  f.tree.write("Data/Kez.Cfg", "old");
  File* file = f.device->open("data/kez.cfg", 2);
  ASSERT_NE(file, nullptr);
  file->write("new", 3);
  file->release();
  EXPECT_EQ(f.tree.read("Data/Kez.Cfg"), "new");
  // Where letter case counts, creating "data/kez.cfg" literally would have needed a second folder
  // "data" beside "Data".
  EXPECT_FALSE(f.tree.exists("data"));
  // A new file goes into the existing folder under its own name.
  file = f.device->open("DATA/other.txt", 2);
  ASSERT_NE(file, nullptr);
  file->release();
  EXPECT_TRUE(f.tree.exists("Data/other.txt"));
  // "Data" already takes this name, so there is nothing to make. For "data/Sub" the parent is
  // found as "Data", and just the new last part keeps the caller's spelling.
  EXPECT_FALSE(f.device->mkdir("data"));
  EXPECT_TRUE(f.device->mkdir("data/Sub"));
  EXPECT_TRUE(f.tree.exists("Data/Sub"));
}

TEST(Win32FileDevice, ANameWrittenAsAFolderFindsNoFile) {
  for (const char* path : {"data/x.ent/", "data\\x.ent\\", "DATA/X.ENT/", "data/x.ent//"}) {
    SCOPED_TRACE(path);
    DeviceFixture f;
    f.tree.write("data/x.ent", "entity");
    // Modes 2, 3 and 4 matter most here: they create missing files and 2 and 3 empty existing
    // ones, so a dropped trailing separator would destroy or change "x.ent".
    for (std::uint32_t mode : {1u, 2u, 3u, 4u, 9u}) {
      SCOPED_TRACE(mode);
      File* file = f.device->open(path, mode);
      EXPECT_EQ(file, nullptr);
      // Gives the file back if the expectation above fails, since EXPECT lets the test run on.
      if (file != nullptr) file->release();
    }
    FileStat stat;
    EXPECT_FALSE(f.device->stat(path, stat));
    EXPECT_FALSE(f.device->exists(path));
    EXPECT_FALSE(f.device->remove(path));
    // The failed opens and the failed remove must leave the content as it was.
    EXPECT_EQ(f.tree.read("data/x.ent"), "entity");
  }
}

TEST(Win32FileDevice, RemoveMakeAndRemoveDirectories) {
  DeviceFixture f;
  f.tree.write("f.txt", "x");
  EXPECT_TRUE(f.device->mkdir("d"));
  EXPECT_FALSE(f.device->mkdir("d"));
  EXPECT_TRUE(f.tree.exists("d"));
  EXPECT_FALSE(f.device->remove("d"));  // remove takes files only
  EXPECT_FALSE(f.device->rmdir("f.txt"));
  EXPECT_TRUE(f.device->rmdir("d"));
  EXPECT_FALSE(f.device->rmdir("d"));
  // Removal finds the file in another letter case, like opening does.
  EXPECT_TRUE(f.device->remove("F.TXT"));
  EXPECT_FALSE(f.tree.exists("f.txt"));
  EXPECT_FALSE(f.device->remove("f.txt"));
  EXPECT_FALSE(f.device->mkdir("/c:/games"));
}

TEST(Win32FileDevice, RenameReplacesAFileButNeverADirectory) {
  DeviceFixture f;
  f.tree.write("new.tmp", "new");
  f.tree.write("Saved.ent", "old");
  f.tree.mkdir("d");
  // The two refused renames come first, so that the read after them proves that "Saved.ent" was
  // not harmed and "new.tmp" is still there for the rename that succeeds.
  EXPECT_FALSE(f.device->rename("missing.tmp", "saved.ent"));
  EXPECT_FALSE(f.device->rename("new.tmp", "d"));
  EXPECT_EQ(readPath(f.device, "saved.ent"), "old");
  // The existing name is reused in its own letter case, not duplicated.
  EXPECT_TRUE(f.device->rename("NEW.TMP", "saved.ent"));
  EXPECT_FALSE(f.tree.exists("new.tmp"));
  EXPECT_TRUE(f.tree.exists("Saved.ent"));
  EXPECT_FALSE(f.tree.exists("saved.ent"));
  EXPECT_EQ(readPath(f.device, "Saved.ent"), "new");
}

// A file written anew in a file's place keeps what the player set of the
// one it replaces: its permissions, a link to it (also to another file
// system), and its being read-only, which refuses the new file.
TEST(Win32FileDevice, RenameKeepsWhatWasSetOfTheFileReplaced) {
  DeviceFixture f;
  // lstat describes a link itself instead of the file it leads to; with stat, the S_ISLNK checks
  // below could not hold. EXPECT is used because ASSERT needs a function returning void.
  const auto modeOf = [&](const std::string& relative) {
    struct stat info {};
    EXPECT_EQ(::lstat(f.tree.path(relative).c_str(), &info), 0) << relative;
    return info.st_mode;
  };
  f.tree.write("private.cfg", "old");
  ::chmod(f.tree.path("private.cfg").c_str(), 0600);
  f.tree.write("private.cfg.tmp", "new");
  ::chmod(f.tree.path("private.cfg.tmp").c_str(), 0644);
  EXPECT_TRUE(f.device->rename("private.cfg.tmp", "private.cfg"));
  // The replaced file's 0600 wins over the 0644 of the new one; otherwise a private file would
  // become readable by others on each save. The mask 07777 drops the file type bits.
  EXPECT_EQ(modeOf("private.cfg") & 07777, 0600u);
  EXPECT_EQ(f.tree.read("private.cfg"), "new");

  f.tree.write("kept.cfg", "old");
  ::chmod(f.tree.path("kept.cfg").c_str(), 0444);
  f.tree.write("kept.cfg.tmp", "new");
  // A plain POSIX rename asks for write permission on the folder, not on the file replaced, so it
  // would have gone through. The refusal has to come from the device.
  EXPECT_FALSE(f.device->rename("kept.cfg.tmp", "kept.cfg"));
  EXPECT_EQ(f.tree.read("kept.cfg"), "old");

  // Links to a file in another folder of the same file system and, where
  // the system has one (shared memory), on another.
  std::vector<std::string> places{f.tree.path("elsewhere")};
  struct stat here {
  }, shared{};
  char sharedFolder[] = "/dev/shm/kez_rename_XXXXXX";
  // Different st_dev numbers mean different file systems, between which the system's rename cannot
  // move a file. mkdtemp stands last so that a folder is made just when the other conditions hold;
  // it fills in the XXXXXX of sharedFolder in place.
  const bool otherSystem = ::stat(f.tree.path().c_str(), &here) == 0 && ::stat("/dev/shm", &shared) == 0 &&
                           here.st_dev != shared.st_dev && ::mkdtemp(sharedFolder) != nullptr;
  if (otherSystem) places.emplace_back(sharedFolder);
  for (const std::string& place : places) {
    SCOPED_TRACE(place);
    disk_test::fs::create_directories(place);
    const std::string real = place + "/linked.cfg";
    { std::ofstream(real) << "old"; }
    ::chmod(real.c_str(), 0640);
    // On the second pass the link of the first is still there, and create_symlink throws on a
    // taken name. The removal takes the link, not the file behind it.
    disk_test::fs::remove(f.tree.path("linked.cfg"));
    disk_test::fs::create_symlink(real, f.tree.path("linked.cfg"));
    // A file of the player's beside the link's file is left alone.
    { std::ofstream(real + ".tmp") << "mine"; }
    f.tree.write("linked.cfg.tmp", "new");
    EXPECT_TRUE(f.device->rename("linked.cfg.tmp", "linked.cfg"));
    // The rename must replace what the link leads to. Replacing the link itself would leave the
    // real file old and the player's link gone.
    EXPECT_TRUE(S_ISLNK(modeOf("linked.cfg")));
    EXPECT_EQ(f.tree.read("linked.cfg"), "new");
    EXPECT_FALSE(f.tree.exists("linked.cfg.tmp"));
    std::ifstream mine(real + ".tmp");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(mine), {}), "mine");
    // Two entries are linked.cfg and the player's linked.cfg.tmp. A third would be a working file
    // left behind by the rename.
    EXPECT_EQ(std::distance(disk_test::fs::directory_iterator(place), disk_test::fs::directory_iterator()),
              2);
    disk_test::fs::remove(real + ".tmp");
    struct stat info {};
    EXPECT_EQ(::stat(real.c_str(), &info), 0);
    // stat follows the name to the real file, which keeps its 0640 even though its content is new.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
  }
  // This folder lies outside the TempTree, whose destructor won't remove it.
  if (otherSystem) disk_test::fs::remove_all(sharedFolder);

  // A link made ahead of its file (relative, as links in a folder of
  // settings often are): the file is made where it leads.
  disk_test::fs::create_symlink("elsewhere/ahead.cfg", f.tree.path("ahead.cfg"));
  f.tree.write("ahead.cfg.tmp", "new");
  EXPECT_TRUE(f.device->rename("ahead.cfg.tmp", "ahead.cfg"));
  EXPECT_TRUE(S_ISLNK(modeOf("ahead.cfg")));
  EXPECT_EQ(f.tree.read("elsewhere/ahead.cfg"), "new");
}

// Bytes that came before a read failed are no whole file: a copy to a
// link's file on another file system that ends so is not put in place.
TEST(Win32FileDevice, RenameAcrossFileSystemsNeedsTheWholeFile) {
  DeviceFixture f;
  struct stat here {
  }, shared{};
  char sharedFolder[] = "/dev/shm/kez_rename_XXXXXX";
  // Evaluated left to right, so the shared folder is made just when a second file system was
  // found; a skipped test leaves nothing behind.
  if (::stat(f.tree.path().c_str(), &here) != 0 || ::stat("/dev/shm", &shared) != 0 ||
      here.st_dev == shared.st_dev || ::mkdtemp(sharedFolder) == nullptr) {
    GTEST_SKIP() << "no second file system";
  }
  const std::string real = std::string(sharedFolder) + "/linked.cfg";
  { std::ofstream(real) << "old"; }
  { std::ofstream(real + ".tmp") << "mine"; }
  disk_test::fs::create_symlink(real, f.tree.path("linked.cfg"));
  f.tree.write("linked.cfg.tmp", "new");
  // The first read delivers the bytes; the one that would find the end fails.
  plat::fileFaults().passReads = 1;
  // With one read let through, the copy already holds the three bytes of "new" when the error
  // comes. Taking the error for the end of the file would make it look complete.
  plat::fileFaults().failReads = 1;
  EXPECT_FALSE(f.device->rename("linked.cfg.tmp", "linked.cfg"));
  // Disarmed by hand, in case the rename gave up before it used the faults; later tests share
  // these counters.
  plat::fileFaults().passReads = 0;
  plat::fileFaults().failReads = 0;
  std::ifstream kept(real);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old");
  std::ifstream mine(real + ".tmp");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(mine), {}), "mine");
  // The broken copy is gone as well: linked.cfg and the player's linked.cfg.tmp remain.
  EXPECT_EQ(
      std::distance(disk_test::fs::directory_iterator(sharedFolder), disk_test::fs::directory_iterator()), 2);
  // The source survives a failed rename, so the new content is not lost.
  EXPECT_EQ(f.tree.read("linked.cfg.tmp"), "new");
  disk_test::fs::remove_all(sharedFolder);
}

TEST(Win32FileDevice, Stat) {
  DeviceFixture f;
  f.tree.write("f.txt", "x");
  f.tree.mkdir("d");
  std::uint32_t now = static_cast<std::uint32_t>(std::time(nullptr));
  FileStat stat;
  // A value that none of the answers here has, so it shows whether stat() wrote the field.
  stat.flags = 7;
  ASSERT_TRUE(f.device->stat("f.txt", stat));
  EXPECT_EQ(stat.flags, 0u);
  // A minute of tolerance, as the file's times and now come from separate moments.
  EXPECT_NEAR(stat.modified, now, 60);
  EXPECT_NEAR(stat.accessed, now, 60);
  EXPECT_NEAR(stat.created, now, 60);
  ASSERT_TRUE(f.device->stat("d", stat));
  // Flag 1 marks a directory, 0 a plain file.
  EXPECT_EQ(stat.flags, 1u);
  stat.flags = 7;
  EXPECT_FALSE(f.device->stat("missing", stat));
  // Even a failed stat() clears the flags, so nothing stale from an earlier call is left in them.
  EXPECT_EQ(stat.flags, 0u);
}

TEST(Win32FileDevice, ListAppendsMatchingEntries) {
  DeviceFixture f;
  f.tree.write("a.txt", "1");
  f.tree.write("B.KEZ", "2");
  f.tree.write("c.kez", "3");
  f.tree.write("noext", "4");
  f.tree.write("sub/inner.kez", "5");
  f.tree.mkdir("empty");
  struct Case {
    const char* directory;
    const char* pattern;
    // Tells whether any entry matched, counting "." and "..", which are then left out of the
    // names. Hence "empty" answers true for "" but false for "*.kez".
    bool answer;
    std::vector<std::string> names;
  };
  // "*.*" takes in names without a dot, such as "noext", patterns ignore letter case, and
  // subfolders are not entered: "inner.kez" appears just when "sub" itself is listed.
  const Case cases[] = {
      {".", "", true, {"B.KEZ", "a.txt", "c.kez", "empty", "noext", "sub"}},
      {"", "*.*", true, {"B.KEZ", "a.txt", "c.kez", "empty", "noext", "sub"}},
      {".", "*.kez", true, {"B.KEZ", "c.kez"}},
      {"SUB", "*.KEZ", true, {"inner.kez"}},
      {"sub/", "", true, {"inner.kez"}},
      {"empty", "*.kez", false, {}},
      {"empty", "", true, {}},  // "." and ".." were found, and are left out
      {"missing", "", false, {}},
      {"a.txt", "", false, {}},
      {"/c:/", "", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.directory) + " " + c.pattern);
    FileList list;
    // An entry from before, which has to stay in front: list() appends and does not clear, also
    // when it answers false.
    list.names.push_back("kept");
    list.infos.push_back(FileStat());
    EXPECT_EQ(f.device->list(c.directory, list, c.pattern), c.answer);
    // names and infos run in parallel, one info for each name. An ASSERT, because the code below
    // indexes one by the size of the other.
    ASSERT_EQ(list.names.size(), list.infos.size());
    EXPECT_EQ(stdOf(list.names[0]), "kept");
    list.names.erase(list.names.begin());
    list.infos.erase(list.infos.begin());
    EXPECT_EQ(sorted(list.names), c.names);
    for (std::size_t i = 0; i < list.names.size(); ++i) {
      bool directory = list.names[i] == "sub" || list.names[i] == "empty";
      EXPECT_EQ(list.infos[i].flags, directory ? 1u : 0u);
      EXPECT_NE(list.infos[i].modified, 0u);
    }
    // Folders appear twice in the result: among the names and again in directories.
    std::vector<std::string> directories;
    for (const std::string& n : c.names) {
      if (n == "sub" || n == "empty") directories.push_back(n);
    }
    EXPECT_EQ(sorted(list.directories), directories);
  }
}

// A folder whose reading breaks off part-way is not listed: the names read
// so far are not the folder's, and a caller choosing a free name from them
// could take one that exists.
TEST(Win32FileDevice, AListingThatBreaksOffFails) {
  DeviceFixture f;
  f.tree.write("a.kez", "1");
  f.tree.write("b.kez", "2");
  f.tree.write("c.kez", "3");
  // Five entries with "." and "..", then the read that finds the end.
  for (int passed = 0; passed <= 5; ++passed) {
    SCOPED_TRACE(passed);
    FileList list;
    plat::fileFaults().passListReads = passed;
    plat::fileFaults().failListReads = 1;
    EXPECT_FALSE(f.device->list(".", list, ""));
    // The counter has dropped to 0, so the fault was really met and the listing did not fail for
    // some other reason.
    EXPECT_EQ(plat::fileFaults().failListReads, 0);
    plat::fileFaults().passListReads = 0;
    plat::fileFaults().failListReads = 0;
  }
  FileList list;
  EXPECT_TRUE(f.device->list(".", list, ""));
  EXPECT_EQ(list.names.size(), 3u);
}

TEST(Win32FileDevice, ListingTheRootListsDrives) {
  DeviceFixture f;
  for (const char* root : {"/", "\\"}) {
    SCOPED_TRACE(root);
    FileList list;
    EXPECT_TRUE(f.device->list(root, list, ""));
    ASSERT_EQ(list.names.size(), 1u);
    EXPECT_EQ(stdOf(list.names[0]), "/");
    // A drive carries flag 4, not the 1 of a directory, and has no time; yet it is also entered in
    // directories.
    EXPECT_EQ(list.infos[0].flags, 4u);
    EXPECT_EQ(list.infos[0].modified, 0u);
    ASSERT_EQ(list.directories.size(), 1u);
    EXPECT_EQ(stdOf(list.directories[0]), "/");
  }
}

TEST(Win32FileDevice, FullPath) {
  DeviceFixture f;
  f.tree.write("Sub/f.txt", "x");
  const std::string root = f.tree.path();
  struct Case {
    std::string path;
    bool mustExist;
    bool answer;
    std::string out;  // "untouched" when out must not change
  };
  // An existing path takes its spelling from the disk, a missing one keeps the caller's. Dots are
  // resolved in the text, so "/abs/../x" gives "/x" without a folder "abs". A drive path fails
  // either way, but without mustExist it is still copied to out. The root comes back without a
  // trailing '/'.
  const Case cases[] = {
      {"Sub/f.txt", true, true, root + "/Sub/f.txt"},
      {"sub\\F.TXT", true, true, root + "/Sub/f.txt"},
      {"Sub/missing.txt", true, false, "untouched"},
      {"Sub/missing.txt", false, true, root + "/Sub/missing.txt"},
      {"Sub/../Sub/./f.txt", true, true, root + "/Sub/f.txt"},
      {".", false, true, root},
      {"", false, true, root},
      {"/abs/../x", false, true, "/x"},
      {"/c:/x", false, false, "/c:/x"},
      {"/c:/x", true, false, "untouched"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + (c.mustExist ? " must exist" : ""));
    String out = "untouched";
    EXPECT_EQ(f.device->fullPath(c.path.c_str(), out, c.mustExist), c.answer);
    EXPECT_EQ(stdOf(out), c.out);
  }
}

TEST(Win32FileDevice, FailedOpensAnswerNull) {
  DeviceFixture f;
  f.tree.write("f.txt", "x");
  // Good for one open: the first read gets nothing and uses the fault up, the second finds the
  // file as it was.
  plat::fileFaults().failOpens = 1;
  EXPECT_EQ(readPath(f.device, "f.txt"), "<null>");
  EXPECT_EQ(plat::fileFaults().failOpens, 0);
  EXPECT_EQ(readPath(f.device, "f.txt"), "x");
}

// New files get 0666 less the umask, as every other program makes them.
TEST(Win32FileDevice, NewFilesFollowTheUmask) {
  for (mode_t mask : {mode_t{022}, mode_t{002}, mode_t{077}}) {
    SCOPED_TRACE(testing::Message() << "umask 0" << std::oct << mask);
    DeviceFixture f;
    // The umask belongs to the whole process; umask() returns the one it replaces, kept here to be
    // set back.
    const mode_t before = ::umask(mask);
    for (std::uint32_t mode : {2u, 3u, 4u}) {
      const std::string name = "new" + std::to_string(mode);
      File* file = f.device->open(name.c_str(), mode);
      ASSERT_NE(file, nullptr);
      file->release();
      struct stat st {};
      ASSERT_EQ(::stat(f.tree.path(name).c_str(), &st), 0);
      // 022 gives 0644, 002 gives 0664 and 077 gives 0600, the same in the three modes that create
      // files.
      EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << name;
    }
    ::umask(before);
  }
}

// A FIFO or a device where a data file belongs is refused at once with a
// warning in every mode: opened for reading, a FIFO without a writer would
// hold the program in open for ever. The warning names the file the system
// was asked to open, as found on the disk.
TEST(Win32FileDevice, NonRegularFilesAreRefusedWithAWarning) {
  DeviceFixture f;
  const std::string fifo = f.tree.path("kez.cfg");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The second spelling is found as the first, and the warning below must name the path on disk
  // for both.
  for (const char* name : {"kez.cfg", "Kez.CFG"}) {
    for (std::uint32_t mode : {1u, 1u | fileMode::mapped, 2u, 3u, 4u}) {
      SCOPED_TRACE(std::string(name) + " mode " + std::to_string(mode));
      WarningCapture warnings;
      // The open runs on a thread of its own, so that a blocked one can be noticed after ten
      // seconds.
      auto opening = std::async(std::launch::async, [&] { return f.device->open(name, mode); });
      if (opening.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Give the blocked open its other end, so the test fails instead of hanging.
        const int other = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
        // Collected after the other end is opened, since get() waits for the open. Returning
        // without this would not help: the destructor of a future from std::async waits too.
        File* file = opening.get();
        if (file != nullptr) file->release();
        if (other >= 0) ::close(other);
        FAIL() << "the open blocked on the FIFO";
      }
      File* file = opening.get();
      EXPECT_EQ(file, nullptr);
      if (file != nullptr) file->release();
      ASSERT_EQ(warnings.texts().size(), 1u);
      EXPECT_NE(warnings.texts()[0].find(": " + fifo + " is not a regular file"), std::string::npos)
          << warnings.texts()[0];
    }
  }
  // A character device, reached by an absolute path: not below the root.
  WarningCapture warnings;
  EXPECT_EQ(f.device->open("/dev/null", 1), nullptr);
  EXPECT_EQ(f.device->open("/dev/null", 2), nullptr);
  ASSERT_EQ(warnings.texts().size(), 2u);
  for (const std::string& text : warnings.texts())
    EXPECT_NE(text.find(": /dev/null is not a regular file"), std::string::npos) << text;
  // A folder still fails quietly, as a missing file does.
  fs::create_directories(f.tree.root() / "folder");
  // A capture of its own, because the one above already holds the two warnings about /dev/null.
  WarningCapture quiet;
  EXPECT_EQ(f.device->open("folder", 1), nullptr);
  EXPECT_TRUE(quiet.texts().empty());
}

}  // namespace
