#pragma once
// Fault injection: the host cannot produce a CRC error or a full disk on
// demand, so tests (and the driver's --fault option) ask for them by name.
//   CODE:NAME[:COUNT]   the next COUNT operations (open, create, read, write)
//                       on a file whose DOS name matches NAME raise critical
//                       error CODE (0-12); every failed attempt, each retry
//                       included, uses one up
//   other:NAME[:COUNT]  the same with a critical error of the second kind
//                       (not a disk error; AX = 8000h, DI = 0)
//   full:NAME           every write to a matching file transfers fewer bytes
//                       than asked, as on a full disk
// NAME is a find-first wildcard ("*.PAK", "DATEN.PAK").
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/dos.hpp"

namespace fi::host {

enum class FaultKind : std::uint8_t { kDisk, kOther, kFull };

struct Fault {
  FaultKind kind = FaultKind::kDisk;
  std::uint8_t code = 0;  // the critical error code for kDisk
  std::string name;       // the wildcard, as given
  std::uint32_t count = 1;
  bool operator==(const Fault&) const = default;
};

std::optional<Fault> ParseFaultSpec(std::string_view spec);

enum class FaultOperation : std::uint8_t { kOpen, kCreate, kRead, kWrite };

// The faults of one run and what is left of their counts.
class FaultInjector {
 public:
  FaultInjector() = default;
  explicit FaultInjector(std::vector<Fault> faults) : faults_(std::move(faults)) {}

  // The critical error the operation on dosName raises now, if any; uses up
  // one of the matching fault's count. The drive is filled in by the caller.
  std::optional<CriticalError> Take(std::string_view dosName, FaultOperation operation);
  // True when writes to dosName transfer less than asked.
  [[nodiscard]] bool ShortWrites(std::string_view dosName) const;

 private:
  std::vector<Fault> faults_;
};

}  // namespace fi::host
