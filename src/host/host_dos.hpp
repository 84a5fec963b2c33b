#pragma once
// HostDos: the DOS services over the disks of the drive map.
//
// Each drive letter holds one medium of its set at a time (medium.hpp: a
// host folder, folder_medium.hpp, or a floppy image); every file and
// directory operation goes to the medium in the drive, by DOS components.
// HostDos keeps what DOS keeps: the current drive and directories, the
// handles and their file pointers, the critical-error hook, the memory
// arena, the environment and the programs it runs.
//
// The host plays the user at the drives (drive_set.hpp): when the installer
// asks for disk n of a drive (AskForDisk), medium n of its set goes in; when
// a drive reports that it has no disk and the handler answers retry, the
// next medium of the set goes in before the retry.
//
// Critical errors: what a medium reports as one (a missing folder is "drive
// not ready", code 2; a read-only host file system "write-protected", 0; a
// host I/O error a read fault, 11, or write fault, 10), and the injected
// faults (faults.hpp), go to the installed handler, and the operation is
// tried again while it answers retry. Every other failure is an ordinary
// DOS error code.
#include <array>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dos/dates.hpp"
#include "host/disk_help.hpp"
#include "host/dos.hpp"
#include "host/dos_events.hpp"
#include "host/drive_map.hpp"
#include "host/drive_set.hpp"
#include "host/faults.hpp"
#include "host/medium.hpp"
#include "host/memory_arena.hpp"
#include "host/programs.hpp"

namespace fi::host {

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
  // What runs the programs of Execute.
  std::shared_ptr<ProgramRunner> programs = std::make_shared<HostPrograms>();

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

class HostDos : public Dos {
 public:
  explicit HostDos(HostDosConfig config);
  ~HostDos() override;
  HostDos(const HostDos&) = delete;
  HostDos& operator=(const HostDos&) = delete;

  [[nodiscard]] std::uint8_t CurrentDrive() const override { return current_; }
  void SelectDrive(std::uint8_t drive) override;
  [[nodiscard]] DosResult<std::string> CurrentDirectory(std::uint8_t drive) const override;
  std::uint16_t ChangeDirectory(const std::string& path) override;
  std::uint16_t MakeDirectory(const std::string& path) override;
  std::uint16_t DeleteFile(const std::string& path) override;
  [[nodiscard]] DiskFree FreeSpace(std::uint8_t drive) const override;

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
  [[nodiscard]] std::uint16_t PspSegment() const override { return config_.pspSegment; }
  [[nodiscard]] std::uint16_t MemoryTop() const override { return memoryTop_; }

  [[nodiscard]] std::string Environment(const std::string& name) const override;
  std::uint16_t Execute(const std::string& program, const std::string& tail) override;
  [[nodiscard]] std::uint16_t ExitWord() const override { return exitWord_; }

  CriticalErrorHandler SetCriticalErrorHandler(CriticalErrorHandler handler) override;

  void AskForDisk(std::uint8_t drive, char disk) override;

  // The one observer of what the installer makes (dos_events.hpp); null for none.
  void SetEvents(DosEvents* events) { events_ = events; }
  // How a program gets the terminal and gives it back; none by default.
  void SetTerminalHandover(TerminalHandover terminal) { terminal_ = std::move(terminal); }
  // Told of every program that was not started or was ended (not of one
  // that ran its course, whatever it returned).
  void SetProgramNotes(std::function<void(const ProgramNote&)> notes) { notes_ = std::move(notes); }
  // The disk in the drive when it is a host folder, else null.
  FolderMedium* FolderInDrive(std::uint8_t drive);
  // Which medium of the drive's set is in the drive (0 = the first).
  [[nodiscard]] std::size_t InsertedMedium(std::uint8_t drive) const { return drives_[drive].inserted(); }
  // The drive's set of disks, to look at.
  [[nodiscard]] const DriveSet& Set(std::uint8_t drive) const { return drives_[drive]; }

