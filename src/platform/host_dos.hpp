#pragma once
// HostDos: the DOS services over the host file system.
//
// Drives are host folders (drive_map.hpp); DOS names are found in them
// case-insensitively and only host names that are valid 8.3 names are seen
// at all (dos_names.hpp). Directory searches list a directory in the order
// of its names, the same order every time (a DOS disk lists in the order of
// its directory slots, which the host does not have).
//
// Critical errors: a drive whose folder is missing is "drive not ready"
// (code 2), a read-only host file system "write-protected" (0), a host I/O
// error a read fault (11) or write fault (10); together with the injected
// faults (faults.hpp) these go to the installed handler and the operation is
// tried again while it answers retry. Every other host failure is an
// ordinary DOS error code.
#include <array>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos.hpp"
#include "platform/drive_map.hpp"
#include "platform/faults.hpp"
#include "platform/memory_arena.hpp"

namespace fi::platform {

// A machine of the time with DOS, HIMEM, a mouse driver, a cache and the
// keyboard driver loaded low started programs near segment 1200h; that is
// what the installer's figures were measured on, and it leaves the 122,912
// bytes of extraction buffers plus a decoder's tables comfortably free.
inline constexpr std::uint16_t kDefaultPspSegment = 0x1200;
// The installer's own image with its stack and heap, in paragraphs (88 KB):
// what it keeps when it gives the rest of memory back to DOS at start-up.
inline constexpr std::uint16_t kDefaultProgramParagraphs = 0x1600;

struct HostDosConfig {
  DriveMap drives;
  std::uint8_t currentDrive = 0;
  // Per drive, the components of its current directory (upper case).
  std::array<std::vector<std::string>, 26> currentDirectories;
  std::uint16_t pspSegment = kDefaultPspSegment;
  std::uint16_t programParagraphs = kDefaultProgramParagraphs;
  // "NAME=value" strings, passed unchanged to programs run with Execute.
  std::vector<std::string> environment = HostEnvironment();
  std::vector<Fault> faults;

  static std::vector<std::string> HostEnvironment();
};

// A config from the drive setup of the start-up (BuildDefaultDriveConfig),
// with the host's environment.
HostDosConfig MakeHostDosConfig(DriveSetup setup);

// Free bytes as function 36h reports them: at most 2,147,483,647, so the
// 32-bit product of the three figures never overflows (a large host disk
// would otherwise wrap round and look full), in 512-byte sectors and the
// smallest cluster size (a power of two) that keeps the cluster count within
// 16 bits, as a FAT drive has it.
DiskFree DiskFreeFromBytes(std::uint64_t freeBytes);

// DOS packed date and time (date << 16 | time, local time, two-second steps)
// of a host time, clamped to 1980-01-01 ... 2107-12-31, and back.
std::uint32_t PackDosDateTime(std::time_t t);
std::time_t UnpackDosDateTime(std::uint16_t time, std::uint16_t date);

class HostDos : public Dos {
 public:
  explicit HostDos(HostDosConfig config);
  ~HostDos() override;
  HostDos(const HostDos&) = delete;
  HostDos& operator=(const HostDos&) = delete;

  std::uint8_t CurrentDrive() override { return current_; }
  void SelectDrive(std::uint8_t drive) override;
  DosResult<std::string> CurrentDirectory(std::uint8_t drive) override;
  std::uint16_t ChangeDirectory(const std::string& path) override;
  std::uint16_t MakeDirectory(const std::string& path) override;
  std::uint16_t DeleteFile(const std::string& path) override;
  DiskFree FreeSpace(std::uint8_t drive) override;

  std::uint16_t FindFirst(const std::string& pattern, std::uint8_t attributes, FindData& data) override;
  std::uint16_t FindNext(FindData& data) override;

  DosResult<std::uint16_t> Open(const std::string& path, OpenMode mode) override;
  DosResult<std::uint16_t> Create(const std::string& path, std::uint8_t attributes = 0) override;
  DosResult<std::uint32_t> Read(std::uint16_t handle, void* buffer, std::uint32_t count) override;
  DosResult<std::uint32_t> Write(std::uint16_t handle, const void* buffer, std::uint32_t count) override;
  DosResult<std::uint32_t> Seek(std::uint16_t handle, std::int32_t offset, SeekOrigin origin) override;
  std::uint16_t Close(std::uint16_t handle) override;
  std::uint16_t SetFileDateTime(std::uint16_t handle, std::uint16_t time, std::uint16_t date) override;
  DosResult<std::uint32_t> GetFileDateTime(std::uint16_t handle) override;

  DosResult<std::uint16_t> AllocateMemory(std::uint16_t paragraphs) override {
    return arena_.Allocate(paragraphs);
  }
  std::uint16_t FreeMemory(std::uint16_t segment) override { return arena_.Free(segment); }
  std::uint8_t* MemoryAt(std::uint16_t segment) override { return arena_.At(segment); }
  std::uint16_t PspSegment() override { return config_.pspSegment; }
  std::uint16_t MemoryTop() override { return memoryTop_; }

  std::string Environment(const std::string& name) override;
  std::uint16_t Execute(const std::string& program, const std::string& tail) override;
  std::uint16_t ExitWord() override { return exitWord_; }

  CriticalErrorHandler SetCriticalErrorHandler(CriticalErrorHandler handler) override;

  // The host file a DOS path names, if it exists (for tools and tests).
  std::optional<std::filesystem::path> HostPathOf(const std::string& dosPath);

 private:
  struct Attempt {
    std::uint16_t error = kOk;
    std::optional<CriticalError> critical;
  };
  struct OpenFile {
    int fd = -1;
    std::uint8_t drive = 0;
    std::string dosName;
    bool readable = false;
    bool writable = false;
    std::optional<std::uint32_t> stamp;  // set by 5701h, written again at close
  };
  struct Located;

  std::uint16_t Run(std::uint8_t drive, const std::function<Attempt()>& attempt);
  std::optional<CriticalError> DriveNotReady(std::uint8_t drive);
  std::vector<std::filesystem::path> HostDirectories(std::uint8_t drive,
                                                     const std::vector<std::string>& components);
  std::optional<Located> Locate(std::uint8_t drive, const std::vector<std::string>& components);
  std::optional<std::filesystem::path> FirstFolderDirectory(std::uint8_t drive,
                                                            const std::vector<std::string>& components);
  OpenFile* HandleFile(std::uint16_t handle);
  DosResult<std::uint16_t> NewHandle(OpenFile file);

  HostDosConfig config_;
  std::uint8_t current_;
  std::uint16_t memoryTop_;
  MemoryArena arena_;
  FaultInjector faults_;
  CriticalErrorHandler handler_;
  std::uint16_t exitWord_ = 0;
  // DOS's default handle table: 20 entries, the first five the standard
  // devices, which the installer never uses through this interface.
  static constexpr std::uint16_t kFirstFileHandle = 5;
  std::array<std::optional<OpenFile>, 20> files_;
};

}  // namespace fi::platform
