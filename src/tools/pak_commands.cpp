#include "tools/pak_commands.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <optional>
#include <ostream>
#include <vector>

#include "unpack/host_streams.hpp"
#include "unpack/name_match.hpp"
#include "unpack/pak_key.hpp"
#include "unpack/pak_reader.hpp"

namespace fi::tools {

namespace {

using unpack::Status;

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 64;

constexpr const char* kUsageText =
    "usage: floppy-pak [--key HEX] [--plain] [-q] COMMAND ...\n"
    "  list ARCHIVE               members: name, method, sizes, CRC-32, date and time\n"
    "  test ARCHIVE               decode every member and check its CRC-32\n"
    "  extract ARCHIVE [-d DIR]   extract as the installer does\n"
    "  create ARCHIVE [-m METHOD] FILE...\n"
    "  scramble IN OUT            ZIP to PAK\n"
    "  unscramble IN OUT          PAK to ZIP\n"
    "  check-script [DIR] [--disk DIR]...\n"
    "                             check an INSTALL.CFG and the files and archives it names\n"
    "options:\n"
    "  --key HEX   the 32-byte archive key as 64 hex digits (default: the built-in key)\n"
    "  --plain     read an unscrambled ZIP\n"
    "  -q          quiet\n";

struct Options {
  unpack::PakKey key = unpack::kDefaultPakKey;
  bool quiet = false;
  bool terminal = false;
  std::optional<std::string> dir;
  std::vector<std::string> operands;
};

const char* MethodName(std::uint16_t method, std::uint16_t flags) {
  switch (method) {
    case 0:
      return "store";
    case 1:
      return "shrink";
    case 2:
      return "reduce1";
    case 3:
      return "reduce2";
    case 4:
      return "reduce3";
    case 5:
      return "reduce4";
    case 6:
      switch (flags & 6) {
        case 0:
          return "implode-4k";
        case 2:
          return "implode-8k";
        case 4:
          return "implode-4k-lit";
        default:
          return "implode-8k-lit";
      }
    default:
      return "unknown";
  }
}

// Member lines on stdout; a progress bar on a terminal's stderr.
class Progress final : public unpack::ExtractObserver {
 public:
  Progress(const Options& o, std::ostream& out, std::ostream& err, const char* verb)
      : o_(o), out_(out), err_(err), verb_(verb) {}
  void MemberStart(const unpack::LocalHeader& h) override {
    current_ = h.name;
    blocks_ = 0;
    if (o_.terminal && !o_.quiet) err_ << "\r" << verb_ << " " << h.name << " " << std::flush;
  }
  void ProgressBlock() override {
    // Members under 400 bytes may give up to 39 blocks; the bar keeps to 20.
    if (o_.terminal && !o_.quiet && blocks_++ < 20) err_ << '#' << std::flush;
  }
  void MemberDone(const unpack::LocalHeader& h) override {
    if (o_.terminal && !o_.quiet) err_ << "\r\033[K";
    if (!o_.quiet) out_ << verb_ << " " << h.name << ": CRC OK\n";
  }
  const std::string& current() const { return current_; }
  void EndLine() {
    if (o_.terminal && !o_.quiet && !current_.empty()) err_ << "\r\033[K";
  }

