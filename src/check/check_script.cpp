#include "check/check_script.hpp"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "check/script_encoding.hpp"
#include "console/console.hpp"
#include "dos/cp437.hpp"
#include "dos/names.hpp"
#include "dos/paths.hpp"
#include "dos/upper_case.hpp"
#include "host/disk_media.hpp"
#include "script/batch_line.hpp"
#include "script/closing_text.hpp"
#include "script/condition.hpp"
#include "script/disk_line.hpp"
#include "script/menu_section.hpp"
#include "script/requirements.hpp"
#include "script/script.hpp"
#include "unpack/host_streams.hpp"
#include "unpack/name_match.hpp"
#include "unpack/pak_reader.hpp"
#include "unpack/status.hpp"

namespace fi::check {

namespace {

using Severity = Finding::Severity;
using script::Condition;

constexpr char kCtrlZ = '\x1A';
// The file's lines 1 and 2 are the title and the directory name; the script
// lines start on line 3.
constexpr std::size_t kFirstScriptLine = 3;
// The DISK: line's condition field begins in column 4, a BATCH: line's after
// its "%%".
constexpr std::size_t kDiskConditionColumn = 4;
constexpr std::size_t kBatchConditionColumn = 3;
// Every label in use: the menus first, the optional sections last.
constexpr std::array<std::string_view, 5> kOtherLabels = {"DFREE:", "MFREE:", "DISK:", "BATCH:", "END:"};
constexpr auto kLabels = [] {
  std::array<std::string_view, script::kMenuLabels.size() + kOtherLabels.size()> labels{};
  std::copy(kOtherLabels.begin(), kOtherLabels.end(),
            std::copy(script::kMenuLabels.begin(), script::kMenuLabels.end(), labels.begin()));
  return labels;
}();
constexpr std::size_t kRequiredLabels = kLabels.size() - 2;  // all but BATCH: and END:
constexpr const char* kStops = "the installer stops with \"Fehlerhafte Installationsdatei\"";
// Walking the DISK: section once per choice that can make a difference is
// exact; beyond this many walks the checker takes every condition both ways
// on its own instead.
constexpr std::size_t kMaxWalks = 4096;

std::string Quote(std::string_view cp437Text) { return "\"" + cp437::ToUtf8(cp437Text) + "\""; }

std::string Hex(unsigned char c) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", c);
  return text;
}

bool IsKnownLabel(std::string_view line) {
  return std::find(kLabels.begin(), kLabels.end(), line) != kLabels.end();
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool HasWildcard(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

// The first control byte of a line, LF aside (reported on its own), and TAB
// where it is ordinary text.
std::optional<std::size_t> FirstControlByte(std::string_view line, bool tabIsText = false) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c < 0x20 && c != '\n' && !(tabIsText && c == '\t')) return i;
  }
  return std::nullopt;
}

// What the installer's text output makes of a control byte in a text it
// shows (CR and LF never stand in a line): two of them act, the others show
// the code page's pictures.
std::string ShownControlText(unsigned char c) {
  const std::string byte = "the control byte " + Hex(c) + "h";
  switch (c) {
    case 0x00:
      return byte + " shows as a blank";
    case console::kTextBell:
      return byte + " rings the bell instead of showing a character";
    case console::kTextBackspace:
      return byte + " moves the text back one column instead of showing a character";
    default:
      return byte + " shows as \"" + cp437::EncodeUtf8(cp437::kGlyphs[c]) +
             "\", its picture on the DOS screen";
  }
}

std::string FolderText(const std::vector<std::string>& folder) {
  std::string text;
  for (const auto& part : folder) text += (text.empty() ? "" : "\\") + part;
  return text.empty() ? "\\" : text;
}

// Member names as the archive reader meets them.
class MemberNames final : public unpack::ExtractObserver {
 public:
  void MemberStart(const unpack::LocalHeader& header) override { names.push_back(header.name); }
  void ProgressBlock() override {}
  void MemberDone(const unpack::LocalHeader& /*header*/) override {}
  std::vector<std::string> names;
};

// What the DISK: lines leave behind along one walk: the folders below the
// target directory, the current one and those made so far, unknown once a
// program has run (it may make any) or the current folder has left the
// target directory; and the disk in the source drive, the first at the
// start, then the one the installer last asked for.
struct WalkState {
  bool known = true;
  std::vector<std::string> current;
  std::set<std::vector<std::string>> made{{}};
  std::optional<std::size_t> disk = 0;  // 0 the first; unknown in the both-ways walk
};

enum class Place { kInside, kUnknown, kNoDosName };

// A DOS path as seen from the current folder; kUnknown where it leaves the
// target directory, whose place the checker does not know.
std::pair<Place, std::vector<std::string>> Locate(const WalkState& state, const dos::SplitPath& path) {
  if (!state.known || path.drive || path.absolute) return {Place::kUnknown, {}};
  std::vector<std::string> folder = state.current;
  for (const auto& part : path.parts) {
    if (part == ".") continue;
    if (part == "..") {
      if (folder.empty()) return {Place::kUnknown, {}};
      folder.pop_back();
      continue;
    }
    const auto name = dos::CanonicalDosName(part);
    if (!name) return {Place::kNoDosName, {}};
    folder.push_back(dos::UpperDos(*name));
  }
  return {Place::kInside, folder};
}

class Checker {
 public:
  Checker(std::string_view bytes, const CheckOptions& options) : options_(options) {
    for (const auto& path : options_.disks) disks_.push_back({path.string(), host::OpenDisk(path).medium});
    bytes_ = ReadableText(bytes);
    script_ = script::ParseScript(bytes_);
  }

  std::vector<Finding> Run() {
    CheckFileText();
    CheckLabels();
    for (int kind = 0; kind < script::kOptionKinds; ++kind) CheckMenu(kind);
    CheckRequirements("DFREE:", 1);
    CheckRequirements("MFREE:", 1024);
    CheckDisk();
    CheckBatch();
    CheckClosingText();
    std::stable_sort(findings_.begin(), findings_.end(), [](const Finding& a, const Finding& b) {
      return std::tie(a.line, a.column) < std::tie(b.line, b.column);
    });
    if (leading_) findings_.insert(findings_.begin(), *leading_);
    return std::move(findings_);
  }

 private:
  void Add(Severity severity, std::size_t line, std::size_t column, std::string text) {
    if (line != 0 && column == 0) column = 1;
    if (!reported_.insert({severity, line, column, text}).second) return;
    findings_.push_back({severity, line, column, std::move(text)});
  }
  void Error(std::size_t line, std::size_t column, std::string text) {
    Add(Severity::kError, line, column, std::move(text));
  }
  void Warning(std::size_t line, std::size_t column, std::string text) {
    Add(Severity::kWarning, line, column, std::move(text));
  }
  static std::size_t FileLine(std::size_t index) { return index + kFirstScriptLine; }
  const std::vector<std::string>& Lines() const { return script_.lines; }

