// The day cycle and the mission clock: the map's two light colours and the
// daylight level follow the calendar date of the mission clock (weather
// and moon from the date alone, so that every peer sees the same sky), the
// clock starts at the mission's start hour, and a network game's time
// limit counts down from the start.

#include <algorithm>
#include <cmath>

#include "campaign/campaign_time.h"
#include "engine/math/saturating.h"
#include "game/entity/entity.h"
#include "game/world/world.h"

namespace {

// The day-cycle colours, stored blue, green, red, alpha.
struct StoredColour {
  std::uint8_t blue, green, red, alpha;
  ColorVector toVector() const {
    return ColorVector{static_cast<float>(red) / 255.0f, static_cast<float>(green) / 255.0f,
                       static_cast<float>(blue) / 255.0f};
  }
};
constexpr StoredColour dawnColour{115, 124, 124, 255};
constexpr StoredColour duskColour{55, 115, 124, 255};
constexpr StoredColour nightColour{96, 60, 55, 255};
constexpr StoredColour dayColour{250, 250, 250, 255};

// Minutes after sunrise that count as dawn, and before sunset as dusk.
constexpr float dawnMinutes = 25.0f;
constexpr float duskMinutes = 45.0f;
constexpr std::int64_t lunarCycle = 29;

ColorVector scaled(const ColorVector& c, float k) { return ColorVector{c.r * k, c.g * k, c.b * k}; }

// One fading step of a map light toward its target.
ColorVector fadeToward(const ColorVector& current, const ColorVector& target) {
  const float step = std::max(1.5f * (current.r + current.g + current.b), 0.8f) * 0.01f;
  const float dr = target.r - current.r;
  const float dg = target.g - current.g;
  const float db = target.b - current.b;
  const float distanceSquared = dr * dr + dg * dg + db * db;
  if (step * step > distanceSquared) return target;
  const float k = step / std::sqrt(distanceSquared);
  return ColorVector{current.r + dr * k, current.g + dg * k, current.b + db * k};
}

}  // namespace

void World::computeDaylight(std::int64_t time, ColorVector& direct, ColorVector& ambient) {
  daylightFlags = 0;
  const CampaignTime calendar = CampaignTime::fromMilliseconds(time, true);

  // A clock far before the start (a damaged saved game's) reaches years
  // below 0: the weather is taken from 0 to 6 all the same, so such a
  // date has weather of its own as every other does.
  const std::int64_t product =
      static_cast<std::int64_t>(calendar.month) * calendar.year * calendar.dayOfMonth;
  const std::int64_t weather = (product % 7 + 7) % 7;
  const std::int32_t hour = calendar.hours;
  switch (weather) {
    case 1:
      if (hour > 20) daylightFlags |= daylightNightMist;
      break;
    case 2:
      if (hour < 7) daylightFlags |= daylightNightMist;
      break;
    case 3:
      daylightFlags |= daylightOvercast;
      break;
    case 5:
    case 6:
      if (hour % 2 == 0 || hour % 3 == 0 || hour % 5 == 0) daylightFlags |= daylightBrokenWeather;
      break;
    default:
      break;
  }

  const float sinceSunrise = calendar.minutesSinceSunrise();
  const float untilSunset = calendar.minutesUntilSunset();
  const bool night = calendar.isNight();
  if (night) {
    daylightFlags |= daylightNight;
    daylightFlags &= static_cast<std::uint16_t>(~daylightOvercast);
  }
  // Dawn first: the two never apply together.
  if (sinceSunrise > 0.0f && sinceSunrise < dawnMinutes)
    daylightFlags |= daylightDawn;
  else if (untilSunset > 0.0f && untilSunset < duskMinutes)
    daylightFlags |= daylightDusk;

  // The moon's day turns at noon, while the moon is down: the calendar
  // days, plus one from noon on. Counted from the days before the 9:00
  // start instead, the day would fall back by one at midnight, and the
  // moon of a night could wane back to the night before's after midnight
  // and leap two days ahead at noon.
  const std::int64_t day = calendar.days + (hour >= 12 ? 1 : 0);
  // A clock before the calendar's start (a saved game's, or one a start
  // hour moved back) counts its days round the same cycle: the remainder
  // is taken from 0 to 28 so the moon stays 0..4.
  const std::int64_t m = std::abs((day % lunarCycle + lunarCycle) % lunarCycle - 14);
  const std::int32_t moon = static_cast<std::int32_t>(static_cast<float>(m) * 2.0f / 7.0f + 0.5f);
  daylightFlags |= static_cast<std::uint16_t>((moon & 15) << daylightMoonShift);

  const bool dawn = (daylightFlags & daylightDawn) != 0;
  const bool dusk = (daylightFlags & daylightDusk) != 0;
  float level =
      night ? static_cast<float>(moon) * 0.1f + 0.2f : 1.0f - (dawn ? 0.2f : 0.0f) - (dusk ? 0.2f : 0.0f);
  for (std::uint16_t bit : {daylightBrokenWeather, daylightNightMist, daylightOvercast})
    if ((daylightFlags & bit) != 0) level -= 0.1f;
  daylightLevel = std::clamp(level, 0.1f, 1.0f);

  const float colourScale = (daylightFlags & daylightBrokenWeather) != 0 ? 0.7f : 1.0f;
  if (dawn)
    direct = dawnColour.toVector();
  else if (dusk)
    direct = duskColour.toVector();
  else if (night)
    direct = scaled(nightColour.toVector(), (1.0f + static_cast<float>(moon) / 11.0f) * colourScale);
  else
    direct = scaled(dayColour.toVector(), colourScale);

  float k = 0.45f;
  if (night)
    k = 0.5f + static_cast<float>(4 - moon) * 0.1f;
  else if ((daylightFlags & (daylightBrokenWeather | daylightOvercast | daylightNightMist)) != 0)
    k = 0.65f;
  ambient = scaled(direct, k);
}

