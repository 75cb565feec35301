// The lights and combat effects, each against its reference run in the
// same iterations:
// - Light::lightAt for a plain, a two-colour, an arc and a pattern light,
//   asked through the Light class, against a textbook point light written
//   here in the same shape (the same formula, no virtual call); goal
//   within 2×;
// - an 800 × 600 frame's points lit by 16 lights of 2 to 6 units spread
//   over the view: the points filed into the lighting's point grid and
//   lit through it (each light asks only the points within its reach),
//   against the budget of 3 ms (the goal 2–3 ms); "frame_vs_budget" is
//   the ratio. "filing_ms" and "lighting_ms" are its two steps (a view
//   that did not move needs only the second); "vs_textbook" compares the
//   frame with the same points lit through the same grid by textbook
//   point lights of the same places and radii;
// - the per-shot create and destroy of a CombatFX, an Unusable and a Light,
//   against the same count of a trivial entity class; goal within 4×. Also
//   the pools alive after a 20-round spray.
// "vs_reference" is the ratio, "limit" the goal.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "engine/image/iso_projection.h"
#include "engine/map/map_entity.h"
#include "engine/map/map_light_points.h"
#include "game/entity/unusable/combat_fx.h"
#include "game/entity/unusable/light.h"
#include "game/entity/unusable/unusable.h"
#include "game/world/world.h"

