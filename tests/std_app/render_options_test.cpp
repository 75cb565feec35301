// The options' drawing switches reach the software renderer that start-up
// makes, whatever their combination; a renderer of another kind is left
// alone.

#include <gtest/gtest.h>

#include "engine/render/software/software_render.h"
#include "std_app/std_app.h"
#include "tests/std_app/fake_services.h"

namespace {

using fakes::FakeServices;

// Besides all on and all off, each switch is turned off alone, which shows up crossed wiring: with
// {false, true, true}, copying aaTiles into aaSprites would fail, while the uniform rows would let
// it pass.
TEST(StandardApplicationRenderOptions, SwitchesReachTheSoftwareRenderer) {
  const struct {
    bool aaTiles, aaSprites, smoothShade;
  } cases[] = {
      {true, true, true}, {false, true, true}, {true, false, true}, {true, true, false}, {false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.aaTiles << c.aaSprites << c.smoothShade);
    FakeServices fakes;
    // Must be set before init, since that is when the renderer is made.
    fakes.renderManager.makesSoftware = true;
    fakes.options.render.aaTiles = c.aaTiles;
    fakes.options.render.aaSprites = c.aaSprites;
    fakes.options.render.smoothShade = c.smoothShade;
    StandardApplication application(fakes.services());
    ASSERT_TRUE(application.init());
    // The cast yields null for a RenderFake, so the assert also proves that the real renderer was
    // made.
    auto* software = dynamic_cast<SoftwareRender*>(application.render());
    ASSERT_NE(software, nullptr);
    EXPECT_EQ(software->options().aaTiles, c.aaTiles);
    EXPECT_EQ(software->options().aaSprites, c.aaSprites);
    EXPECT_EQ(software->options().smoothShade, c.smoothShade);
    application.uninit();
  }
}

TEST(StandardApplicationRenderOptions, OtherRenderersAreLeftAlone) {
  FakeServices fakes;
  fakes.options.render.aaTiles = false;
  StandardApplication application(fakes.services());
  ASSERT_TRUE(application.init());
  ASSERT_NE(application.render(), nullptr);
  EXPECT_EQ(dynamic_cast<SoftwareRender*>(application.render()), nullptr);
  application.uninit();
}

}  // namespace
