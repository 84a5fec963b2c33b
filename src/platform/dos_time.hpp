#pragma once
// DOS packed dates and times of host files, as 5700h and 5701h pass them: the
// stamp of dos/dates.hpp in one 32-bit word.
#include <cstdint>
#include <ctime>

namespace fi::platform {

// DOS packed date and time (date << 16 | time, local time, two-second steps)
// of a host time, clamped to 1980-01-01 ... 2107-12-31, and back.
std::uint32_t PackDosDateTime(std::time_t t);
std::time_t UnpackDosDateTime(std::uint16_t time, std::uint16_t date);

}  // namespace fi::platform
