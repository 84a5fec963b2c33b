/*
 * Packs calendar fields into DOS stamps and back, and builds the host time conversions on that
 * pair, so they share its clamping and two-second steps.
 */
#include "dos/dates.hpp"

namespace fi::dos {

Stamp PackStamp(const DateTime& t) {
  if (t.year < 1980) return Stamp{};
  // The year less 1980 has seven bits, at most 127. The recursion ends at once, as 2107 is in
  // range.
  if (t.year > 2107) return PackStamp({2107, 12, 31, 23, 59, 58});
  Stamp s;
  s.date = static_cast<std::uint16_t>(((t.year - 1980) << 9) | (t.month << 5) | t.day);
  s.time = static_cast<std::uint16_t>((t.hour << 11) | (t.minute << 5) | (t.second / 2));
  return s;
}

DateTime UnpackStamp(Stamp stamp) {
  DateTime t;
  t.year = 1980 + (stamp.date >> 9);
  t.month = (stamp.date >> 5) & 0x0F;
  t.day = stamp.date & 0x1F;
  t.hour = stamp.time >> 11;
  t.minute = (stamp.time >> 5) & 0x3F;
  t.second = (stamp.time & 0x1F) * 2;
  return t;
}

Stamp StampOfHostTime(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return PackStamp({tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec});
}

std::time_t HostTimeOfStamp(Stamp stamp) {
  const DateTime t = UnpackStamp(stamp);
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  // Lets mktime work out whether daylight saving time applied, which a stamp does not record.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

std::uint32_t PackDosDateTime(std::time_t t) {
  const Stamp stamp = StampOfHostTime(t);
  return std::uint32_t{stamp.date} << 16 | stamp.time;
}

std::time_t UnpackDosDateTime(std::uint16_t time, std::uint16_t date) {
  // Stamp holds the time first, so the order in the braces matters.
  return HostTimeOfStamp({time, date});
}

}  // namespace fi::dos
