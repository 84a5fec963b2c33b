#pragma once
// Dates and times as DOS packs them into two 16-bit words, in directory
// entries and archive headers alike: the time as hours (5 bits), minutes (6)
// and seconds halved (5); the date as years since 1980 (7 bits), month (4)
// and day (5). Local time, as DOS kept it.
#include <cstdint>
#include <ctime>

namespace fi::dos {

struct Stamp {
  std::uint16_t time = 0;
  std::uint16_t date = 0x21;  // 1 January 1980, the earliest DOS knows
};

struct DateTime {
  int year = 1980;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Years before 1980 give 1 January 1980, 0:00:00, years after 2107 the last
// moment DOS can hold, 31 December 2107, 23:59:58; odd seconds round down.
Stamp PackStamp(const DateTime& t);
DateTime UnpackStamp(Stamp stamp);

// A host time in the local time zone, clamped as PackStamp clamps, and back;
// HostTimeOfStamp is -1 for a stamp the host calendar cannot place.
Stamp StampOfHostTime(std::time_t t);
std::time_t HostTimeOfStamp(Stamp stamp);

// The same stamp in the one 32-bit word that 5700h and 5701h pass
// (date << 16 | time).
std::uint32_t PackDosDateTime(std::time_t t);
std::time_t UnpackDosDateTime(std::uint16_t time, std::uint16_t date);

}  // namespace fi::dos
