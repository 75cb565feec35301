// The display manager's device chain: DirectDraw 7, then DirectDraw 3, then
// GDI, with "-gdi" skipping the first two; the choice of device; the
// families' start-ups and what each registers.

#include "engine/display/display_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/display/dd3_display.h"
#include "engine/display/dd7_display.h"
#include "engine/display/null_display.h"
#include "engine/display/win32_display.h"
#include "engine/event/event_manager.h"
#include "main/startup_flags.h"
#include "platform/ddraw/ddraw_faults.h"
#include "platform/window/window_system.h"
#include "tests/engine/display/display_test_support.h"
#include "tests/support/environment_scope.h"
#include "tests/support/named_display_device.h"
#include "tests/support/report_capture.h"

using namespace plat;

namespace {

using Lines = std::vector<std::string>;

// Reads the shared displayManager in registration order, so comparing the result with Lines{}
// proves that nothing registered. The pointers it collects are borrowed: getDisplayDevices adds no
// reference, and nothing is released here.
std::vector<std::string> registeredClasses() {
  std::vector<DisplayDevice*> devices;
  displayManager.getDisplayDevices(devices);
  std::vector<std::string> names;
  for (DisplayDevice* device : devices) names.push_back(device->className().text());
  return names;
}

// Only Data1 is set, which is enough to tell two test GUIDs apart. Specs that never call this keep
// the GUID they were built with.
GUID adapterGuid(std::uint32_t n) {
  GUID guid;
  guid.Data1 = n;
  return guid;
}

class DisplayChainTest : public DisplayTest {};

TEST_F(DisplayChainTest, DirectDraw7FirstWhenItStarts) {
  ReportCapture warnings;
  ASSERT_TRUE(displayManager.create());
  EXPECT_EQ(warnings.texts(), Lines{});
  EXPECT_EQ(registeredClasses(), Lines{"DD7DisplayDevice"});
  // flushDelay keeps its 0 when DirectDraw 7 starts. The fallback cases in the next test expect 1
  // instead.
  EXPECT_EQ(flushDelay, 0);
  Display* display = displayManager.createDisplay(String());
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(display->getName(), "dd7Display");
  display->release();
}

// Each case breaks one more link and lists the exact warnings in order. With "-gdi" only the two
// display_manager lines are expected and none from dd7_init or dd3_init, which shows the first two
// start-ups were skipped rather than tried and failed.
TEST_F(DisplayChainTest, EachFailingFamilyHandsOnToTheNext) {
  const struct {
    const char* name;
    bool gdiSwitch;
    bool noCreateEx;
    bool noDirectDraw2;
    Lines warnings;
    Lines registered;
  } cases[] = {
      {"DirectDraw 7 missing: DirectDraw 3",
       false,
       true,
       false,
       {"dd7_init(481): warning: Can't GetProcAddress() for DirectDrawCreateEx\n",
        "display_manager(49): warning: Failed to init DirectX7, trying version 3\n"},
       {"DDDisplayDevice"}},
      {"neither: GDI",
       false,
       true,
       true,
       {"dd7_init(481): warning: Can't GetProcAddress() for DirectDrawCreateEx\n",
        "display_manager(49): warning: Failed to init DirectX7, trying version 3\n",
        "dd3_init(136): warning: Can't query IDirectDraw4 during enumeration!\n",
        "display_manager(57): warning: Failed to initialise DirectX3, trying GDI\n"},
       {"Win32DisplayDevice"}},
      {"-gdi: both warnings, only GDI",
       true,
       false,
       false,
       {"display_manager(49): warning: Failed to init DirectX7, trying version 3\n",
        "display_manager(57): warning: Failed to initialise DirectX3, trying GDI\n"},
       {"Win32DisplayDevice"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one global manager, so devices left by the case before would show up in this
    // case's registeredClasses().
    clearDisplayManager();
    // Back to 0, so that the 1 expected at the end must come from this case's own chain.
    flushDelay = 0;
    useGdi = c.gdiSwitch;
    // The reset has to come before the case's own faults are set, or it would wipe them. It also
    // drops the adapter list a previous case put in.
    directDrawFaults().reset();
    directDrawFaults().noCreateEx = c.noCreateEx;
    // This replaces the adapter list with a single adapter that lacks the interface DirectDraw 3
    // needs. That start-up then has nothing to register, and the chain goes on to GDI.
    if (c.noDirectDraw2) {
      AdapterSpec adapter = defaultAdapter();
      adapter.offersDirectDraw2 = false;
      directDrawFaults().adapters = {adapter};
    }
    ReportCapture warnings;
    ASSERT_TRUE(displayManager.create());
    EXPECT_EQ(warnings.texts(), c.warnings);
    EXPECT_EQ(registeredClasses(), c.registered);
    EXPECT_EQ(flushDelay, 1);
  }
}

TEST_F(DisplayChainTest, DirectDraw3WithoutAnyDeviceDoesNotEndTheChain) {
  // No adapter at all: the older start-up registers nothing and must not
  // report success, or start-up would end without a display.
  windowFaults().noDirectDrawModule = true;
  directDrawFaults().adapters = {AdapterSpec()};
  // The missing module stops DirectDraw 7 only. The older start-up still enumerates, and it is
  // this flag that makes its one adapter fail.
  directDrawFaults().adapters[0].createFails = true;
  ReportCapture warnings;
  ASSERT_TRUE(displayManager.create());
  EXPECT_EQ(registeredClasses(), Lines{"Win32DisplayDevice"});
  EXPECT_EQ(warnings.countContaining("Can't create DDraw during enumeration!"), 1u);
  EXPECT_EQ(warnings.countContaining("trying GDI"), 1u);
  // Called directly because the chain shows the failure only through its warning. It comes after
  // the counts, since it enumerates again and would add a second "Can't create DDraw" line.
  EXPECT_FALSE(initDirectDraw3());
}

TEST_F(DisplayChainTest, TheChainNeedsTheEventManager) {
  // The missing event manager is reported as a fatal error, not as a warning that leads to the
  // next family. create() still returns false, and no device may be registered by then.
  eventManager.created = false;
  ReportCapture fatal(fatalErrorRecord, 1);
  EXPECT_FALSE(displayManager.create());
  EXPECT_EQ(fatal.texts(), Lines{"display_manager(40): **fatal error**: eventManager not created\n"});
  EXPECT_EQ(registeredClasses(), Lines{});
}

TEST_F(DisplayChainTest, AManagerWithoutFamiliesRegistersTheDisplayWithoutAWindow) {
  // A manager built without a Chain, separate from the global one. Its create() still succeeds,
  // and an empty name yields a NullDisplay rather than a null pointer.
  DisplayManager bare;
  ASSERT_TRUE(bare.create());
  Display* display = bare.createDisplay(String());
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(display->className(), "NullDisplay");
  display->release();
}

// Stand-in families that record their turn.
std::vector<std::string> turns;
// Returning false makes the manager move on, and the entry in turns proves the order of the calls.
// The list lives at namespace scope and outlasts a test, so a test that uses it clears it first.
bool directDraw7Fails() {
  turns.push_back("dd7");
  return false;
}
bool directDraw3Fails() {
  turns.push_back("dd3");
  return false;
}
bool gdiFails() {
  turns.push_back("gdi");
  return false;
}

// All three families fail, yet create() returns true and the caller still gets a display to draw
// on. That differs from a window system that cannot start, where create() fails and createDisplay
// returns null.
TEST_F(DisplayChainTest, WithoutAnyWindowSystemTheProgramRunsWithoutADisplay) {
  DisplayManager::Chain chain;
  chain.directDraw7 = directDraw7Fails;
  chain.directDraw3 = directDraw3Fails;
  chain.gdi = gdiFails;
  DisplayManager manager(chain);
  turns.clear();
  ReportCapture warnings;
  ASSERT_TRUE(manager.create());
  EXPECT_EQ(turns, (Lines{"dd7", "dd3", "gdi"}));
  EXPECT_EQ(warnings.count(), 3u);
  EXPECT_EQ(warnings.last(), "display_manager(62): warning: No window system, running without a display\n");
  Display* display = manager.createDisplay(String());
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(display->className(), "NullDisplay");
  display->release();
}

TEST_F(DisplayChainTest, WithoutADesktopStartUpFailsWithOneWarningThatSaysWhy) {
  // SDL would fall back to a window in memory; the game must say instead
  // that nobody can see it, once, whichever family comes first.
  const struct {
    const char* name;
    const char* display;
    const char* wayland;
    const char* driver;
    const char* why;
  } cases[] = {
      {"no desktop named", nullptr, nullptr, nullptr,
       "neither DISPLAY nor WAYLAND_DISPLAY is set, so there is no desktop to open it on"},
      {"an X display nobody serves", ":77", nullptr, nullptr,
       "the X display \":77\" (DISPLAY) cannot be reached"},
      {"a driver asked for that cannot start", nullptr, nullptr, "x11",
       "SDL's video driver \"x11\" (SDL_VIDEODRIVER) did not start"},
  };
  // The window system must be down first, so that each create() has to start it under the
  // environment the case sets up.
  windowSystemStop();
  for (bool gdi : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (gdi ? " -gdi" : ""));
      EnvironmentScope environment;
      environment.set("DISPLAY", c.display);
      environment.set("WAYLAND_DISPLAY", c.wayland);
      environment.set("SDL_VIDEODRIVER", c.driver);
      // An empty choice leaves the driver to the environment set above. A driver chosen earlier in
      // code could otherwise hide the case.
      selectVideoDriver("");
      useGdi = gdi;
      clearDisplayManager();
      ReportCapture warnings;
      EXPECT_FALSE(displayManager.create());
      // The assertion guards last() below, and the count of one shows that no family added a
      // warning of its own after the start failed.
      ASSERT_EQ(warnings.count(), 1u);
      const std::string text = warnings.last();
      // rfind with position 0 can match only at the start of the text, so this is a prefix test.
      // The next check resumes at the closing bracket, which leaves the number between them
      // unchecked.
      EXPECT_EQ(text.rfind("display_manager(", 0), 0u) << text;
      EXPECT_NE(text.find(std::string("): warning: No window could be opened: ") + c.why + "\n"),
                std::string::npos)
          << text;
      EXPECT_EQ(registeredClasses(), Lines{});
      EXPECT_FALSE(windowSystemRunning());
    }
  }
  // The loop leaves the driver choice empty. Later tests in the same process get "dummy" again
  // instead of inheriting that.
  selectVideoDriver("dummy");
}

TEST_F(DisplayChainTest, AWindowSystemThatCannotStartStopsTheChainBeforeAnyFamily) {
  DisplayManager::Chain chain;
  // The hook runs before any family and hands its reason back through the reference. The text "no
  // desktop" must reappear at the end of the manager's warning.
  chain.windowSystem = [](String& why) {
    why = "no desktop";
    return false;
  };
  chain.directDraw7 = directDraw7Fails;
  chain.directDraw3 = directDraw3Fails;
  chain.gdi = gdiFails;
  DisplayManager manager(chain);
  turns.clear();
  ReportCapture warnings;
  EXPECT_FALSE(manager.create());
  EXPECT_EQ(turns, Lines{});
  ASSERT_EQ(warnings.count(), 1u);
  EXPECT_NE(warnings.last().find("warning: No window could be opened: no desktop\n"), std::string::npos);
  EXPECT_EQ(manager.createDisplay(String()), nullptr);
}

TEST_F(DisplayChainTest, DeviceChoiceAndRemoval) {
  DisplayManager manager;
  auto* plain = new NamedDevice("plain", false);
  auto* preferred = new NamedDevice("hardware", true);
  manager.addDevice(plain);
  // Added second on purpose: when the empty name picks this device, the preference decided and not
  // the order of registration.
  manager.addDevice(preferred);
  Display* display = manager.createDisplay(String());
  EXPECT_EQ(preferred->made, 1);
  display->release();
  display = manager.createDisplay("plain");
  EXPECT_EQ(plain->made, 1);
  display->release();
  // An unknown name gives null and does not fall back to the preferred device.
  EXPECT_EQ(manager.createDisplay("none"), nullptr);
  EXPECT_EQ(manager.findDevice("hardware"), preferred);
  // A device registered twice goes with both entries and both references.
  manager.addDevice(plain);
  // One reference from new and one from each addDevice make 1 + 1 + 1 = 3. removeDevice gives back
  // both of the manager's, leaving the test's own.
  EXPECT_EQ(plain->referenceCount(), 3);
  manager.removeDevice(plain);
  EXPECT_EQ(plain->referenceCount(), 1);
  std::vector<DisplayDevice*> left;
  manager.getDisplayDevices(left);
  EXPECT_EQ(left, std::vector<DisplayDevice*>{preferred});
  // These calls give back the references from new. The manager still holds its own reference to
  // the preferred device.
  plain->release();
  preferred->release();
}

TEST_F(DisplayChainTest, DirectDraw7RegistersThePlainDeviceAndHardwareDevices) {
  AdapterSpec primary = defaultAdapter();
  primary.identifierDescription = "Card";
  primary.vendorId = 4;
  primary.deviceId = 5;
  primary.subsystemId = 6;
  Direct3DDeviceSpec hal;
  hal.guid = adapterGuid(77);
  hal.name = "HAL";
  hal.description = "hardware";
  hal.devCaps = D3DDEVCAPS_FLOATTLVERTEX | D3DDEVCAPS_HWRASTERIZATION;
  hal.renderBitDepths = DDBD_16;
  // No GUID is set here, and that alone separates it from softwareWithGuid below, which does
  // register.
  Direct3DDeviceSpec software;
  software.name = "RGB";
  software.description = "emulation";
  // The same as hal except for the missing D3DDEVCAPS_FLOATTLVERTEX, so that flag decides whether
  // it registers.
  Direct3DDeviceSpec noVertices = hal;
  noVertices.devCaps = D3DDEVCAPS_HWRASTERIZATION;
  Direct3DDeviceSpec softwareWithGuid = software;
  softwareWithGuid.guid = adapterGuid(78);
  // Four devices go in and two come out, hal and softwareWithGuid, in this order. With the plain
  // device in front that makes the three expected below.
  primary.devices = {hal, software, noVertices, softwareWithGuid};
  primary.modes.push_back(modeSpec24(800, 600));
  primary.modes.push_back(modeSpec8(640, 480));
  // A second adapter without a hardware device registers nothing.
  AdapterSpec secondary = defaultAdapter();
  secondary.guid = adapterGuid(9);
  // The same emulated device does register on the primary, as devices[2], so the adapter makes the
  // difference and not the device.
  secondary.devices = {softwareWithGuid};
  directDrawFaults().adapters = {primary, secondary};
  ASSERT_TRUE(initDirectDraw7());
  std::vector<DisplayDevice*> devices;
  displayManager.getDisplayDevices(devices);
  ASSERT_EQ(devices.size(), 3u);
  // The size assertion above protects these indexes. The casts are unchecked and rely on
  // initDirectDraw7 having registered nothing but its own device type.
  auto* plain = static_cast<DD7DisplayDevice*>(devices[0]);
  auto* hardware = static_cast<DD7DisplayDevice*>(devices[1]);
  auto* emulated = static_cast<DD7DisplayDevice*>(devices[2]);
  EXPECT_EQ(plain->getName(), "4 5 6 Vantrel ! Software");
  EXPECT_EQ(plain->getDescription(), "Card - DirectX software rendering");
  EXPECT_FALSE(plain->isPreferred());
  EXPECT_FALSE(plain->has3D);
  EXPECT_STREQ(plain->d3dName, "null");
  EXPECT_TRUE(plain->isPrimary);
  // The name joins vendor, device and subsystem ids, then the Direct3D device's name, then the
  // adapter's description: 4, 5, 6, "HAL" and "Card".
  EXPECT_EQ(hardware->getName(), "4 5 6 HAL ! Card");
  EXPECT_EQ(hardware->getDescription(), "Card - Direct3D in hardware");
  EXPECT_TRUE(hardware->isPreferred());
  EXPECT_EQ(emulated->getDescription(), "Card - Direct3D in software (emulation)");
  EXPECT_FALSE(emulated->isPreferred());

  auto names = [](DD7DisplayDevice* device) {
    std::vector<std::string> out;
    for (const auto& entry : device->modes) out.push_back(entry.mode.name.text());
    return out;
  };
  // The plain device takes 24-bit modes; Direct3D devices only the depths
  // they render; nobody takes palette modes.
  EXPECT_EQ(names(plain), (Lines{"Windowed", "800 x 600 x 16", "800 x 600 x 32", "1024 x 768 x 16",
                                 "1024 x 768 x 32", "800 x 600 x 24"}));
  // hal renders DDBD_16 only, so of the plain device's modes the 32-bit and 24-bit ones drop out.
  // "Windowed" stays, as it has no depth to compare.
  EXPECT_EQ(names(hardware), (Lines{"Windowed", "800 x 600 x 16", "1024 x 768 x 16"}));
  EXPECT_EQ(names(emulated), (Lines{"Windowed", "800 x 600 x 16", "800 x 600 x 32", "1024 x 768 x 16",
                                    "1024 x 768 x 32"}));
  const DisplayMode& windowed = plain->modes[0].mode;
  EXPECT_EQ(windowed.flags, 1);
  EXPECT_EQ(windowed.width, 0);
  EXPECT_EQ(windowed.depth, 0);
  const DisplayMode& m565 = plain->modes[1].mode;
  EXPECT_EQ(m565.flags, 0);
  // The three masks split 16 bits as 5, 6 and 5 without overlap: 0xF800, 0x07E0 and 0x001F add up
  // to 0xFFFF.
  EXPECT_EQ(m565.redMask, 0xF800u);
  EXPECT_EQ(m565.greenMask, 0x07E0u);
  EXPECT_EQ(m565.blueMask, 0x001Fu);
  EXPECT_EQ(plain->modes[1].description.dwWidth, 800u);

  // An empty name takes the hardware device.
  Display* display = displayManager.createDisplay(String());
  ASSERT_NE(display, nullptr);
  // The plain device was registered first, so this again shows preference winning over order.
  EXPECT_EQ(static_cast<DD7Display*>(display)->device, hardware);
  display->release();
}

// A missing module or enumeration function ends the start-up at once with one warning. When an
// adapter fails, the enumeration finishes first, so its warning is followed by "No DirectX7
// modes".
TEST_F(DisplayChainTest, DirectDraw7StartUpFailures) {
  const struct {
    const char* name;
    void (*arrange)();
    Lines warnings;
  } cases[] = {
      {"no module", [] { windowFaults().noDirectDrawModule = true; },
       {"dd7_init(488): warning: Can't load DDRAW.DLL!\n"}},
      {"no enumeration", [] { directDrawFaults().noEnumerateEx = true; },
       {"dd7_init(474): warning: Can't GetProcAddress() for DirectDrawEnumerateExA\n"}},
      {"adapter cannot be made",
       [] {
         directDrawFaults().adapters = {defaultAdapter()};
         directDrawFaults().adapters[0].createFails = true;
       },
       {"dd7_init(345): warning: Can't create DDraw7 device during enumeration!\n",
        "dd7_init(501): warning: No DirectX7 modes\n"}},
      {"secondary adapter without Direct3D",
       [] {
         AdapterSpec secondary = defaultAdapter();
         secondary.guid = adapterGuid(3);
         secondary.offersDirect3D = false;
         directDrawFaults().adapters = {secondary};
       },
       {"dd7_init(435): warning: Can't query IDirect3D7 interface during enumeration!\n",
        "dd7_init(501): warning: No DirectX7 modes\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both sets of faults are cleared before arrange() runs, so each case fails for its own reason
    // alone. The manager is not cleared, because a failed start-up must leave it empty anyway.
    windowFaults().reset();
    directDrawFaults().reset();
    c.arrange();
    ReportCapture warnings;
    EXPECT_FALSE(initDirectDraw7());
    EXPECT_EQ(warnings.texts(), c.warnings);
    EXPECT_EQ(registeredClasses(), Lines{});
  }
}

TEST_F(DisplayChainTest, DirectDraw3RegistersEveryAdapterWithItsModes) {
  AdapterSpec primary = defaultAdapter();
  primary.driver = "display";
  primary.modes.push_back(modeSpec8(640, 480));
  primary.modes.push_back(modeSpec24(800, 600));
  AdapterSpec lacking = defaultAdapter();
  lacking.guid = adapterGuid(5);
  lacking.offersDirectDraw2 = false;
  directDrawFaults().adapters = {primary, lacking};
  ReportCapture warnings;
  // One usable adapter is enough for success: the lacking one costs a warning and is skipped.
  EXPECT_TRUE(initDirectDraw3());
  EXPECT_EQ(warnings.texts(), Lines{"dd3_init(136): warning: Can't query IDirectDraw4 during enumeration!\n"});
  std::vector<DisplayDevice*> devices;
  displayManager.getDisplayDevices(devices);
  ASSERT_EQ(devices.size(), 1u);
  auto* device = static_cast<DD3DisplayDevice*>(devices[0]);
  EXPECT_EQ(device->getName(), "ddDisplayDevice");
  EXPECT_EQ(device->getDescription(), "display : Software Rendered");
  EXPECT_EQ(device->className(), "DDDisplayDevice");
  std::vector<std::string> names;
  for (const auto& entry : device->modes) names.push_back(entry.mode.name.text());
  // The 8-bit mode was added before the 24-bit one and is missing here, so palette modes are left
  // out. The 24-bit mode comes last because it was appended to the default list.
  EXPECT_EQ(names, (Lines{"Windowed", "800 x 600 x 16", "800 x 600 x 32", "1024 x 768 x 16", "1024 x 768 x 32",
                          "800 x 600 x 24"}));
}

TEST_F(DisplayChainTest, TheGdiDevice) {
  ASSERT_TRUE(initGdi());
  std::vector<DisplayDevice*> devices;
  displayManager.getDisplayDevices(devices);
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0]->className(), "Win32DisplayDevice");
  EXPECT_EQ(devices[0]->getDescription(), "GDI Display");
  EXPECT_EQ(devices[0]->getName(), "GDIDisplayDevice");
  EXPECT_FALSE(devices[0]->isPreferred());
  // The single reference is the manager's: the start-up has given up the one it made the device
  // with.
  EXPECT_EQ(devices[0]->referenceCount(), 1);
}

}  // namespace
