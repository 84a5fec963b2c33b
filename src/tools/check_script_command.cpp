#include <array>
#include <filesystem>
#include <optional>
#include <ostream>
#include <system_error>

#include "platform/folder_medium.hpp"
#include "tools/check_script.hpp"
#include "tools/commands.hpp"

namespace fi::tools {

namespace {

namespace fs = std::filesystem;

// More than any script the installer can load (its heap holds 64 KB of
// lines); what is read stays in memory, so it is read no further.
constexpr std::size_t kMaxScriptBytes = 16 << 20;

// INSTALL.CFG as the installer finds it: a regular file of that DOS name in
// the folder, whatever case the host gives it, read through the folder's
// jail (a directory, a FIFO, a device or a link of that name is not there),
// up to its Ctrl-Z. nullopt, with the reason, when there is none to read.
std::optional<std::string> ReadInstallCfg(const fs::path& folder, std::string& why) {
  platform::FolderMedium disk(folder);
  if (!disk.Present().ok()) {
    why = "not a folder";
    return std::nullopt;
  }
  auto file = disk.Open({"INSTALL.CFG"}, platform::OpenMode::kRead);
  if (!file.ok()) {
    why = "no INSTALL.CFG";
    return std::nullopt;
  }
  std::string bytes;
  std::array<std::uint8_t, 65536> block{};
  for (;;) {
    const auto got = file.value->ReadAt(bytes.size(), block);
    if (!got.ok()) {
      why = "INSTALL.CFG cannot be read";
      return std::nullopt;
    }
    const std::string_view piece(reinterpret_cast<const char*>(block.data()), got.value);
    if (const auto end = piece.find('\x1A'); end != std::string_view::npos)
      return bytes.append(piece.substr(0, end));
    bytes.append(piece);
    if (got.value < block.size()) return bytes;
    if (bytes.size() > kMaxScriptBytes) {
      why = "INSTALL.CFG is larger than 16 MB (the installer's heap holds 64 KB of script lines)";
      return std::nullopt;
    }
  }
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
  std::string why;
  const auto bytes = ReadInstallCfg(folder, why);
  if (!bytes) return err << "floppy-pak: " << folder.string() << ": " << why << "\n", kPakFailed;

  std::size_t errors = 0;
  std::size_t warnings = 0;
  for (const Finding& finding : CheckScript(*bytes, options)) {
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
