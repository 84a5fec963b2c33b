// floppy-pak check-script, encode-script and decode-script: the commands
// around an install script.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <system_error>

#include "check/check_script.hpp"
#include "check/script_encoding.hpp"
#include "dos/paths.hpp"
#include "host/disk_media.hpp"
#include "tools/commands.hpp"
#include "tools/replacing_file.hpp"

namespace fi::tools {

namespace {

namespace fs = std::filesystem;

// INSTALL.CFG as the installer finds it: the DOS name, whatever case the
// host gives it.
std::optional<fs::path> FindInstallCfg(const fs::path& folder) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (dos::DosNameOfHostName(entry.path().filename().string()) == "INSTALL.CFG") return entry.path();
  }
  return std::nullopt;
}

// More than any script the installer can load (its heap holds 64 KB of
// lines); what is read stays in memory, so it is read no further.
constexpr std::size_t kMaxScriptBytes = 16 << 20;

// INSTALL.CFG as the installer finds it: a regular file of that DOS name on
// the disk, whatever case a host folder gives it, read through the folder's
// jail (a directory, a FIFO, a device or a link of that name is not there)
// or off the image, whole: what follows a Ctrl-Z is the checker's to see.
// nullopt, with the reason, when there is none to read.
std::optional<std::string> ReadInstallCfg(host::Medium& disk, std::string& why) {
  if (const auto present = disk.Present(); !present.ok()) {
    why = host::DiskErrorText(present);
    return std::nullopt;
  }
  auto file = disk.Open({"INSTALL.CFG"}, host::OpenMode::kRead);
  if (!file.ok()) {
    why = file.status.critical ? "INSTALL.CFG: " + host::DiskErrorText(file.status) : "no INSTALL.CFG";
    return std::nullopt;
  }
  std::string bytes;
  std::array<std::uint8_t, 65536> block{};
  for (;;) {
    const auto got = file.value->ReadAt(bytes.size(), block);
    if (!got.ok()) {
      why = "INSTALL.CFG cannot be read: " + host::DiskErrorText(got.status);
      return std::nullopt;
    }
    bytes.append(reinterpret_cast<const char*>(block.data()), got.value);
    if (got.value < block.size()) return bytes;
    if (bytes.size() > kMaxScriptBytes) {
      why = "INSTALL.CFG is larger than 16 MB (the installer's heap holds 64 KB of script lines)";
      return std::nullopt;
    }
  }
}

// The whole of a regular file; nullopt, with the reason, for anything else.
std::optional<std::string> ReadRegularFile(const std::string& path, std::string& why) {
  std::error_code ec;
  const auto status = fs::status(path, ec);
  if (ec || !fs::exists(status)) {
    why = std::strerror(ENOENT);
    return std::nullopt;
  }
  if (!fs::is_regular_file(status)) {
    why = "not a regular file";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in && !in.eof()) {
    why = std::strerror(errno);
    return std::nullopt;
  }
  return bytes;
}

// Whether OUT may be replaced: a file that is not there yet, or a regular
// one. A folder, a device or a FIFO given as OUT is a slip, not a target.
bool MayReplace(const std::string& path) {
  std::error_code ec;
  const auto status = fs::symlink_status(path, ec);
  return ec || !fs::exists(status) || fs::is_regular_file(status);
}

int WriteConverted(const std::string& out, const std::string& bytes, PakIo io) {
  auto fail = [&](const std::string& why) {
    io.err << "floppy-pak: " << out << ": " << why << "\n";
    return kPakFailed;
  };
  if (!MayReplace(out))
    return fail("exists and is not a regular file: not overwritten (the order is IN OUT)");
  ReplacingFile file(out);
  if (!file.ok()) return fail("cannot be created: " + file.error());
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.file()) != bytes.size())
    return fail(std::strerror(errno));
  if (!file.Commit()) return fail(file.error());
  return kPakOk;
}

std::string NoteText(const std::string& path, const check::TextNote& note, const char* kind) {
  return path + ":" + std::to_string(note.line) + ":" + std::to_string(note.column) + ": " + kind + ": " +
         note.text;
}

}  // namespace

