#include "support/run.hpp"

#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "dos/cp437.hpp"

extern char** environ;

namespace fi::e2e {

int RunResult::KeyReadsShowing(const std::string& text) const {
  int count = 0;
  for (const auto& s : snapshots) {
    if (s.label != "key") continue;
    for (int r = 0; r < console::kRows; ++r) {
      if (s.Text(r).find(text) != std::string::npos) {
        ++count;
        break;
      }
    }
  }
  return count;
}

const console::Snapshot* RunResult::Find(const std::string& text) const {
  for (const auto& s : snapshots) {
    for (int r = 0; r < console::kRows; ++r) {
      if (s.Text(r).find(text) != std::string::npos) return &s;
    }
  }
  return nullptr;
}

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

namespace {

// Output files of a run live beside the test's own folders, not in the
// program's folder, which parallel tests may share (the demo disks).
std::filesystem::path ScratchFile(const std::string& suffix) {
  static int counter = 0;
  const auto dir = std::filesystem::path(FI_BINARY_DIR) / "e2e-tmp" / "runs";
  std::filesystem::create_directories(dir);
  return dir / (std::to_string(getpid()) + "-" + std::to_string(++counter) + suffix);
}

// Root without the capabilities that pass over permission bits. The program
// stays root, so it still reaches a build tree that lies in a folder only
// root may enter (a clone in a mkdtemp folder), but the mode of a file or
// folder the test made binds it as it binds any owner. Dropped from the
// bounding and inheritable sets too, or execve would hand them back to root.
bool DropPermissionOverrides() {
  constexpr int kOverrides[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};
  for (const int cap : kOverrides) {
    if (prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0) return false;
  }
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  for (const int cap : kOverrides) {
    const auto bit = 1U << (cap % 32);
    auto& d = data[cap / 32];
    d.effective &= ~bit;
    d.permitted &= ~bit;
    d.inheritable &= ~bit;
  }
  return syscall(SYS_capset, &header, data) == 0;
}

// Where capabilities cannot be changed, the run becomes nobody, which needs
// the build tree to be open to everybody.
bool BecomeNobody() {
  constexpr uid_t kNobody = 65534;
  return setgroups(0, nullptr) == 0 && setresgid(kNobody, kNobody, kNobody) == 0 &&
         setresuid(kNobody, kNobody, kNobody) == 0;
}

}  // namespace

RunResult Run(const std::string& program, const std::filesystem::path& cwd,
              const std::vector<std::string>& args, const std::map<std::string, std::string>& env, RunAs as) {
  const bool dropPrivileges = as == RunAs::kUnprivileged && geteuid() == 0;
  const auto outFile = ScratchFile(".stdout");
  const auto errFile = ScratchFile(".stderr");
  std::vector<std::string> envStrings;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (env.count(name) == 0) envStrings.push_back(entry);
  }
  for (const auto& [name, value] : env) {
    if (!value.empty()) envStrings.push_back(name + "=" + value);
  }
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(126);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (dropPrivileges && !DropPermissionOverrides() && !BecomeNobody()) _exit(125);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  RunResult result;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = ReadFile(outFile);
  result.err = ReadFile(errFile);
  std::filesystem::remove(outFile);
  std::filesystem::remove(errFile);
  return result;
}

RunResult RunHeadless(const std::filesystem::path& cwd, const std::string& keys,
                      std::vector<std::string> args, const std::map<std::string, std::string>& env,
                      RunAs as) {
  const auto snapshotFile = ScratchFile(".snapshots");
  // The program writes its snapshots itself, whoever it runs as.
  if (as == RunAs::kUnprivileged) {
    std::ofstream{snapshotFile};
    std::filesystem::permissions(
        snapshotFile, std::filesystem::perms::all & ~std::filesystem::perms::others_exec &
                          ~std::filesystem::perms::group_exec & ~std::filesystem::perms::owner_exec);
  }
  args.insert(args.begin(), {"--headless", "--keys", keys, "--snapshots", snapshotFile.string()});
  RunResult result = Run(FI_INSTALLER, cwd, args, env, as);
  auto parsed = console::ReadSnapshotFile(snapshotFile.string());
  if (!parsed.ok()) throw std::runtime_error("bad snapshot file: " + parsed.error);
  result.snapshots = std::move(parsed.snapshots);
  std::filesystem::remove(snapshotFile);
  return result;
}

std::filesystem::path TempFolder(const std::string& name) {
  const auto base = std::filesystem::path(FI_BINARY_DIR) / "e2e-tmp" / name;
  std::filesystem::remove_all(base);
  std::filesystem::create_directories(base);
  return base;
}

void WriteDosText(const std::filesystem::path& file, const std::string& utf8) {
  std::string bytes;
  for (char c : cp437::FromUtf8(utf8)) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  std::ofstream(file, std::ios::binary) << bytes;
}

std::string OneEntryMenus(const std::string& given) {
  std::string script;
  for (const char* label : {"GR:", "SND:", "KEY:", "JOY:", "MOUSE:", "XMEM:"}) {
    if (given.find(label) == std::string::npos) script += std::string(label) + "\nTitel\nEintrag\n~\n°\n";
  }
  return script;
}

bool RowHas(const console::Snapshot& s, int row, const std::string& text) {
  return s.Text(row).find(text) != std::string::npos;
}

}  // namespace fi::e2e