namespace {

using Clock = std::chrono::steady_clock;

// The frame's lighting budget, the upper end of the goal.
constexpr double frameBudgetMs = 3.0;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// The reference: a textbook point light, Color1 × f within the radius,
// f = 1 - d² / r², in the shape of the light it is timed against: shaded
// from Color2 at the edge, limited to a cone by the cosine of its half
// angle (taken once, as any spot light does), or scaled by its pattern's
// current letter (taken once). The shape is a template argument, so the
// reference carries no test of what it is not.
struct TextbookLight {
  Vec3 position;
  Vec3 axis;
  ColorVector colour;
  ColorVector edgeColour;
  float radiusSquared;
  float inverseRadiusSquared;
  float cosHalfAngle;
  float scale;
};

template <bool twoColours, bool cone, bool scaled>
ColorVector textbookLightAt(const TextbookLight& light, const Vec3& point, float d2) {
  if (!(d2 <= light.radiusSquared)) return ColorVector{0.0f, 0.0f, 0.0f};
  if constexpr (cone) {
    const Vec3 v = point - light.position;
    const float c = dot(v, light.axis) / std::sqrt(dot(v, v) * dot(light.axis, light.axis));
    if (!(c >= light.cosHalfAngle)) return ColorVector{0.0f, 0.0f, 0.0f};
  }
  const float f = 1.0f - d2 * light.inverseRadiusSquared;
  ColorVector colour = light.colour;
  if constexpr (twoColours)
    colour = ColorVector{light.edgeColour.r + (light.colour.r - light.edgeColour.r) * f,
                         light.edgeColour.g + (light.colour.g - light.edgeColour.g) * f,
                         light.edgeColour.b + (light.colour.b - light.edgeColour.b) * f};
  float s = f;
  if constexpr (scaled) s = light.scale * f;
  return ColorVector{colour.r * s, colour.g * s, colour.b * s};
}

// The points of a frame around a light, in the order the lighting pass
// asks them: row after row of a 64 × 64 grid over the light's reach (the
// corners beyond it), half a unit below the light.
std::vector<Vec3> framePoints() {
  std::vector<Vec3> points;
  points.reserve(64 * 64);
  for (int row = 0; row < 64; ++row)
    for (int column = 0; column < 64; ++column)
      points.push_back(Vec3{static_cast<float>(column) / 16.0f - 2.0f + 1.0f / 32.0f, 0.5f,
                            static_cast<float>(row) / 16.0f - 2.0f + 1.0f / 32.0f});
  return points;
}

enum Kind : std::int64_t { plainLight, twoColour, arcLight, patternLight };

// Times ours, the reference of the same shape and the plain point light
// over the same points in each iteration. Each answer is stored at its
// point, as the lighting pass stores its sums: a running total would time
// the chain of additions (through memory where a call clobbers the
// registers) rather than the light. First checks that ours and the
// reference answer alike at every point, so that both do the same work.
template <bool twoColours, bool cone, bool scaled>
void compareLightAt(benchmark::State& state, Light& light, const TextbookLight& reference,
                    const std::vector<Vec3>& points) {
  const std::size_t count = points.size();
  std::vector<ColorVector> ours(count);
  std::vector<ColorVector> theirs(count);
  std::int64_t differ = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const Vec3 d = points[k] - light.position;
    if (!(light.lightAt(points[k], dot(d, d)) ==
          textbookLightAt<twoColours, cone, scaled>(reference, points[k], dot(d, d))))
      ++differ;
  }
  double lightSeconds = 0.0;
  double referenceSeconds = 0.0;
  double plainSeconds = 0.0;
  std::int64_t asked = 0;
  for (auto _ : state) {
    const auto a = Clock::now();
    for (std::size_t k = 0; k < count; ++k) {
      const Vec3 d = points[k] - light.position;
      ours[k] = light.lightAt(points[k], dot(d, d));
    }
    benchmark::ClobberMemory();
    const auto b = Clock::now();
    for (std::size_t k = 0; k < count; ++k) {
      const Vec3 d = points[k] - reference.position;
      theirs[k] = textbookLightAt<twoColours, cone, scaled>(reference, points[k], dot(d, d));
    }
    benchmark::ClobberMemory();
    const auto c = Clock::now();
    for (std::size_t k = 0; k < count; ++k) {
      const Vec3 d = points[k] - reference.position;
      theirs[k] = textbookLightAt<false, false, false>(reference, points[k], dot(d, d));
    }
    benchmark::ClobberMemory();
    plainSeconds += seconds(c);
    lightSeconds += std::chrono::duration<double>(b - a).count();
    referenceSeconds += std::chrono::duration<double>(c - b).count();
    asked += static_cast<std::int64_t>(count);
  }
  benchmark::DoNotOptimize(ours.data());
  benchmark::DoNotOptimize(theirs.data());
  const double perPoint = lightSeconds / static_cast<double>(asked);
  state.counters["point_ns"] = perPoint * 1e9;
  state.counters["reference_ns"] = referenceSeconds / static_cast<double>(asked) * 1e9;
  state.counters["vs_reference"] = lightSeconds / referenceSeconds;
  state.counters["limit"] = 2.0;
  // Against the plain point light, whatever the shape.
  state.counters["vs_plain_light"] = lightSeconds / plainSeconds;
  state.counters["answers_differ"] = static_cast<double>(differ);
  // What asking every point of an 800 × 600 frame of 16 lights would take.
  state.counters["every_point_16_lights_ms"] = perPoint * 800.0 * 600.0 * 16.0 * 1e3;
}

void LightAt(benchmark::State& state) {
  World world;
  World* const saved = theWorld;
  theWorld = &world;
  auto* light = static_cast<Light*>(Light::classType.create(true));
  light->color1 = ColorVector{1.0f, 0.8f, 0.6f};
  switch (state.range(0)) {
    case twoColour:
      light->useColor2 = true;
      light->color2 = ColorVector{0.1f, 0.2f, 1.0f};
      break;
    case arcLight:
      light->useArc = true;
      light->arcDegrees = 90;
      break;
    case patternLight:
      light->intensity = "mmnmmommommnonmmonqnmmo";
      light->intensityPos = 5;
      break;
    default:
      break;
  }
  const TextbookLight reference{
      light->position,
      light->orientation.row(2),
      light->color1,
      light->color2,
      light->radiusSquared,
      light->inverseRadiusSquared,
      std::cos(static_cast<float>(light->arcDegrees) * 0.5f * (std::numbers::pi_v<float> / 180.0f)),
      light->patternScale()};
  const std::vector<Vec3> points = framePoints();
  switch (state.range(0)) {
    case twoColour:
      compareLightAt<true, false, false>(state, *light, reference, points);
      break;
    case arcLight:
      compareLightAt<false, true, false>(state, *light, reference, points);
      break;
    case patternLight:
      compareLightAt<false, false, true>(state, *light, reference, points);
      break;
    default:
      compareLightAt<false, false, false>(state, *light, reference, points);
      break;
  }
  light->destroy();
  world.drainRemovalQueue();
  world.clear();
  theWorld = saved;
}

