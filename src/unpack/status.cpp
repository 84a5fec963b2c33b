#include "unpack/status.hpp"

#include "platform/cp437.hpp"

namespace fi::unpack {

using namespace fi::literals;

std::string InstallerMessage(Status status) {
  switch (status) {
    case Status::kCorrupt:
      return "Fehler in gepackter Datei!"_cp;
    // An unknown method was reported with the memory text: the DOS program
    // fell into the same branch as a refused table.
    case Status::kUnsupported:
    case Status::kNoMemory:
      return "Nicht genügent Speicher um Datei zu entpacken!"_cp;
    case Status::kCreateFailed:
    case Status::kNameRefused:
      return "Datei Fehler"_cp;
    case Status::kOk:
    case Status::kWriteFailed:
    case Status::kSeekFailed:
    case Status::kOpenFailed:
      break;
  }
  return {};
}

const char* StatusName(Status status) {
  switch (status) {
    case Status::kOk:
      return "ok";
    case Status::kCorrupt:
      return "damaged archive";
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
  return "unknown";
}

}  // namespace fi::unpack
