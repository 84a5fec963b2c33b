#include <array>
#include <filesystem>
#include <optional>
#include <ostream>
#include <vector>

#include "tools/check_script.hpp"
#include "tools/commands.hpp"
#include "tools/disk_media.hpp"

namespace fi::tools {

namespace {

namespace fs = std::filesystem;

// More than any script the installer can load (its heap holds 64 KB of
// lines); what is read stays in memory, so it is read no further.
constexpr std::size_t kMaxScriptBytes = 16 << 20;

// INSTALL.CFG as the installer finds it: a regular file of that DOS name on
// the disk, whatever case a host folder gives it, read through the folder's
// jail (a directory, a FIFO, a device or a link of that name is not there)
// or off the image, up to its Ctrl-Z. nullopt, with the reason, when there
// is none to read.
std::optional<std::string> ReadInstallCfg(platform::Medium& disk, std::string& why) {
  if (const auto present = disk.Present(); !present.ok()) {
    why = DiskErrorText(present);
    return std::nullopt;
  }
  auto file = disk.Open({"INSTALL.CFG"}, platform::OpenMode::kRead);
  if (!file.ok()) {
    why = file.status.critical ? "INSTALL.CFG: " + DiskErrorText(file.status) : "no INSTALL.CFG";
    return std::nullopt;
  }
  std::string bytes;
  std::array<std::uint8_t, 65536> block{};
  for (;;) {
    const auto got = file.value->ReadAt(bytes.size(), block);
    if (!got.ok()) {
      why = "INSTALL.CFG cannot be read: " + DiskErrorText(got.status);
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

  // The disk of INSTALL.CFG and the --disk ones: folders or floppy images,
  // read as the installer reads its drives.
  const fs::path folder = dir.value_or(".");
  for (const auto& disk : options.disks) {
    if (const OpenedDisk opened = OpenDisk(disk); !opened.medium) {
      return err << "floppy-pak: " << disk.string() << ": " << opened.error << "\n", kPakFailed;
    }
  }
  const OpenedDisk home = OpenDisk(folder);
  if (!home.medium) return err << "floppy-pak: " << folder.string() << ": " << home.error << "\n", kPakFailed;
  std::string why;
  const auto bytes = ReadInstallCfg(*home.medium, why);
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
