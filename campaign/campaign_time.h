#pragma once
// The campaign's calendar: a date and a time of day on the world's clock.
// Calendar time runs three times as fast as game time (one game hour shows
// three calendar hours) and starts at 9:00 of the first day of 2197; every
// year has 365 days. Day length follows the month, so sunrise and sunset
// move through the year. The World takes its weather and moon from it, so
// every peer sees the same sky.

#include <cstdint>

class CampaignTime {
 public:
  // The calendar runs this many times faster than the mission clock.
  static constexpr std::int64_t calendarScale = 3;
  static constexpr std::int32_t startHour = 9;
  static constexpr std::int32_t firstYear = 2197;
  static constexpr std::int64_t millisecondsPerDay = 86400000;

  // Splits the milliseconds (times calendarScale when scaled) into whole
  // days, hours, minutes, seconds and milliseconds, rounded down so that a
  // count below 0 is a date before the start, then normalises: the record
  // answered is a date, ready for the queries.
  static CampaignTime fromMilliseconds(std::int64_t milliseconds, bool scaled);

  // Hours of daylight: 16 − |6 − month|; sunrise at (24 − daylight) × 0.5
  // − 0.5 o'clock.
  float daylightHours() const;
  float sunriseHour() const;
  // Minutes of the day since sunrise and until an hour after the sunset
  // hour (negative outside): the light of the evening lasts that hour.
  float minutesSinceSunrise() const;
  float minutesUntilSunset() const;
  bool isNight() const { return minutesSinceSunrise() < 1.0f || minutesUntilSunset() < 1.0f; }

  // The whole days before the start offset was added.
  std::int64_t elapsedDays = 0;
  // Days since the calendar's first day, after the offset.
  std::int64_t days = 0;
  std::int32_t hours = 0;
  std::int32_t minutes = 0;
  std::int32_t seconds = 0;
  std::int32_t milliseconds = 0;
  std::int32_t year = firstYear;
  // 1..12.
  std::int32_t month = 1;
  // From 1.
  std::int32_t dayOfMonth = 1;

 private:
  // Carries seconds and minutes, adds the start offset of startHour hours,
  // carries into days and computes the date. Once only: fromMilliseconds
  // does it, and every further call would move the date on by startHour
  // hours (9:00 would read 18:00).
  void normalize();
};

// The game time of h calendar hours: h × 3,600,000 ÷ 3 milliseconds.
std::int64_t hoursToGameMilliseconds(std::int64_t hours);