  std::optional<std::size_t> TerminatorFrom(std::size_t first) const {
    for (std::size_t k = first; k < Lines().size(); ++k) {
      if (script::IsSectionTerminator(Lines()[k])) return k;
    }
    return std::nullopt;
  }

  // A UTF-8 file or one with LF line ends is one mistake, which the
  // installer meets on every line. It is said once, and the file is checked
  // as encode-script makes it, so what else is wrong still shows.
  std::string ReadableText(std::string_view bytes) {
    const std::size_t ctrlZ = std::min(bytes.find(kCtrlZ), bytes.size());
    const std::string_view text = bytes.substr(0, ctrlZ);
    const std::string_view tail = bytes.substr(ctrlZ);
    const bool utf8 = IsUtf8Text(text);
    const bool lfOnly =
        text.find('\r') == std::string_view::npos && text.find('\n') != std::string_view::npos;
    if (!utf8 && !lfOnly) return std::string(bytes);

    // Where it shows: the first character beyond ASCII, or the first LF.
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < text.size();) {
      if (utf8 ? static_cast<unsigned char>(text[i]) >= 0x80 : text[i] == '\n') break;
      if (text[i] == '\n') {
        ++line;
        column = 1;
        ++i;
        continue;
      }
      cp437::NextCodePoint(text, i);
      ++column;
    }
    const std::string convert = "; floppy-pak encode-script converts it. The rest is checked as converted";
    const std::string oneLine = "takes the whole file for one line, the title, and finds no sections";
    if (utf8 && lfOnly) {
      leading_ = Finding{
          Severity::kError, line, column,
          "the file is UTF-8 with LF line ends, and the installer reads code page 437 with CR LF: it " +
              oneLine + convert};
    } else if (utf8) {
      std::size_t at = 0;
      while (static_cast<unsigned char>(text[at]) < 0x80) ++at;
      std::size_t end = at;
      cp437::NextCodePoint(text, end);
      const std::string character(text.substr(at, end - at));
      leading_ =
          Finding{Severity::kError, line, column,
                  "the file is UTF-8; the installer reads code page 437, where \"" + character +
                      "\" shows as " + Quote(character) + " and no \"°\" line ends a section" + convert};
    } else {
      leading_ = Finding{Severity::kError, line, column,
                         "the lines end with LF alone, and DOS ends a line at CR (CR LF): the installer " +
                             oneLine + convert};
    }

