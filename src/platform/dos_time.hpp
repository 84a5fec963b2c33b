#pragma once
// DOS packed dates and times, as directory entries and 5700h/5701h hold them.
#include <cstdint>
#include <ctime>

namespace fi::platform {

// DOS packed date and time (date << 16 | time, local time, two-second steps)
// of a host time, clamped to 1980-01-01 ... 2107-12-31, and back.
std::uint32_t PackDosDateTime(std::time_t t);
std::time_t UnpackDosDateTime(std::uint16_t time, std::uint16_t date);

}  // namespace fi::platform
