#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <system_error>

#include "platform/dos_names.hpp"
#include "tools/check_script.hpp"
#include "tools/commands.hpp"

namespace fi::tools {

namespace {

namespace fs = std::filesystem;

// INSTALL.CFG as the installer finds it: the DOS name, whatever case the
// host gives it.
std::optional<fs::path> FindInstallCfg(const fs::path& folder) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (platform::DosNameOfHostName(entry.path().filename().string()) == "INSTALL.CFG") return entry.path();
  }
  return std::nullopt;
}

}  // namespace

int CheckScriptCommand(const PakOptions& pak, PakIo io) {
  CheckOptions options;
  options.disks.assign(pak.disks.begin(), pak.disks.end());
  options.key = pak.key;
  const bool quiet = pak.quiet;
  const std::optional<std::string> dir =
      pak.operands.empty() ? std::nullopt : std::optional<std::string>(pak.operands.front());
  std::ostream& out = io.out;
  std::ostream& err = io.err;

  const fs::path folder = dir.value_or(".");
  std::error_code ec;
  for (const auto& disk : options.disks) {
    if (!fs::is_directory(disk, ec))
      return err << "floppy-pak: " << disk.string() << ": not a folder\n", kPakFailed;
  }
  const auto file = FindInstallCfg(folder);
  if (!file) return err << "floppy-pak: " << folder.string() << ": no INSTALL.CFG\n", kPakFailed;
  std::ifstream in(*file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return err << "floppy-pak: " << file->string() << ": cannot read\n", kPakFailed;

  std::size_t errors = 0;
  std::size_t warnings = 0;
  for (const Finding& finding : CheckScript(bytes, options)) {
    out << FormatFinding(finding) << "\n";
    ++(finding.severity == Finding::Severity::kError ? errors : warnings);
  }
  if (!quiet || errors + warnings != 0) {
    out << "INSTALL.CFG: " << errors << (errors == 1 ? " error, " : " errors, ") << warnings
        << (warnings == 1 ? " warning" : " warnings") << "\n";
  }
  return errors + warnings == 0 ? kPakOk : kPakFailed;
}

}  // namespace fi::tools