void World::updateDaylight(std::int64_t time) {
  ColorVector direct;
  ColorVector ambient;
  computeDaylight(time, direct, ambient);
  map_.setLight1(fadeToward(map_.sunColour, direct));
  map_.setLight0(fadeToward(map_.ambient, ambient));
}

void World::initClock() {
  if (useStartHour != 0 && !loadingSavedGame) {
    const std::int32_t hour = CampaignTime::fromMilliseconds(gameTime, true).hours;
    // The start hour comes from the mission file as it stands: counted in
    // 64 bits, any value moves the clock by exactly that many hours. The
    // clock itself comes from a campaign and may lie near either end of its
    // range: it stops there.
    std::int64_t hours = std::int64_t{startHour} - hour;
    if (hour > startHour) hours += 24;
    moveGameClock(saturatedAdd(gameTime, hoursToGameMilliseconds(hours)));
  }
  const float limit = gameSettings.gameTimeLimit;
  if (multiplayer != 0 && limit > 0.0f) {
    // The limit comes from the host's settings: one too long to count in
    // milliseconds (an infinity among them) ends at the clock's last one.
    timeLimitEnd = addTruncatedSaturated(gameTime, limit * 1000.0f);
    timeLimited = 1;
  }
  ColorVector direct;
  ColorVector ambient;
  computeDaylight(gameTime, direct, ambient);
  map_.setLight1(direct);
  map_.setLight0(ambient);
  updateDaylight(gameTime);
}

void World::moveGameClock(std::int64_t time) {
  // A timer the mission file started counts from the mission's start, not
  // from the hour or the day the campaign has reached.
  timers.followClock(gameTime, time);
  // Nor are the hours skipped lived by the actors: the hourly update counts
  // from here, or the first ticks of the mission would heal (or, under
  // radiation, hurt) every character once for each hour of the campaign.
  const std::int64_t by = saturatedSubtract(time, gameTime);
  lastHourlyUpdate = saturatedAdd(lastHourlyUpdate, by);
  // The sides calm down an interval after the start, not in its first tick.
  nextAlignmentRecovery = saturatedAdd(nextAlignmentRecovery, by);
  // Nor do the entities' game thinks all fall due in the first tick: those
  // set from the mission's start (a character's first random line, a door
  // that closes after a while) come as long after it as they were set. A
  // think moved onto 0, which means none, comes a millisecond later.
  for (std::size_t i = 1; i < entities.size(); ++i) {
    Entity* entity = entities[i].entity;
    if (entity == nullptr || entity == nullEntity || entity->nextGameThink() == 0) continue;
    const std::int64_t due = saturatedAdd(entity->nextGameThink(), by);
    entity->setNextGameThink(due != 0 ? due : 1);
  }
  gameTime = time;
}

float World::getCountdownSeconds() const {
  if (multiplayer == 0 || timeLimited == 0) return -1.0f;
  if (gameTime > timeLimitEnd) return 0.0f;
  // Both ends may lie anywhere on the clock: the difference saturates.
  return static_cast<float>(saturatedSubtract(timeLimitEnd, gameTime) / 1000);
}
