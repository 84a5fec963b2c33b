/*
 * Parses fault descriptions and decides, operation by operation, whether one strikes. Disk and
 * other faults are used up through Take, while a full disk shows itself through ShortWrites and
 * never runs out.
 */
#include "host/faults.hpp"

#include <charconv>

#include "dos/paths.hpp"

namespace fi::host {
namespace {

// The whole text must be a number: "12x" stops before the end, "-1" has no valid start for an
// unsigned value, and an overflow sets ec.
std::optional<std::uint32_t> ParseNumber(std::string_view text, std::uint32_t max) {
  std::uint32_t value = 0;
  const auto* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc{} || ptr != end || value > max) return std::nullopt;
  return value;
}

}  // namespace

std::optional<Fault> ParseFaultSpec(std::string_view spec) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    const auto colon = spec.find(':', start);
    // For the last field colon is npos, and substr cuts the oversized length at the end of the
    // text. "2:*.PAK:3" gives "2", "*.PAK" and "3".
    fields.push_back(spec.substr(start, colon - start));
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  if (fields.size() < 2 || fields.size() > 3 || fields[1].empty()) return std::nullopt;

  Fault fault;
  fault.name = std::string(fields[1]);
  if (fields[0] == "full") {
    // A full disk stays full: there is nothing to count.
    if (fields.size() != 2) return std::nullopt;
    fault.kind = FaultKind::kFull;
    return fault;
  }
  if (fields[0] == "other") {
    fault.kind = FaultKind::kOther;
  } else {
    const auto code = ParseNumber(fields[0], 12);
    if (!code) return std::nullopt;
    fault.kind = FaultKind::kDisk;
    fault.code = static_cast<std::uint8_t>(*code);
  }
  if (fields.size() == 3) {
    const auto count = ParseNumber(fields[2], 1'000'000);
    if (!count || *count == 0) return std::nullopt;
    fault.count = *count;
  }
  return fault;
}

std::optional<CriticalError> FaultInjector::Take(std::string_view dosName, FaultOperation operation) {
  for (auto& fault : faults_) {
    // A used-up fault is passed over, so a later one matching the same name can take its turn.
    if (fault.kind == FaultKind::kFull || fault.count == 0) continue;
    if (!dos::MatchesFindPattern(fault.name, dosName)) continue;
    --fault.count;
    CriticalError error;
    if (fault.kind == FaultKind::kOther) {
      error.notDiskError = true;
      error.ax = 0x8000;
      error.di = 0;
      return error;
    }
    error.code = fault.code;
    error.di = fault.code;
    // AH as DOS sets it for a disk error in the data area: bits 3-5 allow
    // fail, retry and ignore, bits 1-2 = 11b the data area, bit 0 a write.
    const bool writing = operation == FaultOperation::kWrite || operation == FaultOperation::kCreate;
    // The flags go into the high byte: 3F00h for a write or create, 3E00h for an open or read.
    error.ax = static_cast<std::uint16_t>((0x38 | 0x06 | (writing ? 1 : 0)) << 8);
    return error;
  }
  return std::nullopt;
}

bool FaultInjector::ShortWrites(std::string_view dosName) const {
  for (const auto& fault : faults_) {
    if (fault.kind == FaultKind::kFull && dos::MatchesFindPattern(fault.name, dosName)) return true;
  }
  return false;
}

}  // namespace fi::host
