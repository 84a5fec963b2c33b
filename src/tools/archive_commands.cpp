// floppy-pak list, test and extract.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <map>
#include <ostream>
#include <sstream>

#include "dos/cp437.hpp"
#include "dos/dates.hpp"
#include "dos/host_names.hpp"
#include "dos/names.hpp"
#include "host/disk_media.hpp"
#include "host/folder_medium.hpp"
#include "tools/archive_probe.hpp"
#include "tools/commands.hpp"
#include "tools/member_walk.hpp"
#include "tools/method_names.hpp"
#include "tools/progress_line.hpp"
#include "tools/target_folder.hpp"
#include "unpack/name_match.hpp"

namespace fi::tools {

namespace {

namespace fs = std::filesystem;
using unpack::LocalHeader;
using unpack::Status;

// Names are code page 437; shown as their glyphs, a control character in a
// stored name cannot reach the terminal as one.
std::string Shown(const std::string& cp437Name) { return cp437::ToUtf8(cp437Name); }

std::ostream& Error(std::ostream& err, const std::string& archive) {
  return err << "floppy-pak: " << archive << ": ";
}

struct OpenedArchive {
  std::unique_ptr<unpack::ArchiveInput> input;
  std::uint64_t size = 0;
  // An archive on a disk (--disk) is read where it lies, as a host file is;
  // a sector the disk fails is told as a disk error, not as damage to the
  // archive. Its first bytes, for the message about a wrong key.
  host::DiskArchiveInput* onDisk = nullptr;
  std::vector<std::uint8_t> first;
};

// How messages name the archive: the host path, or the disk and the DOS
// path on it.
std::string ArchiveLabel(const PakOptions& o) {
  return o.disks.empty() ? o.operands[0] : o.disks[0] + ":" + o.operands[0];
}

std::optional<OpenedArchive> OpenDiskArchive(const PakOptions& o, std::ostream& err) {
  if (o.disks.size() != 1) {
    err << "floppy-pak: an archive is read from one --disk, not " << o.disks.size() << "\n";
    return std::nullopt;
  }
  std::string why;
  auto disks = host::OpenDisks(o.disks[0], why);
  if (disks.empty()) {
    Error(err, o.disks[0]) << why << "\n";
    return std::nullopt;
  }
  const auto path = host::DiskPathOf(cp437::FromUtf8(o.operands[0]));
  if (!path) {
    Error(err, ArchiveLabel(o)) << "no DOS path of a file on the disk\n";
    return std::nullopt;
  }
  // Of a ZIP of several disks, the first that holds it.
  host::MediumStatus status;
  for (auto& disk : disks) {
    auto input = host::DiskArchiveInput::Open(*disk.medium, *path);
    if (!input.ok()) {
      if (status.ok() || status.error == host::kFileNotFound) status = input.status;
      continue;
    }
    OpenedArchive opened;
    opened.size = input.value->size();
    opened.first.resize(static_cast<std::size_t>(std::min<std::uint64_t>(opened.size, 64)));
    opened.first.resize(input.value->Read(opened.first));
    input.value->Seek(0);
    opened.onDisk = input.value.get();
    opened.input = std::move(input.value);
    return opened;
  }
  Error(err, ArchiveLabel(o)) << host::DiskErrorText(status) << "\n";
  return std::nullopt;
}

std::optional<OpenedArchive> OpenArchive(const PakOptions& o, std::ostream& err) {
  if (!o.disks.empty()) return OpenDiskArchive(o, err);
  const std::string& path = o.operands[0];
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    Error(err, path) << std::strerror(errno) << "\n";
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    Error(err, path) << (S_ISDIR(st.st_mode) ? "is a directory" : "not a regular file") << "\n";
    return std::nullopt;
  }
  auto input = unpack::HostArchiveInput::Open(path);
  if (!input) {
    Error(err, path) << std::strerror(errno) << "\n";
    return std::nullopt;
  }
  return OpenedArchive{std::move(input), static_cast<std::uint64_t>(st.st_size), nullptr, {}};
}

// The walk could not read a header: the archive's first one says more
// about a wrong key than about damage.
void ReportWalkEnd(const MemberWalk& walk, const OpenedArchive& opened, const PakOptions& o,
                   std::ostream& err) {
  const std::string archive = ArchiveLabel(o);
  if (opened.onDisk != nullptr && opened.onDisk->failure()) {
    Error(err, archive) << host::DiskErrorText(*opened.onDisk->failure()) << "\n";
    return;
  }
  if (walk.damage().empty()) return;
  if (walk.count() == 0) {
    const ArchiveStart start =
        opened.onDisk != nullptr ? ProbeArchiveStart(opened.first, o.key) : ProbeArchive(archive, o.key);
    Error(err, archive) << WhyUnreadable(start, o.key) << "\n";
  } else {
    Error(err, archive) << walk.damage() << "\n";
  }
}

std::string Truncation(const MemberWalk& walk, std::uint64_t size) {
  return "truncated: its data ends at byte " + std::to_string(walk.dataEnd()) + ", the file at byte " +
         std::to_string(size);
}

// What went wrong with one member, in words; `host` is errno's text of a
// failed create or write.
std::string MemberProblem(Status status, const MemberWalk& walk, std::uint64_t size,
                          const std::string& host) {
  switch (status) {
    case Status::kCorrupt:
      if (walk.truncated()) return Truncation(walk, size);
      return std::string("damaged: ") + status.Reason();
    case Status::kCrcMismatch:
      return "damaged: CRC-32 mismatch";
    case Status::kUnsupported:
      return "compression method " + std::to_string(walk.header().method) +
             ", which the installer does not read";
    case Status::kNoMemory:
      return "not enough memory for the decoder tables";
    case Status::kCreateFailed:
      return "cannot be created: " + host;
    case Status::kWriteFailed:
      return "cannot be written: " + host;
    case Status::kNameRefused:
      return "its name leads out of the target folder";
    case Status::kSeekFailed:
      return "cannot seek in the archive";
    case Status::kOpenFailed:
    case Status::kOk:
      break;
  }
  return unpack::StatusName(status);
}

std::string DosDate(std::uint16_t date) {
  const dos::DateTime t = dos::UnpackStamp({0, date});
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.year, t.month, t.day);
  return text;
}

