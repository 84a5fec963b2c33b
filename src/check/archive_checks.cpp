/*
 * Finds the archives of the P lines on the given disks, decodes them in memory to test them, and
 * reports what would go wrong when the installer unpacks them. Named reads an archive once and
 * keeps the result; CheckReadable and CheckMembers turn such a result into findings. Named also
 * collects the member names that HoldMember searches, so HoldMember knows only archives already
 * asked for.
 */
#include "check/archive_checks.hpp"

#include <algorithm>
#include <span>

#include "dos/cp437.hpp"
#include "dos/names.hpp"
#include "dos/upper_case.hpp"
#include "host/disk_media.hpp"
#include "unpack/host_streams.hpp"
#include "unpack/name_match.hpp"
#include "unpack/pak_reader.hpp"

namespace fi::check {

namespace {

// The members the archive reader decodes, as it meets them.
class Decoded final : public unpack::ExtractObserver {
 public:
  void MemberStart(const unpack::LocalHeader& header) override {
    // The header's size is signed; a negative one, as damage can produce, counts as 0.
    members.emplace_back(header.name, static_cast<std::uint32_t>(std::max(header.uncompressedSize, 0)));
  }
  void ProgressBlock() override {}
  void MemberDone(const unpack::LocalHeader& /*header*/) override {}
  std::vector<std::pair<std::string, std::uint32_t>> members;
};

}  // namespace

const Archive& Archives::Named(const std::string& dosName, std::optional<std::size_t> disk) {
  const auto& found = disks_.Find(dosName, kOpenReaches);
  const auto on = std::find_if(found.begin(), found.end(),
                               [&](const DiskFiles::Found& f) { return !disk || f.disk == *disk; });
  const auto key = std::make_pair(dosName, on == found.end() ? std::size_t{0} : on->disk);
  const auto known = archives_.find(key);
  if (known != archives_.end()) return known->second;
  // The entry is made before reading, so an unreadable archive is remembered too. References into
  // a std::map stay valid when other entries are added, so callers may keep the result.
  Archive& archive = archives_[key];
  if (on == found.end()) return archive;
  archive.where = *on;
  archive.key = disks_.Name(archive.where->disk) + ":";
  // Path parts are joined with a backslash, except directly after the disk's colon: SRC and
  // DATEN.PAK on a disk named disk1 give disk1:SRC\DATEN.PAK.
  for (const auto& part : archive.where->path) archive.key += (archive.key.back() == ':' ? "" : "\\") + part;
  std::vector<std::uint8_t> bytes;
  if (const auto status = disks_.Read(archive.where->disk, archive.where->path, bytes); !status.ok()) {
    archive.unreadable = status;
    return archive;
  }
  unpack::MemoryArchiveInput input(bytes);
  std::vector<std::uint8_t> in(unpack::kIoBufferSize);
  std::vector<std::uint8_t> out(unpack::kIoBufferSize);
  const unpack::IoBuffers buffers{std::span<std::uint8_t, unpack::kIoBufferSize>(in.data(), in.size()),
                                  std::span<std::uint8_t, unpack::kIoBufferSize>(out.data(), out.size())};
  unpack::DiscardOutputFiles files;
  unpack::HeapTableMemory memory;
  // Every member is decoded to test it, but for names the reader refuses
  // before it decodes anything: those are the members' own findings.
  Decoded decoded;
  // The filter notes each name it is asked about, also the refused ones, so members can hold more
  // names than decoded. The output is thrown away; what counts is the status the walk ends with.
  archive.status =
      unpack::WalkArchive(input, key_, buffers, files, memory, decoded, [&](const std::string& name) {
        archive.members.push_back(name);
        return !unpack::LeavesCurrentDirectory(name);
      });
  // Has to be read before the move below empties the list.
  archive.lastDecoded = decoded.members.empty() ? std::string() : decoded.members.back().first;
  archive.decoded = std::move(decoded.members);
  for (const auto& name : archive.members) memberNames_.push_back(dos::UpperDos(name));
  return archive;
}

void Archives::CheckReadable(std::size_t line, std::size_t column, const std::string& dosName,
                             const Archive& archive) {
  // Keyed by disk and path, so two lines or spellings that lead to the same archive give one
  // finding. An archive found on no disk has neither a read error nor a bad status and yields
  // nothing here.
  if (!damageReported_.insert(archive.key).second) return;
  const std::string where = " (" + cp437::ToUtf8(archive.key) + ")";
  if (archive.unreadable) {
    findings_.Error(line, column,
                    "the archive " + Quote(dosName) + where +
                        " cannot be read: " + host::DiskErrorText(*archive.unreadable));
  } else if (archive.status != unpack::Status::kOk) {
    std::string text =
        "the archive " + Quote(dosName) + where + " is damaged: " + unpack::StatusName(archive.status);
    if (!archive.lastDecoded.empty()) text += " at member " + Quote(archive.lastDecoded);
    findings_.Error(line, column, text);
  }
}

// What the installer makes of each member of an archive that a P line
// unpacks into the current folder.
void Archives::CheckMembers(std::size_t line, std::size_t column, const std::string& dosName,
                            const Archive& archive, const WalkState& state) {
  // The order follows the installer: a member its name test skips never reaches creation, so the
  // later tests must not judge it. Each finding up to the device name ends the member's checks;
  // the shortened name does not, because the folder part can still be wrong.
  for (const std::string& member : archive.members) {
    const std::string of = "the member " + Quote(member) + " of " + Quote(dosName);
    // The installer asks the name test with its own current folder, which
    // the member's folder part then has to equal; a drive or "\" part never does.
    if (!unpack::NameMatchesPattern("*.*", member, 'C', "\\")) {
      findings_.Warning(
          line, column,
          of + " is never unpacked: the installer takes only names without a drive or \"\\\" folder part");
      continue;
    }
    if (unpack::LeavesCurrentDirectory(member)) {
      findings_.Error(
          line, column,
          of + " leaves the folder it is unpacked into (a leading \"\\\" or \"/\", a drive or \"..\"): "
               "the "
               "installer refuses it and stops with \"Datei Fehler\"");
      continue;
    }
    const auto split = dos::Path::Parse(member);
    // A stored name such as SUB/ ends in its separator and leaves no last name.
    if (!split || split->Name().empty()) {
      findings_.Error(
          line, column,
          of + " is a folder entry, not a file; the installer cannot create it and stops with \"Datei "
               "Fehler\"");
      continue;
    }
    const std::string last(split->Name());
    const auto name = dos::CanonicalDosName(last);
    if (!name) {
      findings_.Error(
          line, column,
          of + " has a name DOS refuses; the installer cannot create it and stops with \"Datei Fehler\"");
      continue;
    }
    if (dos::IsDeviceName(*name)) {
      findings_.Error(
          line, column,
          of + " has the name of a DOS device; the installer makes no file of it and stops with \"Datei "
               "Fehler\"");
      continue;
    }
    if (*name != last) {
      findings_.Warning(line, column,
                        of + " is created as " + Quote(dos::UpperDos(*name)) +
                            ": DOS keeps 8 characters of a name and 3 of its extension");
    }
    if (split->components.size() == 1 && !split->absolute && !split->drive) continue;
    // Without its last component SUB/X.DAT leaves SUB, which Locate places relative to the folder
    // the walk is in: inside SPIEL it becomes SPIEL\SUB.
    dos::Path folder = *split;
    folder.components.pop_back();
    const auto [place, at] = Locate(state, folder);
    if (place == Place::kNoDosName) {
      findings_.Error(
          line, column,
          of + " has a folder part DOS refuses; the installer cannot create it and stops with \"Datei "
               "Fehler\"");
    } else if (place == Place::kInside && state.made.count(at) == 0) {
      findings_.Error(
          line, column,
          of + " goes into the folder " + Quote(FolderText(at)) +
              " of the target directory, which no %M line before it makes; the installer stops with "
              "\"Datei Fehler\"");
    }
  }
}

bool Archives::HoldMember(std::string_view dosName) const {
  // Both sides are in DOS upper case, so the spelling in the script does not matter.
  return std::find(memberNames_.begin(), memberNames_.end(), dos::UpperDos(dosName)) != memberNames_.end();
}

}  // namespace fi::check