// The frame's reference light: the textbook point light as a map light,
// its many-points entry a plain loop.
class TextbookMapLight : public MapEntity {
 public:
  ColorVector lightAt(const Vec3& point, float squaredDistance) override {
    return textbookLightAt<false, false, false>(shape, point, squaredDistance);
  }
  float lightRangeSquared() const override { return shape.radiusSquared; }
  void addLightAt(const Vec3* points, std::size_t count, float rangeSquared, ColorVector* sums) override {
    for (std::size_t k = 0; k < count; ++k) {
      const float d2 = lightDistanceSquared(points[k], position);
      if (d2 <= rangeSquared) sums[k] = sums[k] + textbookLightAt<false, false, false>(shape, points[k], d2);
    }
  }
  TextbookLight shape{};
};

// One frame: the ground points under each pixel of an 800 × 600 view
// (heights 0 and 1 alternating by row), 16 lights of each kind spread over
// it, filed into the point grid and lit through it. The reference lights
// the same points through the same grid with textbook point lights of the
// same places and radii.
void LightFrame(benchmark::State& state) {
  World world;
  World* const saved = theWorld;
  theWorld = &world;
  IsoProjection projection;
  projection.setCentre(Vec3{40.0f, 0.0f, 40.0f});
  std::vector<Vec3> points;
  points.reserve(800 * 600);
  for (std::int32_t y = 0; y < 600; ++y)
    for (std::int32_t x = 0; x < 800; ++x)
      points.push_back(projection.screenToWorldFloat(Point{x - 400, y - 300}, static_cast<float>(y & 1)));
  std::vector<MapEntity*> lights;
  std::vector<TextbookMapLight> textbook(16);
  std::vector<MapEntity*> textbookLights;
  for (int i = 0; i < 16; ++i) {
    auto* light = static_cast<Light*>(Light::classType.create(true));
    const Vec3 centre = points[static_cast<std::size_t>((60 + (i / 4) * 150) * 800 + 80 + (i % 4) * 200)];
    light->position = Vec3{centre.x, 1.0f, centre.z};
    light->color1 = ColorVector{1.0f, 0.8f, 0.6f};
    light->radius = 2.0f + static_cast<float>(i % 5);
    light->radiusSquared = light->radius * light->radius;
    light->inverseRadiusSquared = 1.0f / light->radiusSquared;
    light->useColor2 = i % 4 == 1;
    light->useArc = i % 4 == 2;
    light->arcDegrees = 90;
    if (i % 4 == 3) light->intensity = "mmnmmommommnonmmonqnmmo";
    lights.push_back(light);
    textbook[static_cast<std::size_t>(i)].position = light->position;
    TextbookLight& shape = textbook[static_cast<std::size_t>(i)].shape;
    shape.position = light->position;
    shape.colour = light->color1;
    shape.radiusSquared = light->radiusSquared;
    shape.inverseRadiusSquared = light->inverseRadiusSquared;
    textbookLights.push_back(&textbook[static_cast<std::size_t>(i)]);
  }
  const ColorVector ambient{0.2f, 0.2f, 0.25f};
  // A frame whose view moved files the points and lights them; a frame
  // whose view stayed lights the points filed before. The three steps are
  // timed apart.
  LightPointGrid grid;
  std::vector<ColorVector> lit;
  std::vector<ColorVector> textbookLit;
  double filingSeconds = 0.0;
  double lightingSeconds = 0.0;
  double textbookSeconds = 0.0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    const auto a = Clock::now();
    grid.assign(points.data(), points.size());
    const auto b = Clock::now();
    grid.light(lights, ambient, lit);
    const auto c = Clock::now();
    grid.light(textbookLights, ambient, textbookLit);
    const auto d = Clock::now();
    filingSeconds += std::chrono::duration<double>(b - a).count();
    lightingSeconds += std::chrono::duration<double>(c - b).count();
    textbookSeconds += std::chrono::duration<double>(d - c).count();
    benchmark::DoNotOptimize(lit.data());
    benchmark::DoNotOptimize(textbookLit.data());
    ++frames;
  }
  const double perFrame = 1e3 / static_cast<double>(frames);
  const double frameMs = (filingSeconds + lightingSeconds) * perFrame;
  state.counters["frame_ms"] = frameMs;
  state.counters["budget_ms"] = frameBudgetMs;
  state.counters["frame_vs_budget"] = frameMs / frameBudgetMs;
  state.counters["filing_ms"] = filingSeconds * perFrame;
  state.counters["lighting_ms"] = lightingSeconds * perFrame;
  state.counters["textbook_frame_ms"] = (filingSeconds + textbookSeconds) * perFrame;
  state.counters["vs_textbook"] = (filingSeconds + lightingSeconds) / (filingSeconds + textbookSeconds);
  state.counters["asked_per_point"] = static_cast<double>(grid.visits()) / static_cast<double>(points.size());
  for (MapEntity* light : lights) static_cast<Light*>(light)->destroy();
  world.drainRemovalQueue();
  world.clear();
  theWorld = saved;
}

