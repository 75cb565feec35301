// The day cycle, the mission clock and the World's lights: goldens worked
// out from the calendar's rules (weather from the date, the moon from the
// days, the colours stored blue, green, red).

#include <gtest/gtest.h>

#include <limits>

#include "campaign/campaign_time.h"
#include "game/world/world.h"
#include "game/world/world_handler.h"
#include "tests/game/world/world_fixtures.h"
#include "tests/game/world/world_scope.h"

namespace {

constexpr std::int64_t calendarHour = 3600000;

// The game time at which the calendar shows that day (from 0, day 0 being
// January 1st) and hour: the calendar starts at 9:00 and runs 3 times as
// fast as the game.
std::int64_t gameTimeAt(std::int64_t day, std::int64_t hour) {
  return (day * 24 * calendarHour + (hour - 9) * calendarHour) / 3;
}

std::int32_t moonOf(std::uint16_t flags) {
  return (flags & World::daylightMoonMask) >> World::daylightMoonShift;
}

}  // namespace

TEST(CampaignTimeTest, TheCalendarStartsAtNineOnTheFirstDayAndRunsThreeTimesAsFast) {
  CampaignTime start = CampaignTime::fromMilliseconds(0, true);
  EXPECT_EQ(start.hours, 9);
  EXPECT_EQ(start.year, 2197);
  EXPECT_EQ(start.month, 1);
  EXPECT_EQ(start.dayOfMonth, 1);
  // One game hour shows three calendar hours.
  EXPECT_EQ(CampaignTime::fromMilliseconds(calendarHour, true).hours, 12);
  // February 1st, 2197 is day 31; January 1st, 2198 day 365.
  CampaignTime february = CampaignTime::fromMilliseconds(gameTimeAt(31, 9), true);
  EXPECT_EQ(february.month, 2);
  EXPECT_EQ(february.dayOfMonth, 1);
  CampaignTime newYear = CampaignTime::fromMilliseconds(gameTimeAt(365, 9), true);
  EXPECT_EQ(newYear.year, 2198);
  EXPECT_EQ(newYear.month, 1);
  EXPECT_EQ(newYear.dayOfMonth, 1);
  // January: 16 - 5 = 11 hours of daylight from 6:00, sunset at 17:00;
  // until sunset counts 60 + (17 - 9) * 60 minutes, to 18:00.
  EXPECT_EQ(start.sunriseHour(), 6.0f);
  EXPECT_EQ(start.minutesSinceSunrise(), 180.0f);
  EXPECT_EQ(start.minutesUntilSunset(), 540.0f);
  EXPECT_EQ(hoursToGameMilliseconds(23), 27600000);
}

// Whether code outside the calendar could normalise a date again.
template <typename T>
concept NormalisedAgainOutside = requires(T t) {
  t.normalize();
};

// A date comes normalised from fromMilliseconds; normalised again it would
// move on by the 9:00 start offset once more, the first morning reading
// 18:00. Only the calendar itself normalises.
TEST(CampaignTimeTest, ADateIsNormalisedOnceOnly) {
  EXPECT_FALSE(NormalisedAgainOutside<CampaignTime>);
  const CampaignTime start = CampaignTime::fromMilliseconds(0, true);
  EXPECT_EQ(start.hours, 9);
  EXPECT_EQ(start.dayOfMonth, 1);
}

TEST(CampaignTimeTest, ACountTooLargeToTripleWrapsAsSixtyFourBitArithmeticDoes) {
  // A damaged saved game can hold any clock: tripling the largest count
  // wraps to 2^63 - 3 ms, 106,751,991,167 days and 7:12:55.805, which the
  // 9:00 start makes 16:12 on day 247 of the year (September 5th).
  const CampaignTime t = CampaignTime::fromMilliseconds(std::numeric_limits<std::int64_t>::max(), true);
  EXPECT_EQ(t.elapsedDays, 106751991167);
  EXPECT_EQ(t.hours, 16);
  EXPECT_EQ(t.minutes, 12);
  EXPECT_EQ(t.seconds, 55);
  EXPECT_EQ(t.milliseconds, 805);
  EXPECT_EQ(t.year, 2197 + 292471208);
  EXPECT_EQ(t.month, 9);
  EXPECT_EQ(t.dayOfMonth, 5);
  // The most negative count triples to itself.
  const CampaignTime low = CampaignTime::fromMilliseconds(std::numeric_limits<std::int64_t>::min(), true);
  const CampaignTime same = CampaignTime::fromMilliseconds(std::numeric_limits<std::int64_t>::min(), false);
  EXPECT_EQ(low.days, same.days);
  EXPECT_EQ(low.hours, same.hours);
  EXPECT_EQ(low.milliseconds, same.milliseconds);
}