std::string DosTime(std::uint16_t time) {
  const dos::DateTime t = dos::UnpackStamp({time, 0});
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", t.hour, t.minute);
  return text;
}

// The space saved, as unzip and the DOS archivers show it.
std::string Ratio(std::uint64_t size, std::uint64_t compressed) {
  if (size == 0) return "0%";
  const long double saved = 100.0L * (static_cast<long double>(size) - static_cast<long double>(compressed)) /
                            static_cast<long double>(size);
  return std::to_string(static_cast<long long>(saved + (saved < 0 ? -0.5L : 0.5L))) + "%";
}

std::string ListRow(const std::string& length, const std::string& method, const std::string& size,
                    const std::string& ratio, const std::string& date, const std::string& time,
                    const std::string& crc, const std::string& name) {
  std::ostringstream row;
  row << std::right << std::setw(10) << length << "  " << std::left << std::setw(14) << method << "  "
      << std::right << std::setw(10) << size << "  " << std::setw(5) << ratio << "  " << std::left
      << std::setw(10) << date << "  " << std::setw(5) << time << "  " << std::setw(8) << crc << "  " << name;
  std::string text = row.str();
  text.erase(text.find_last_not_of(' ') + 1);
  return text + "\n";
}

std::string Hex(std::uint32_t value, int digits) {
  char text[12];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// The progress line of one member: the extractor gives about 20 blocks.
class MemberProgress final : public unpack::ExtractObserver {
 public:
  MemberProgress(ProgressLine& line, const char* verb) : line_(line), verb_(verb) {}
  void MemberStart(const LocalHeader&) override {
    blocks_ = 0;
    Show();
  }
  void ProgressBlock() override {
    ++blocks_;
    Show();
  }
  void MemberDone(const LocalHeader&) override { done_ = true; }
  void Begin(const std::string& name) {
    name_ = Shown(name);
    done_ = false;
  }
  [[nodiscard]] bool done() const { return done_; }

 private:
  // Nothing is put together for a line that is not shown: an archive of
  // thousands of small members would spend more time on it than on decoding.
  void Show() {
    if (line_.enabled()) line_.Show(std::string(verb_) + " " + name_ + " " + ProgressBar(blocks_, 20));
  }
  ProgressLine& line_;
  const char* verb_;
  std::string name_;
  std::size_t blocks_ = 0;
  bool done_ = false;
};

// Extract: each member under a temporary name in its folder, renamed onto
// its own name once its CRC matched. A member that fails leaves nothing
// behind, and a file it was to replace stays as it was.
class ExtractFiles final : public unpack::OutputFiles {
 public:
  ExtractFiles(TargetFolder& folder, const MemberProgress& progress) : folder_(folder), progress_(progress) {}
  std::unique_ptr<unpack::OutputFile> Create(const std::string& storedName) override;
  // What went wrong with the last member on the host, in words.
  [[nodiscard]] const std::string& hostError() const { return hostError_; }
  // The last member failed after some of it was written: that part is gone.
  [[nodiscard]] bool removed() const { return removed_; }

 private:
  class File;
  TargetFolder& folder_;
  const MemberProgress& progress_;
  std::string hostError_;
  bool removed_ = false;
};

class ExtractFiles::File final : public unpack::OutputFile {
 public:
  File(ExtractFiles& owner, std::unique_ptr<host::FolderMedium::StagedFile> file)
      : owner_(owner), file_(std::move(file)) {}
  ~File() override { File::Close(); }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  std::size_t Write(std::span<const std::uint8_t> data) override {
    if (closed_) return 0;
    if (!file_->Write(data)) {
      owner_.hostError_ = std::strerror(file_->hostError());
      return 0;
    }
    written_ += data.size();
    return data.size();
  }
  void SetDosTime(std::uint16_t time, std::uint16_t date) override { file_->SetDateTime(time, date); }
  void Close() override {
    if (closed_) return;
    closed_ = true;
    if (!owner_.progress_.done()) {
      owner_.removed_ = written_ > 0;
      file_.reset();  // and the temporary file with it
      return;
    }
    if (const auto status = file_->Commit(); !status.ok()) {
      owner_.hostError_ = file_->hostError() != 0 ? std::strerror(file_->hostError())
                                                  : "what stands there now is not a regular file";
    }
  }

 private:
  ExtractFiles& owner_;
  std::unique_ptr<host::FolderMedium::StagedFile> file_;
  std::uint64_t written_ = 0;
  bool closed_ = false;
};

std::unique_ptr<unpack::OutputFile> ExtractFiles::Create(const std::string& storedName) {
  removed_ = false;
  hostError_.clear();
  if (const auto refusal = TargetFolder::NameRefusal(storedName)) {
    hostError_ = *refusal;
    return nullptr;
  }
  const auto place = folder_.PlaceOf(storedName);
  if (place.ok() && place.value.standing != TargetFolder::Standing::kNothing &&
      place.value.standing != TargetFolder::Standing::kFile) {
    hostError_ = folder_.HostPath(storedName) + " is not a regular file and is not replaced";
    return nullptr;
  }
  int error = 0;
  auto staged = folder_.Stage(storedName, error);
  if (!staged.ok()) {
    hostError_ = error != 0 ? std::strerror(error) : host::DiskErrorText(staged.status);
    return nullptr;
  }
  return std::make_unique<File>(*this, std::move(staged.value));
}

// The installer takes only the members of the archive's top folder: a "\"
// or a drive in a name puts it elsewhere. A "/" is no folder to it but a
// separator it hands on to DOS.
bool InTopFolder(const std::string& name) {
  return !name.empty() && name.find_first_of("\\:") == std::string::npos;
}

// The folder part of a member's name, as the name spells it.
std::string FolderOf(const std::string& name) { return name.substr(0, name.find_last_of('/')); }

}  // namespace

