#include "host/dosbox.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <system_error>

#include "dos/dates.hpp"
#include "host/child_process.hpp"
#include "host/descriptors.hpp"
#include "host/dos_events.hpp"
#include "host/dosbox_files.hpp"
#include "host/folder_medium.hpp"
#include "host/program_kinds.hpp"

namespace fi::host {
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// What a program's ending is told as when it did not come back by itself:
// termination type 1, as DOS has a program ended by Ctrl-Break.
constexpr std::uint16_t kEndedWord = 0x0100;
// DOSBox asked to quit has this long before it is killed.
constexpr auto kQuitGrace = std::chrono::seconds(2);
constexpr std::size_t kBlock = 64 * 1024;

std::string DriveText(std::uint8_t drive) { return std::string(1, static_cast<char>('A' + drive)) + ":"; }

std::string DosPathText(std::uint8_t drive, const MediumPath& components) {
  std::string text = DriveText(drive);
  for (const auto& c : components) text += "\\" + c;
  if (components.empty()) text += "\\";
  return text;
}

// The run's own folder, made private and taken away whole at the end.
class RunFolder {
 public:
  RunFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/floppy-dosbox.XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~RunFolder() {
    if (path_.empty()) return;
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  [[nodiscard]] bool ok() const { return !path_.empty(); }
  [[nodiscard]] const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

bool WriteNewFile(const fs::path& path, std::string_view bytes) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  return fd.valid() && WriteAll(fd.get(), bytes).ok();
}

std::optional<std::string> ReadSmallFile(const fs::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) return std::nullopt;
  std::string text(256, '\0');
  const Transfer got =
      ReadAll(fd.get(), std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
  if (!got.ok()) return std::nullopt;
  text.resize(got.done);
  return text;
}

// The files DOS sees on a disk, copied into a folder of the run: what
// DOSBox gets in place of a disk it must neither write nor leave. Names
// are the DOS names as the disk spells them (code page 437 bytes, as
// DOSBox shows host names), dates and the read-only attribute as DOS
// reports them. Empty when it is done, else why not.
std::string StageDisk(Medium& medium, const fs::path& into, std::uint8_t drive) {
  const TreeListing tree = ListTree(medium, {});
  if (!tree.complete) {
    return "drive " + DriveText(drive) + " holds more than " + std::to_string(kMaxTreeEntries) +
           " files and folders, too many to copy for DOSBox";
  }
  std::vector<std::uint8_t> block(kBlock);
  for (const auto& [path, entry] : tree.entries) {
    fs::path host = into;
    for (const auto& c : path) host /= c;
    if (entry.directory()) {
      if (::mkdir(host.c_str(), 0700) != 0) return "cannot copy drive " + DriveText(drive) + " for DOSBox";
      continue;
    }
    auto opened = medium.Open(path, OpenMode::kRead);
    if (!opened.ok()) {
      return DosPathText(drive, path) + " cannot be read to copy it for DOSBox";
    }
    UniqueFd out(::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out.valid()) return "cannot copy drive " + DriveText(drive) + " for DOSBox";
    for (std::uint64_t at = 0;;) {
      const auto got = opened.value->ReadAt(at, block);
      if (!got.ok()) return DosPathText(drive, path) + " cannot be read to copy it for DOSBox";
      if (got.value == 0) break;
      if (!WriteAll(out.get(), std::span<const std::uint8_t>(block.data(), got.value)).ok())
        return "cannot copy drive " + DriveText(drive) + " for DOSBox";
      at += got.value;
    }
    const std::time_t when = dos::HostTimeOfStamp({entry.time, entry.date});
    if (when >= 0) {
      const timespec times[2] = {{when, 0}, {when, 0}};
      ::futimens(out.get(), times);
    }
    if ((entry.attribute & kAttrReadOnly) != 0) ::fchmod(out.get(), 0400);
  }
  return {};
}

struct Mounted {
  DosBoxMount mount;
  UniqueFd folder;
};

bool IsFloppyLetter(std::uint8_t drive) { return drive <= 1; }

// The drives as DOSBox mounts them; an error text when one cannot be.
std::string MountDrives(const ProgramMachine& machine, const fs::path& run, std::vector<Mounted>& mounted) {
  for (std::uint8_t d = 0; d < 25; ++d) {  // Z: is DOSBox's own
    const auto& set = machine.drives[d];
    if (set.empty()) continue;
    Medium& medium = set.InDrive();
    // A drive without a disk is a drive DOSBox does not have.
    if (!medium.Present().ok()) continue;
    Mounted m;
    m.mount.letter = static_cast<char>('A' + d);
    m.mount.floppy = IsFloppyLetter(d);
    m.mount.directory = machine.currentDirectories[d];
    FolderMedium* folder = medium.AsFolder();
    if (folder != nullptr && !IsFloppyLetter(d)) {
      auto root = folder->OpenDirectory({});
      if (!root.ok()) continue;
      m.folder = std::move(root.value);
    } else {
      const fs::path copy = run / ("drive-" + std::string(1, m.mount.letter));
      if (::mkdir(copy.c_str(), 0700) != 0) return "cannot copy drive " + DriveText(d) + " for DOSBox";
      if (auto why = StageDisk(medium, copy, d); !why.empty()) return why;
      m.folder = UniqueFd(::open(copy.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (!m.folder.valid()) return "cannot copy drive " + DriveText(d) + " for DOSBox";
    }
    mounted.push_back(std::move(m));
  }
  return {};
}

// The environment DOSBox starts with: the installer's, with the run's
// folder as its home, so that nothing of the user's is read or written
// there, and SDL's dummy drivers without a window.
std::vector<std::string> DosBoxEnvironment(const std::vector<std::string>& environment, const fs::path& home,
                                           bool window) {
  std::vector<std::string> env;
  const std::string userHome = VariableOf(environment, "HOME");
  bool xauthority = false;
  for (const auto& e : environment) {
    if (e.starts_with("HOME=") || e.starts_with("SDL_VIDEODRIVER=") || e.starts_with("SDL_AUDIODRIVER="))
      continue;
    if (e.starts_with("XAUTHORITY=")) xauthority = true;
    env.push_back(e);
  }
  env.push_back("HOME=" + home.string());
  // X finds its cookie in the home it was given; DOSBox has another.
  if (window && !xauthority && !userHome.empty()) env.push_back("XAUTHORITY=" + userHome + "/.Xauthority");
  if (!window) env.emplace_back("SDL_VIDEODRIVER=dummy");
  env.emplace_back("SDL_AUDIODRIVER=dummy");
  return env;
}

struct Waited {
  bool ended = false;  // by itself
  bool timedOut = false;
};

bool Reap(pid_t pid, int flags) {
  int status = 0;
  pid_t got = 0;
  do {
    got = ::waitpid(pid, &status, flags);
  } while (got < 0 && errno == EINTR);
  return got == pid || (got < 0 && errno == ECHILD);
}

// Waits for DOSBox's end until the deadline (none: for ever).
bool WaitUntil(pid_t pid, std::optional<Clock::time_point> deadline) {
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  UniqueFd watch(pidfd);
  while (true) {
    if (Reap(pid, WNOHANG)) return true;
    int wait = -1;
    if (deadline) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
      if (left.count() <= 0) return false;
      wait = static_cast<int>(std::min<std::int64_t>(left.count(), 60'000));
    }
    if (watch.valid()) {
      pollfd p{watch.get(), POLLIN, 0};
      ::poll(&p, 1, wait);
    } else {
      // A kernel without pidfds: look again every few milliseconds.
      const timespec nap{0, 5'000'000};
      ::nanosleep(&nap, nullptr);
    }
  }
}

Waited Supervise(pid_t pid, std::chrono::seconds timeout) {
  std::optional<Clock::time_point> deadline;
  if (timeout.count() > 0) deadline = Clock::now() + timeout;
  if (WaitUntil(pid, deadline)) return {true, false};
  // SDL turns SIGTERM into a quit request, which DOSBox honours at once;
  // a DOSBox that hangs is killed.
  ::kill(pid, SIGTERM);
  if (!WaitUntil(pid, Clock::now() + kQuitGrace)) {
    ::kill(pid, SIGKILL);
    Reap(pid, 0);
  }
  return {false, true};
}

// The line DOSBox itself logged when it gave up ("Exit to error: ...").
std::string DosBoxComplaint(const fs::path& log) {
  UniqueFd fd(::open(log.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) return {};
  std::string all(64 * 1024, '\0');
  const Transfer got = ReadAll(fd.get(), std::span(reinterpret_cast<std::uint8_t*>(all.data()), all.size()));
  all.resize(got.done);
  const auto at = all.rfind("Exit to error:");
  if (at == std::string::npos) return {};
  auto end = all.find('\n', at);
  std::string line = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

struct Started {
  pid_t pid = -1;
  int error = 0;
};

Started StartDosBox(const fs::path& dosbox, const fs::path& run, const std::vector<std::string>& environment,
                    const std::vector<int>& folders, int base) {
  const ExecStrings argv({dosbox.string(), "-conf", (run / "dosbox.conf").string()});
  const ExecStrings envp(environment);
  UniqueFd runFolder(::open(run.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  UniqueFd log(::open((run / "dosbox.log").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  UniqueFd null(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (!runFolder.valid() || !log.valid() || !null.valid()) return {-1, errno};
  ExecReport report;
  if (!report.valid()) return {-1, errno};
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) return {-1, errno};
  if (pid == 0) {
    // Only async-signal-safe calls here. DOSBox goes when the installer
    // goes, is no member of the terminal's process group (a Ctrl-C typed
    // at the installer is the installer's), and has no terminal at all.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    ::setpgid(0, 0);
    if (::dup2(null.get(), 0) < 0 || ::dup2(log.get(), 1) < 0 || ::dup2(log.get(), 2) < 0)
      report.FailChild(errno);
    // The folders DOSBox mounts, at the numbers its configuration names.
    for (std::size_t i = 0; i < folders.size(); ++i) {
      if (::dup2(folders[i], base + static_cast<int>(i)) < 0) report.FailChild(errno);
    }
    if (::fchdir(runFolder.get()) != 0) report.FailChild(errno);
    ::execve(argv.get()[0], argv.get(), envp.get());
    report.FailChild(errno);
  }
  if (const int err = report.WaitForExec(); err != 0) {
    Reap(pid, 0);
    return {-1, err};
  }
  return {pid, 0};
}

bool IsExecutableFile(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<fs::path> FindDosBox(const fs::path& given, const std::string& pathVariable) {
  if (!given.empty()) {
    if (IsExecutableFile(given)) return given;
    return std::nullopt;
  }
  std::size_t start = 0;
  while (start <= pathVariable.size()) {
    auto end = pathVariable.find(':', start);
    if (end == std::string::npos) end = pathVariable.size();
    const std::string folder = pathVariable.substr(start, end - start);
    // An empty entry is the current folder, which is the user's disk here:
    // nothing from there is started as the emulator.
    if (!folder.empty() && folder.front() == '/') {
      const fs::path candidate = fs::path(folder) / "dosbox";
      if (IsExecutableFile(candidate)) return candidate;
    }
    start = end + 1;
  }
  return std::nullopt;
}

bool DosBoxWindow(const DosBoxSettings& settings, const std::vector<std::string>& environment) {
  return settings.window &&
         (!VariableOf(environment, "DISPLAY").empty() || !VariableOf(environment, "WAYLAND_DISPLAY").empty());
}

ProgramEnded RunInDosBox(const DosBoxSettings& settings, const ProgramMachine& machine,
                         const std::string& line) {
  ProgramEnded ended;
  const bool window = DosBoxWindow(settings, machine.environment);
  const bool exitAfter = !(settings.leavePrompt && window);
  const auto dosbox = FindDosBox(settings.dosbox, VariableOf(machine.environment, "PATH"));
  if (!dosbox) {
    ended.error = kFileNotFound;
    ended.why = settings.dosbox.empty()
                    ? "was not started: DOSBox is not installed (install the dosbox package, or name it with "
                      "--dosbox)"
                    : "was not started: " + settings.dosbox.string() + " (--dosbox) is no program";
    return ended;
  }
  const auto notStarted = [&ended](const std::string& why) {
    ended.error = kInsufficientMemory;
    ended.why = "was not started: " + why;
    return ended;
  };
  RunFolder run;
  if (!run.ok()) return notStarted("no private folder could be made for DOSBox");
  const fs::path home = run.path() / "home";
  const fs::path privateFolder = run.path() / "private";
  if (::mkdir(home.c_str(), 0700) != 0 || ::mkdir(privateFolder.c_str(), 0700) != 0)
    return notStarted("no private folder could be made for DOSBox");

  std::vector<Mounted> mounted;
  if (auto why = MountDrives(machine, run.path(), mounted); !why.empty()) return notStarted(why);
  UniqueFd privateFd(::open(privateFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!privateFd.valid()) return notStarted("no private folder could be made for DOSBox");

  // DOSBox gets the folders at descriptors above every one open here, so
  // that putting one in place never overwrites another.
  std::vector<int> folders;
  folders.reserve(mounted.size() + 1);
  for (const auto& m : mounted) folders.push_back(m.folder.get());
  folders.push_back(privateFd.get());
  const int base = *std::max_element(folders.begin(), folders.end()) + 1;

  DosBoxPlan plan;
  for (std::size_t i = 0; i < mounted.size(); ++i) {
    DosBoxMount mount = mounted[i].mount;
    mount.folder = "/proc/self/fd/" + std::to_string(base + static_cast<int>(i));
    plan.mounts.push_back(std::move(mount));
  }
  const auto letter = FreeDriveLetter(plan.mounts);
  if (!letter) return notStarted("every drive letter DOSBox has is taken; none is left for the run's own");
  plan.privateDrive = *letter;
  plan.privateFolder = "/proc/self/fd/" + std::to_string(base + static_cast<int>(mounted.size()));
  plan.currentDrive = static_cast<char>('A' + machine.currentDrive);
  plan.runFolder = run.path();
  plan.line = line;
  plan.exitAfter = exitAfter;
  bool written = WriteNewFile(run.path() / "dosbox.conf", DosBoxConfiguration(plan));
  for (const auto& file : DosBoxFiles(plan))
    written = written && WriteNewFile(privateFolder / file.name, file.bytes);
  if (!written) return notStarted("the files for DOSBox could not be written");

  const Started started =
      StartDosBox(*dosbox, run.path(), DosBoxEnvironment(machine.environment, home, window), folders, base);
  if (started.pid < 0) {
    return notStarted(dosbox->string() + " could not be started (" +
                      std::generic_category().message(started.error) + ")");
  }
  // In a window the game is played for as long as the user likes.
  const auto limit = exitAfter ? settings.timeout : std::chrono::seconds(0);
  const Waited waited = Supervise(started.pid, limit);

  const DosBoxReturn back = ReadDosBoxReturn(ReadSmallFile(privateFolder / std::string(kReturnFile)),
                                             fs::exists(privateFolder / std::string(kExitedFile)));
  switch (back.kind) {
    case DosBoxReturn::Kind::kReturned:
      ended.exitWord = back.code;
      break;
    case DosBoxReturn::Kind::kExited:
      // EXIT in a batch file ends the COMMAND /C that runs it, which
      // returns 0.
      ended.exitWord = 0;
      break;
    case DosBoxReturn::Kind::kLost:
      ended.exitWord = kEndedWord;
      if (waited.timedOut) {
        ended.why = "was ended after " + std::to_string(limit.count()) + " s, the limit of --program-timeout";
      } else {
        const std::string complaint = DosBoxComplaint(run.path() / "dosbox.log");
        ended.why =
            window ? "did not come back: DOSBox ended before it did (its window was closed, or it failed)"
                   : "did not come back: DOSBox ended before it did";
        if (!complaint.empty()) ended.why += ": DOSBox said \"" + complaint + "\"";
      }
      break;
  }
  if (!exitAfter && back.kind == DosBoxReturn::Kind::kLost && !waited.timedOut) {
    // The prompt stayed until the user closed the window: the game ended.
    ended.exitWord = 0;
    ended.why.clear();
  }
  return ended;
}

std::optional<std::string> DosLineOf(const ProgramCall& call, const ProgramMachine& machine) {
  const std::string comspec = VariableOf(machine.environment, "COMSPEC");
  if (call.program == comspec) {
    // An "@" line: "/C " and the command line.
    if (!ComspecIsDos(comspec)) return std::nullopt;
    std::string_view tail(call.tail);
    const auto start = tail.find_first_not_of(' ');
    if (start == std::string_view::npos || tail.size() < start + 2 || tail[start] != '/' ||
        (tail[start + 1] != 'C' && tail[start + 1] != 'c'))
      return std::nullopt;
    tail.remove_prefix(start + 2);
    const auto rest = tail.find_first_not_of(' ');
    return rest == std::string_view::npos ? std::string() : std::string(tail.substr(rest));
  }
  const auto at = machine.resolve(call.program);
  if (!at || at->components.empty()) return std::nullopt;
  const auto& set = machine.drives[at->drive];
  if (set.empty()) return std::nullopt;
  Medium& medium = set.InDrive();
  if (!medium.Present().ok()) return std::nullopt;
  auto opened = medium.Open(at->components, OpenMode::kRead);
  if (!opened.ok()) return std::nullopt;
  std::array<std::uint8_t, 4> head{};
  const auto got = opened.value->ReadAt(0, head);
  if (!got.ok()) return std::nullopt;
  const auto kind = KindOfProgramFile(at->components.back(), std::span(head.data(), got.value));
  if (kind != ProgramKind::kDos) return std::nullopt;
  // The program by its whole DOS path, so DOSBox searches no PATH for it.
  std::string line = DosPathText(at->drive, at->components);
  if (!call.tail.empty()) line += " " + call.tail;
  return line;
}

ProgramEnded DosBoxPrograms::Run(const ProgramCall& call, const ProgramMachine& machine,
                                 const TerminalHandover& terminal) {
  const auto line = DosLineOf(call, machine);
  if (!line) return host_.Run(call, machine, terminal);
  // The terminal keeps the installer's screen: DOSBox draws in a window of
  // its own, or nowhere.
  return RunInDosBox(settings_, machine, *line);
}

}  // namespace fi::host