TEST(CampaignTimeTest, AClockBeforeTheStartIsADateBeforeItWithItsTimeOfDayInRange) {
  // A damaged saved game can hold a negative clock: the calendar counts
  // back from January 1st, 2197, 9:00, one day of 24 hours at a time, and
  // every field stays in its range (goldens from the same rules with
  // division rounded down).
  struct Case {
    const char* name;
    std::int64_t time;
    bool scaled;
    std::int64_t elapsedDays;
    std::int32_t year, month, dayOfMonth, hours, minutes, seconds, milliseconds;
  };
  const Case cases[] = {
      {"a millisecond before the start", -1, false, -1, 2197, 1, 1, 8, 59, 59, 999},
      {"four game hours before", -4 * calendarHour, true, -1, 2196, 12, 31, 21, 0, 0, 0},
      {"a game millisecond before 6:00", -calendarHour - 1, true, -1, 2197, 1, 1, 5, 59, 59, 997},
      {"a year before", -365 * 24 * calendarHour, false, -365, 2196, 1, 1, 9, 0, 0, 0},
      {"the lowest clock", std::numeric_limits<std::int64_t>::min(), true, -106751991168, -292469012, 4, 29,
       1, 47, 4, 192},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CampaignTime t = CampaignTime::fromMilliseconds(c.time, c.scaled);
    EXPECT_EQ(t.elapsedDays, c.elapsedDays);
    EXPECT_EQ(t.year, c.year);
    EXPECT_EQ(t.month, c.month);
    EXPECT_EQ(t.dayOfMonth, c.dayOfMonth);
    EXPECT_EQ(t.hours, c.hours);
    EXPECT_EQ(t.minutes, c.minutes);
    EXPECT_EQ(t.seconds, c.seconds);
    EXPECT_EQ(t.milliseconds, c.milliseconds);
  }
}

