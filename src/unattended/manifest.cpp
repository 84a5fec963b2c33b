/*
 * Turns a Manifest into tab-separated text and back, and judges what was read. ManifestText and
 * the lines appended during a run, RecordLine and GoneLine, share one format; ParseManifest
 * replays the lines in order, so a later one can change or remove the record of an earlier one.
 * RecordKey decides which records count as the same. ParseManifest looks at the form of the lines,
 * while ManifestProblem checks the names and host paths, and so has to be asked before the records
 * are relied on.
 */
#include "unattended/manifest.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "dos/cp437.hpp"
#include "dos/names.hpp"
#include "dos/paths.hpp"
#include "dos/upper_case.hpp"

namespace fi::unattended {

namespace {

namespace fs = std::filesystem;

// Bytes from 0x80 up stay as they are, which keeps UTF-8 readable. The unsigned copy is needed for
// that: where char is signed, such a byte is negative and would pass for a control byte.
std::string Escape(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (byte < 0x20 || byte == 0x7F) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", byte);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

// Takes back what Escape wrote. A backslash at the end, an unknown letter or an incomplete \x
// gives nullopt rather than a path other than the one meant.
std::optional<std::string> Unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\':
        out += '\\';
        break;
      case 't':
        out += '\t';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 'x': {
        // i is on the x, so the digits are at i + 1 and i + 2: in "a\x1f", five characters, i is 2
        // and 4 is still inside.
        if (i + 2 >= text.size()) return std::nullopt;
        const std::string hex(text.substr(i + 1, 2));
        // stoi alone would take "+1" or " 1", stop early in "1g" and throw on "zz".
        if (hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return std::nullopt;
        out += static_cast<char>(std::stoi(hex, nullptr, 16));
        i += 2;
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return out;
}

// An empty line still gives one empty field, so there is always a first one. The views point into
// the caller's text and last only as long as it does.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const auto tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

// "C:\A\B" (UTF-8) as its drive and code page 437 components; nullopt for
// anything not written as DosPathText writes a path from the root of a
// drive. "/" is a character here, so a name that holds one is refused as no
// DOS name with the other names DOS refuses.
std::optional<dos::Path> ManifestPath(std::string_view text) {
  const std::string bytes = cp437::FromUtf8(text);
  dos::Path path = dos::Path::ParseBackslashes(bytes);
  if (!path.drive || !path.absolute || path.trailingSeparator || path.Text() != bytes) return std::nullopt;
  return path;
}

// Takes no sign or space, and hexadecimal letters only in lower case, as RecordLine writes them.
// "1f" in base 16 is 1, then 1 * 16 + 15 = 31; in base 10 the f gives nullopt.
std::optional<std::uint64_t> Number(std::string_view text, int base) {
  if (text.empty() || text.size() > 20) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (digit < 0) return std::nullopt;
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
  }
  return value;
}

}  // namespace

const ManifestRecord* StartFileOf(const Manifest& manifest) {
  const auto named = [](const ManifestRecord& r, std::string_view name) {
    return r.kind == ManifestRecord::Kind::kFile && !r.components.empty() &&
           dos::UpperDos(r.components.back()) == name;
  };
  // Searched from the end, so the CONFIG.DAT recorded last decides the folder. named has made sure
  // that its components are not empty, which end() - 1 below relies on.
  const auto config = std::find_if(manifest.records.rbegin(), manifest.records.rend(),
                                   [&](const ManifestRecord& r) { return named(r, "CONFIG.DAT"); });
  if (config == manifest.records.rend()) return nullptr;
  const auto folder =
      dos::Path::Root(config->drive, {config->components.begin(), config->components.end() - 1});
  // Goes from CONFIG.DAT towards the first record, so a batch file recorded after it is passed
  // over: of C:\SPIEL\SPIEL.BAT, C:\SPIEL\CONFIG.DAT and C:\START.BAT, in this order, the result
  // is SPIEL.BAT.
  for (auto r = config; r != manifest.records.rend(); ++r) {
    if (r->kind != ManifestRecord::Kind::kFile || r->components.empty()) continue;
    const std::string name = dos::UpperDos(r->components.back());
    // The length is tested first, since size() - 4 would wrap around for a shorter name and substr
    // would throw.
    if (name.size() < 4 || name.substr(name.size() - 4) != ".BAT") continue;
    if (dos::Path::Root(r->drive, {r->components.begin(), r->components.end() - 1}).SameAs(folder))
      return &*r;
  }
  return nullptr;
}

bool IsManifestOf(const Manifest& manifest, std::uint8_t drive, const std::vector<std::string>& target) {
  return dos::Path::Root(manifest.targetDrive, manifest.target).SameAs(dos::Path::Root(drive, target));
}

// The letter in front keeps a file and a directory of the same path apart.
std::string RecordKey(const ManifestRecord& record) {
  return (record.kind == ManifestRecord::Kind::kFile ? "f" : "d") +
         dos::UpperDos(dos::Path::Root(record.drive, record.components).Text());
}

std::string DosPathText(std::uint8_t drive, const std::vector<std::string>& components) {
  return cp437::ToUtf8(dos::Path::Root(drive, components).Text());
}

// ParseManifest insists on the same shape: three fields for a directory, six for a file, and a CRC
// of exactly eight digits, hence the leading zeros.
std::string RecordLine(const ManifestRecord& r) {
  const std::string where = DosPathText(r.drive, r.components) + "\t" + Escape(r.hostPath);
  if (r.kind == ManifestRecord::Kind::kDirectory) return "dir\t" + where + "\n";
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08x", r.crc);
  return "file\t" + where + "\t" + std::to_string(r.size) + "\t" + crc + "\t" +
         (r.replaced ? "replaced" : "new") + "\n";
}

std::string GoneLine(std::uint8_t drive, const std::vector<std::string>& components) {
  return "gone\t" + DosPathText(drive, components) + "\n";
}

// The header has to come first, as ParseManifest takes it only there. The records keep their
// order, which StartFileOf depends on.
std::string ManifestText(const Manifest& manifest) {
  std::string text = std::string(kManifestHeader) + "\n";
  for (const auto& [drive, folder] : manifest.driveFolders)
    text += "drive\t" + std::string(1, static_cast<char>('A' + drive)) + "\t" + Escape(folder) + "\n";
  text += "target\t" + DosPathText(manifest.targetDrive, manifest.target) + "\n";
  // Answer lines as an answer file has them (AnswerLineText), which hold no
  // control character: one escaping for both.
  for (const auto& answer : manifest.answers) text += "answer\t" + answer + "\n";
  for (const auto& r : manifest.records) text += RecordLine(r);
  return text;
}

bool IsManifestText(std::string_view text) { return text.substr(0, text.find('\n')) == kManifestHeader; }

ParsedManifest ParseManifest(std::string_view text) {
  ParsedManifest parsed;
  Manifest& m = parsed.manifest;
  // What was read so far is returned along with the message, so a caller must look at error before
  // using the manifest.
  auto fail = [&](std::size_t line, const std::string& why) {
    parsed.error = "line " + std::to_string(line) + ": " + why;
    return parsed;
  };
  std::size_t number = 0;
  bool target = false;
  std::map<std::string, std::size_t> at;  // RecordKey -> index in m.records
  while (!text.empty()) {
    const auto end = text.find('\n');
    // A line the installation was still appending when it ended is not one.
    if (end == std::string_view::npos && number > 0) break;
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    if (number == 1) {
      if (line != kManifestHeader) return fail(1, "not a manifest of floppy-install");
      continue;
    }
    if (line.empty() || line.front() == '#') continue;
    const auto f = Fields(line);
    const std::string_view kind = f[0];
    // The field count is part of each test: a known kind with too few or too many fields falls
    // through to the last branch and is refused.
    if (kind == "drive" && f.size() == 3 && f[1].size() == 1 && f[1][0] >= 'A' && f[1][0] <= 'Z') {
      const auto folder = Unescape(f[2]);
      if (!folder || folder->empty()) return fail(number, "a drive without its host folder");
      m.driveFolders[static_cast<std::uint8_t>(f[1][0] - 'A')] = *folder;
    } else if (kind == "target" && f.size() == 2) {
      const auto path = ManifestPath(f[1]);
      if (!path) return fail(number, "the target is no DOS path from the root of a drive");
      m.targetDrive = *path->drive;
      m.target = path->components;
      target = true;
    } else if (kind == "answer" && f.size() == 2) {
      m.answers.emplace_back(f[1]);
    } else if (kind == "gone" && f.size() == 2) {
      const auto path = ManifestPath(f[1]);
      if (!path || path->components.empty()) return fail(number, "no DOS path of a file");
      ManifestRecord gone;
      gone.drive = *path->drive;
      gone.components = path->components;
      // The key is that of a file, the default kind, so this removes no directory; a path without
      // a record is passed over.
      if (const auto found = at.find(RecordKey(gone)); found != at.end()) {
        const std::size_t removed = found->second;
        m.records.erase(m.records.begin() + static_cast<std::ptrdiff_t>(removed));
        at.erase(found);
        // Erasing moves the later records down by one. With three records and 1 removed, index 2
        // must become 1, or a later line for that path would miss its record.
        for (auto& [key, index] : at) {
          if (index > removed) --index;
        }
      }
    } else if ((kind == "dir" && f.size() == 3) || (kind == "file" && f.size() == 6)) {
      ManifestRecord r;
      r.kind = kind == "dir" ? ManifestRecord::Kind::kDirectory : ManifestRecord::Kind::kFile;
      const auto path = ManifestPath(f[1]);
      const auto host = Unescape(f[2]);
      if (!path || path->components.empty()) return fail(number, "no DOS path of a file or directory");
      if (!host) return fail(number, "a host path that is badly escaped");
      r.drive = *path->drive;
      r.components = path->components;
      r.hostPath = *host;
      if (r.kind == ManifestRecord::Kind::kFile) {
        const auto size = Number(f[3], 10);
        const auto crc = Number(f[4], 16);
        if (!size || !crc || f[4].size() != 8 || (f[5] != "new" && f[5] != "replaced"))
          return fail(number, "a file without its size, CRC-32 and new or replaced");
        r.size = *size;
        r.crc = static_cast<std::uint32_t>(*crc);
        r.replaced = f[5] == "replaced";
      }
      // A later line for the same path tells how it is now.
      const auto [earlier, fresh] = at.emplace(RecordKey(r), m.records.size());
      // emplace leaves an index that is already there alone, so a path seen before gets its new
      // record at its old place in the order; one that was gone in between goes to the end.
      if (fresh) {
        m.records.push_back(std::move(r));
      } else {
        m.records[earlier->second] = std::move(r);
      }
    } else {
      return fail(number, "\"" + std::string(kind) + "\" is no record of a manifest");
    }
  }
  if (number == 0) return fail(1, "not a manifest of floppy-install");
  if (!target) return fail(number, "the manifest names no target");
  return parsed;
}

std::string ManifestProblem(const Manifest& manifest) {
  auto named = [](const std::vector<std::string>& components) {
    for (const auto& c : components) {
      if (!dos::IsValid83(c)) return false;
    }
    return true;
  };
  if (!named(manifest.target)) return DosPathText(manifest.targetDrive, manifest.target) + " is no DOS path";
  if (!manifest.driveFolders.contains(manifest.targetDrive))
    return "the target's drive " + DosPathText(manifest.targetDrive, {}) + " has no host folder";
  for (const auto& r : manifest.records) {
    const std::string shown = DosPathText(r.drive, r.components);
    if (!named(r.components)) return shown + " is no DOS path from the root of its drive";
    const auto folder = manifest.driveFolders.find(r.drive);
    if (folder == manifest.driveFolders.end())
      return shown + " is on a drive the manifest has no host folder for";
    // The host path must be the drive's folder and the same names below it.
    const fs::path root = fs::path(folder->second).lexically_normal();
    // Resolves "." and ".." in the text alone, without asking the disk: /c/X/../A.TXT becomes
    // /c/A.TXT, whose single name below /c cannot match the two of C:\X\A.TXT.
    const fs::path host = fs::path(r.hostPath).lexically_normal();
    const fs::path below = host.lexically_relative(root);
    std::vector<std::string> names;
    for (const auto& part : below) names.push_back(part.string());
    // below is empty when one path is absolute and the other is not. The counts must agree before
    // the loop, which uses i for both lists.
    bool same = !below.empty() && names.size() == r.components.size();
    for (std::size_t i = 0; same && i < names.size(); ++i) {
      same = dos::DosNameOfHostName(names[i]) == dos::UpperDos(r.components[i]);
    }
    if (!same)
      return shown + " is given the host path " + r.hostPath + ", which is not that file in " +
             folder->second;
  }
  return {};
}

}  // namespace fi::unattended