int ListCommand(const PakOptions& o, PakIo io) {
  if (IsDiskOperand(o)) return ListDiskCommand(o, io);
  const std::string archive = ArchiveLabel(o);
  auto opened = OpenArchive(o, io.err);
  if (!opened) return kPakFailed;
  MemberWalk walk(*opened->input, opened->size, o.key);
  std::uint64_t size = 0;
  std::uint64_t compressed = 0;
  std::string truncated;
  bool header = false;
  while (walk.Next()) {
    if (!header) {
      io.out << ListRow("Length", "Method", "Size", "Ratio", "Date", "Time", "CRC-32", "Name")
             << ListRow("------", "------", "----", "-----", "----", "----", "------", "----");
      header = true;
    }
    const LocalHeader& h = walk.header();
    const auto length = static_cast<std::uint32_t>(h.uncompressedSize);
    const auto packed = static_cast<std::uint32_t>(h.compressedSize);
    io.out << ListRow(std::to_string(length), StoredMethodName(h.method, h.flags), std::to_string(packed),
                      Ratio(length, packed), DosDate(h.date), DosTime(h.time), Hex(h.crc32, 8),
                      Shown(h.name));
    if (o.verbose) {
      io.out << std::string(12, ' ') << MethodParameters(h.method, h.flags) << "; flags " << Hex(h.flags, 4)
             << ", version " << h.versionNeeded / 10 << "." << h.versionNeeded % 10 << ", at byte "
             << walk.headerOffset() << "\n";
    }
    size += length;
    compressed += packed;
    if (walk.truncated() && truncated.empty())
      truncated = Shown(h.name) + ": " + Truncation(walk, opened->size);
    walk.Skip();
  }
  if (header || walk.damage().empty()) {
    if (!header) io.out << ListRow("Length", "", "Size", "Ratio", "", "", "", "Name");
    io.out << ListRow("------", "", "----", "-----", "", "", "", "----")
           << ListRow(std::to_string(size), "", std::to_string(compressed), Ratio(size, compressed), "", "",
                      "", std::to_string(walk.count()) + (walk.count() == 1 ? " member" : " members"));
  }
  if (!truncated.empty()) Error(io.err, archive) << truncated << "\n";
  ReportWalkEnd(walk, *opened, o, io.err);
  return truncated.empty() && walk.damage().empty() ? kPakOk : kPakFailed;
}