TEST(DaylightTest, TheSkyFollowsTheDate) {
  WorldScope scope;
  World& world = scope.world;
  struct Case {
    const char* name;
    std::int64_t day, hour, minute;
    float level, ambientFactor;
    std::int32_t moon;
    std::uint16_t set, clear;
  };
  // The weather w = month × year × day of month mod 7 (2197 mod 7 = 6):
  // January 4th (day 3) w = 3, overcast; January 2nd (day 1) and 16th
  // (day 15) w = 5, whose broken weather misses hour 1; January 3rd (day 2)
  // w = 4, no weather. The moon's day turns at noon: at 1:00 of day k it is
  // k, so the moon is |1 - 14| and |15 - 14| away from new (4 and 0).
  const Case cases[] = {
      {"overcast noon", 3, 12, 0, 0.9f, 0.65f, -1, World::daylightOvercast,
       World::daylightNight | World::daylightDawn | World::daylightDusk},
      {"full moon night", 1, 1, 0, 0.6f, 0.5f, 4, World::daylightNight,
       World::daylightOvercast | World::daylightBrokenWeather | World::daylightNightMist},
      {"new moon night", 15, 1, 0, 0.2f, 0.9f, 0, World::daylightNight,
       World::daylightOvercast | World::daylightBrokenWeather | World::daylightNightMist},
      // A clock far before the start (a damaged saved game's) reaches years
      // below 0: January 5th of the year -5, (-5 - 2197) × 365 + 4 days from
      // the first, has w = 1 × -5 × 5 = -25, 3 mod 7 (-25 = -4 × 7 + 3):
      // overcast.
      {"overcast noon before year 0", -803726, 12, 0, 0.9f, 0.65f, -1, World::daylightOvercast,
       World::daylightNight | World::daylightDawn | World::daylightDusk},
      // Sunrise at 6:00 in January: 6:10 is dawn, and dawn alone.
      {"dawn", 2, 6, 10, 0.8f, 0.45f, -1, World::daylightDawn, World::daylightDusk | World::daylightNight},
      // Sunset at 17:00, whose evening light lasts to 18:00: 17:30 is dusk,
      // 16:30 still full day.
      {"dusk", 2, 17, 30, 0.8f, 0.45f, -1, World::daylightDusk, World::daylightDawn | World::daylightNight},
      {"before dusk", 2, 16, 30, 1.0f, 0.45f, -1, 0,
       World::daylightDawn | World::daylightDusk | World::daylightNight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ColorVector direct;
    ColorVector ambient;
    world.computeDaylight(gameTimeAt(c.day, c.hour) + c.minute * 60000 / 3, direct, ambient);
    EXPECT_FLOAT_EQ(world.daylightLevel, c.level);
    EXPECT_FLOAT_EQ(ambient.r / direct.r, c.ambientFactor);
    EXPECT_FLOAT_EQ(ambient.b / direct.b, c.ambientFactor);
    if (c.moon >= 0) {
      EXPECT_EQ(moonOf(world.daylightFlags), c.moon);
    }
    EXPECT_EQ(world.daylightFlags & c.set, c.set);
    EXPECT_EQ(world.daylightFlags & c.clear, 0);
  }
  // The dawn colour, stored blue 115, green 124, red 124.
  ColorVector direct;
  ColorVector ambient;
  world.computeDaylight(gameTimeAt(2, 6) + 10 * 60000 / 3, direct, ambient);
  EXPECT_FLOAT_EQ(direct.r, 124.0f / 255.0f);
  EXPECT_FLOAT_EQ(direct.b, 115.0f / 255.0f);
  // A full moon brightens the night colour by 4/11.
  world.computeDaylight(gameTimeAt(1, 1), direct, ambient);
  EXPECT_FLOAT_EQ(direct.r, 55.0f / 255.0f * (1.0f + 4.0f / 11.0f));
}

TEST(DaylightTest, AClockBeforeTheCalendarsStartKeepsTheMoonOfTheLunarCycle) {
  // A saved game or a mission start hour can set the clock before the
  // calendar's first day. The days before the first still count round the
  // 29-day cycle: midnight 15 days before it is day -15, 14 days into a
  // cycle (|14 - 14| = 0, moon 0); midnight 28 days before it is day -28,
  // 1 day into one (|1 - 14| = 13, moon 4). They are December 17th and 4th, 2196, with
  // the weather 12 × 2196 × 17 mod 7 = 5 (broken at hour 0, 0.1 darker)
  // and 12 × 2196 × 4 mod 7 = 2 (mist before 7:00, 0.1 darker).
  WorldScope scope;
  World& world = scope.world;
  struct Case {
    const char* name;
    std::int64_t day;
    float level, ambientFactor;
    std::int32_t moon;
  };
  const Case cases[] = {
      {"new moon", -15, 0.1f, 0.9f, 0},
      {"full moon", -28, 0.5f, 0.5f, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ColorVector direct;
    ColorVector ambient;
    world.computeDaylight(gameTimeAt(c.day, 0), direct, ambient);
    EXPECT_NE(world.daylightFlags & World::daylightNight, 0);
    EXPECT_EQ(moonOf(world.daylightFlags), c.moon);
    EXPECT_FLOAT_EQ(world.daylightLevel, c.level);
    EXPECT_FLOAT_EQ(ambient.r / direct.r, c.ambientFactor);
    EXPECT_GT(ambient.g, 0.0f);
  }
}

// The moon of a night stays that night's until noon, while the moon is
// down: the moon's day is the calendar day, plus one from noon on. Day 1
// from noon and day 2 before it are both the moon's day 2, |2 - 14| = 12
// days from new, 12 × 2/7 + 0.5 = 3.93: moon 3; from noon on day 2 it is
// day 3, |3 - 14| = 11, 3.64: moon 3 again; from noon on day 12 it is day
// 13, |13 - 14| = 1: moon 0. Every night of two cycles keeps one moon from
// its evening to its morning.
TEST(DaylightTest, ANightKeepsItsMoonPastMidnight) {
  WorldScope scope;
  World& world = scope.world;
  ColorVector direct;
  ColorVector ambient;
  const auto moonAt = [&](std::int64_t day, std::int64_t hour) {
    world.computeDaylight(gameTimeAt(day, hour), direct, ambient);
    return moonOf(world.daylightFlags);
  };
  struct Case {
    const char* name;
    std::int64_t day, hour;
    std::int32_t moon;
  };
  const Case cases[] = {
      {"the evening of day 1", 1, 20, 3},
      {"after midnight", 2, 1, 3},
      {"before dawn", 2, 5, 3},
      {"the next noon", 2, 13, 3},
      {"the evening of day 12", 12, 22, 0},
      {"the morning of day 13", 13, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(moonAt(c.day, c.hour), c.moon);
  }
  for (std::int64_t day = -3; day < 58; ++day) {
    SCOPED_TRACE(day);
    const std::int32_t evening = moonAt(day, 19);
    for (std::int64_t hour : {23, 24, 25, 28}) EXPECT_EQ(moonAt(day, hour), evening);
  }
}

TEST(DaylightTest, TheMapLightsFadeTowardTheDayCycle) {
  WorldScope scope;
  World& world = scope.world;
  MapManager& map = world.mapManager();
  map.setLight1(ColorVector{0.0f, 0.0f, 0.0f});
  map.setLight0(ColorVector{0.0f, 0.0f, 0.0f});
  // January 3rd: no weather.
  const std::int64_t noon = gameTimeAt(2, 12);
  world.updateDaylight(noon);
  // From black the step is 0.8 × 0.01 along the way to the target.
  const float length = std::sqrt(map.sunColour.r * map.sunColour.r + map.sunColour.g * map.sunColour.g +
                                 map.sunColour.b * map.sunColour.b);
  EXPECT_NEAR(length, 0.008f, 1e-6f);
  for (int i = 0; i < 1000; ++i) world.updateDaylight(noon);
  EXPECT_FLOAT_EQ(map.sunColour.r, 250.0f / 255.0f);
  EXPECT_FLOAT_EQ(map.ambient.r, 250.0f / 255.0f * 0.45f);
}

TEST(DaylightTest, TheClockStartsAtTheStartHourAndTheTimeLimitCountsDown) {
  struct Case {
    const char* name;
    std::int64_t startTime;
    std::int32_t startHour;
    bool savedGame;
    std::int64_t moved;
  };
  const Case cases[] = {
      {"nine at nine", 0, 9, false, 0},
      {"nine at ten: 23 calendar hours on", gameTimeAt(0, 10), 9, false, 27600000},
      {"twelve at nine", 0, 12, false, hoursToGameMilliseconds(3)},
      {"a saved game keeps its clock", gameTimeAt(0, 10), 9, true, 0},
      // Whatever a mission file holds: the hours are counted in full.
      {"the lowest start hour at nine", 0, std::numeric_limits<std::int32_t>::min(), false,
       (std::int64_t{std::numeric_limits<std::int32_t>::min()} - 9 + 24) * 3600000 / 3},
      // A campaign's clock near either end of its range stops there.
      {"a clock near its end", std::numeric_limits<std::int64_t>::max() - 1000,
       std::numeric_limits<std::int32_t>::max(), false, 1000},
      {"a clock near its start", std::numeric_limits<std::int64_t>::min() + 1000,
       std::numeric_limits<std::int32_t>::min(), false, -1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorldScope scope;
    World& world = scope.world;
    world.gameTime = c.startTime;
    world.useStartHour = 1;
    world.startHour = c.startHour;
    loadingSavedGame = c.savedGame;
    world.initClock();
    loadingSavedGame = false;
    EXPECT_EQ(world.gameTime - c.startTime, c.moved);
  }

  WorldScope scope;
  World& world = scope.world;
  world.gameSettings.gameTimeLimit = 60.0f;
  world.initClock();
  EXPECT_EQ(world.getCountdownSeconds(), -1.0f);  // not a network game
  world.multiplayer = 1;
  world.initClock();
  EXPECT_EQ(world.getCountdownSeconds(), 60.0f);
  world.gameTime += 60001;
  EXPECT_EQ(world.getCountdownSeconds(), 0.0f);

  // A limit from the host's settings too long to count in milliseconds (an
  // infinity among them) ends at the clock's last millisecond.
  constexpr std::int64_t last = std::numeric_limits<std::int64_t>::max();
  for (float limit : {1e30f, std::numeric_limits<float>::infinity()}) {
    world.gameTime = 5000;
    world.gameSettings.gameTimeLimit = limit;
    world.initClock();
    EXPECT_EQ(world.getCountdownSeconds(), static_cast<float>((last - 5000) / 1000)) << limit;
  }
}

// A start hour that moves the clock back (a host's negative time of day, a
// mission file's hour) or a campaign clock before its start leaves the
// clock at or below 0 when the match starts: the limit still counts down
// from its full length and ends.
TEST(DaylightTest, ATimeLimitCountsDownOnAClockBelowZero) {
  struct Case {
    const char* name;
    std::int64_t startTime;
    std::int32_t startHour;
  };
  const Case cases[] = {
      {"a start hour of -20 at nine: 5 calendar hours back", 1, -20},
      {"a clock at 0", 0, 9},
      {"a clock a day before the start", -24 * calendarHour / 3, 9},
      {"a clock near its start", std::numeric_limits<std::int64_t>::min() + 1000, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorldScope scope;
    World& world = scope.world;
    world.multiplayer = 1;
    world.gameTime = c.startTime;
    world.useStartHour = 1;
    world.startHour = c.startHour;
    world.gameSettings.gameTimeLimit = 60.0f;
    world.initClock();
    EXPECT_EQ(world.getCountdownSeconds(), 60.0f);
    world.gameTime += 30000;
    EXPECT_EQ(world.getCountdownSeconds(), 30.0f);
    world.gameTime += 30001;
    EXPECT_EQ(world.getCountdownSeconds(), 0.0f);
  }

  // An endless limit on a clock near its start: more time is left than the
  // clock can count between the two, and the countdown says the most.
  WorldScope scope;
  World& world = scope.world;
  world.multiplayer = 1;
  world.gameTime = std::numeric_limits<std::int64_t>::min() + 1000;
  world.gameSettings.gameTimeLimit = std::numeric_limits<float>::infinity();
  world.initClock();
  EXPECT_EQ(world.getCountdownSeconds(), static_cast<float>(std::numeric_limits<std::int64_t>::max() / 1000));
}

TEST(DaylightTest, ATimeLimitBeepsNineTimesAndEndsUnderOneSecond) {
  struct Ending : WorldHandler {
    void onMissionEnd() override { ++ends; }
    int ends = 0;
  } handler;
  for (std::int32_t mode : {1, 2}) {
    SCOPED_TRACE(mode);
    WorldScope scope;
    World& world = scope.world;
    world.worldHandler = &handler;
    handler.ends = 0;
    world.multiplayer = 1;
    world.multiplayerHeader.gameMode = mode;
    world.gameSettings.gameTimeLimit = 15.0f;
    world.players[1].won = 1;
    world.teams[1].role = 1;
    world.teams[2].role = 0;
    // Two sides with a living member each: the match goes on until the
    // limit.
    world.players.resize(3);
    for (std::size_t p : {1u, 2u}) {
      auto* fighter = placeInWorld(world, new ActorEntity);
      fighter->playerIndex = static_cast<std::int32_t>(p);
      world.players[p].squad.push_back(fighter->handle);
      world.players[p].team = static_cast<std::uint16_t>(p);
    }
    world.initClock();
    world.mapManager().mapReady = 1;
    world.lastRealTime = 0;
    ScriptedFrames frames;
    std::int64_t now = 0;
    std::int32_t beeps = 0;
    std::int64_t endedAt = -1;
    const std::int32_t before = world.countdownBeeps;
    for (int i = 0; i < 400 && handler.ends == 0; ++i) {
      now += 70;
      world.frame(now, &frames, nullptr);
      beeps = before - world.countdownBeeps;
      if (handler.ends != 0) endedAt = world.timeLimitEnd - world.gameTime;
    }
    EXPECT_EQ(beeps, 9);
    ASSERT_EQ(handler.ends, 1);
    EXPECT_GT(endedAt, 0);
    EXPECT_LT(endedAt, 1000);
    if (mode == 1) {
      EXPECT_EQ(world.players[1].won, 0);
    }
    if (mode == 2) {
      EXPECT_EQ(world.teams[1].objectiveDone, 0);
      EXPECT_EQ(world.teams[2].objectiveDone, 1);
    }
    world.worldHandler = nullptr;
  }
}

TEST(DaylightTest, OneSideLeftEndsTheMatch) {
  struct Ending : WorldHandler {
    void onMissionEnd() override { ++ends; }
    int ends = 0;
  } handler;
  WorldScope scope;
  World& world = scope.world;
  world.worldHandler = &handler;
  world.multiplayer = 1;
  world.players.resize(3);
  ActorEntity* fighters[3] = {};
  for (std::size_t p : {1u, 2u}) {
    fighters[p] = placeInWorld(world, new ActorEntity);
    fighters[p]->playerIndex = static_cast<std::int32_t>(p);
    world.players[p].squad.push_back(fighters[p]->handle);
    world.players[p].team = static_cast<std::uint16_t>(p);
  }
  world.mapManager().mapReady = 1;
  world.lastRealTime = 0;
  ScriptedFrames frames;
  world.frame(70, &frames, nullptr);
  EXPECT_EQ(handler.ends, 0);
  fighters[2]->alive = false;
  world.frame(140, &frames, nullptr);
  EXPECT_EQ(handler.ends, 1);
  EXPECT_EQ(world.players[1].won, 1);
  EXPECT_EQ(world.players[2].won, 0);
  world.worldHandler = nullptr;
}

TEST(WorldLightsTest, TheLightIndexOfAnEntityOffTheMapIsTheDaylightLevel) {
  WorldScope scope;
  World& world = scope.world;
  auto* entity = placeInWorld(world, new Entity);
  world.daylightLevel = 0.3f;
  EXPECT_FLOAT_EQ(world.getLightIndex(entity), 0.3f);
}
