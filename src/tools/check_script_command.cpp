#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <system_error>

#include "platform/dos_names.hpp"
#include "tools/check_script.hpp"
#include "tools/commands.hpp"
#include "unpack/pak_key.hpp"

namespace fi::tools {

namespace {

namespace fs = std::filesystem;

constexpr int kClean = 0;
constexpr int kFindings = 1;
constexpr int kUsage = 64;

constexpr const char* kUsageText =
    "usage: floppy-pak [--key HEX] [--plain] [-q] check-script [DIR] [--disk DIR]...\n"
    "  DIR          the folder holding INSTALL.CFG (default: the current folder)\n"
    "  --disk DIR   a folder of a distribution disk; repeatable. The files and archives\n"
    "               of the DISK: section are looked for there and the archives tested\n";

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

int CheckScriptCommand(const Args& args, std::ostream& out, std::ostream& err) {
  CheckOptions options;
  std::optional<std::string> dir;
  bool quiet = false;
  bool plain = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--disk" || a == "--key") {
      if (i + 1 >= args.size()) return err << "floppy-pak: " << a << " needs a value\n" << kUsageText, kUsage;
      const std::string& value = args[++i];
      if (a == "--disk") {
        options.disks.emplace_back(value);
      } else {
        const auto key = unpack::ParseKeyHex(value);
        if (!key) return err << "floppy-pak: --key needs 64 hex digits\n", kUsage;
        options.key = *key;
      }
    } else if (a == "--plain") {
      plain = true;
    } else if (a == "-q") {
      quiet = true;
    } else if (a.starts_with("-") || dir) {
      return err << "floppy-pak: check-script: unexpected " << a << "\n" << kUsageText, kUsage;
    } else {
      dir = a;
    }
  }
  if (plain) options.key = unpack::kPlainKey;

  const fs::path folder = dir.value_or(".");
  std::error_code ec;
  for (const auto& disk : options.disks) {
    if (!fs::is_directory(disk, ec))
      return err << "floppy-pak: " << disk.string() << ": not a folder\n", kFindings;
  }
  const auto file = FindInstallCfg(folder);
  if (!file) return err << "floppy-pak: " << folder.string() << ": no INSTALL.CFG\n", kFindings;
  std::ifstream in(*file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return err << "floppy-pak: " << file->string() << ": cannot read\n", kFindings;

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
  return errors + warnings == 0 ? kClean : kFindings;
}

}  // namespace fi::tools
