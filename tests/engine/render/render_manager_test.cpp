/*
 * Checks how the render manager picks a device to make a renderer for a display, how it keeps its
 * device list, and how a renderer places its view and lays out its draw records. Choosing takes
 * two passes: the device the display names as preferred is asked first, then the devices the
 * display accepts, in list order, until one makes a renderer. Fake devices count the requests they
 * get, and reference counts show who holds a device or display after each step.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "engine/render/render_manager.h"
#include "engine/render/software/software_render.h"
#include "tests/engine/render/render_test_support.h"
#include "tests/support/report_capture.h"

using namespace render_test;

namespace {

// A device whose name, hardware flag and success are fixed by the test. The name decides whether a
// display prefers it, and the flag can decide whether the display accepts it.
class CountingDevice : public RenderDevice {
 public:
  CountingDevice(const char* name, bool hardware, bool makes) : name_(name), hardware_(hardware), makes_(makes) {}
  Render* createRender(Display*) override {
    // Counted before the outcome is known, so a refusal shows up as a request too.
    ++asked;
    return makes_ ? new NullRender : nullptr;
  }
  bool isHardware() override { return hardware_; }
  String getName() override { return name_; }
  int asked = 0;

 private:
  String name_;
  bool hardware_;
  bool makes_;
};

}  // namespace

TEST(RenderManager, SelectsTheSoftwareRendererWithHardwareOff) {
  struct Case {
    const char* display;
    bool d3d;
    bool preferHardware;
    // How many reports createRender is expected to make for this case.
    std::size_t warnings;
  };
  // Only a DirectDraw 7 display with Direct3D and the switch set asks the
  // hardware device, which this build cannot satisfy: it warns in both
  // passes (the display accepts it) and the software device is taken.
  const Case cases[] = {
      {"GDI Display", false, false, 0}, {"GDI Display", true, true, 0}, {"ddDisplay", false, true, 0},
      {"dd7Display", false, false, 0},  {"dd7Display", true, false, 0}, {"dd7Display", false, true, 0},
      {"dd7Display", true, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.display) + (c.d3d ? " d3d" : "") + (c.preferHardware ? " hw" : ""));
    RenderManager manager;
    ASSERT_TRUE(manager.create());
    std::vector<RenderDevice*> devices;
    manager.getDevices(devices);
    // Both devices come from create, the hardware one first, so the software device is reached
    // only when the one before it is passed over or fails.
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0]->getName(), String("DirectX7_Render"));
    EXPECT_TRUE(devices[0]->isHardware());
    EXPECT_EQ(devices[1]->getName(), String("software"));
    EXPECT_FALSE(devices[1]->isHardware());
    // The display takes over the back buffer and releases it when it is destroyed.
    auto* display = new BufferDisplay(makeBackBuffer(false), c.display);
    display->d3d = c.d3d;
    // Must exist before createRender runs, or the warnings made there would not be counted.
    ReportCapture capture;
    Render* render = manager.createRender(display, c.preferHardware);
    ASSERT_NE(render, nullptr);
    auto* software = dynamic_cast<SoftwareRender*>(render);
    ASSERT_NE(software, nullptr);
    EXPECT_EQ(render->className(), String("Render"));
    EXPECT_EQ(render->device, devices[1]);
    EXPECT_EQ(software->display(), display);
    // One reference is the test's and the other the renderer's, which is given up when the
    // renderer is released below.
    EXPECT_EQ(display->referenceCount(), 2);
    // The test display starts with a non-null marker in this field, so null here shows that
    // setRender was really called, with null.
    EXPECT_EQ(display->lastRender, nullptr);
    EXPECT_EQ(capture.count(), c.warnings);
    render->release();
    EXPECT_EQ(display->referenceCount(), 1);
    display->release();
  }
}

TEST(RenderManager, FirstPassTakesThePreferredDeviceSecondPassTheAcceptedOnes) {
  RenderManager manager;
  // Named "software" because that is what the GDI display prefers: this device is asked first and
  // makes nothing.
  auto* refusing = new CountingDevice("software", false, false);
  auto* hardware = new CountingDevice("fancy", true, true);
  auto* other = new CountingDevice("other", false, true);
  // A null device must be tolerated and must not disturb the search through the list.
  manager.addDevice(nullptr);
  manager.addDevice(refusing);
  manager.addDevice(hardware);
  manager.addDevice(other);
  // The test keeps its own reference and the manager adds one, so the devices are still valid for
  // the checks after the search.
  EXPECT_EQ(refusing->referenceCount(), 2);
  auto* display = new BufferDisplay(makeBackBuffer(false));
  // Without a display no device is asked; a request here would raise the counts checked below.
  EXPECT_EQ(manager.createRender(nullptr, false), nullptr);
  Render* render = manager.createRender(display, false);
  ASSERT_NE(render, nullptr);
  // Asked once in the first pass and once in the second; the hardware
  // device is not accepted by a GDI display.
  EXPECT_EQ(refusing->asked, 2);
  EXPECT_EQ(hardware->asked, 0);
  // Reached in the second pass only, after the refusing device was asked again and the hardware
  // device was passed over.
  EXPECT_EQ(other->asked, 1);
  render->release();
  display->release();
  refusing->release();
  hardware->release();
  other->release();
}

TEST(RenderManager, RemoveDeviceRemovesEveryEntry) {
  RenderManager manager;
  auto* device = new CountingDevice("x", false, true);
  manager.addDevice(device);
  manager.addDevice(device);
  // One reference from the test and one for each of the two entries, as adding a device twice does
  // not merge them.
  EXPECT_EQ(device->referenceCount(), 3);
  manager.removeDevice(device);
  EXPECT_EQ(device->referenceCount(), 1);
  // Starts filled, so the empty result shows that getDevices replaces the contents of the vector
  // and does not append.
  std::vector<RenderDevice*> devices{device};
  manager.getDevices(devices);
  EXPECT_TRUE(devices.empty());
  device->release();
}

TEST(RenderManager, DevicesRegisteredThroughTheBaseOperationsAreTheSameList) {
  auto* software = new CountingDevice("software", false, true);
  auto* other = new CountingDevice("other", false, true);
  {
    RenderManager manager;
    // Calls through this reference use the ObjectManager operations, which deal in plain Object
    // pointers, while calls on manager use the RenderDevice ones. Both must act on one list in one
    // order.
    ObjectManager& base = manager;
    base.addDevice(software);
    manager.addDevice(other);
    std::vector<RenderDevice*> listed;
    manager.getDevices(listed);
    EXPECT_EQ(listed, (std::vector<RenderDevice*>{software, other}));
    std::vector<Object*> objects;
    base.getDevices(objects);
    EXPECT_EQ(objects, (std::vector<Object*>{software, other}));

    // The GDI display prefers "software": asked although it came in
    // through the base.
    auto* display = new BufferDisplay(makeBackBuffer(false));
    Render* render = manager.createRender(display, false);
    ASSERT_NE(render, nullptr);
    EXPECT_EQ(software->asked, 1);
    EXPECT_EQ(other->asked, 0);
    render->release();
    display->release();

    // Added through the manager and removed through the base: the entry must be found and its
    // reference dropped all the same.
    base.removeDevice(other);
    EXPECT_EQ(other->referenceCount(), 1);
    manager.getDevices(listed);
    EXPECT_EQ(listed, (std::vector<RenderDevice*>{software}));
    EXPECT_EQ(software->referenceCount(), 2);
  }
  // The manager's end let go of what it still held.
  EXPECT_EQ(software->referenceCount(), 1);
  software->release();
  other->release();
}

TEST(RenderManager, CreateMakesTheDefaultSpriteLightsWhite) {
  // Spoils one entry of the global array first, so that the check fails if create leaves it alone.
  // The array is shared by the whole program, and create leaves it white for later tests.
  defaultSpriteLights[2] = ColorVector{0.1f, 0.2f, 0.3f};
  RenderManager manager;
  manager.create();
  for (const ColorVector& light : defaultSpriteLights) EXPECT_EQ(light, (ColorVector{1.0f, 1.0f, 1.0f}));
}

TEST(Render, ViewPlacement) {
  NullRender render;
  // The offset is half the size, rounded down: 801 by 601 gives 400 and 300. With the corner at 0,
  // 0 the origin is the same point.
  render.setViewCentred(Rect(0, 0, 801, 601));
  EXPECT_EQ(render.viewOffset, Point(400, 300));
  EXPECT_EQ(render.viewOrigin, Point(400, 300));
  // The size is 11 by 21, so the offset is 5, 10. Added to the corner it gives -11 + 5 = -6 and 10
  // + 10 = 20; halving the sum of the edges instead could round -5.5 to -5.
  render.setViewCentred(Rect(-11, 10, 0, 31));
  EXPECT_EQ(render.viewOffset, Point(5, 10));
  EXPECT_EQ(render.viewOrigin, Point(-6, 20));
  render.setViewTopLeft(Rect(10, 20, 810, 620));
  EXPECT_EQ(render.viewRect, Rect(10, 20, 810, 620));
  // Here the offset is the negated corner, which moves the rectangle's top left to 0, 0.
  EXPECT_EQ(render.viewOffset, Point(-10, -20));
  EXPECT_EQ(render.viewOrigin, Point(0, 0));
}

// Pins the byte layout of the draw records. The fields follow each other without padding, so x
// sits at 2, right after a two-byte number. The offsets count pointers as eight bytes:
// cornerLights at 10 puts tint at 18. Adding, reordering or resizing a field shifts those behind
// it.
TEST(Render, RecordsArePackedInFieldOrder) {
  EXPECT_EQ(offsetof(TileDrawRecord, tileNumber), 0u);
  EXPECT_EQ(offsetof(TileDrawRecord, x), 2u);
  EXPECT_EQ(offsetof(TileDrawRecord, y), 6u);
  EXPECT_EQ(offsetof(TileDrawRecord, cornerLights), 10u);
  EXPECT_EQ(offsetof(TileDrawRecord, tint), 18u);
  EXPECT_EQ(offsetof(TileDrawRecord, tintAmount), 30u);
  EXPECT_EQ(offsetof(TileDrawRecord, splitQuadrants), 34u);
  EXPECT_EQ(offsetof(TileDrawRecord, frameCounter), 35u);
  EXPECT_EQ(offsetof(TileDrawRecord, cutAway), 39u);

  EXPECT_EQ(offsetof(SpriteDrawRecord, animationNumber), 2u);
  EXPECT_EQ(offsetof(SpriteDrawRecord, frame), 6u);
  EXPECT_EQ(offsetof(SpriteDrawRecord, layerTints), 8u);
  EXPECT_EQ(offsetof(SpriteDrawRecord, x), 16u);
  EXPECT_EQ(offsetof(SpriteDrawRecord, lights), 24u);
  // Sixteen bytes after the lights: fade colour and amount.
  EXPECT_EQ(offsetof(SpriteDrawRecord, fadeColor), 32u);
  EXPECT_EQ(offsetof(SpriteDrawRecord, fadeAmount), 44u);
  EXPECT_EQ(offsetof(SpriteDrawRecord, opacity), 48u);
  EXPECT_EQ(offsetof(SpriteDrawRecord, behind), 52u);
  EXPECT_EQ(offsetof(SpriteDrawRecord, stipplePhase), 53u);
  EXPECT_EQ(sizeof(LayerTint), 20u);

  SpriteDrawRecord sprite;
  // Copied to locals first, because EXPECT_EQ takes its arguments by reference and a field of a
  // packed record need not be aligned for its type.
  const float opacity = sprite.opacity;
  const ColorVector* lights = sprite.lights;
  // A new record draws fully opaque and without lights unless the caller sets them.
  EXPECT_EQ(opacity, 1.0f);
  EXPECT_EQ(lights, nullptr);
}
