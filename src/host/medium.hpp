#pragma once
// One disk of a drive: a host folder (folder_medium.hpp) or a floppy image.
// A drive letter holds one medium of its set at a time; HostDos sends every
// file and directory operation to the medium in the drive, by DOS path
// components from the medium's root, and keeps everything DOS keeps for
// itself (current directories, handles and file pointers, the critical-error
// hook, injected faults) above it.
//
// A medium answers in DOS terms: an ordinary DOS error code, or the code of
// a critical error (0-12, INT 24h's low byte of DI) when the device failed,
// which HostDos hands to the installed handler and then retries. A medium
// that cannot be written (an image) refuses every change with critical
// error 0, a write-protected disk.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/dos.hpp"

namespace fi::host {

// DOS components from the medium's root, each a valid 8.3 name in code page
// 437 ("SPIELE", "DATEN.PAK"), spelled as the installer gave them: lookups
// ignore case, new entries get the spelling. {} is the root directory.
using MediumPath = std::vector<std::string>;

// Critical error codes a medium reports most (INT 24h, low byte of DI).
inline constexpr std::uint8_t kCriticalWriteProtected = 0;
inline constexpr std::uint8_t kCriticalNotReady = 2;
inline constexpr std::uint8_t kCriticalDataError = 4;  // a bad sector (CRC)
inline constexpr std::uint8_t kCriticalUnknownMedium = 7;
inline constexpr std::uint8_t kCriticalSectorNotFound = 8;
inline constexpr std::uint8_t kCriticalWriteFault = 10;
inline constexpr std::uint8_t kCriticalReadFault = 11;

struct MediumStatus {
  std::uint16_t error = kOk;             // a DOS error code, when critical is empty
  std::optional<std::uint8_t> critical;  // the device failed: critical error 0-12

  [[nodiscard]] bool ok() const { return error == kOk && !critical; }
  static MediumStatus Error(std::uint16_t dosError) { return {dosError, std::nullopt}; }
  static MediumStatus Critical(std::uint8_t code) { return {kOk, code}; }
};

template <class T>
struct MediumResult {
  T value{};
  MediumStatus status;
  [[nodiscard]] bool ok() const { return status.ok(); }
};

// Which file an entry or an open file is, to tell when two DOS names (on one
// drive or two drives over one host folder) are one file. volume 0: unknown,
// equal to nothing.
struct FileId {
  std::uint64_t volume = 0;  // a folder: the host device; an image: the image file
  std::uint64_t file = 0;    // a folder: the inode; an image: where its entry lies
  [[nodiscard]] bool known() const { return volume != 0; }
  bool operator==(const FileId&) const = default;
};

// A directory entry as DOS sees it. Only files and directories are entries:
// volume labels, deleted slots, long-name slots and everything a host has
// besides (symbolic links, FIFOs, sockets, devices) never appear.
struct MediumEntry {
  std::string name;            // 8.3, upper case, code page 437; never "." or ".."
  std::uint8_t attribute = 0;  // kAttrDirectory, or kAttrArchive / kAttrReadOnly / ...
  std::uint32_t size = 0;      // 0 for a directory
  std::uint16_t time = 0;      // DOS packed time
  std::uint16_t date = 0;      // DOS packed date
  FileId id;

  [[nodiscard]] bool directory() const { return (attribute & kAttrDirectory) != 0; }
};

// An open file. The file pointer is DOS's (HostDos keeps it); a medium file
// reads and writes at the offset it is given.
class MediumFile {
 public:
  virtual ~MediumFile() = default;
  // Up to into.size() bytes at offset; fewer only at the end of the file.
  virtual MediumResult<std::uint32_t> ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) = 0;
  // Fewer bytes than given, with an ok status, when the disk is full.
  virtual MediumResult<std::uint32_t> WriteAt(std::uint64_t offset, std::span<const std::uint8_t> from) = 0;
  // Cuts the file (or extends it with zeros) to size: DOS's write of 0 bytes.
  virtual MediumStatus Truncate(std::uint64_t size) = 0;
  virtual std::uint64_t Size() = 0;
  // The date and time of the file's directory entry (5700h / 5701h). A stamp
  // that is set stays, whatever is written after it, as DOS writes the entry
  // when the file is closed.
  virtual std::uint32_t DateTime() = 0;  // date << 16 | time
  virtual MediumStatus SetDateTime(std::uint16_t time, std::uint16_t date) = 0;
  [[nodiscard]] virtual FileId Id() const = 0;
};

class FolderMedium;

class Medium {
 public:
  virtual ~Medium() = default;

  // Whether the disk can be read at all; critical error 2 (drive not ready)
  // when it is not there. HostDos asks before every operation.
  virtual MediumStatus Present() = 0;
  // The user may have changed what is on the disk (a disk prompt was
  // answered, a critical error retried): forget whatever was read of it, as
  // DOS drops its buffers when the drive reports a change of disk.
  virtual void DiskChanged() {}

  // The entries of a directory, in the order DOS lists them, without "."
  // and "..". Error 3 (path not found) when the directory is not there.
  virtual MediumResult<std::vector<MediumEntry>> List(const MediumPath& directory) = 0;
  // One entry; path is not empty. Error 2 when the name is not there, 3 when
  // a directory on the way is not.
  virtual MediumResult<MediumEntry> Stat(const MediumPath& path) = 0;

  // An existing file; error 5 for a directory, and for writing a read-only
  // file.
  virtual MediumResult<std::unique_ptr<MediumFile>> Open(const MediumPath& path, OpenMode mode) = 0;
  // Creates a file, or empties the one that is there (3Ch); open for
  // reading and writing. attributes: kAttrReadOnly makes later opens for
  // writing fail.
  virtual MediumResult<std::unique_ptr<MediumFile>> Create(const MediumPath& path,
                                                           std::uint8_t attributes) = 0;
  // Error 5 when the name is taken.
  virtual MediumStatus MakeDirectory(const MediumPath& path) = 0;
  // A file only (error 5 for a directory or a read-only file).
  virtual MediumStatus Delete(const MediumPath& path) = 0;

  // Free bytes of the disk (36h); HostDos clamps and converts them.
  virtual MediumResult<std::uint64_t> FreeBytes() = 0;

  // Programs can only run from a host folder; every other medium says no.
  virtual FolderMedium* AsFolder() { return nullptr; }
};

// The DOS outcome of a failed host call: the one place where errno becomes
// a DOS error or a critical error. A read-only file system is a
// write-protected disk (0), an I/O error a read fault (11) or write fault
// (10); the rest are the codes DOS gives for the same refusal. notFound is
// what a missing name means to the caller: 2 for a file, 3 for a path.
MediumStatus StatusOfErrno(int err, bool writing, std::uint16_t notFound);

}  // namespace fi::host
