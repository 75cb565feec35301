// Runs the built keztool's fs commands in a temporary folder tree whose
// archives are made by the standard zip program, so that the archive device
// is tested against archives it did not write itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/support/process_support.h"
#include "tests/tools/keztool/keztool_fixture.h"

namespace {

namespace fs = std::filesystem;

using process_support::quoted;

std::uint32_t get16(const std::string& bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i]));
  };
  return byte(at) | byte(at + 1) << 8;
}
std::uint32_t get32(const std::string& bytes, std::size_t at) {
  return get16(bytes, at) | get16(bytes, at + 2) << 16;
}
void put32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
}

// One central directory header of an archive without a trailing comment.
struct CentralHeader {
  std::string name;
  std::uint32_t method = 0;
  std::size_t position = 0;     // of the central header
  std::size_t localHeader = 0;  // offset of the local header
  std::uint32_t compressedSize = 0;
};

std::vector<CentralHeader> centralDirectory(const std::string& zip) {
  std::vector<CentralHeader> out;
  if (zip.size() < 22) return out;
  const std::size_t end = zip.size() - 22;
  if (get32(zip, end) != 0x06054b50) return out;
  std::size_t at = get32(zip, end + 16);
  for (std::uint32_t i = 0, n = get16(zip, end + 10); i < n && at + 46 <= zip.size(); ++i) {
    CentralHeader header;
    header.position = at;
    header.method = get16(zip, at + 10);
    header.compressedSize = get32(zip, at + 20);
    header.localHeader = get32(zip, at + 42);
    const std::uint32_t nameLength = get16(zip, at + 28);
    header.name = zip.substr(at + 46, nameLength);
    out.push_back(header);
    at += 46 + nameLength + get16(zip, at + 30) + get16(zip, at + 32);
  }
  return out;
}

const CentralHeader* headerOf(const std::vector<CentralHeader>& headers, const std::string& name) {
  for (const CentralHeader& header : headers) {
    if (header.name == name) return &header;
  }
  return nullptr;
}

struct Result {
  int status = -1;  // the exit status; 128 + n for a process ended by signal n
  std::string out;
  std::string err;
};

class KeztoolFs : public keztool_test::KeztoolTest {
 protected:
  KeztoolFs() : KeztoolTest("keztool_fs_test_") {}
  void SetUp() override {
    KeztoolTest::SetUp();
    if (IsSkipped()) return;
    if (!process_support::have("zip"))
      GTEST_SKIP() << "the zip program is not installed (Debian package zip)";
    buildTree();
  }

  // Runs a shell command in the folder; its exit status.
  int shell(const std::string& folder, const std::string& command) const {
    const std::string line = "cd " + quoted((root_ / folder).string()) + " && " + command + "; echo $? > " +
                             quoted((root_ / "status").string());
    if (std::system(line.c_str()) != 0) return -1;
    return std::atoi(get("status").c_str());
  }

  // keztool fs with the arguments, run in the tree's top folder.
  Result fsRun(const std::vector<std::string>& args) const {
    std::string command = quoted(tool_.string()) + " fs";
    for (const std::string& arg : args) command += " " + quoted(arg);
    command += " > " + quoted((root_ / "out").string()) + " 2> " + quoted((root_ / "err").string());
    Result result;
    result.status = shell(".", command);
    result.out = get("out");
    result.err = get("err");
    return result;
  }

