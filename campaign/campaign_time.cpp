#include "campaign/campaign_time.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr std::int32_t monthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr std::int32_t daysPerYear = 365;

// Takes the whole units out of value, rounded down, and leaves the rest,
// from 0 to unit - 1: a clock before the calendar's start (a damaged saved
// game's, or one a start hour moved back) is a date before it with its time
// of day in range, never a negative hour or day of the month.
std::int64_t takeWhole(std::int64_t& value, std::int64_t unit) {
  std::int64_t whole = value / unit;
  value %= unit;
  if (value < 0) {
    value += unit;
    --whole;
  }
  return whole;
}

}  // namespace

CampaignTime CampaignTime::fromMilliseconds(std::int64_t value, bool scaled) {
  // A damaged saved game may hold a clock too large to triple: it wraps as
  // 64-bit arithmetic does, the same on every machine.
  if (scaled)
    value = static_cast<std::int64_t>(static_cast<std::uint64_t>(value) *
                                      static_cast<std::uint64_t>(calendarScale));
  CampaignTime time;
  time.days = takeWhole(value, millisecondsPerDay);
  time.hours = static_cast<std::int32_t>(takeWhole(value, 3600000));
  time.minutes = static_cast<std::int32_t>(takeWhole(value, 60000));
  time.seconds = static_cast<std::int32_t>(takeWhole(value, 1000));
  time.milliseconds = static_cast<std::int32_t>(value);
  time.elapsedDays = time.days;
  time.normalize();
  return time;
}

void CampaignTime::normalize() {
  std::int64_t rest = seconds;
  std::int64_t carry = takeWhole(rest, 60);
  seconds = static_cast<std::int32_t>(rest);
  rest = std::int64_t{minutes} + carry;
  carry = takeWhole(rest, 60);
  minutes = static_cast<std::int32_t>(rest);
  rest = std::int64_t{hours} + carry + startHour;
  days += takeWhole(rest, 24);
  hours = static_cast<std::int32_t>(rest);
  rest = days;
  year = firstYear + static_cast<std::int32_t>(takeWhole(rest, daysPerYear));
  auto dayOfYear = static_cast<std::int32_t>(rest);
  month = 1;
  while (month < 12 && dayOfYear >= monthLengths[month - 1]) {
    dayOfYear -= monthLengths[month - 1];
    ++month;
  }
  dayOfMonth = dayOfYear + 1;
}

float CampaignTime::daylightHours() const { return 16.0f - static_cast<float>(std::abs(6 - month)); }

float CampaignTime::sunriseHour() const { return (24.0f - daylightHours()) * 0.5f - 0.5f; }

float CampaignTime::minutesSinceSunrise() const {
  return static_cast<float>(minutes) - std::trunc((static_cast<float>(hours) - sunriseHour()) * -60.0f);
}

float CampaignTime::minutesUntilSunset() const {
  // Counted to the end of the hour after sunset: the evening light lasts
  // through that hour, and night falls a minute before its end.
  const float sunset = sunriseHour() + daylightHours();
  return 60.0f - std::trunc((sunset - static_cast<float>(hours)) * -60.0f) - static_cast<float>(minutes);
}

std::int64_t hoursToGameMilliseconds(std::int64_t hours) {
  return hours * 3600000 / CampaignTime::calendarScale;
}
