// Programs run on the host: a host executable on a folder disk, or a host
// shell that COMSPEC names for an "@" line.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <string_view>

#include "dos/paths.hpp"
#include "host/child_process.hpp"
#include "host/descriptors.hpp"
#include "host/folder_medium.hpp"
#include "host/programs.hpp"

namespace fi::host {
namespace fs = std::filesystem;

namespace {

std::vector<std::string> SplitTail(const std::string& tail) {
  std::vector<std::string> words;
  std::string word;
  for (char c : tail) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(dos::HostSpelling(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(dos::HostSpelling(word));
  return words;
}

// The shells that take "-c" where COMMAND.COM takes "/C"; any other
// interpreter gets "/C" as DOS passed it.
bool IsPosixShell(const fs::path& program) {
  static constexpr std::array<std::string_view, 8> kShells = {"sh",   "bash", "dash",    "ksh",
                                                              "mksh", "zsh",  "busybox", "ash"};
  const auto base = program.filename().string();
  return std::find(kShells.begin(), kShells.end(), base) != kShells.end();
}

// What to run, with which arguments, in which folder.
struct Command {
  // A host path outside every drive (COMSPEC), or a file on a folder disk:
  // its directory, open, and its host name there.
  std::string hostPath;
  UniqueFd programDirectory;
  std::string programName;
  std::vector<std::string> args;
  UniqueFd workingDirectory;
};

FolderMedium* FolderOf(const ProgramMachine& machine, std::uint8_t drive) {
  const auto& set = machine.drives[drive];
  if (set.empty()) return nullptr;
  auto* folder = set.InDrive().AsFolder();
  return folder != nullptr && folder->Present().ok() ? folder : nullptr;
}

std::uint16_t BuildCommand(const ProgramCall& call, const ProgramMachine& machine, Command& command) {
  const auto comspec = VariableOf(machine.environment, "COMSPEC");
  // The command interpreter is named as the host knows it ("/bin/sh"), not as
  // a DOS path: it lives outside every drive.
  const bool interpreter = !comspec.empty() && call.program == comspec;
  if (interpreter && comspec.front() == '/') {
    command.hostPath = comspec;
  } else {
    const auto at = machine.resolve(call.program);
    if (!at) return kPathNotFound;
    auto* folder = FolderOf(machine, at->drive);
    if (folder == nullptr) return kFileNotFound;
    auto located = folder->Locate(at->components);
    if (!located.ok()) return located.status.critical ? std::uint16_t{kFileNotFound} : located.status.error;
    command.programDirectory = std::move(located.value.directory);
    command.programName = std::move(located.value.hostName);
  }
  const fs::path shown =
      command.hostPath.empty() ? fs::path(command.programName) : fs::path(command.hostPath);
  command.args = {shown.string()};
  const std::string& tail = call.tail;
  const std::size_t start = tail.find_first_not_of(' ');
  const bool slashC = start != std::string::npos && tail.size() >= start + 2 && tail[start] == '/' &&
                      (tail[start + 1] == 'C' || tail[start + 1] == 'c') &&
                      (tail.size() == start + 2 || tail[start + 2] == ' ');
  if (interpreter && IsPosixShell(shown) && slashC) {
    // "/C cmd args" to COMMAND.COM is "-c 'cmd args'" to a POSIX shell.
    const auto rest = tail.find_first_not_of(' ', start + 2);
    command.args.emplace_back("-c");
    command.args.push_back(rest == std::string::npos ? std::string{} : dos::HostSpelling(tail.substr(rest)));
  } else {
    for (auto& w : SplitTail(tail)) command.args.push_back(std::move(w));
  }

  // The program runs in the current directory of the current drive.
  auto* here = FolderOf(machine, machine.currentDrive);
  if (here == nullptr) return kPathNotFound;
  auto working = here->OpenDirectory(machine.currentDirectories[machine.currentDrive]);
  if (!working.ok()) return kPathNotFound;
  command.workingDirectory = std::move(working.value);
  return kOk;
}

ProgramEnded Spawn(const Command& command, const std::vector<std::string>& environment) {
  const ExecStrings argv(command.args);
  const ExecStrings envp(environment);
  ExecReport report;
  if (!report.valid()) return {kInsufficientMemory, 0, {}};
  const pid_t pid = ::fork();
  if (pid < 0) return {kInsufficientMemory, 0, {}};
  if (pid == 0) {
    // Only async-signal-safe calls from here on.
    if (::fchdir(command.workingDirectory.get()) != 0) report.FailChild(errno);
    if (!command.hostPath.empty()) {
      ::execve(command.hostPath.c_str(), argv.get(), envp.get());
    } else {
      // The program by its directory and name, never through a symbolic
      // link. A script's interpreter reads it through that directory, so the
      // descriptor it is started from must stay open in the program.
      const int directory = ::dup(command.programDirectory.get());
      ::execveat(directory, command.programName.c_str(), argv.get(), envp.get(), AT_SYMLINK_NOFOLLOW);
    }
    report.FailChild(errno);
  }
  const int err = report.WaitForExec();
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (err != 0) {
    const auto failed = StatusOfErrno(err, false, kFileNotFound);
    return {failed.critical ? std::uint16_t{kAccessDenied} : failed.error, 0, {}};
  }
  if (WIFEXITED(status)) return {kOk, static_cast<std::uint16_t>(WEXITSTATUS(status) & 0xFF), {}};
  // Killed by a signal: termination type 1, as a program ended by
  // Ctrl-Break, with the signal number as its code.
  return {
      kOk, static_cast<std::uint16_t>(0x0100 | (WIFSIGNALED(status) ? (WTERMSIG(status) & 0xFF) : 0)), {}};
}

}  // namespace

std::string VariableOf(const std::vector<std::string>& environment, const std::string& name) {
  const auto prefix = name + '=';
  for (const auto& entry : environment) {
    if (entry.compare(0, prefix.size(), prefix) == 0) return entry.substr(prefix.size());
  }
  return "";
}

ProgramEnded HostPrograms::Run(const ProgramCall& call, const ProgramMachine& machine,
                               const TerminalHandover& terminal) {
  Command command;
  if (const auto error = BuildCommand(call, machine, command); error != kOk) return {error, 0, {}};
  if (terminal.release) terminal.release();
  ProgramEnded ended = Spawn(command, machine.environment);
  if (terminal.reclaim) terminal.reclaim();
  return ended;
}

}  // namespace fi::host
