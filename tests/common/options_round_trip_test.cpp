// Random settings records through the text of "kez.cfg": every free text
// comes back as it was, every number as its written text says, and the
// file written from the record read back is the same file.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "common/options.h"
#include "engine/text/dictionary.h"
#include "tests/common/language_tree.h"
#include "tests/engine/text/text_test_support.h"
#include "tests/support/options_round_trip.h"
#include "tests/support/report_capture.h"

namespace {

using language_test::stdOf;
using options_round_trip::readIn;
using options_round_trip::writeOut;
using text_test::written;

TEST(OptionsRoundTrip, RandomRecordsReadBackFromTheirFile) {
  std::mt19937 random(41);
  // What the dictionary and the quoted texts give a meaning to; no zero
  // byte, which ends a text.
  const std::string alphabet = "ab \t\r\n\"{}\\/*#=,;x\xC3\xA9";
  auto text = [&] {
    std::string out(1 + random() % 12, ' ');
    for (char& c : out) c = alphabet[random() % alphabet.size()];
    return text_test::stringOf(out);
  };
  auto number = [&] { return static_cast<std::int32_t>(random()) >> (random() % 32); };
  auto real = [&] { return std::uniform_real_distribution<float>(-10.0f, 2000.0f)(random); };
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    Options o;
    for (String* field : {&o.playerName, &o.display.deviceName, &o.display.cursorMode, &o.sound.mp3Folder,
                          &o.sound.provider})
      *field = text();
    for (std::int32_t* field : {&o.runMode, &o.messageFlow, &o.gameSettings.difficulty, &o.gameSettings.numTeams,
                                &o.gameSettings.squadSelectTime, &o.sound.musicVolume, &o.networkPort})
      *field = number();
    for (float* field : {&o.gameSettings.ctbSpeed, &o.gameSettings.friendlyFire, &o.gameSettings.gameTimeLimit,
                         &o.editor.alphaHL, &o.editor.tintHL.g})
      *field = real();
    o.languageFilter = random() % 2 != 0;
    const std::string first = written(writeOut(o));

    ReportCapture warnings;
    Dictionary file;
    ASSERT_TRUE(file.parse(text_test::stringOf(first), "kez.cfg"));
    Options back;
    readIn(back, file);
    EXPECT_TRUE(warnings.empty()) << warnings.last();
    EXPECT_EQ(stdOf(back.playerName), stdOf(o.playerName));
    EXPECT_EQ(stdOf(back.display.deviceName), stdOf(o.display.deviceName));
    EXPECT_EQ(stdOf(back.display.cursorMode), stdOf(o.display.cursorMode));
    EXPECT_EQ(stdOf(back.sound.mp3Folder), stdOf(o.sound.mp3Folder));
    EXPECT_EQ(stdOf(back.sound.provider), stdOf(o.sound.provider));
    EXPECT_EQ(back.runMode, o.runMode);
    EXPECT_EQ(back.gameSettings.squadSelectTime, o.gameSettings.squadSelectTime);
    EXPECT_EQ(back.networkPort, o.networkPort);
    EXPECT_EQ(back.languageFilter, o.languageFilter);
    EXPECT_EQ(written(writeOut(back)), first);
  }
}

}  // namespace
