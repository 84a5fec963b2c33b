/*
 * Joins and splits the 32-bit DOS stamp, date in the upper half, leaving the calendar work to
 * dos/dates.hpp.
 */
#include "platform/dos_time.hpp"

#include "dos/dates.hpp"

namespace fi::platform {

std::uint32_t PackDosDateTime(std::time_t t) {
  const dos::Stamp stamp = dos::StampOfHostTime(t);
  return std::uint32_t{stamp.date} << 16 | stamp.time;
}

std::time_t UnpackDosDateTime(std::uint16_t time, std::uint16_t date) {
  return dos::HostTimeOfStamp({time, date});
}

}  // namespace fi::platform