    if (!utf8) {
      std::string crlf;
      for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
      return crlf + std::string(tail);
    }
    const EncodedScript encoded = EncodeScript(text);
    for (const TextNote& e : encoded.errors) Error(e.line, e.column, e.text);
    return encoded.bytes + std::string(tail);
  }

  // What the loader does to the bytes before anything else sees them.
  void CheckFileText() {
    const std::string_view bytes = bytes_;
    const std::size_t ctrlZ = bytes.find(kCtrlZ);
    const std::string_view text = bytes.substr(0, ctrlZ);
    std::vector<std::string_view> raw;
    bool lastEnded = true;
    for (std::size_t pos = 0; pos < text.size();) {
      const std::size_t cr = text.find('\r', pos);
      if (cr == std::string_view::npos) {
        raw.push_back(text.substr(pos));
        lastEnded = false;
        break;
      }
      raw.push_back(text.substr(pos, cr - pos));
      pos = cr + 1;
      if (pos < text.size() && text[pos] == '\n') ++pos;
    }

    if (ctrlZ != std::string_view::npos) {
      const std::string_view rest = bytes.substr(ctrlZ + 1);
      if (rest.find_first_not_of("\r\n\x1A") != std::string_view::npos) {
        const std::size_t line = raw.size() + (lastEnded ? 1 : 0);
        Warning(line, lastEnded ? 1 : raw.back().size() + 1,
                "a Ctrl-Z (1Ah) ends the file here for DOS; the " + std::to_string(rest.size()) +
                    " bytes after it are never read");
      }
    }

    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (const auto lf = raw[i].find('\n'); lf != std::string_view::npos) {
        Warning(i + 1, lf + 1,
                "a line feed without a carriage return before it does not end a line; it stays in the "
                "line as a character");
      }
    }
    if (!raw.empty()) {
      const std::string_view title = raw[0];
      if (title.size() > script::kTitleMax) {
        Warning(1, script::kTitleMax + 1,
                "the title has " + std::to_string(title.size()) + " characters; only the first " +
                    std::to_string(script::kTitleMax) + " are read");
      }
      if (script_.productTitle.size() > script::kTitleFrameMax) {
        Warning(1, script::kTitleFrameMax + 1,
                "the title of " + std::to_string(script_.productTitle.size()) +
                    " characters does not fit the main window's frame, which holds " +
                    std::to_string(script::kTitleFrameMax) + " with a blank on either side; the rest is cut");
      }
      if (const auto c = FirstControlByte(script_.productTitle)) {
        Warning(1, *c + 1, "in the title, " + ShownControlText(static_cast<unsigned char>(title[*c])));
      }
    }
    if (raw.size() > 1 && raw[1].size() > script::kDirNameMax) {
      Warning(2, script::kDirNameMax + 1,
              "the directory name has " + std::to_string(raw[1].size()) + " characters; only the first " +
                  std::to_string(script::kDirNameMax) + " are read, " + Quote(script_.defaultDirName));
    }
    if (!dos::IsValid83(script_.defaultDirName)) {
      Warning(2, 1,
              "the directory name " + Quote(script_.defaultDirName) +
                  " is not a valid DOS name (8.3, no wildcards or blanks); the default target directory and "
                  "the start batch file are named after it");
    }
    for (std::size_t i = 2; i < raw.size(); ++i) {
      if (raw[i].size() > script::kLineMax) {
        Warning(i + 1, script::kLineMax + 1,
                "the line has " + std::to_string(raw[i].size()) + " characters; only the first " +
                    std::to_string(script::kLineMax) + " are read");
      }
    }
  }

  void CheckLabels() {
    for (std::size_t k = 0; k < Lines().size(); ++k) {
      const std::string& line = Lines()[k];
      if (IsKnownLabel(line)) {
        const auto first = script::FindSection(script_, line);
        if (first && *first != k) {
          Warning(FileLine(k), 1,
                  "a second " + Quote(line) + " label; only the first, on line " +
                      std::to_string(FileLine(*first)) + ", counts");
        }
        continue;
      }
      const std::string normalised = dos::UpperDos(TrimBlanks(line));
      if (IsKnownLabel(normalised)) {
        Warning(FileLine(k), 1,
                Quote(line) + " looks like the label " + Quote(normalised) +
                    " but is none: a label is the whole line, upper case, with no blanks");
      }
    }
    for (std::size_t i = 0; i < kRequiredLabels; ++i) {
      if (!script::FindSection(script_, kLabels[i])) {
        Error(0, 0, "the section " + Quote(kLabels[i]) + " is missing; " + kStops);
      }
    }
    for (std::size_t i = 0; i < kLabels.size(); ++i) {
      const auto at = script::FindSection(script_, kLabels[i]);
      if (!at) continue;
      // A menu takes the line after its label as its title, whatever it
      // holds, and looks for the terminator only after that.
      const bool menu = i < script::kMenuLabels.size();
      const std::size_t first = *at + 1 + (menu ? 1 : 0);
      const auto end = TerminatorFrom(first);
      if (!end) {
        const std::string text =
            "the section " + Quote(kLabels[i]) +
            " has no terminator line (the single character \"°\") before the end of the file";
        if (i < kRequiredLabels) {
          Error(FileLine(*at), 1, text + "; " + kStops);
        } else {
          Warning(FileLine(*at), 1, text + "; it runs to the end of the file");
        }
      }
      if (menu && *at + 1 < Lines().size() && script::IsSectionTerminator(Lines()[*at + 1])) {
        Warning(FileLine(*at + 1), 1,
                "the menu " + Quote(kLabels[i]) +
                    " has no title: the terminator is taken as its title and the body runs "
                    "on to the next terminator");
      }
      const std::size_t stop = end.value_or(Lines().size());
      for (std::size_t k = first; k < stop; ++k) {
        const std::string& line = Lines()[k];
        if (IsKnownLabel(line)) {
          Warning(FileLine(k), 1,
                  "the label " + Quote(line) + " stands inside the body of " + Quote(kLabels[i]) +
                      "; is a terminator missing before it?");
        } else if (!line.empty() && line.front() == script::kTerminatorByte &&
                   line.find_first_not_of(std::string(" ") + script::kTerminatorByte) == std::string::npos) {
          Warning(FileLine(k), 1,
                  Quote(line) +
                      " is not a terminator: only a line of the single character \"°\" "
                      "ends a section");
        }
      }
    }
  }

  void CheckShownText(std::size_t k) {
    const std::string& line = Lines()[k];
    if (const auto c = FirstControlByte(line)) {
      Warning(FileLine(k), *c + 1, ShownControlText(static_cast<unsigned char>(line[*c])));
    }
  }

  void CheckMenu(int kind) {
    using Fault = script::MenuSection::Fault;
    const std::string_view label = script::kMenuLabels[static_cast<std::size_t>(kind)];
    const script::MenuSection menu = script::ReadMenuSection(script_, label);
    // Reported with the labels.
    if (menu.status == script::MenuStatus::kMissing || menu.fault == Fault::kNoTitle ||
        menu.fault == Fault::kNoTerminator) {
      return;
    }
    const std::size_t errorsBefore = ErrorCount();

    const std::size_t titleLine = FileLine(menu.labelIndex + 1);
    if (menu.title.size() > script::kMenuTitleMax) {
      Warning(titleLine, script::kMenuTitleMax + 1,
              "the menu title of " + std::to_string(menu.title.size()) +
                  " characters does not fit the menu window's frame, which holds " +
                  std::to_string(script::kMenuTitleMax) + " with a blank on either side; the rest is cut");
    }
    CheckShownText(menu.labelIndex + 1);
    for (std::size_t k = 0; k < menu.bodyLines; ++k) {
      const std::string& line = Lines()[menu.LineIndex(k)];
      if (line.size() > script::kMenuLineMax) {
        Warning(FileLine(menu.LineIndex(k)), script::kMenuLineMax + 1,
                "a menu line of " + std::to_string(line.size()) + " characters is cut to " +
                    std::to_string(script::kMenuLineMax));
      }
      CheckShownText(menu.LineIndex(k));
    }
    if (menu.fault == Fault::kTooManyLines) {
      Error(FileLine(menu.labelIndex), 1,
            "the menu " + Quote(label) + " has " + std::to_string(menu.bodyLines) +
                " body lines; a menu holds at most " + std::to_string(script::kMaxMenuLines));
    }
    const auto& starts = menu.entryStart;
    const auto entries = static_cast<std::size_t>(menu.EntryCount());
    if (entries > script::kMaxMenuEntries) {
      Error(FileLine(menu.LineIndex(static_cast<std::size_t>(starts[script::kMaxMenuEntries]))), 1,
            "the menu " + Quote(label) + " has " + std::to_string(entries) +
                " entries; a menu holds at most " + std::to_string(script::kMaxMenuEntries) +
                " (this is entry " + std::to_string(script::kMaxMenuEntries + 1) + ")");
    }
    for (std::size_t e = 0; e < entries; ++e) {
      const auto nameIndex = static_cast<std::size_t>(starts[e]);
      const std::string& name = menu.lines[nameIndex];
      if (name.size() > script::kBarNameMax) {
        std::string text = "the entry name has " + std::to_string(name.size()) +
                           " characters; the menu bar shows only the first " +
                           std::to_string(script::kBarNameMax);
        if (name.size() > script::kHelpTitleMax) {
          text += ", and as the title of its help window it is cut to the frame (" +
                  std::to_string(script::kHelpTitleMax) + " fit)";
        }
        Warning(FileLine(menu.LineIndex(nameIndex)), script::kBarNameMax + 1, text);
      }
      const int lines = starts[e + 1] - starts[e];
      if (lines > script::kEntryLinesShown) {
        Warning(FileLine(menu.LineIndex(nameIndex)), 1,
                "the entry " + Quote(name) + " has " + std::to_string(lines) +
                    " lines; its help window does not fit above the status line and shows only the first " +
                    std::to_string(script::kEntryLinesShown - 2) + " help lines");
      }
    }
    const bool wholeBody = menu.lines.size() == menu.bodyLines;
    if (wholeBody && entries > 0 && menu.lines.back() != "~" && starts[entries] - starts[entries - 1] > 1) {
      Warning(FileLine(menu.LineIndex(menu.bodyLines - 1)), 1,
              "the menu body does not end in \"~\": its last line, " + Quote(menu.lines.back()) +
                  ", is never shown");
    }
    if (menu.status == script::MenuStatus::kMalformed && ErrorCount() == errorsBefore) {
      Error(FileLine(menu.labelIndex), 1, "the installer refuses the menu " + Quote(label));
    }
    entryCounts_[static_cast<std::size_t>(kind)] =
        menu.status == script::MenuStatus::kOk ? static_cast<int>(entries) : kUnknownEntries;
  }

  std::size_t ErrorCount() const {
    return static_cast<std::size_t>(std::count_if(
        findings_.begin(), findings_.end(), [](const Finding& f) { return f.severity == Severity::kError; }));
  }

  // The selections worth trying for one option kind: one per digit the
  // conditions name that the menu offers, and one that no digit names.
  // Selections of 10 and more, which no digit matches, stand as 10.
  std::vector<std::int16_t> SelectionValues(int kind, std::bitset<10> digits) const {
    const int entries = entryCounts_[static_cast<std::size_t>(kind)];
    if (entries == 0) return {-1};
    const int last = entries == kUnknownEntries ? 10 : std::min(entries - 1, 10);
    std::vector<std::int16_t> values;
    bool other = false;
    for (int s = 0; s <= last; ++s) {
      const bool named = s < 10 && digits[static_cast<std::size_t>(s)];
      if (named || !other) values.push_back(static_cast<std::int16_t>(s));
      other = other || !named;
    }
    return values;
  }

  // Calls `visit` with every choice of the menus that can make a difference
  // to the conditions given, until it returns true; true then.
  template <class Visit>
  bool ForEachSelection(const std::vector<std::string_view>& conditions, Visit&& visit) const {
    std::array<std::bitset<10>, script::kOptionKinds> digits{};
    std::array<bool, script::kOptionKinds> named{};
    for (std::string_view condition : conditions) {
      int kind = -1;
      for (char c : condition) {
        if (c >= '0' && c <= '9') {
          if (kind >= 0) digits[static_cast<std::size_t>(kind)].set(static_cast<std::size_t>(c - '0'));
          continue;
        }
        kind = script::OptionKindOfLetter(c);
        if (kind >= 0) named[static_cast<std::size_t>(kind)] = true;
      }
    }
    std::array<std::vector<std::int16_t>, script::kOptionKinds> values;
    for (std::size_t k = 0; k < values.size(); ++k) {
      values[k] = named[k] ? SelectionValues(static_cast<int>(k), digits[k]) : std::vector<std::int16_t>{0};
    }
    std::array<std::size_t, script::kOptionKinds> pick{};
    for (;;) {
      script::Selection selection{};
      for (std::size_t k = 0; k < values.size(); ++k) selection[k] = values[k][pick[k]];
      if (visit(selection)) return true;
      std::size_t k = 0;
      while (k < values.size() && ++pick[k] == values[k].size()) pick[k++] = 0;
      if (k == values.size()) return false;
    }
  }

  std::size_t SelectionCount(const std::vector<std::string_view>& conditions) const {
    std::size_t count = 0;
    ForEachSelection(conditions, [&](const script::Selection&) { return ++count > kMaxWalks; });
    return count;
  }

  // Whether some choice in the menus gives the condition that outcome.
  bool CanBe(std::string_view condition, Condition outcome) const {
    return ForEachSelection({condition}, [&](const script::Selection& selection) {
      return script::ConditionHolds(condition, selection) == outcome;
    });
  }

  // Reports a condition the installer refuses, an empty one and one that
  // no choice satisfies; `effect` says what that means for the line, and
  // `column` is where the condition begins. True when the line can take
  // effect.
  bool CheckCondition(std::size_t line, std::size_t column, std::string_view condition,
                      const std::string& effect) {
    if (script::ConditionHolds(condition, script::Selection{}) == Condition::kMalformed) {
      // The installer scans the whole field, so the first prefix it refuses
      // ends at the offending character; "A" is only good as the whole field.
      std::size_t bad = condition.size() - 1;
      if (condition.front() == 'A') {
        bad = 0;
      } else {
        for (std::size_t n = 1; n <= condition.size(); ++n) {
          if (script::ConditionHolds(condition.substr(0, n), script::Selection{}) == Condition::kMalformed) {
            bad = n - 1;
            break;
          }
        }
      }
      Error(line, column + bad,
            "the condition " + Quote(condition) + " has " + Quote(condition.substr(bad, 1)) +
                " at position " + std::to_string(bad + 1) +
                " where one of the letters G S K J M X belongs (\"A\" only alone); " + kStops);
      return false;
    }
    if (condition.empty()) {
      Warning(line, column, "the condition is empty and never holds: " + effect);
      return false;
    }
    if (!CanBe(condition, Condition::kTrue)) {
      Warning(line, column,
              "the condition " + Quote(condition) + " holds for no choice the menus offer: " + effect);
      return false;
    }
    return true;
  }

  void CheckRequirements(std::string_view label, std::int64_t unit) {
    const auto at = script::FindSection(script_, label);
    if (!at) return;
    const std::size_t stop = TerminatorFrom(*at + 1).value_or(Lines().size());
    std::int64_t high = 0;
    std::int64_t low = 0;
    for (std::size_t k = *at + 1; k < stop; ++k) {
      const script::RequirementLine line = script::ParseRequirementLine(Lines()[k]);
      const std::size_t numberColumn = line.conditionEnded ? line.condition.size() + 2 : 1;
      if (!line.value) {
        const std::string why =
            line.fault == script::RequirementLine::Fault::kTrailingBlank
                ? "is followed by a blank; nothing may follow the number"
                : "is not a number the installer converts (digits with an optional sign, fraction and "
                  "exponent, within the 32-bit range, nothing after it)";
        Error(FileLine(k), numberColumn, "the number " + Quote(line.number) + " " + why + "; " + kStops);
      }
      const std::string effect =
          line.conditionEnded ? "the line never counts"
                              : "the line has no blank between condition and number, so it never counts";
      if (CheckCondition(FileLine(k), 1, line.condition, effect) && line.value) {
        high += std::max<std::int64_t>(*line.value, 0);
        low += std::min<std::int64_t>(*line.value, 0);
      }
    }
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    if (high * unit > kMax || low * unit < kMin) {
      const std::int64_t beyond = high * unit > kMax ? high * unit : low * unit;
      Warning(FileLine(*at), 1,
              "the lines of " + Quote(label) + " can add up to " + std::to_string(beyond) +
                  " bytes, beyond the 32-bit range of DOS figures (a drive reports at most "
                  "2147483647 free bytes)");
    }
  }

  // A DOS path below a disk's root. The checker does not know SourcePath,
  // so a drive and a leading "\" are dropped.
  struct DiskPath {
    std::vector<std::string> directories;
    std::string last;
  };
  static std::optional<DiskPath> SplitDiskPath(std::string_view dosPath) {
    auto split = dos::SplitDosPath(dosPath);
    if (!split || split->parts.empty() || split->trailingSeparator) return std::nullopt;
    DiskPath path;
    path.last = split->parts.back();
    split->parts.pop_back();
    auto directories = dos::ResolveParts({}, split->parts);
    if (!directories) return std::nullopt;
    path.directories = std::move(*directories);
    return path;
  }

  // The files on any disk that the path names; a wildcard pattern in the
  // last part matches as find first/next matches. A disk that cannot be
  // read there has none.
  struct Found {
    std::size_t disk = 0;
    host::MediumPath path;
  };
  // Every walk asks again; the disks do not change meanwhile.
  const std::vector<Found>& FindOnDisks(std::string_view dosPath) {
    const auto known = found_.find(std::string(dosPath));
    if (known != found_.end()) return known->second;
    std::vector<Found>& found = found_[std::string(dosPath)];
    const auto path = SplitDiskPath(dosPath);
    if (!path) return found;
    const bool pattern = HasWildcard(path->last);
    const auto wanted = pattern ? std::optional<std::string>() : dos::CanonicalDosName(path->last);
    if (!pattern && !wanted) return found;
    for (std::size_t d = 0; d < disks_.size(); ++d) {
      host::Medium* medium = disks_[d].medium.get();
      if (medium == nullptr || !medium->Present().ok()) continue;
      const auto listing = medium->List(path->directories);
      if (!listing.ok()) continue;
      for (const auto& entry : listing.value) {
        if (entry.directory()) continue;
        if (pattern ? dos::MatchesFindPattern(path->last, entry.name)
                    : entry.name == dos::UpperDos(*wanted)) {
          Found f{d, path->directories};
          f.path.push_back(entry.name);
          found.push_back(std::move(f));
        }
      }
    }
    return found;
  }

  // An archive a P line names, looked for on the disks and read once.
  struct Archive {
    std::optional<Found> where;  // none when no disk holds it
    std::string key;             // "DISK:PATH", which disk and where on it
    std::optional<host::MediumStatus> unreadable;
    unpack::Status status = unpack::Status::kOk;
    std::vector<std::string> members;  // every name up to the end or the damage
    std::string lastDecoded;
  };

  const Archive& ArchiveNamed(const std::string& dosName) {
    const auto known = archives_.find(dosName);
    if (known != archives_.end()) return known->second;
    Archive& archive = archives_[dosName];
    const auto found = FindOnDisks(dosName);
    if (found.empty()) return archive;
    archive.where = found.front();
    archive.key = disks_[archive.where->disk].name + ":";
    for (const auto& part : archive.where->path)
      archive.key += (archive.key.back() == ':' ? "" : "\\") + part;
    std::vector<std::uint8_t> bytes;
    if (const auto status =
            host::ReadDiskFile(*disks_[archive.where->disk].medium, archive.where->path, bytes);
        !status.ok()) {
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
    MemberNames decoded;
    archive.status = unpack::WalkArchive(input, options_.key, buffers, files, memory, decoded,
                                         [&](const std::string& name) {
                                           archive.members.push_back(name);
                                           return !unpack::LeavesCurrentDirectory(name);
                                         });
    archive.lastDecoded = decoded.names.empty() ? std::string() : decoded.names.back();
    for (const auto& name : archive.members) memberNames_.push_back(dos::UpperDos(name));
    return archive;
  }

  void CheckArchive(std::size_t line, std::size_t column, const std::string& dosName,
                    const Archive& archive) {
    if (!damageReported_.insert(archive.key).second) return;
    const std::string where = " (" + cp437::ToUtf8(archive.key) + ")";
    if (archive.unreadable) {
      Error(line, column,
            "the archive " + Quote(dosName) + where +
                " cannot be read: " + host::DiskErrorText(*archive.unreadable));
    } else if (archive.status != unpack::Status::kOk) {
      std::string text =
          "the archive " + Quote(dosName) + where + " is damaged: " + unpack::StatusName(archive.status);
      if (!archive.lastDecoded.empty()) text += " at member " + Quote(archive.lastDecoded);
      Error(line, column, text);
    }
  }

  // What the installer makes of each member of an archive that a P line
  // unpacks into the current folder.
  void CheckMembers(std::size_t line, std::size_t column, const std::string& dosName, const Archive& archive,
                    const WalkState& state) {
    for (const std::string& member : archive.members) {
      const std::string of = "the member " + Quote(member) + " of " + Quote(dosName);
      // The installer asks the name test with its own current folder, which
      // the member's folder part then has to equal; a drive or "\" part never does.
      if (!unpack::NameMatchesPattern("*.*", member, 'C', "\\")) {
        Warning(
            line, column,
            of + " is never unpacked: the installer takes only names without a drive or \"\\\" folder part");
        continue;
      }
      if (unpack::LeavesCurrentDirectory(member)) {
        Error(line, column,
              of + " leaves the folder it is unpacked into (a leading \"\\\" or \"/\", a drive or \"..\"): "
                   "the "
                   "installer refuses it and stops with \"Datei Fehler\"");
        continue;
      }
      const auto split = dos::SplitDosPath(member);
      if (!split || split->parts.empty() || split->trailingSeparator) {
        Error(line, column,
              of + " is a folder entry, not a file; the installer cannot create it and stops with \"Datei "
                   "Fehler\"");
        continue;
      }
      const std::string& last = split->parts.back();
      const auto name = dos::CanonicalDosName(last);
      if (!name) {
        Error(line, column,
              of + " has a name DOS refuses; the installer cannot create it and stops with \"Datei Fehler\"");
        continue;
      }
      if (dos::IsDeviceName(*name)) {
        Error(line, column,
              of + " has the name of a DOS device; the installer makes no file of it and stops with \"Datei "
                   "Fehler\"");
        continue;
      }
      if (*name != last) {
        Warning(line, column,
                of + " is created as " + Quote(dos::UpperDos(*name)) +
                    ": DOS keeps 8 characters of a name and 3 of its extension");
      }
      if (split->parts.size() == 1 && !split->absolute && !split->drive) continue;
      dos::SplitPath folder = *split;
      folder.parts.pop_back();
      const auto [place, at] = Locate(state, folder);
      if (place == Place::kNoDosName) {
        Error(line, column,
              of + " has a folder part DOS refuses; the installer cannot create it and stops with \"Datei "
                   "Fehler\"");
      } else if (place == Place::kInside && state.made.count(at) == 0) {
        Error(line, column,
              of + " goes into the folder " + Quote(FolderText(at)) +
                  " of the target directory, which no %M line before it makes; the installer stops with "
                  "\"Datei Fehler\"");
      }
    }
  }

  // The disk a C or P line finds its file on. The installer looks in the
  // source drive first, and while the file is not there asks for the disk
  // the line names, the disk of that number in the order given. A file on
  // another disk is found only if that disk happens to be in the drive.
  void FollowDisk(std::size_t k, std::size_t column, const script::DiskLine& line, const std::string& name,
                  WalkState& state) {
    if (!state.disk) return;
    std::set<std::size_t> holding;
    for (const Found& f : FindOnDisks(name)) holding.insert(f.disk);
    if (holding.empty() || holding.count(*state.disk) != 0) return;
    const char digit = line.diskNumber;
    if (digit < '1' || digit > '9' || static_cast<std::size_t>(digit - '0') > disks_.size()) {
      state.disk.reset();  // whichever disk the user puts in
      return;
    }
    state.disk = static_cast<std::size_t>(digit - '1');
    if (holding.count(*state.disk) != 0) return;
    const std::size_t on = *holding.begin();
    Error(FileLine(k), column,
          Quote(name) + " is on disk " + std::to_string(on + 1) + " (" + disks_[on].name + "), not on disk " +
              std::string(1, digit) + " (" + disks_[*state.disk].name +
              "), which the line asks for; the installer asks for disk " + std::string(1, digit) +
              " for ever");
  }

  // What a carried-out command does to the folders, and what the P lines
  // unpack into them.
  void Follow(std::size_t k, const script::DiskLine& line, WalkState& state) {
    const std::size_t argumentColumn = kDiskConditionColumn + line.condition.size() + 1;
    const auto path = dos::SplitDosPath(line.argument);
    switch (line.letter) {
      case 'M': {
        if (!path || path->parts.empty()) break;
        const auto [place, at] = Locate(state, *path);
        if (place != Place::kInside || at.empty()) break;
        if (state.made.count(std::vector<std::string>(at.begin(), at.end() - 1)) != 0) state.made.insert(at);
        break;
      }
      case 'W': {
        if (!path) break;
        const auto [place, at] = Locate(state, *path);
        if (place == Place::kUnknown) {
          state.known = false;
        } else if (place == Place::kNoDosName) {
          Warning(FileLine(k), argumentColumn,
                  "the folder " + Quote(line.argument) +
                      " is no DOS path: the change fails and the lines after it stay in the folder before");
        } else if (state.made.count(at) == 0) {
          Warning(FileLine(k), argumentColumn,
                  "no %M line before this one makes the folder " + Quote(FolderText(at)) +
                      " of the target directory: unless it is there already, the change fails and the lines "
                      "after it stay in the folder before");
        } else {
          state.current = at;
        }
        break;
      }
      case 'E':
        state.known = false;
        break;
      case 'C':
        if (line.name.empty() || options_.disks.empty()) break;
        FollowDisk(k, argumentColumn + 2, line, line.name, state);
        break;
      case 'P': {
        if (line.name.empty() || options_.disks.empty()) break;
        const std::string name = script::CompleteArchiveName(line.name);
        FollowDisk(k, argumentColumn + 2, line, name, state);
        const Archive& archive = ArchiveNamed(name);
        if (archive.where) CheckMembers(FileLine(k), argumentColumn + 2, name, archive, state);
        break;
      }
      default:
        break;
    }
  }

  // The lines of the DISK: section that the installer looks at, and those it
  // carries out (or whose jump it takes), for any of the choices the menus
  // offer.
  struct DiskWalk {
    std::vector<bool> reached;
    std::vector<bool> carried;
    std::map<std::size_t, std::string> endless;  // G line: the choices that make it repeat
    std::set<std::size_t> pastTerminator;        // G lines
  };

  // The installer's own steps, once for each choice that can make a
  // difference; the folders are followed along.
  void WalkExactly(DiskWalk& walk, std::size_t label, std::optional<std::size_t> terminator,
                   const std::vector<std::string_view>& conditions) {
    ForEachSelection(conditions, [&](const script::Selection& selection) {
      WalkState state;
      for (std::size_t at = label + 1;;) {
        using Kind = script::DiskStep::Kind;
        const script::DiskStep step = script::StepDiskSection(Lines(), label, at, selection);
        if (step.kind == Kind::kEnd || step.kind == Kind::kNoLine) break;
        walk.reached[at] = true;
        if (step.kind == Kind::kMalformed) break;
        if (step.kind != Kind::kSkip) walk.carried[at] = true;
        if (step.kind == Kind::kEndless) {
          walk.endless.emplace(at, ChoicesText(selection, conditions));
          break;
        }
        if (step.kind == Kind::kJump && terminator && step.next > *terminator) {
          walk.pastTerminator.insert(at);
          break;
        }
        if (step.kind == Kind::kCarry) Follow(at, step.line, state);
        at = step.next;
      }
      return false;
    });
  }

  // Too many choices to try each: every condition is taken both ways where
  // some choice allows it, each line on its own. A jump back is then taken
  // as repeating for ever once it can be taken at all.
  void WalkBothWays(DiskWalk& walk, std::size_t label, std::optional<std::size_t> terminator) {
    WalkState unknown;
    unknown.known = false;
    unknown.disk.reset();
    std::vector<bool> seen(Lines().size(), false);
    std::vector<std::size_t> todo = {label + 1};
    while (!todo.empty()) {
      const std::size_t at = todo.back();
      todo.pop_back();
      if (at >= Lines().size() || seen[at] || script::IsSectionTerminator(Lines()[at])) continue;
      seen[at] = true;
      walk.reached[at] = true;
      const script::DiskLine line = script::ParseDiskLine(Lines()[at]);
      if (line.kind == script::DiskLine::Kind::kEmpty) todo.push_back(at + 1);
      if (line.kind != script::DiskLine::Kind::kCommand) continue;
      if (script::ConditionHolds(line.condition, script::Selection{}) == Condition::kMalformed) continue;
      const bool canHold = CanBe(line.condition, Condition::kTrue);
      if (!canHold || line.letter != 'G' || CanBe(line.condition, Condition::kFalse)) todo.push_back(at + 1);
      if (!canHold) continue;
      walk.carried[at] = true;
      if (line.letter != 'G') {
        Follow(at, line, unknown);
        continue;
      }
      const std::size_t target = script::JumpTarget(label, script::ParseJumpCount(line.argument));
      if (terminator && target > *terminator) {
        walk.pastTerminator.insert(at);
      } else if (target <= at) {
        walk.endless.emplace(at, "");
      } else {
        todo.push_back(target);
      }
    }
  }

  // "G1 S0": the choices of the kinds the section's conditions name.
  static std::string ChoicesText(const script::Selection& selection,
                                 const std::vector<std::string_view>& conditions) {
    std::string text;
    for (int kind = 0; kind < script::kOptionKinds; ++kind) {
      const char letter = script::kConditionLetters[static_cast<std::size_t>(kind)];
      const bool named = std::any_of(conditions.begin(), conditions.end(), [&](std::string_view c) {
        return c.find(letter) != std::string_view::npos;
      });
      const std::int16_t value = selection[static_cast<std::size_t>(kind)];
      if (!named || value < 0 || value > 9) continue;
      text += (text.empty() ? "" : " ") + std::string(1, letter) + std::to_string(value);
    }
    return text;
  }

  void CheckJump(std::size_t k, std::size_t label, std::size_t bodyLines, const script::DiskLine& line,
                 const DiskWalk& walk) {
    const std::size_t column = kDiskConditionColumn + line.condition.size() + 1;
    const auto read = script::ReadJumpCount(line.argument);
    if (!read) {
      Warning(FileLine(k), column,
              "the jump count " + Quote(line.argument) +
                  " is not a number to the installer (a trailing blank?); it counts as 0");
    }
    const std::size_t target = script::JumpTarget(label, read.value_or(0)) - label;
    if (walk.pastTerminator.count(k) != 0) {
      Error(FileLine(k), column,
            "the jump leads to body line " + std::to_string(target) +
                ", past the terminator after body line " + std::to_string(bodyLines) +
                ": it runs on into the lines after the section; " + kStops);
    }
    if (const auto endless = walk.endless.find(k); endless != walk.endless.end()) {
      const std::string choices = endless->second.empty() ? "" : " with the choices " + endless->second;
      Error(FileLine(k), column,
            "the jump to body line " + std::to_string(target) + " (line " +
                std::to_string(FileLine(label + target)) + ") is taken again and again" + choices +
                ": nothing a command does changes the choices; " + kStops);
    }
  }

  void CheckDisk() {
    const auto at = script::FindSection(script_, "DISK:");
    if (!at) return;
    const auto end = TerminatorFrom(*at + 1);
    const std::size_t stop = end.value_or(Lines().size());
    const std::size_t bodyLines = stop - *at - 1;

    std::vector<script::DiskLine> parsed;
    std::vector<std::string_view> conditions;
    parsed.reserve(bodyLines);
    conditions.reserve(bodyLines);
    for (std::size_t k = *at + 1; k < stop; ++k) parsed.push_back(script::ParseDiskLine(Lines()[k]));
    for (const auto& line : parsed) conditions.push_back(line.condition);
    DiskWalk walk{std::vector<bool>(Lines().size(), false), std::vector<bool>(Lines().size(), false), {}, {}};
    if (SelectionCount(conditions) <= kMaxWalks) {
      WalkExactly(walk, *at, end, conditions);
    } else {
      WalkBothWays(walk, *at, end);
    }

    std::vector<std::pair<std::size_t, std::string>> programs;
    for (std::size_t k = *at + 1; k < stop; ++k) {
      // The installer never looks at a line that no walk reaches.
      if (!walk.reached[k]) continue;
      const std::string& text = Lines()[k];
      const script::DiskLine& line = parsed[k - *at - 1];
      if (line.kind == script::DiskLine::Kind::kEmpty) {
        Warning(FileLine(k), 1, "an empty line in the DISK: section does nothing");
        continue;
      }
      if (line.kind == script::DiskLine::Kind::kMalformed) {
        using Fault = script::DiskLine::Fault;
        const std::string why = line.fault == Fault::kNoPercent ? "does not begin with \"%\""
                                : line.fault == Fault::kNoLetter
                                    ? "has no command letter after \"%\""
                                    : "has the command letter " + Quote(text.substr(1, 1)) +
                                          ", none of C D E G M P W (upper case only)";
        Error(FileLine(k), line.fault == Fault::kUnknownLetter ? 2 : 1,
              "the DISK: line " + why + "; " + kStops);
        continue;
      }
      if (const auto c = FirstControlByte(text)) {
        Error(FileLine(k), *c + 1,
              "the control byte " + Hex(static_cast<unsigned char>(text[*c])) +
                  "h in a DISK: line: DOS takes no control codes in names and ends a name at 00h, so the "
                  "command does not act on what the line says");
      }
      std::string effect = "the line is always skipped";
      if (line.condition.empty()) {
        effect += line.conditionEnded
                      ? " (the condition field, from the fourth character, begins with a blank)"
                      : " (no blank after the condition)";
      }
      if (!CheckCondition(FileLine(k), kDiskConditionColumn, line.condition, effect)) continue;
      if (!walk.carried[k]) {
        Warning(
            FileLine(k), kDiskConditionColumn,
            "the condition " + Quote(line.condition) +
                " holds for none of the choices with which the installer comes to this line: it is always "
                "skipped");
        continue;
      }
      const std::size_t argumentColumn = kDiskConditionColumn + line.condition.size() + 1;
      switch (line.letter) {
        case 'G':
          CheckJump(k, *at, bodyLines, line, walk);
          break;
        case 'C':
        case 'P': {
          if (line.name.empty()) {
            Error(FileLine(k), argumentColumn,
                  std::string(line.letter == 'C' ? "the copy line" : "the archive line") +
                      " names no file after the disk number; the installer asks for the disk for ever");
            break;
          }
          if (!line.blankBeforeName) {
            Warning(
                FileLine(k), argumentColumn + 1,
                "the character after the disk number is skipped unread, so the name is " + Quote(line.name));
          }
          if (options_.disks.empty()) break;
          const std::string name = line.letter == 'P' ? script::CompleteArchiveName(line.name) : line.name;
          const bool found =
              line.letter == 'P' ? ArchiveNamed(name).where.has_value() : !FindOnDisks(name).empty();
          if (!found) {
            Error(FileLine(k), argumentColumn + 2,
                  std::string(line.letter == 'C' ? "no file matching " : "the archive ") + Quote(name) +
                      (line.letter == 'C' ? " is" : " is not") +
                      " on any disk folder; the installer asks for disk " +
                      Quote(std::string(1, line.diskNumber)) + " for ever");
          } else if (line.letter == 'P') {
            CheckArchive(FileLine(k), argumentColumn + 2, name, ArchiveNamed(name));
          }
          break;
        }
        case 'E':
          if (!line.argument.empty() && line.argument[0] != '@')
            programs.emplace_back(k, line.argument.substr(0, line.argument.find(' ')));
          break;
        default:
          break;
      }
    }
    // A program may come from an archive unpacked anywhere in the section.
    if (options_.disks.empty()) return;
    for (const auto& [k, program] : programs) {
      if (!FindOnDisks(program).empty()) continue;
      const auto path = SplitDiskPath(program);
      const auto canonical = path ? dos::CanonicalDosName(path->last) : std::nullopt;
      if (canonical && std::find(memberNames_.begin(), memberNames_.end(), dos::UpperDos(*canonical)) !=
                           memberNames_.end()) {
        continue;
      }
      const script::DiskLine& line = parsed[k - *at - 1];
      Warning(FileLine(k), kDiskConditionColumn + line.condition.size() + 1,
              "the program " + Quote(program) +
                  " is on no disk folder and in no archive of the section; a program that cannot be "
                  "started is passed over without a word");
    }
  }

  void CheckCaret(std::size_t line, std::size_t column, std::string_view text) {
    const std::string_view trimmed = text.substr(0, text.find_last_not_of(' ') + 1);
    const std::size_t n = text.size();
    if (trimmed.size() < n && trimmed.ends_with("^M")) {
      Warning(line, column + trimmed.size() - 2,
              "a blank after the final \"^M\": the text is written as it stands, \"^M\" included, without a "
              "line end");
    } else if (n >= 2 && text[n - 1] != 'M' && text[n - 1] != '^' &&
               script::ApplyCaretRule(text) == text.substr(0, n - 2)) {
      Warning(line, column + n - 2,
              "the text ends in " + Quote(text.substr(n - 2)) +
                  ": those two characters are dropped and no line end is written (\"^M\" ends a batch line, "
                  "\"^^\" writes a blank)");
    }
  }

  void CheckBatch() {
    const auto at = script::FindSection(script_, "BATCH:");
    if (!at) return;
    const std::size_t stop = TerminatorFrom(*at + 1).value_or(Lines().size());
    std::vector<std::size_t> openIn;
    for (std::size_t k = *at + 1; k < stop; ++k) {
      const std::string& text = Lines()[k];
      const script::BatchLine line = script::ParseBatchLine(text);
      if (const auto c = FirstControlByte(text, true)) {
        Warning(FileLine(k), *c + 1,
                "the control byte " + Hex(static_cast<unsigned char>(text[*c])) +
                    "h goes into the start batch file as it is");
      }
      switch (line.kind) {
        case script::BatchLine::Kind::kCdIn:
          openIn.push_back(k);
          break;
        case script::BatchLine::Kind::kCdOut:
          if (openIn.empty()) {
            Warning(FileLine(k), 1, "\"%%CD OUT\" without a \"%%CD IN\" before it");
          } else {
            openIn.pop_back();
          }
          break;
        case script::BatchLine::Kind::kOtherCd:
          Warning(FileLine(k), 1,
                  Quote(text) + " writes nothing: the only directives are \"%%CD IN\" and \"%%CD OUT\"");
          break;
        case script::BatchLine::Kind::kConditional:
          if (!line.conditionEnded) {
            CheckCondition(FileLine(k), kBatchConditionColumn, {},
                           "the line is never written (no blank after the condition)");
          } else if (CheckCondition(FileLine(k), kBatchConditionColumn, line.condition,
                                    "the line is never written")) {
            CheckCaret(FileLine(k), kBatchConditionColumn + line.condition.size() + 1, line.text);
          }
          break;
        case script::BatchLine::Kind::kText:
          CheckCaret(FileLine(k), 1, line.text);
          break;
      }
    }
    for (const std::size_t k : openIn) Warning(FileLine(k), 1, "\"%%CD IN\" without a \"%%CD OUT\" after it");
  }

  void CheckClosingText() {
    const auto at = script::FindSection(script_, "END:");
    if (!at) return;
    const auto body = script::SectionBody(Lines(), *at);
    const std::string text = script::ClosingText(body);
    const std::size_t length = script::ClosingTextLength(body);
    if (length > text.size() && length > script::kLineMax) {
      Warning(FileLine(*at), 1,
              "the closing text has " + std::to_string(length) +
                  " characters with its \"|\" separators; only the first " + std::to_string(text.size()) +
                  " are shown");
    }
    for (std::size_t k = 0; k < body.size(); ++k) CheckShownText(*at + 1 + k);
    if (body.empty()) return;
    const auto lines = script::ClosingBoxLines(body);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const script::ClosingBoxLine& line = lines[i];
      const std::size_t fileLine = FileLine(*at + 1 + line.bodyLine);
      if (i == script::kClosingBoxLines) {
        Warning(fileLine, line.offset + 1,
                "the closing box shows " + std::to_string(script::kClosingBoxLines) +
                    " lines; this is line " + std::to_string(i + 1) +
                    " of its text, and it and the rest are not shown");
        break;
      }
      if (line.text.size() > script::kClosingBoxLineMax) {
        Warning(fileLine, line.offset + script::kClosingBoxLineMax + 1,
                "a line of the closing box shows " + std::to_string(script::kClosingBoxLineMax) +
                    " characters; this one has " + std::to_string(line.text.size()) + " and loses the rest");
      }
    }
  }

  static constexpr int kUnknownEntries = -2;

  std::string bytes_;
  const CheckOptions& options_;
  script::Script script_;
  // Entries per menu; kUnknownEntries while a menu is missing or refused.
  std::array<int, script::kOptionKinds> entryCounts_{kUnknownEntries, kUnknownEntries, kUnknownEntries,
                                                     kUnknownEntries, kUnknownEntries, kUnknownEntries};
  struct Disk {
    std::string name;  // as given
    std::unique_ptr<host::Medium> medium;
  };
  std::vector<Disk> disks_;
  std::map<std::string, std::vector<Found>> found_;
  std::map<std::string, Archive> archives_;
  std::set<std::string> damageReported_;
  std::vector<std::string> memberNames_;
  std::set<std::tuple<Severity, std::size_t, std::size_t, std::string>> reported_;
  // The one finding about the file's form, said before all others.
  std::optional<Finding> leading_;
  std::vector<Finding> findings_;
};

}  // namespace

std::vector<Finding> CheckScript(std::string_view bytes, const CheckOptions& options) {
  return Checker(bytes, options).Run();
}

std::string FormatFinding(std::string_view path, const Finding& finding) {
  std::string out(path);
  out += ":";
  if (finding.line != 0) out += std::to_string(finding.line) + ":" + std::to_string(finding.column) + ":";
  out += finding.severity == Severity::kError ? " error: " : " warning: ";
  return out + finding.text;
}

}  // namespace fi::check