  // The source tree packed into a/data.kez: mixed-case names in a directory
  // tree, compressible and incompressible bytes, an empty file.
  void buildTree() {
    std::mt19937 generator(20240917);
    auto randomBytes = [&](std::size_t n) {
      std::string out(n, '\0');
      for (char& c : out) c = static_cast<char>(generator() >> 24);
      return out;
    };
    std::string tiles;
    while (tiles.size() < 200000)
      tiles += "tile " + std::to_string(tiles.size() % 977) + " grass water rock\n";

    // Every deflated file must shrink, or zip would store it.
    std::string readme;
    for (int line = 0; line < 40; ++line) readme += "Line " + std::to_string(line) + " of the test tree.\r\n";
    std::string picture;  // runs of random bytes, with all 256 values
    while (picture.size() < 70001) picture.append(1 + generator() % 9, static_cast<char>(generator() >> 24));
    picture.resize(70001);
    deflated_ = {
        {"Readme.TXT", readme},
        {"GUI/Back/Main.ZAR", picture},
        {"maps/Level1/Tiles.bin", tiles},
        {"Dup.txt", "archived dup, archived dup, archived dup, archived dup, archived dup"},
    };
    stored_ = {
        {"Stored/Big.BIN", randomBytes(300000)},
        {"Stored/Mixed Case/Small.Txt", "stored text, not compressed"},
        {"empty.dat", ""},
    };
    for (const auto& [name, bytes] : deflated_) put("src/" + name, bytes);
    for (const auto& [name, bytes] : stored_) put("src/" + name, bytes);
    fs::create_directories(root_ / "a");
    ASSERT_EQ(shell("src", "zip -q -r -X ../a/data.kez Readme.TXT GUI maps Dup.txt"), 0);
    ASSERT_EQ(shell("src", "zip -q -0 -r -X ../a/data.kez Stored empty.dat"), 0);

    put("a/loose.txt", "loose in a");
    put("a/Dup.txt", "loose dup");
    put("a/sub/inner.txt", "inner");
    put("src_b/Readme.TXT", "b's readme, hidden by a's");
    put("src_b/only-b.txt", "only in b's archive");
    fs::create_directories(root_ / "b");
    ASSERT_EQ(shell("src_b", "zip -q -X ../b/more.kez Readme.TXT only-b.txt"), 0);
    put("core/core.txt", "core text");
    put("src_core/core-only.txt", "archived in core");
    ASSERT_EQ(shell("src_core", "zip -q -X ../core/core.kez core-only.txt"), 0);
    archive_ = get("a/data.kez");
  }

  // Expects a failure that the program reported and survived.
  static void expectCleanFailure(const Result& result) {
    EXPECT_GE(result.status, 1);
    EXPECT_LT(result.status, 128) << "ended by a signal";
    EXPECT_EQ(result.err.find("Sanitizer"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("runtime error"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(result.err.empty());
  }

  std::map<std::string, std::string> deflated_;
  std::map<std::string, std::string> stored_;
  std::string archive_;  // a/data.kez as zip wrote it
};

TEST_F(KeztoolFs, ZipMadeArchiveHoldsStoredAndDeflatedEntries) {
  // The archive really has both methods, so the reads below cover both.
  const std::vector<CentralHeader> headers = centralDirectory(archive_);
  ASSERT_FALSE(headers.empty());
  for (const auto& [name, bytes] : deflated_) {
    SCOPED_TRACE(name);
    const CentralHeader* header = headerOf(headers, name);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->method, 8u);
  }
  for (const auto& [name, bytes] : stored_) {
    SCOPED_TRACE(name);
    const CentralHeader* header = headerOf(headers, name);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->method, 0u);
  }
  EXPECT_NE(headerOf(headers, "GUI/Back/"), nullptr);  // the directory tree itself
}

TEST_F(KeztoolFs, EveryArchivedFileReadsBackByteIdentical) {
  std::map<std::string, std::string> all = deflated_;
  all.insert(stored_.begin(), stored_.end());
  all.erase("Dup.txt");  // a loose copy hides it
  for (const auto& [name, bytes] : all) {
    SCOPED_TRACE(name);
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string backslashed = name;
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    for (const std::string& asked : {name, lower, backslashed}) {
      SCOPED_TRACE(asked);
      const Result result = fsRun({"-path", "a", "cat", asked});
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.err, "");
      EXPECT_TRUE(result.out == bytes) << "got " << result.out.size() << " of " << bytes.size() << " bytes";
    }
  }
}

TEST_F(KeztoolFs, CatReadsLooseFilesAndRefusesMissingOnes) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {{"-path", "a", "cat", "loose.txt"}, 0, "loose in a", ""},
      {{"-path", "a", "cat", "Dup.txt"}, 0, "loose dup", ""},  // loose beats archived
      {{"-path", "a", "cat", "sub/inner.txt"}, 0, "inner", ""},
      {{"-path", "a;b", "cat", "Readme.TXT"}, 0, deflated_.at("Readme.TXT"), ""},  // a beats b
      {{"-path", "b;a", "cat", "Readme.TXT"}, 0, "b's readme, hidden by a's", ""},
      {{"-path", "a", "-path", "b", "cat", "only-b.txt"}, 0, "only in b's archive", ""},
      {{"cat", "core.txt"}, 0, "core text", ""},
      {{"cat", "core-only.txt"}, 0, "archived in core", ""},
      {{"cat", "loose.txt"}, 1, "", "keztool fs: cannot open loose.txt\n"},
      {{"-path", "a", "cat", "nowhere.txt"}, 1, "", "keztool fs: cannot open nowhere.txt\n"},
      // A folder found in another letter case is no mistake; one that is
      // not there is told, as the game tells it, and the rest still serve.
      {{"-path", "A", "-path", "typo", "cat", "loose.txt"},
       0,
       "loose in a",
       "keztool: the folder typo given with -path was not found (looked for " +
           std::filesystem::canonical(root_).string() + "/typo)\n"},
      // A file given in place of a folder is there, but is not one.
      {{"-path", "a/sub/inner.txt", "cat", "core.txt"},
       0,
       "core text",
       "keztool: the folder a/sub/inner.txt given with -path is not a folder (found a file at " +
           std::filesystem::canonical(root_).string() + "/a/sub/inner.txt)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Result result = fsRun(c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
  }
}