int CheckScriptCommand(const PakOptions& pak, PakIo io) {
  // The disk of INSTALL.CFG is the first disk of the distribution; the
  // --disk ones follow: folders or floppy images, read as the installer
  // reads its drives.
  const std::string home = pak.operands.empty() ? std::string(".") : pak.operands.front();
  check::CheckOptions options;
  options.key = pak.key;
  std::ostream& out = io.out;
  std::ostream& err = io.err;

  for (const std::string& disk : pak.disks) {
    if (const host::OpenedDisk opened = host::OpenDisk(disk); !opened.medium) {
      return err << "floppy-pak: " << disk << ": " << opened.error << "\n", kPakFailed;
    }
  }
  const host::OpenedDisk opened = host::OpenDisk(home);
  if (!opened.medium) return err << "floppy-pak: " << home << ": " << opened.error << "\n", kPakFailed;
  std::string why;
  const auto bytes = ReadInstallCfg(*opened.medium, why);
  if (!bytes) return err << "floppy-pak: " << home << ": " << why << "\n", kPakFailed;
  // The set as the installer's --drive options would give it, a disk given
  // twice included: the checker says what that does.
  options.disks.emplace_back(home);
  options.disks.insert(options.disks.end(), pak.disks.begin(), pak.disks.end());

  // The path as given, so that an editor finds the file from where the
  // command ran: in a folder under the host's spelling of its name, in an
  // image as IMAGE:INSTALL.CFG.
  std::string path = "INSTALL.CFG";
  std::error_code ec;
  if (fs::is_directory(home, ec)) {
    const auto host = FindInstallCfg(home);
    const std::string name = host ? host->filename().string() : path;
    path = pak.operands.empty() ? name : (fs::path(home) / name).string();
  } else {
    path = home + ":" + path;
  }

  std::size_t errors = 0;
  std::size_t warnings = 0;
  for (check::Finding finding : check::CheckScript(*bytes, options)) {
    if (pak.strict) finding.severity = check::Finding::Severity::kError;
    out << check::FormatFinding(path, finding) << "\n";
    ++(finding.severity == check::Finding::Severity::kError ? errors : warnings);
  }
  if (!pak.quiet || errors + warnings != 0) {
    out << path << ": " << errors << (errors == 1 ? " error, " : " errors, ") << warnings
        << (warnings == 1 ? " warning" : " warnings") << "\n";
  }
  if (errors != 0) return kPakFailed;
  return warnings != 0 ? kPakWarnings : kPakOk;
}

int EncodeScriptCommand(const PakOptions& pak, PakIo io) {
  const std::string& in = pak.operands[0];
  std::string why;
  const auto text = ReadRegularFile(in, why);
  if (!text) return io.err << "floppy-pak: " << in << ": " << why << "\n", kPakFailed;
  const check::EncodedScript encoded = check::EncodeScript(*text);
  if (!encoded.errors.empty()) {
    for (const check::TextNote& e : encoded.errors) io.err << NoteText(in, e, "error") << "\n";
    io.err << "floppy-pak: " << in << ": nothing written\n";
    return kPakFailed;
  }
  return WriteConverted(pak.operands[1], encoded.bytes, io);
}

int DecodeScriptCommand(const PakOptions& pak, PakIo io) {
  const std::string& in = pak.operands[0];
  std::string why;
  const auto bytes = ReadRegularFile(in, why);
  if (!bytes) return io.err << "floppy-pak: " << in << ": " << why << "\n", kPakFailed;
  // The author's source given as IN by mistake would come out garbled over
  // the script it was meant to become.
  if (check::IsUtf8Text(*bytes)) {
    io.err << "floppy-pak: " << in
           << ": is UTF-8 already (encode-script makes code page 437 of it): nothing written\n";
    return kPakFailed;
  }
  const check::DecodedScript decoded = check::DecodeScript(*bytes);
  for (const check::TextNote& n : decoded.notes) io.err << NoteText(in, n, "warning") << "\n";
  return WriteConverted(pak.operands[1], decoded.utf8, io);
}

}  // namespace fi::tools