// The trivial class the reference makes and destroys.
class TrivialEntity : public Entity {};

void ShotEffects(benchmark::State& state) {
  World world;
  World* const saved = theWorld;
  theWorld = &world;
  double effectSeconds = 0.0;
  double referenceSeconds = 0.0;
  std::int64_t shots = 0;
  for (auto _ : state) {
    const auto a = Clock::now();
    for (int i = 0; i < 64; ++i) {
      CombatFX* fx = CombatFX::create();
      Unusable* mover = Unusable::create();
      mover->setAttached(fx->handle);
      Entity* light = Light::classType.create(true);
      light->setAttached(mover->handle);
      light->destroy();
      mover->destroy();
      fx->destroy();
    }
    world.drainRemovalQueue();
    effectSeconds += seconds(a);
    const auto b = Clock::now();
    for (int i = 0; i < 64 * 3; ++i) {
      auto* entity = new TrivialEntity;
      world.allocateEntity(entity);
      entity->initDefaults();
      entity->destroy();
    }
    world.drainRemovalQueue();
    referenceSeconds += seconds(b);
    shots += 64;
  }
  // A 20-round spray into a target: each hit leaves a squirt and a pool.
  auto* target = new TrivialEntity;
  world.allocateEntity(target);
  target->initDefaults();
  target->position = Vec3{10.0f, 0.0f, 10.0f};
  CombatMessage hit;
  hit.target = target->handle;
  for (int round = 0; round < 20; ++round) {
    CombatFX::create()->bloodSquirt(hit);
    CombatFX::create()->bloodPool(hit);
  }
  std::int64_t pools = 0;
  for (const World::EntityEntry& entry : world.entities)
    if (auto* fx = dynamic_cast<CombatFX*>(entry.entity);
        fx != nullptr && fx->effectState == CombatFX::hitPool)
      ++pools;
  state.counters["shot_us"] = effectSeconds / static_cast<double>(shots) * 1e6;
  state.counters["reference_us"] = referenceSeconds / static_cast<double>(shots) * 1e6;
  state.counters["vs_reference"] = effectSeconds / referenceSeconds;
  state.counters["limit"] = 4.0;
  state.counters["pools_after_spray"] = static_cast<double>(pools);
  for (const World::EntityEntry& entry : world.entities)
    if (entry.entity != nullptr && entry.entity->nullFlag == 0) entry.entity->destroy();
  world.drainRemovalQueue();
  world.clear();
  theWorld = saved;
}

}  // namespace

BENCHMARK(LightAt)
    ->Arg(plainLight)
    ->Arg(twoColour)
    ->Arg(arcLight)
    ->Arg(patternLight)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(LightFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(ShotEffects)->Unit(benchmark::kMicrosecond);
