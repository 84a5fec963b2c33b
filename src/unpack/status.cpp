/*
 * Turns a status into static text that callers never free, preferring the specific reason over the
 * general wording for its kind.
 */
#include "unpack/status.hpp"

namespace fi::unpack {

// A status made from a kind alone has a null reason_: kCorrupt by itself gives "damaged archive",
// Corrupt(reason::kCodeLoop) gives "code chain loops".
const char* Status::Reason() const { return reason_ != nullptr ? reason_ : StatusName(code_); }

const char* StatusName(Status::Code code) {
  switch (code) {
    case Status::kOk:
      return "ok";
    case Status::kCorrupt:
      return "damaged archive";
    case Status::kCrcMismatch:
      return "CRC-32 mismatch";
    case Status::kUnsupported:
      return "unsupported compression method";
    case Status::kNoMemory:
      return "not enough memory for the decoder tables";
    case Status::kCreateFailed:
      return "output file cannot be created";
    case Status::kNameRefused:
      return "member name leaves the target directory";
    case Status::kWriteFailed:
      return "write failed (disk full)";
    case Status::kSeekFailed:
      return "seek in the archive failed";
    case Status::kOpenFailed:
      return "archive cannot be opened";
  }
  // Reached only by a value outside the enumerators, so the result is never null; without a
  // default label, compilers can warn about a new kind that has no case.
  return "unknown";
}

}  // namespace fi::unpack
