// Every keztool command that prints what it read fails, with the reason,
// when its standard output cannot take it (here /dev/full, where each
// write fails as on a full disk), instead of ending as if all was shown.

#include <gtest/gtest.h>

#include <string>

#include "tests/tools/keztool/keztool_fixture.h"

namespace {

class KeztoolOutput : public keztool_test::KeztoolTest {
 protected:
  KeztoolOutput() : KeztoolTest("keztool_output_test_") {}
};

// The commands that print what they read, and what they read.
const char* const printingCommands[] = {
    "fs cat maps/sample.map",
    "fs ls maps",
    "fs which maps/sample.map",
    "dict dump gui/def_style.cfg",
    "img info core/gui/font/kez_small.tga",
    "map dump maps/sample.map",
    "map dump tiles/SPECIAL_no_tile.til",
    "ent dump entities/sample_light.ent",
    "mission dump missions/sample.mission",
    "pack < plain.txt",
    "help",
};

TEST_F(KeztoolOutput, AnOutputThatCannotBeWrittenFailsWithTheReason) {
  if (IsSkipped()) return;
  ASSERT_EQ(run("sample-data .").status, 0);
  put("plain.txt", "some bytes to pack\n");
  for (const char* command : printingCommands) {
    SCOPED_TRACE(command);
    // Each reads and prints as it should where the output takes it.
    EXPECT_EQ(run(command).status, 0);
    const keztool_test::ToolRun full = runIntoFullDevice(command);
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("cannot write standard output"), std::string::npos) << full.err;
  }
}

TEST_F(KeztoolOutput, SampleDataFailsWhenItsReportCannotBeWritten) {
  if (IsSkipped()) return;
  const keztool_test::ToolRun full = runIntoFullDevice("sample-data .");
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.err.find("cannot write standard output"), std::string::npos) << full.err;
}

// Started without standard output, the program finds one on the null
// device (so that no file it opens takes its place): what it prints goes
// nowhere, which is no success either. Nor is an input that was never
// there an empty one.
TEST_F(KeztoolOutput, AClosedStandardStreamFailsWithTheReason) {
  if (IsSkipped()) return;
  ASSERT_EQ(run("sample-data .").status, 0);
  put("plain.txt", "some bytes to pack\n");
  for (const char* command : printingCommands) {
    SCOPED_TRACE(command);
    const keztool_test::ToolRun closed = runWithOutputClosed(command);
    EXPECT_EQ(closed.status, 1);
    EXPECT_NE(closed.err.find("cannot write standard output"), std::string::npos) << closed.err;
  }
  const keztool_test::ToolRun sample = runWithOutputClosed("sample-data again");
  EXPECT_EQ(sample.status, 1);
  EXPECT_NE(sample.err.find("cannot write standard output"), std::string::npos) << sample.err;
  for (const char* command : {"pack <&-", "unpack <&-"}) {
    SCOPED_TRACE(command);
    const keztool_test::ToolRun closed = run(command);
    EXPECT_EQ(closed.status, 1);
    EXPECT_EQ(closed.out, "");
    EXPECT_NE(closed.err.find("cannot read standard input"), std::string::npos) << closed.err;
  }
}

}  // namespace
