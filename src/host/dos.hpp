#pragma once
// The DOS services the installer calls, as one interface. HostDos (host_dos.hpp)
// provides them over the host file system; tests use the same implementation
// on temporary folders. Paths and names are code page 437 byte strings in DOS
// form ("C:\SPIELE\GAME.EXE", "DATEN.PAK", "..\X.BAT").
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fi::host {

// DOS error codes as INT 21h reports them in AX with the carry flag set.
enum DosError : std::uint16_t {
  kOk = 0,
  kInvalidFunction = 1,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kMemoryBlocksDestroyed = 7,
  kInsufficientMemory = 8,
  kInvalidMemoryBlock = 9,
  kInvalidEnvironment = 10,
  kInvalidFormat = 11,
  kInvalidDrive = 15,
  kNoMoreFiles = 18,
  // SHARE's refusal: the file is open already, and creating it would empty
  // it under the handle that reads it.
  kSharingViolation = 32,
  // What an operation reports when the critical-error handler lets it fail:
  // DOS's extended error for the same condition, 13h + the critical code
  // (13h write-protected, 15h not ready, 1Dh write fault, 1Eh read fault,
  // 1Fh general failure).
  kWriteProtected = 19,
  kDriveNotReady = 21,
  kWriteFault = 29,
  kReadFault = 30,
  kGeneralFailure = 31,
};

constexpr std::uint16_t DosErrorOfCriticalCode(std::uint8_t code) {
  return static_cast<std::uint16_t>(kWriteProtected + code);
}

template <class T>
struct DosResult {
  T value{};
  std::uint16_t error = kOk;
  [[nodiscard]] bool ok() const { return error == kOk; }
};

// File attribute bits of find first/next and of created files.
enum Attribute : std::uint8_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrVolume = 0x08,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
};
// The mask CopyFiles and DeleteFiles search with (21h): normal, read-only
// and archive files, never hidden or system ones.
inline constexpr std::uint8_t kFindFilesMask = kAttrReadOnly | kAttrArchive;

enum class OpenMode : std::uint8_t { kRead = 0, kWrite = 1, kReadWrite = 2 };
enum class SeekOrigin : std::uint8_t { kStart = 0, kCurrent = 1, kEnd = 2 };

// One hit of find first/next. The search state is kept inside the record, as
// DOS keeps it in the disk transfer area.
struct FindData {
  std::uint8_t attribute = 0;
  std::uint16_t time = 0;  // DOS packed time
  std::uint16_t date = 0;  // DOS packed date
  std::uint32_t size = 0;
  std::string name;  // 8.3, upper case
  // Search state: the remaining hits of the search, already filtered.
  std::vector<FindData> pending;
};

// What a critical error hands the installed handler (INT 24h's registers).
struct CriticalError {
  bool notDiskError = false;  // bit 7 of AH: a character device or a damaged FAT
  std::uint8_t drive = 0;     // AL: 0 = A
  std::uint8_t code = 0;      // low byte of DI: 0..12
  std::uint16_t ax = 0;
  std::uint16_t di = 0;
};

enum class CriticalAnswer : std::uint8_t { kIgnore = 0, kRetry = 1, kTerminate = 2, kFail = 3 };

using CriticalErrorHandler = std::function<CriticalAnswer(const CriticalError&)>;

// Free-space figures of function 36h. bytesPerSector × sectorsPerCluster ×
// freeClusters never exceeds 2,147,483,647, the most DOS reports.
struct DiskFree {
  bool valid = false;  // false: AX = FFFFh, an invalid drive
  std::uint16_t sectorsPerCluster = 0;
  std::uint32_t freeClusters = 0;
  std::uint16_t bytesPerSector = 0;
};

class Dos {
 public:
  virtual ~Dos() = default;

  // Drives: numbered 0 = A for 19h/0Eh.
  [[nodiscard]] virtual std::uint8_t CurrentDrive() const = 0;
  // Selecting a drive that does not exist leaves the current drive unchanged.
  virtual void SelectDrive(std::uint8_t drive) = 0;
  // 47h: drive numbered 1 = A, 0 = current. The path has no drive and no
  // leading backslash ("" at the root).
  [[nodiscard]] virtual DosResult<std::string> CurrentDirectory(std::uint8_t drive) const = 0;
  virtual std::uint16_t ChangeDirectory(const std::string& path) = 0;
  virtual std::uint16_t MakeDirectory(const std::string& path) = 0;
  virtual std::uint16_t DeleteFile(const std::string& path) = 0;
  // 36h: drive numbered 1 = A, 0 = current. It only asks, but the drive may
  // need the user (a critical error) to answer.
  [[nodiscard]] virtual DiskFree FreeSpace(std::uint8_t drive) const = 0;

  // 4Eh / 4Fh.
  virtual std::uint16_t FindFirst(const std::string& pattern, std::uint8_t attributes, FindData& data) = 0;
  virtual std::uint16_t FindNext(FindData& data) = 0;

  // Handles.
  virtual DosResult<std::uint16_t> Open(const std::string& path, OpenMode mode) = 0;
  virtual DosResult<std::uint16_t> Create(const std::string& path, std::uint8_t attributes = 0) = 0;
  virtual DosResult<std::uint32_t> Read(std::uint16_t handle, void* buffer, std::uint32_t count) = 0;
  virtual DosResult<std::uint32_t> Write(std::uint16_t handle, const void* buffer, std::uint32_t count) = 0;
  virtual DosResult<std::uint32_t> Seek(std::uint16_t handle, std::int32_t offset, SeekOrigin origin) = 0;
  virtual std::uint16_t Close(std::uint16_t handle) = 0;
  // 5701h / 5700h.
  virtual std::uint16_t SetFileDateTime(std::uint16_t handle, std::uint16_t time, std::uint16_t date) = 0;
  virtual DosResult<std::uint32_t> GetFileDateTime(std::uint16_t handle) = 0;  // date << 16 | time

  // Memory arena of paragraphs (48h, 49h). On failure of Allocate the value
  // holds the largest block available, in paragraphs.
  virtual DosResult<std::uint16_t> AllocateMemory(std::uint16_t paragraphs) = 0;
  virtual std::uint16_t FreeMemory(std::uint16_t segment) = 0;
  virtual std::uint8_t* MemoryAt(std::uint16_t segment) = 0;
  [[nodiscard]] virtual std::uint16_t PspSegment() const = 0;  // 62h
  [[nodiscard]] virtual std::uint16_t MemoryTop() const = 0;   // the word at offset 2 of the PSP

  // Environment and programs.
  [[nodiscard]] virtual std::string Environment(const std::string& name) const = 0;  // "" when unset
  // 4B00h: program path (the file itself), command tail. Error when the
  // program cannot be started.
  virtual std::uint16_t Execute(const std::string& program, const std::string& tail) = 0;
  [[nodiscard]] virtual std::uint16_t ExitWord() const = 0;  // 4Dh: type << 8 | return code

  // Critical-error hook (INT 24h's vector): returns the handler it replaces.
  virtual CriticalErrorHandler SetCriticalErrorHandler(CriticalErrorHandler handler) = 0;

  // Not a DOS call: the installer is about to ask the user for disk `disk`
  // (the disk character of a DISK line) in the drive, in a box that waits
  // for a key. Where the host plays the user it puts that disk in now.
  virtual void AskForDisk(std::uint8_t /*drive*/, char /*disk*/) {}
};

}  // namespace fi::host
