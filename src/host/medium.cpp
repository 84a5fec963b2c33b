/*
 * Turns the errno of a failed host call into the DOS error or critical error a medium reports; it
 * keeps no state, so errno has to be passed in.
 */
#include "host/medium.hpp"

#include <cerrno>

namespace fi::host {

MediumStatus StatusOfErrno(int err, bool writing, std::uint16_t notFound) {
  switch (err) {
    case EROFS:
      return MediumStatus::Critical(kCriticalWriteProtected);
    case EIO:
      // The only case where writing matters.
      return MediumStatus::Critical(writing ? kCriticalWriteFault : kCriticalReadFault);
    case ENOENT:
      return MediumStatus::Error(notFound);
    // These blame the path itself, so they give error 3 even when the caller's notFound is 2.
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return MediumStatus::Error(kPathNotFound);
    case EMFILE:
    case ENFILE:
      return MediumStatus::Error(kTooManyOpenFiles);
    case ENOMEM:
      return MediumStatus::Error(kInsufficientMemory);
    // What 4B00h says of a program it cannot load.
    case ENOEXEC:
      return MediumStatus::Error(kInvalidFormat);
    case E2BIG:
      return MediumStatus::Error(kInvalidEnvironment);
    default:
      return MediumStatus::Error(kAccessDenied);  // EACCES, EPERM, EEXIST, EISDIR, ...
  }
}

}  // namespace fi::host
