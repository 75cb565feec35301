#include "campaign/campaign_time.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr std::int32_t monthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr std::int32_t daysPerYear = 365;

}  // namespace

CampaignTime CampaignTime::fromMilliseconds(std::int64_t value, bool scaled) {
  // A damaged saved game may hold a clock too large to triple: it wraps as
  // 64-bit arithmetic does, the same on every machine.
  if (scaled)
    value = static_cast<std::int64_t>(static_cast<std::uint64_t>(value) *
                                      static_cast<std::uint64_t>(calendarScale));
  CampaignTime time;
  time.days = value / millisecondsPerDay;
  value %= millisecondsPerDay;
  time.hours = static_cast<std::int32_t>(value / 3600000);
  value %= 3600000;
  time.minutes = static_cast<std::int32_t>(value / 60000);
  value %= 60000;
  time.seconds = static_cast<std::int32_t>(value / 1000);
  time.milliseconds = static_cast<std::int32_t>(value % 1000);
  time.elapsedDays = time.days;
  time.normalize();
  return time;
}

void CampaignTime::normalize() {
  minutes += seconds / 60;
  seconds %= 60;
  hours += minutes / 60;
  minutes %= 60;
  hours += startHour;
  days += hours / 24;
  hours %= 24;
  year = firstYear + static_cast<std::int32_t>(days / daysPerYear);
  std::int32_t dayOfYear = static_cast<std::int32_t>(days % daysPerYear);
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