TEST_F(KeztoolFs, WhichNamesTheDeviceThatAnswers) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
  };
  // A link inside a data folder that leads out of it: a ".." step after it
  // leaves from where it leads.
  fs::create_directory_symlink(root_ / "src", root_ / "a" / "sub" / "away");
  const Case cases[] = {
      {{"-path", "a", "which", "loose.txt"}, 0, "folder a/\n"},
      {{"-path", "a", "which", "dup.txt"}, 0, "folder a/\n"},  // loose beats archived
      {{"-path", "a", "which", "Readme.TXT"}, 0, "archive a/ (data.kez)\n"},
      {{"-path", "a", "which", "gui\\back\\MAIN.zar"}, 0, "archive a/ (data.kez)\n"},
      {{"-path", "a;b", "which", "readme.txt"}, 0, "archive a/ (data.kez)\n"},
      {{"-path", "a;b", "which", "only-b.txt"}, 0, "archive b/ (more.kez)\n"},
      {{"-path", "a", "-path", "b", "which", "only-b.txt"}, 0, "archive b/ (more.kez)\n"},
      {{"-path", "a;b", "which", "core.txt"}, 0, "folder core/\n"},
      {{"which", "core-only.txt"}, 0, "archive core/ (core.kez)\n"},
      // An empty entry stands for the current folder.
      {{"-path", "a", "-path", "", "which", "src/Readme.TXT"}, 0, "folder ./\n"},
      {{"-path", "a", "which", "nowhere.txt"}, 1, ""},
      // Paths that leave the data folders are opened by a folder device, but
      // not below its root.
      {{"-path", "a", "which", (root_ / "src" / "Readme.TXT").string()}, 0, "outside the data folders\n"},
      {{"-path", "a", "which", "../src/Readme.TXT"}, 0, "outside the data folders\n"},
      {{"-path", "a", "which", "sub/away/../src/Readme.TXT"}, 0, "outside the data folders\n"},
      // A ".." step that comes back into the folder leaves the file there.
      {{"-path", "a", "which", "sub/../loose.txt"}, 0, "folder a/\n"},
      {{"-path", "a", "which", "sub\\..\\Loose.TXT"}, 0, "folder a/\n"},
      {{"which", "/etc/hostname"},
       fs::exists("/etc/hostname") ? 0 : 1,
       fs::exists("/etc/hostname") ? "outside the data folders\n" : ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Result result = fsRun(c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err.empty(), c.status == 0) << result.err;
  }
}

// An archive may hold a name that climbs out with "..": when no file
// outside answers such a path, the archive does, and which names it, not
// the outside.
TEST_F(KeztoolFs, WhichNamesAnArchiveThatAnswersAClimbingPath) {
  put("src_h/aa/evil.txt", "archived");
  fs::create_directories(root_ / "h");
  ASSERT_EQ(shell("src_h", "zip -q -X ../h/climb.kez aa/evil.txt"), 0);
  // Renamed in place in both headers: the names have the same length.
  std::string zip = get("h/climb.kez");
  for (std::size_t at = zip.find("aa/evil.txt"); at != std::string::npos; at = zip.find("aa/evil.txt", at))
    zip.replace(at, 3, "../");
  put("h/climb.kez", zip);
  const Result read = fsRun({"-path", "h", "cat", "../evil.txt"});
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(read.out, "archived");
  const Result which = fsRun({"-path", "h", "which", "../evil.txt"});
  EXPECT_EQ(which.status, 0) << which.err;
  EXPECT_EQ(which.out, "archive h/ (climb.kez)\n");
}

