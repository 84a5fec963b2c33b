/*
 * Checks packing at both ends of the DOS calendar and the way back, with expected words built from
 * shifted fields so that each field can be read off.
 */
#include "dos/dates.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace fi::dos {
namespace {

TEST(PackStamp, ClampsToTheDosRange) {
  const Stamp s = PackStamp({1994, 3, 17, 13, 45, 31});
  EXPECT_EQ(s.date, ((1994 - 1980) << 9) | (3 << 5) | 17);
  EXPECT_EQ(s.time, (13 << 11) | (45 << 5) | 15);
  EXPECT_EQ(PackStamp({1970, 1, 1, 0, 0, 0}).date, 0x21);
  EXPECT_EQ(PackStamp({2200, 5, 5, 5, 5, 5}).date, (127 << 9) | (12 << 5) | 31);
}

TEST(PackStamp, TheLastMomentAndTheWayBack) {
  const Stamp last = PackStamp({2107, 12, 31, 23, 59, 59});
  EXPECT_EQ(last.date, (127 << 9) | (12 << 5) | 31);
  // 59 seconds are stored as 29 and would read back as 58.
  EXPECT_EQ(last.time, (23 << 11) | (59 << 5) | 29);
  const DateTime t = UnpackStamp(PackStamp({1994, 3, 17, 13, 45, 31}));
  EXPECT_EQ(std::vector<int>({t.year, t.month, t.day, t.hour, t.minute, t.second}),
            std::vector<int>({1994, 3, 17, 13, 45, 30}));
}

TEST(StampOfHostTime, RoundTripsInLocalTime) {
  std::tm tm{};
  tm.tm_year = 1994 - 1900;
  tm.tm_mon = 2;
  tm.tm_mday = 17;
  tm.tm_hour = 13;
  tm.tm_min = 45;
  // An even number, since an odd second would not survive the round trip checked below.
  tm.tm_sec = 30;
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  const Stamp s = StampOfHostTime(t);
  EXPECT_EQ(s.date, ((1994 - 1980) << 9) | (3 << 5) | 17);
  EXPECT_EQ(s.time, (13 << 11) | (45 << 5) | 15);
  EXPECT_EQ(HostTimeOfStamp(s), t);
  // Holds in every time zone, as the local date is at most a day away from 1 January 1970.
  EXPECT_EQ(StampOfHostTime(0).date, 0x21);  // 1970 is before DOS's calendar
}

}  // namespace
}  // namespace fi::dos