int TestCommand(const PakOptions& o, PakIo io) {
  const std::string archive = ArchiveLabel(o);
  auto opened = OpenArchive(o, io.err);
  if (!opened) return kPakFailed;
  MemberWalk walk(*opened->input, opened->size, o.key);
  ProgressLine line(io.err, io.terminal && !o.quiet);
  MemberProgress progress(line, "testing");
  unpack::DiscardOutputFiles files;
  std::size_t damaged = 0;
  while (walk.Next()) {
    const LocalHeader& h = walk.header();
    progress.Begin(h.name);
    // The data is tested whatever the name: a name that leads out of the
    // folder is the installer's matter when it extracts, not damage.
    const Status status = walk.Extract(files, progress, true);
    line.Clear();
    if (status == Status::kOk) {
      if (!o.quiet) io.out << Shown(h.name) << "  CRC OK\n";
    } else {
      ++damaged;
      Error(io.err, archive) << Shown(h.name) << ": " << MemberProblem(status, walk, opened->size, {})
                             << "\n";
    }
    if (walk.truncated()) break;
  }
  ReportWalkEnd(walk, *opened, o, io.err);
  if (walk.count() == 0 && !walk.damage().empty()) return kPakFailed;
  const std::size_t members = walk.count();
  if (damaged == 0 && walk.damage().empty()) {
    io.out << "No errors detected in " << members << (members == 1 ? " member of " : " members of ")
           << archive << "\n";
    return kPakOk;
  }
  io.out << "Errors in " << archive << ": " << damaged << " of " << members
         << (members == 1 ? " member" : " members") << " damaged"
         << (walk.damage().empty() ? "" : ", and the archive cannot be read past the last of them") << "\n";
  return kPakFailed;
}