 private:
  const Options& o_;
  std::ostream& out_;
  std::ostream& err_;
  const char* verb_;
  std::string current_;
  int blocks_ = 0;
};

int Report(Status status, const std::string& archive, const std::string& member, std::ostream& err) {
  if (status == Status::kOk) return kOk;
  err << "floppy-pak: " << archive << ": ";
  if (!member.empty()) err << member << ": ";
  err << unpack::StatusName(status) << "\n";
  return kFailed;
}

struct Buffers {
  std::vector<std::uint8_t> in = std::vector<std::uint8_t>(unpack::kIoBufferSize);
  std::vector<std::uint8_t> out = std::vector<std::uint8_t>(unpack::kIoBufferSize);
  unpack::IoBuffers spans() {
    return {std::span<std::uint8_t, unpack::kIoBufferSize>(in.data(), unpack::kIoBufferSize),
            std::span<std::uint8_t, unpack::kIoBufferSize>(out.data(), unpack::kIoBufferSize)};
  }
};

int List(const Options& o, std::ostream& out, std::ostream& err) {
  if (o.operands.size() != 1) return err << kUsageText, kUsage;
  const std::string& archive = o.operands[0];
  auto input = unpack::HostArchiveInput::Open(archive);
  if (!input) return Report(Status::kOpenFailed, archive, {}, err);
  Buffers buffers;
  unpack::ArchiveReader reader(*input, o.key, buffers.spans().input);
  unpack::LocalHeader h;
  Status status = Status::kOk;
  while (reader.ReadLocalHeader(h, status)) {
    const auto flags = out.flags();
    out << std::left << std::setw(16) << h.name << std::right << " " << std::setw(14)
        << MethodName(h.method, h.flags) << " " << std::setw(10) << h.compressedSize << " " << std::setw(10)
        << h.uncompressedSize << " " << std::hex << std::uppercase << std::setfill('0') << std::setw(8)
        << h.crc32 << std::dec << std::setfill('0') << " " << std::setw(4) << (h.date >> 9) + 1980 << "-"
        << std::setw(2) << ((h.date >> 5) & 0x0F) << "-" << std::setw(2) << (h.date & 0x1F) << " "
        << std::setw(2) << (h.time >> 11) << ":" << std::setw(2) << ((h.time >> 5) & 0x3F) << ":"
        << std::setw(2) << (h.time & 0x1F) * 2 << std::setfill(' ') << "\n";
    out.flags(flags);
    status = reader.SkipArchiveBytes(static_cast<std::uint32_t>(h.compressedSize));
    if (status != Status::kOk) break;
  }
  return Report(status, archive, {}, err);
}

int Walk(const Options& o, std::ostream& out, std::ostream& err, bool extract) {
  if (o.operands.size() != 1 || (!extract && o.dir)) return err << kUsageText, kUsage;
  const std::string& archive = o.operands[0];
  auto input = unpack::HostArchiveInput::Open(archive);
  if (!input) return Report(Status::kOpenFailed, archive, {}, err);
  Buffers buffers;
  unpack::HeapTableMemory memory;
  Progress progress(o, out, err, extract ? "extract" : "test");
  Status status;
  if (extract) {
    const std::filesystem::path dir = o.dir.value_or(".");
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
      err << "floppy-pak: " << dir.string() << ": not a folder\n";
      return kFailed;
    }
    unpack::HostOutputFiles files(dir);
    // The installer's selection: members in the current directory only.
    status = unpack::WalkArchive(
        *input, o.key, buffers.spans(), files, memory, progress,
        [](const std::string& name) { return unpack::NameMatchesPattern("*.*", name, 'C', "\\"); });
  } else {
    unpack::DiscardOutputFiles files;
    status = unpack::WalkArchive(*input, o.key, buffers.spans(), files, memory, progress,
                                 [](const std::string&) { return true; });
  }
  progress.EndLine();
  return Report(status, archive, status == Status::kOk ? std::string() : progress.current(), err);
}

int Scramble(const Options& o, std::ostream& err) {
  if (o.operands.size() != 2) return err << kUsageText, kUsage;
  std::ifstream in(o.operands[0], std::ios::binary);
  if (!in) return err << "floppy-pak: " << o.operands[0] << ": cannot open\n", kFailed;
  std::ofstream outFile(o.operands[1], std::ios::binary | std::ios::trunc);
  if (!outFile) return err << "floppy-pak: " << o.operands[1] << ": cannot create\n", kFailed;
  std::vector<std::uint8_t> block(unpack::kIoBufferSize);
  std::uint64_t offset = 0;
  while (in) {
    in.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(block.size()));
    const auto n = static_cast<std::size_t>(in.gcount());
    if (n == 0) break;
    unpack::ScrambleBytes(std::span(block.data(), n), offset, o.key);
    outFile.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
    offset += n;
  }
  outFile.flush();
  if (in.bad() || !outFile) return err << "floppy-pak: " << o.operands[1] << ": write failed\n", kFailed;
  return kOk;
}

}  // namespace

int RunFloppyPak(const Args& args, std::ostream& out, std::ostream& err, bool terminal) {
  Options o;
  o.terminal = terminal;
  std::string command;
  Args rest;  // what create and check-script get, in the order given
  bool plain = false;
  std::optional<unpack::PakKey> key;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") return out << kUsageText, kOk;
    if (a == "--version") return out << "floppy-pak 1.0\n", kOk;
    if (a == "--key" || a == "-d" || a == "-m") {
      if (i + 1 >= args.size()) return err << "floppy-pak: " << a << " needs a value\n" << kUsageText, kUsage;
      const std::string& value = args[++i];
      if (a == "--key") {
        key = unpack::ParseKeyHex(value);
        if (!key) return err << "floppy-pak: --key needs 64 hex digits\n", kUsage;
      } else if (a == "-d") {
        o.dir = value;
      }
      rest.push_back(a);
      rest.push_back(value);
    } else if (a == "--plain" || a == "-q") {
      plain = plain || a == "--plain";
      o.quiet = o.quiet || a == "-q";
      rest.push_back(a);
    } else if (command.empty() && !a.starts_with("-")) {
      command = a;
    } else {
      if (a.starts_with("-") && command != "create" && command != "check-script") {
        return err << "floppy-pak: unknown option " << a << "\n" << kUsageText, kUsage;
      }
      o.operands.push_back(a);
      rest.push_back(a);
    }
  }
  if (key) o.key = *key;
  if (plain) o.key = unpack::kPlainKey;
  if (command == "create") return CreateCommand(rest, out, err);
  if (command == "check-script") return CheckScriptCommand(rest, out, err);
  if (command == "list") return List(o, out, err);
  if (command == "test") return Walk(o, out, err, false);
  if (command == "extract") return Walk(o, out, err, true);
  // Scrambling is its own inverse: the same XOR by file offset.
  if (command == "scramble" || command == "unscramble") return Scramble(o, err);
  err << (command.empty() ? "floppy-pak: no command\n" : "floppy-pak: unknown command " + command + "\n")
      << kUsageText;
  return kUsage;
}

}  // namespace fi::tools