  // Not DOS: what the host knows at the disk prompt the installer is still
  // at (disk_help.hpp), told to `tell` as each prompt is shown (the log);
  // empty once the name it looked for was found.
  [[nodiscard]] const std::string& DiskPromptHelp() const { return help_; }
  void SetDiskHelpTell(std::function<void(const std::string&)> tell) { tell_ = std::move(tell); }
  // The host key F12: the next disk of the set goes into the drive of the
  // last disk prompt (else the current drive), as DOS emulators' disk-swap
  // keys do. What is in the drive now, in words.
  std::string InsertNextDisk();
  // At start-up, before INSTALL.CFG is read: when the first disk of the
  // current drive's set lacks `name` in the current directory and another
  // disk of it holds it, the disk to give first.
  [[nodiscard]] std::optional<std::string> WrongFirstDisk(const std::string& name) const;

 private:
  // A DOS path taken to its disk: the drive, the medium in it, the
  // components from the medium's root.
  struct Resolved {
    std::uint8_t drive = 0;
    MediumPath components;
    bool trailingSeparator = false;
    // The last component is a device name (CON, NUL.TXT): DOS keeps the
    // name for the device, so no file or directory is made, opened or
    // deleted under it (access denied).
    bool device = false;
  };
  // What one attempt of an operation came to: a DOS error code, or a
  // critical error for the handler.
  struct Outcome {
    std::uint16_t error = kOk;
    std::optional<CriticalError> critical;
  };
  static Outcome OutcomeOf(const MediumStatus& status, bool writing);
  struct OpenFile {
    std::unique_ptr<MediumFile> file;
    std::uint8_t drive = 0;
    std::string dosName;
    std::uint64_t position = 0;
    bool readable = false;
    bool writable = false;
    // Made by Create: the events are told what it holds when it is closed.
    std::optional<MediumPath> created;
  };
  DosPlace PlaceOf(std::uint8_t drive, const MediumPath& components);

  std::optional<Resolved> Resolve(const std::string& dosPath);
  [[nodiscard]] Medium& InDrive(std::uint8_t drive) const { return drives_[drive].InDrive(); }
  // Runs attempt until it succeeds, fails in an ordinary way, or the
  // handler gives up on its critical error; the DOS error code.
  std::uint16_t Run(std::uint8_t drive, const std::function<Outcome()>& attempt) const;
  // The same on the disk in the drive, after asking whether there is one.
  std::uint16_t RunOnDisk(std::uint8_t drive, const std::function<Outcome(Medium&)>& attempt) const;
  OpenFile* HandleFile(std::uint16_t handle);
  DosResult<std::uint16_t> NewHandle(OpenFile file);
  // 4B00h through the runner of the config.
  std::uint16_t RunProgram(const std::string& program, const std::string& tail);

  HostDosConfig config_;
  // The drives are the machine's, not DOS's state: a call that only asks
  // may still have the user change the disk in one (a critical error
  // answered with retry).
  mutable std::array<DriveSet, 26> drives_;
  std::uint8_t current_;
  std::uint16_t memoryTop_;
  MemoryArena arena_;
  FaultInjector faults_;
  CriticalErrorHandler handler_;
  std::uint16_t exitWord_ = 0;
  DosEvents* events_ = nullptr;
  TerminalHandover terminal_;
  // Per drive, the last name looked for and not found there; the help of
  // the last prompt while its name is not found.
  void Looked(std::uint8_t drive, const MediumPath& directory, const std::string& pattern, bool found);
  std::array<std::optional<Sought>, 26> sought_;
  std::optional<std::uint8_t> promptDrive_;
  std::string help_;
  std::function<void(const std::string&)> tell_;
  std::function<void(const ProgramNote&)> notes_;
  // DOS's default handle table: 20 entries, the first five the standard
  // devices, which the installer never uses through this interface.
  static constexpr std::uint16_t kFirstFileHandle = 5;
  std::array<std::optional<OpenFile>, 20> files_;
};

}  // namespace fi::host
