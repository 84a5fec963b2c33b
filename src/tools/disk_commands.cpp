// floppy-pak list DISK and extract --disk DISK DOSPATH...: the files of a
// distribution disk as DOS shows them, and copies of them.
#include <sys/stat.h>

#include <cstring>
#include <iomanip>
#include <ostream>
#include <sstream>

#include "dos/cp437.hpp"
#include "dos/dates.hpp"
#include "dos/paths.hpp"
#include "host/disk_media.hpp"
#include "host/media.hpp"
#include "tools/archive_probe.hpp"
#include "tools/commands.hpp"
#include "tools/target_folder.hpp"

namespace fi::tools {

namespace {

namespace fs = std::filesystem;

// Names on a disk are CP437, one byte per character; they are converted only for output, while
// lookups and comparisons keep the CP437 form.
std::string Shown(const std::string& cp437) { return cp437::ToUtf8(cp437); }

// An empty path gives "\", the root; the parts A and B give "\A\B". The copy command also passes
// whole file paths through it for its messages.
std::string DirectoryText(const host::MediumPath& directory) {
  std::string text = "\\";
  for (std::size_t i = 0; i < directory.size(); ++i) text += (i > 0 ? "\\" : "") + directory[i];
  return Shown(text);
}

// One line of a listing as DOS's DIR shows it: the name in its two columns,
// the size or <DIR>, the date and time of the entry, its attributes.
std::string EntryLine(const host::MediumEntry& e) {
  const auto dot = e.name.find('.');
  const std::string stem = e.name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : e.name.substr(dot + 1);
  std::ostringstream line;
  // The padding is counted on the CP437 bytes, since a converted character can take several bytes
  // but still fills one column. README.TXT gets 3 spaces after the stem and 1 after the extension,
  // so the size field starts after 13 columns. The min calls keep the unsigned subtraction from
  // wrapping on longer names.
  line << Shown(stem) << std::string(9 - std::min<std::size_t>(stem.size(), 8), ' ') << Shown(ext)
       << std::string(4 - std::min<std::size_t>(ext.size(), 3), ' ');
  if (e.directory()) {
    line << std::left << std::setw(10) << "<DIR>";
  } else {
    line << std::right << std::setw(10) << e.size;
  }
  const dos::DateTime t = dos::UnpackStamp({e.time, e.date});
  char when[32];
  std::snprintf(when, sizeof when, "  %04d-%02d-%02d %02d:%02d  ", t.year, t.month, t.day, t.hour, t.minute);
  line << when;
  // One place per attribute in fixed order, a dash where it is not set: a read-only file with the
  // archive bit shows as R--A-.
  for (const auto& [bit, letter] : {std::pair{host::kAttrReadOnly, 'R'}, std::pair{host::kAttrHidden, 'H'},
                                    std::pair{host::kAttrSystem, 'S'}, std::pair{host::kAttrArchive, 'A'},
                                    std::pair{host::kAttrDirectory, 'D'}})
    line << ((e.attribute & bit) != 0 ? letter : '-');
  return line.str();
}

// Summed over one disk's whole recursion; ListDiskCommand starts a new one for each disk.
struct Totals {
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
};

// The directory's lines, then (with -r) each subdirectory's; false with a
// message on a disk error.
bool ListDirectory(host::Medium& disk, const host::MediumPath& directory, bool recursive, Totals& totals,
                   PakIo io, const std::string& label) {
  const auto listed = disk.List(directory);
  if (!listed.ok()) {
    io.err << "floppy-pak: " << label << ":" << DirectoryText(directory) << ": "
           << host::DiskErrorText(listed.status) << "\n";
    return false;
  }
  io.out << " Directory of " << label << ":" << DirectoryText(directory) << "\n\n";
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
  for (const auto& e : listed.value) {
    io.out << EntryLine(e) << "\n";
    if (!e.directory()) {
      ++files;
      bytes += e.size;
    }
  }
  // Counts this directory alone; what lies in subdirectories reaches only the totals.
  io.out << std::setw(10) << files << (files == 1 ? " file, " : " files, ") << bytes << " bytes\n\n";
  totals.files += files;
  totals.bytes += bytes;
  bool ok = true;
  if (recursive) {
    // A second pass over the same listing, so a directory's own lines and sum are complete before
    // the first subdirectory's heading.
    for (const auto& e : listed.value) {
      if (!e.directory()) continue;
      host::MediumPath below = directory;
      below.push_back(e.name);
      // The call stands left of && so that an earlier failure does not keep the remaining
      // subdirectories from being listed.
      ok = ListDirectory(disk, below, recursive, totals, io, label) && ok;
    }
  }
  return ok;
}

// The directory and the name or pattern of a DOS path on a disk.
struct DiskPattern {
  host::MediumPath directory;
  std::string pattern;
};
// Splits at the last slash of either kind: docs\*.txt becomes the directory docs and the pattern
// *.TXT. A path that ends in a slash, or holds a colon as a drive letter would, gives nullopt.
std::optional<DiskPattern> PatternOf(const std::string& utf8) {
  const std::string dosPath = cp437::FromUtf8(utf8);
  const auto cut = dosPath.find_last_of("\\/");
  DiskPattern p;
  p.pattern = dos::UpperDos(cut == std::string::npos ? dosPath : dosPath.substr(cut + 1));
  if (p.pattern.empty() || dosPath.find(':') != std::string::npos) return std::nullopt;
  // Without a slash, or with the only one in front as in \README.TXT, the directory stays empty,
  // which means the root.
  if (cut != std::string::npos && cut > 0) {
    auto directory = host::DiskPathOf(dosPath.substr(0, cut));
    if (!directory) return std::nullopt;
    p.directory = std::move(*directory);
  }
  return p;
}

bool HasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// Copies one file off the disk into the folder, whole or not at all.
std::string CopyFile(host::Medium& disk, const host::MediumPath& path, const host::MediumEntry& entry,
                     TargetFolder& target) {
  // Returns an empty string on success, otherwise the reason for the message. The source is opened
  // before anything is staged, so a file the disk cannot open never touches the target folder.
  auto file = disk.Open(path, host::OpenMode::kRead);
  if (!file.ok()) return host::DiskErrorText(file.status);
  const std::string name = entry.name;
  int hostError = 0;
  auto staged = target.Stage(name, hostError);
  // A host error number, when there is one, says more than the disk status; zero means that the
  // status alone holds the reason.
  if (!staged.ok()) return hostError != 0 ? std::strerror(hostError) : host::DiskErrorText(staged.status);
  std::vector<std::uint8_t> block(1U << 16);
  std::uint64_t at = 0;
  // Reads until a read returns 0 bytes and advances by what was really read, so short reads do no
  // harm. An empty file ends the loop at once and is still committed. Each return from inside the
  // loop leaves the staged copy uncommitted.
  for (;;) {
    const auto got = file.value->ReadAt(at, block);
    if (!got.ok()) return host::DiskErrorText(got.status);
    if (got.value == 0) break;
    if (!staged.value->Write(std::span(block).first(got.value)))
      return std::strerror(staged.value->hostError());
    at += got.value;
  }
  // The entry's date and time are handed over while the copy is still staged, ahead of Commit.
  staged.value->SetDateTime(entry.time, entry.date);
  if (const auto status = staged.value->Commit(); !status.ok())
    return staged.value->hostError() != 0 ? std::strerror(staged.value->hostError())
                                          : "what stands there now is not a regular file";
  return {};
}

}  // namespace

// True only for a single operand without --disk or --plain. Folders and drives count by their kind
// alone; a file must also look like a disk and have no reason against opening it as one.
bool IsDiskOperand(const PakOptions& o) {
  if (!o.disks.empty() || o.plain || o.operands.size() != 1) return false;
  const fs::path path = o.operands[0];
  switch (host::KindOfPath(path)) {
    case host::MediumKind::kFolder:
    case host::MediumKind::kDevice:
      return true;
    case host::MediumKind::kFile:
      // A ZIP that holds no images is an archive unpacked by mistake
      // without --plain, which the archive listing says.
      return host::IsDiskFile(path) && host::WhyNoMedium(path).empty();
    default:
      return false;
  }
}

// Needs at least one --disk value. A name with wildcards means copying. Otherwise the first disk
// on which the path opens decides, by the start of that file probed under the key in use.
bool NamesArchiveOnDisk(const PakOptions& o) {
  if (o.operands.empty() || HasWildcard(o.operands[0])) return false;
  std::string why;
  auto disks = host::OpenDisks(o.disks[0], why);
  const auto path = host::DiskPathOf(cp437::FromUtf8(o.operands[0]));
  if (disks.empty() || !path) return true;  // the archive commands say what is wrong
  for (auto& disk : disks) {
    auto input = host::DiskArchiveInput::Open(*disk.medium, *path);
    if (!input.ok()) continue;
    std::vector<std::uint8_t> first(64);
    // Cut to what was read, so a file shorter than 64 bytes is not probed with padding zeros.
    first.resize(input.value->Read(first));
    const ArchiveStart start = ProbeArchiveStart(first, o.key);
    return start == ArchiveStart::kArchive || start == ArchiveStart::kNoMembers;
  }
  // The path opened on none of the disks: answered like an unusable disk or path above.
  return true;
}

// One operand can hold several disks, as a ZIP of images does. A disk that fails is reported and
// the next one is still listed, but one failure is enough for exit code 1.
int ListDiskCommand(const PakOptions& o, PakIo io) {
  const std::string& given = o.operands[0];
  std::string why;
  auto disks = host::OpenDisks(given, why);
  if (disks.empty()) {
    io.err << "floppy-pak: " << given << ": " << why << "\n";
    return kPakFailed;
  }
  bool ok = true;
  for (std::size_t d = 0; d < disks.size(); ++d) {
    host::Medium& disk = *disks[d].medium;
    // A disk from within a ZIP is labelled with the ZIP and its member, parted by a colon.
    const std::string label = disks[d].member.empty() ? given : given + ":" + disks[d].member;
    if (disks.size() > 1) io.out << "Disk " << d + 1 << " of " << disks.size() << ": " << label << "\n";
    if (const auto present = disk.Present(); !present.ok()) {
      io.err << "floppy-pak: " << label << ": " << host::DiskErrorText(present) << "\n";
      ok = false;
      continue;
    }
    Totals totals;
    ok = ListDirectory(disk, {}, o.recursive, totals, io, label) && ok;
    const auto free = disk.FreeBytes();
    if (o.recursive) io.out << "Total: " << totals.files << " files, " << totals.bytes << " bytes\n";
    if (free.ok()) io.out << free.value << " bytes free\n";
    if (d + 1 < disks.size()) io.out << "\n";
  }
  return ok ? kPakOk : kPakFailed;
}

// Works in three passes: resolve every operand to files, look for names already in the folder,
// then copy. A bad operand or a failed copy does not stop the others, but makes the exit code 1.
int CopyFromDiskCommand(const PakOptions& o, PakIo io) {
  const std::string& given = o.disks[0];
  std::string why;
  auto disks = host::OpenDisks(given, why);
  if (disks.empty()) {
    io.err << "floppy-pak: " << given << ": " << why << "\n";
    return kPakFailed;
  }
  const fs::path folder = o.dir.value_or(".");
  std::error_code ec;
  fs::create_directories(folder, ec);
  // Whether the folder is there now decides, not the result of create_directories, which is also
  // false for a folder that existed before.
  if (!fs::is_directory(folder)) {
    io.err << "floppy-pak: " << folder.string() << ": "
           << (ec ? ec.message() : std::string("exists and is not a folder")) << "\n";
    return kPakFailed;
  }
  TargetFolder target(folder);
  // What each operand names, on the first disk that has any of it.
  struct Copy {
    // Points into a medium owned by `disks`, which must therefore outlive the list of copies.
    host::Medium* disk;
    host::MediumPath path;
    host::MediumEntry entry;
  };
  std::vector<Copy> copies;
  bool failed = false;
  for (const std::string& operand : o.operands) {
    const auto pattern = PatternOf(operand);
    if (!pattern) {
      io.err << "floppy-pak: " << given << ":" << operand << ": no DOS path of a file on the disk\n";
      failed = true;
      continue;
    }
    bool any = false;
    for (auto& disk : disks) {
      if (!disk.medium->Present().ok()) continue;
      const auto listed = disk.medium->List(pattern->directory);
      if (!listed.ok()) continue;
      for (const auto& e : listed.value) {
        // Subdirectories are passed over even when the pattern matches them, so * copies only the
        // files of the one directory.
        if (e.directory() || !dos::MatchesFindPattern(pattern->pattern, e.name)) continue;
        host::MediumPath path = pattern->directory;
        path.push_back(e.name);
        copies.push_back({disk.medium.get(), std::move(path), e});
        any = true;
      }
      // If *.TXT matches on disks 1 and 2, only disk 1's files are taken. The search starts again
      // at the first disk for the next operand.
      if (any) break;
    }
    if (!any) {
      io.err << "floppy-pak: " << given << ":" << operand << ": no such file on the disk\n";
      failed = true;
    }
  }
  // What exists already is refused before anything is written, unless -o
  // or -n says what to do with it.
  std::vector<std::string> existing;
  // Copies go into the folder under their bare names, without the directory they had on the disk,
  // so the name alone is looked up.
  for (const auto& c : copies) {
    if (auto there = target.Existing(c.entry.name)) existing.push_back(std::move(*there));
  }
  if (!existing.empty() && !o.overwrite && !o.skipExisting) {
    for (const std::string& name : existing) io.err << "floppy-pak: " << name << " exists\n";
    io.err << "floppy-pak: nothing copied: -o overwrites existing files, -n skips them\n";
    return kPakFailed;
  }
  std::size_t copied = 0;
  for (const auto& c : copies) {
    const std::string name = Shown(c.entry.name);
    // A name the folder refuses costs only that file; the remaining copies go on.
    if (const auto refusal = TargetFolder::NameRefusal(c.entry.name)) {
      io.err << "floppy-pak: " << given << ":" << DirectoryText(c.path) << ": not copied: " << *refusal
             << "\n";
      failed = true;
      continue;
    }
    // Looked up again for each copy, so with -n a file written earlier in this loop is also left
    // alone.
    if (o.skipExisting && target.Existing(c.entry.name)) {
      if (!o.quiet) io.out << name << "  skipped: exists\n";
      continue;
    }
    const std::string problem = CopyFile(*c.disk, c.path, c.entry, target);
    if (!problem.empty()) {
      io.err << "floppy-pak: " << given << ":" << DirectoryText(c.path) << ": " << problem
             << "; not copied\n";
      failed = true;
      continue;
    }
    ++copied;
    if (!o.quiet) io.out << name << "  copied to " << target.ShownPath(c.entry.name) << "\n";
  }
  if (!o.quiet) {
    io.out << "Copied " << copied << (copied == 1 ? " file" : " files") << " into " << folder.string()
           << "\n";
  }
  return failed ? kPakFailed : kPakOk;
}

}  // namespace fi::tools
