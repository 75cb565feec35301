/*
 * Checks that settings held in an Options record reach the parts of the program that act on them,
 * and in which order. The sound and display tests fill a record with configured(), apply it to a
 * Recorder and compare its log with soundCalls and displayCalls; one test puts a real SoundManager
 * behind a SoundManagerTarget instead. The port test goes through the process-wide DirectPlay
 * settings: options text, record, applyNetwork(), then a client's address and a listening host.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/options.h"
#include "common/options_sound_manager.h"
#include "engine/network/win32/dp_tcp_network.h"
#include "engine/sound/sound_manager.h"
#include "platform/dplay/dplay.h"
#include "platform/dplay/dplay_lobby.h"
#include "tests/common/language_tree.h"
#include "tests/support/environment_scope.h"

namespace {

using language_test::stdOf;

// Records every call as a line of text.
class Recorder : public Options::DisplayTarget, public Options::SoundTarget {
 public:
  bool setMode(std::int32_t width, std::int32_t height, std::int32_t bpp) override {
    calls.push_back("setMode " + std::to_string(width) + " " + std::to_string(height) + " " +
                    std::to_string(bpp));
    return true;
  }
  void invalidateAll() override { calls.push_back("invalidateAll"); }
  void setCursorMode(const String& mode) override { calls.push_back("setCursorMode " + stdOf(mode)); }

  std::int32_t findProvider(const String& name) override {
    calls.push_back("findProvider " + stdOf(name));
    return provider;
  }
  bool set3DProvider(std::int32_t index) override {
    calls.push_back("set3DProvider " + std::to_string(index));
    return index > 0;
  }
  void setMusicFolder(const String& folder) override { calls.push_back("setMusicFolder " + stdOf(folder)); }
  void setMusicVolume(std::int32_t v) override { calls.push_back("setMusicVolume " + std::to_string(v)); }
  void setSfxVolume(std::int32_t v) override { calls.push_back("setSfxVolume " + std::to_string(v)); }
  void setMasterVolume(std::int32_t v) override { calls.push_back("setMasterVolume " + std::to_string(v)); }
  void setSpeechVolume(std::int32_t v) override { calls.push_back("setSpeechVolume " + std::to_string(v)); }

  std::int32_t provider = 3;
  // One list serves both interfaces, so a test that passes the same object as display and sound
  // sees the order across the two, not just within each.
  std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

// Each value set here differs from its built-in default, and the four volumes differ from each
// other, so a setting that is skipped or sent to the wrong setter changes the log.
Options configured() {
  Options o;
  o.display.width = 1024;
  o.display.height = 768;
  o.display.bpp = 16;
  o.display.cursorMode = "software";
  o.sound.provider = "Some Provider";
  o.sound.mp3Folder = "tunes";
  o.sound.musicVolume = 11;
  o.sound.sfxVolume = 22;
  o.sound.masterVolume = 33;
  o.sound.speechVolume = 44;
  return o;
}

const Calls displayCalls = {"setMode 1024 768 16", "invalidateAll", "setCursorMode software"};
// The 3 is Recorder::provider: applySound() must hand on the index that findProvider() returned
// for the name.
const Calls soundCalls = {"findProvider Some Provider", "set3DProvider 3", "setMusicFolder tunes",
                          "setMusicVolume 11",          "setSfxVolume 22", "setMasterVolume 33",
                          "setSpeechVolume 44"};

TEST(OptionsApply, SoundGoesProviderFolderThenVolumes) {
  Options o = configured();
  Recorder r;
  o.applySound(r);
  EXPECT_EQ(r.calls, soundCalls);
  // A provider that is not listed closes the open one.
  r.calls.clear();
  r.provider = -1;
  o.applySound(r);
  // Entry 0 is the lookup by name, so entry 1 shows that -1 is passed on rather than skipped.
  EXPECT_EQ(r.calls[1], "set3DProvider -1");
}

TEST(OptionsApply, DisplayThenSound) {
  Options o = configured();
  Recorder r;
  o.applyDisplay(r);
  EXPECT_EQ(r.calls, displayCalls);
  r.calls.clear();
  o.apply(r, r);
  Calls both = displayCalls;
  both.insert(both.end(), soundCalls.begin(), soundCalls.end());
  EXPECT_EQ(r.calls, both);
}

// The program's own sound manager, without a driver: the volumes still
// take their values.
TEST(OptionsApply, ReachesTheSoundManager) {
  SoundManager manager;
  SoundManagerTarget target(manager);
  Options o = configured();
  o.applySound(target);
  EXPECT_EQ(manager.getMusicVolume(), 11);
  EXPECT_EQ(manager.getSfxVolume(), 22);
  EXPECT_EQ(manager.getMasterVolume(), 33);
  EXPECT_EQ(manager.getSpeechVolume(), 44);
  EXPECT_EQ(manager.openProviderIndex(), 0);
}

// The port of "kez.cfg" is where a host listens, and where a client
// connects when its address names no port.
TEST(OptionsApply, ThePortReachesTheTCPNetwork) {
  EnvironmentScope environment;
  environment.set("KEZ_NET_LOOPBACK_ONLY", "1");
  // The DirectPlay settings outlive the test, so a destructor puts them back, which also happens
  // when a failed ASSERT leaves the test early.
  struct Restore {
    ~Restore() { plat::dp::directPlaySettings() = plat::dp::DirectPlaySettings{}; }
  } restore;
  EXPECT_EQ(plat::dp::directPlaySettings().port, 47700);

  // A port nobody uses: the one the system picks for a host, free again
  // once that host is gone.
  auto hostAt = [](std::uint16_t port) -> std::uint16_t {
    plat::dp::directPlaySettings().port = port;
    DPTCPNetwork* network = createDPTCPNetwork();
    network->initialise("");
    network->host("Game", "", nullptr);
    // The port is read before release(), after which the network must not be touched.
    const std::uint16_t listening = network->directPlay->listeningPort();
    network->release();
    return listening;
  };
  const std::uint16_t unused = hostAt(0);
  ASSERT_NE(unused, 0);

  Options o;
  // serialise() on a new record reads, taking its values from the working dictionary; if the
  // system picked 50123, the text is "net.port = 50123".
  o.workingDictionary().parse(String(("net.port = " + std::to_string(unused)).c_str()), "kez.cfg");
  o.serialise();
  o.workingDictionary().clear();
  ASSERT_EQ(o.networkPort, unused);
  // Starts from a value other than the expected one, so that the next check can pass only if
  // applyNetwork() copied the port.
  plat::dp::directPlaySettings().port = 0;
  o.applyNetwork();
  EXPECT_EQ(plat::dp::directPlaySettings().port, unused);

  DPTCPNetwork* client = createDPTCPNetwork();
  client->buildTCPAddress("127.0.0.1");
  std::string text;
  std::uint16_t port = 0;
  ASSERT_TRUE(plat::dp::decodeAddress(client->addressBytes.data(), text, port));
  EXPECT_EQ(text, "127.0.0.1");
  EXPECT_EQ(port, unused);
  client->release();

  DPTCPNetwork* host = createDPTCPNetwork();
  host->initialise("");
  host->host("Game", "", nullptr);
  EXPECT_EQ(host->directPlay->listeningPort(), unused);
  host->release();
}

}  // namespace