int ExtractCommand(const PakOptions& o, PakIo io) {
  if (!o.disks.empty() && !NamesArchiveOnDisk(o)) return CopyFromDiskCommand(o, io);
  const std::string archive = ArchiveLabel(o);
  std::vector<std::string> patterns(o.operands.begin() + 1, o.operands.end());
  if (patterns.empty()) patterns.emplace_back("*.*");
  std::map<std::string, std::size_t> matches;  // per pattern
  const auto selected = [&](const std::string& name) {
    if (!InTopFolder(name)) return false;
    bool any = false;
    for (const std::string& p : patterns) {
      if (unpack::NameMatchesPattern(cp437::FromUtf8(p), name, 'C', "\\")) {
        ++matches[p];
        any = true;
      }
    }
    return any;
  };
  const fs::path folder = o.dir.value_or(".");

  // First the headers alone: what exists already is refused before anything
  // is written, unless -o or -n says what to do with it.
  {
    auto opened = OpenArchive(o, io.err);
    if (!opened) return kPakFailed;
    MemberWalk walk(*opened->input, opened->size, o.key);
    TargetFolder before(folder);
    std::vector<std::string> existing;
    while (walk.Next()) {
      if (selected(walk.header().name)) {
        if (auto there = before.Existing(walk.header().name)) existing.push_back(std::move(*there));
      }
      walk.Skip();
    }
    if (walk.count() == 0 && !walk.damage().empty()) {
      ReportWalkEnd(walk, *opened, o, io.err);
      return kPakFailed;
    }
    if (!existing.empty() && !o.overwrite && !o.skipExisting) {
      for (const std::string& name : existing) io.err << "floppy-pak: " << name << " exists\n";
      io.err << "floppy-pak: nothing extracted: -o overwrites existing files, -n skips them\n";
      return kPakFailed;
    }
    matches.clear();
  }

  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!fs::is_directory(folder)) {
    io.err << "floppy-pak: " << folder.string() << ": "
           << (ec ? ec.message() : std::string("exists and is not a folder")) << "\n";
    return kPakFailed;
  }
  auto opened = OpenArchive(o, io.err);
  if (!opened) return kPakFailed;
  MemberWalk walk(*opened->input, opened->size, o.key);
  ProgressLine line(io.err, io.terminal && !o.quiet);
  MemberProgress progress(line, "extracting");
  TargetFolder target(folder);
  ExtractFiles files(target, progress);
  std::size_t extracted = 0;
  std::size_t failed = 0;
  while (walk.Next()) {
    const LocalHeader& h = walk.header();
    if (!selected(h.name)) {
      if (!InTopFolder(h.name) && !o.quiet) {
        io.out << Shown(h.name) << "  skipped: in a folder, which the installer never extracts\n";
      }
      walk.Skip();
      continue;
    }
    auto refusal = TargetFolder::NameRefusal(h.name);
    if (!refusal && target.PlaceOf(h.name).status.error == host::kPathNotFound) {
      refusal =
          "no folder " + Shown(FolderOf(h.name)) +
          " to put it in (a symbolic link is none to DOS); the installer stops at it with \"Datei Fehler\"";
    }
    if (refusal) {
      ++failed;
      Error(io.err, archive) << Shown(h.name) << ": not extracted: " << *refusal << "\n";
      walk.Skip();
      continue;
    }
    if (o.skipExisting && target.Existing(h.name)) {
      if (!o.quiet) io.out << Shown(h.name) << "  skipped: exists\n";
      walk.Skip();
      continue;
    }
    const std::string hostName = target.HostPath(h.name);
    progress.Begin(h.name);
    const Status status = walk.Extract(files, progress, false);
    line.Clear();
    if (status == Status::kOk && files.hostError().empty()) {
      ++extracted;
      if (!o.quiet) {
        io.out << Shown(h.name) << "  extracted"
               << (hostName == dos::HostSpelling(h.name) ? "" : " as " + hostName) << ", CRC OK\n";
      }
      continue;
    }
    ++failed;
    const std::string problem = status == Status::kOk
                                    ? "cannot be renamed into place: " + files.hostError()
                                    : MemberProblem(status, walk, opened->size, files.hostError());
    Error(io.err, archive) << Shown(h.name) << ": " << problem
                           << (files.removed() ? "; the incomplete file was removed" : "; not extracted")
                           << "\n";
    // Nothing more can be written after a full disk; a damaged member may be
    // followed by good ones.
    if (status == Status::kWriteFailed || walk.truncated()) break;
  }
  ReportWalkEnd(walk, *opened, o, io.err);
  bool unmatched = false;
  for (const std::string& p : patterns) {
    if (o.operands.size() > 1 && matches[p] == 0) {
      Error(io.err, archive) << "no member matches " << p << "\n";
      unmatched = true;
    }
  }
  if (!o.quiet) {
    io.out << "Extracted " << extracted << (extracted == 1 ? " member" : " members") << " into "
           << folder.string() << (failed == 0 ? "" : ", " + std::to_string(failed) + " failed") << "\n";
  }
  return failed == 0 && !unmatched && walk.damage().empty() ? kPakOk : kPakFailed;
}

}  // namespace fi::tools