TEST_F(KeztoolFs, LsListsEveryFolderDeviceAndArchive) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
  };
  // Every folder device adds its entries, then every archive device those
  // it holds under the folder (lower-cased, as archives store names), all
  // sorted together. core's folder and archive take part in every listing.
  const std::string aTop = "Dup.txt\ncore-only.txt\ncore.kez\ncore.txt\ndata.kez\ndup.txt\nempty.dat\ngui/\n";
  const Case cases[] = {
      {{"-path", "a", "ls", "."}, 0, aTop + "loose.txt\nmaps/\nreadme.txt\nstored/\nsub/\n"},
      {{"-path", "a;b", "ls", "."},
       0,
       aTop + "loose.txt\nmaps/\nmore.kez\nonly-b.txt\nreadme.txt\nreadme.txt\nstored/\nsub/\n"},
      {{"-path", "a", "ls", "sub"}, 0, "inner.txt\n"},
      {{"ls", "."}, 0, "core-only.txt\ncore.kez\ncore.txt\n"},
      // Present in a and (as the current folder) at the top: listed twice.
      {{"-path", "a", "-path", "", "ls", "sub"}, 0, "inner.txt\n"},
      {{"-path", "a", "-path", "", "ls", "a/sub"}, 0, "inner.txt\n"},
      // Folders only archives hold, in any case and with either separator.
      {{"-path", "a", "ls", "GUI"}, 0, "back/\n"},
      {{"-path", "a", "ls", "gui\\Back\\"}, 0, "main.zar\n"},
      {{"-path", "a", "ls", "Stored"}, 0, "big.bin\nmixed case/\n"},
      {{"-path", "a", "ls", "stored/mixed case"}, 0, "small.txt\n"},
      {{"-path", "a", "ls", "maps/level1/tiles.bin"}, 1, ""},  // a file, not a folder
      {{"-path", "a", "ls", "nowhere"}, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Result result = fsRun(c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
  }
  put("sub/inner.txt", "top-level copy");
  const Result twice = fsRun({"-path", "a", "-path", "", "ls", "sub"});
  EXPECT_EQ(twice.status, 0);
  EXPECT_EQ(twice.out, "inner.txt\ninner.txt\n");
}

// A folder an archive holds with nothing in it (zip -r stores each folder
// as an entry of its own) lists as an empty folder, as an empty folder on
// the disk does, not as one that is not there.
TEST_F(KeztoolFs, LsListsAnEmptyArchivedFolder) {
  fs::create_directories(root_ / "src_e" / "Empty" / "Inner");
  fs::create_directories(root_ / "e" / "Loose");
  ASSERT_EQ(shell("src_e", "zip -q -r -X ../e/folders.kez Empty"), 0);
  const struct {
    const char* folder;
    const char* out;
  } cases[] = {{"Empty", "inner/\n"}, {"empty/inner", ""}, {"Loose", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const Result result = fsRun({"-path", "e", "ls", c.folder});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
  }
  EXPECT_EQ(fsRun({"-path", "e", "ls", "empty/none"}).status, 1);
}

// An archive may store names with an empty, "." or ".." step (names no
// packer writes; opening refuses those that climb out): listed as stored
// after the folder, not as invented folders "/", "./" and "../".
TEST_F(KeztoolFs, LsShowsNamesWithEmptyOrDotStepsAsStored) {
  const char* const hostile[] = {"/abc", "./ab", "../a", "q//b"};
  for (int i = 0; i < 4; ++i) put("src_h/n" + std::to_string(i) + ".t", "x");
  fs::create_directories(root_ / "h");
  ASSERT_EQ(shell("src_h", "zip -q -X ../h/names.kez n0.t n1.t n2.t n3.t"), 0);
  std::string zip = get("h/names.kez");
  for (int i = 0; i < 4; ++i) {
    const std::string from = "n" + std::to_string(i) + ".t";
    // Once in the local header, once in the central one.
    for (std::size_t at = zip.find(from); at != std::string::npos; at = zip.find(from, at + 4))
      zip.replace(at, 4, hostile[i]);
  }
  put("h/names.kez", zip);
  const struct {
    const char* folder;
    const char* out;
  } cases[] = {{".", "../a\n./ab\n/abc\ncore-only.txt\ncore.kez\ncore.txt\nnames.kez\nq/\n"}, {"q", "/b\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const Result result = fsRun({"-path", "h", "ls", c.folder});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, c.out);
  }
}

// Names on the disk and in archives may hold any byte but '/': listed
// escaped, each on one line, so that none moves the terminal's cursor,
// changes its colours or reads as two entries.
TEST_F(KeztoolFs, LsEscapesControlBytesInNames) {
  put("c/a\x1b[31mred\nb.txt", "loose");
  put("c/back\\slash.txt", "loose");
  put("src_c/bell\x07\ttab.txt", "archived");
  ASSERT_EQ(shell("src_c", "zip -q -X ../c/names.kez *"), 0);
  const Result result = fsRun({"-path", "c", "ls", "."});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            "a\\x1B[31mred\\x0Ab.txt\nback\\\\slash.txt\nbell\\x07\\x09tab.txt\ncore-only.txt\ncore.kez\n"
            "core.txt\nnames.kez\n");
}

TEST_F(KeztoolFs, UsageErrors) {
  const std::vector<std::string> cases[] = {
      {}, {"cat"}, {"-path"}, {"-path", "a"}, {"-path", "a", "cat"}, {"copy", "x"}, {"cat", "x", "y"},
  };
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    const Result result = fsRun(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("usage: keztool fs"), std::string::npos);
  }
}

TEST_F(KeztoolFs, CorruptArchivesWarnAndFailWithoutCrashing) {
  const std::vector<CentralHeader> headers = centralDirectory(archive_);
  const CentralHeader* tiles = headerOf(headers, "maps/Level1/Tiles.bin");
  const CentralHeader* big = headerOf(headers, "Stored/Big.BIN");
  const CentralHeader* readme = headerOf(headers, "Readme.TXT");
  ASSERT_TRUE(tiles && big && readme);
  auto dataOf = [&](const CentralHeader& h) {
    return h.localHeader + 30 + get16(archive_, h.localHeader + 26) + get16(archive_, h.localHeader + 28);
  };

  struct Case {
    const char* name;
    std::string bytes;
    const char* entry;                    // a path whose cat must fail
    const char* warning;                  // expected on standard error
    const char* stillReadable = nullptr;  // an entry of the same archive that still reads
  };
  std::vector<Case> cases;
  cases.push_back(
      {"cut in half", archive_.substr(0, archive_.size() / 2), "Readme.TXT", "could not be read"});
  cases.push_back(
      {"end record cut short", archive_.substr(0, archive_.size() - 10), "Readme.TXT", "could not be read"});
  cases.push_back({"empty file", "", "Readme.TXT", "could not be read"});
  cases.push_back({"not a zip at all", std::string(5000, 'x'), "Readme.TXT", "could not be read"});
  {
    std::string bytes = archive_;
    put32(bytes, headers[1].position, 0x12345678);  // second central header's signature
    cases.push_back({"bad central signature", bytes, "Readme.TXT", "could not be read"});
  }
  {
    // Both headers agree on a size far past the archive's end.
    std::string bytes = archive_;
    for (std::size_t at :
         {big->position + 20, big->position + 24, big->localHeader + 18, big->localHeader + 22})
      put32(bytes, at, 0x10000000);
    cases.push_back({"stored entry runs past the end", bytes, "Stored/Big.BIN",
                     "runs past the end of its archive", "Readme.TXT"});
  }
  {
    // The deflated stream overwritten in its middle.
    std::string bytes = archive_;
    const std::size_t start = dataOf(*tiles) + tiles->compressedSize / 3;
    for (std::size_t i = 0; i < 64; ++i) bytes[start + i] = static_cast<char>(0xA5 ^ i * 7);
    cases.push_back(
        {"deflated data overwritten", bytes, "maps/Level1/Tiles.bin", "keztool fs: ", "Readme.TXT"});
  }
  {
    // Stored bytes changed: the entry reads, but not as it was archived.
    std::string bytes = archive_;
    bytes[dataOf(*big) + 1000] = static_cast<char>(bytes[dataOf(*big) + 1000] ^ 0x40);
    cases.push_back({"stored data changed", bytes, "Stored/Big.BIN", "CRC-32", "Readme.TXT"});
  }
  {
    std::string bytes = archive_;
    put32(bytes, readme->localHeader, 0);  // the local header's signature
    cases.push_back({"bad local header", bytes, "Readme.TXT", "cannot open", "Stored/Big.BIN"});
  }

  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string folder = "bad" + std::to_string(i);
    put(folder + "/data.kez", c.bytes);
    const Result result = fsRun({"-path", folder, "cat", c.entry});
    expectCleanFailure(result);
    EXPECT_NE(result.err.find(c.warning), std::string::npos) << result.err;
    if (c.stillReadable) {
      const Result good = fsRun({"-path", folder, "cat", c.stillReadable});
      EXPECT_EQ(good.status, 0) << good.err;
      EXPECT_TRUE(good.out == (deflated_.count(c.stillReadable) ? deflated_.at(c.stillReadable)
                                                                : stored_.at(c.stillReadable)));
    }
  }
}

}  // namespace
