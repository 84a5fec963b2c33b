/*
 * Checks the text of an install script and collects what the installer would refuse, cut short or
 * silently ignore, as findings with line numbers. The text is parsed once; separate passes then
 * look at the raw bytes, the labels, the menus and each remaining section, and append to one
 * shared list. The menu pass leaves behind how many entries each menu has, and the later passes
 * use those counts to tell whether a condition can ever hold. When disks are given, the files and
 * archives named in the script are looked up and unpacked for testing as well.
 */
#include "tools/check_script.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <system_error>

#include "dos/cp437.hpp"
#include "dos/names.hpp"
#include "dos/upper_case.hpp"
#include "platform/dos_names.hpp"
#include "script/batch_line.hpp"
#include "script/closing_text.hpp"
#include "script/condition.hpp"
#include "script/disk_line.hpp"
#include "script/menu_section.hpp"
#include "script/requirements.hpp"
#include "script/script.hpp"
#include "tools/disk_media.hpp"
#include "unpack/host_streams.hpp"
#include "unpack/pak_reader.hpp"
#include "unpack/status.hpp"

namespace fi::tools {

namespace {

namespace fs = std::filesystem;
using Severity = Finding::Severity;
using script::Condition;

constexpr char kCtrlZ = '\x1A';
// The file's lines 1 and 2 are the title and the directory name; the script
// lines start on line 3.
constexpr std::size_t kFirstScriptLine = 3;
// Every label in use: the menus first, the optional sections last.
constexpr std::array<std::string_view, 5> kOtherLabels = {"DFREE:", "MFREE:", "DISK:", "BATCH:", "END:"};
// The order carries meaning: an index below kMenuLabels.size() is a menu, and the last two entries
// are the optional sections. The inner copy returns the position after the menu labels, where the
// others go on.
constexpr auto kLabels = [] {
  std::array<std::string_view, script::kMenuLabels.size() + kOtherLabels.size()> labels{};
  std::copy(kOtherLabels.begin(), kOtherLabels.end(),
            std::copy(script::kMenuLabels.begin(), script::kMenuLabels.end(), labels.begin()));
  return labels;
}();
// Holds only while BATCH: and END: stay the last two entries of kOtherLabels; a new required label
// has to go before them.
constexpr std::size_t kRequiredLabels = kLabels.size() - 2;  // all but BATCH: and END:

// Script text is CP437 while the findings are UTF-8, so whatever is quoted from the script passes
// through here.
std::string Quote(std::string_view cp437Text) { return "\"" + cp437::ToUtf8(cp437Text) + "\""; }

bool IsKnownLabel(std::string_view line) {
  return std::find(kLabels.begin(), kLabels.end(), line) != kLabels.end();
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool HasWildcard(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

// Member names as the archive reader meets them.
class MemberNames final : public unpack::ExtractObserver {
 public:
  // The name is noted when a member starts, not when it is done, so after a failed walk the last
  // name is the member where it broke off.
  void MemberStart(const unpack::LocalHeader& header) override { names.push_back(header.name); }
  void ProgressBlock() override {}
  void MemberDone(const unpack::LocalHeader& /*header*/) override {}
  std::vector<std::string> names;
};

class Checker {
 public:
  // A medium may be null here; FindOnDisks passes over such a disk instead of failing.
  Checker(std::string_view bytes, const CheckOptions& options)
      : bytes_(bytes), options_(options), script_(script::ParseScript(bytes)) {
    for (const auto& path : options_.disks) disks_.push_back({path.string(), OpenDisk(path).medium});
  }

  // CheckMenu has to run for each kind before the requirements, DISK: and BATCH: passes, because
  // CanHold reads the entry counts it stores. Run works once per Checker, as it moves the findings
  // out.
  std::vector<Finding> Run() {
    CheckFileText();
    CheckLabels();
    for (int kind = 0; kind < script::kOptionKinds; ++kind) CheckMenu(kind);
    // The second argument is the number of bytes one unit of the section's figures stands for:
    // single bytes for DFREE:, 1024 for MFREE:.
    CheckRequirements("DFREE:", 1);
    CheckRequirements("MFREE:", 1024);
    CheckDisk();
    CheckBatch();
    CheckClosingText();
    std::stable_sort(findings_.begin(), findings_.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    return std::move(findings_);
  }

 private:
  void Error(std::size_t line, std::string text) {
    findings_.push_back({Severity::kError, line, std::move(text)});
  }
  void Warning(std::size_t line, std::string text) {
    findings_.push_back({Severity::kWarning, line, std::move(text)});
  }
  static std::size_t FileLine(std::size_t index) { return index + kFirstScriptLine; }
  const std::vector<std::string>& Lines() const { return script_.lines; }

  // The search includes `first` itself, so callers pass the index of the first line that may be a
  // terminator, not the label's.
  std::optional<std::size_t> TerminatorFrom(std::size_t first) const {
    for (std::size_t k = first; k < Lines().size(); ++k) {
      if (script::IsSectionTerminator(Lines()[k])) return k;
    }
    return std::nullopt;
  }

  // What the loader does to the bytes before anything else sees them.
  void CheckFileText() {
    // Without a Ctrl-Z, find gives npos and substr takes the whole text.
    const std::size_t ctrlZ = bytes_.find(kCtrlZ);
    const std::string_view text = bytes_.substr(0, ctrlZ);
    std::vector<std::string_view> raw;
    bool lastEnded = true;
    // Splits the way the messages below describe: CR ends a line, and one LF directly after it is
    // swallowed. "a", CR, LF, "b", CR, "c" gives three lines, with lastEnded false because "c" has
    // no CR. A lone LF stays inside its line and is reported further down.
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
      const std::string_view rest = bytes_.substr(ctrlZ + 1);
      // Line ends and further Ctrl-Z characters after the first one lose nothing, so they give no
      // warning.
      if (rest.find_first_not_of("\r\n\x1A") != std::string_view::npos) {
        Warning(raw.size() + (lastEnded ? 1 : 0), "a Ctrl-Z (1Ah) ends the file here for DOS; the " +
                                                      std::to_string(rest.size()) +
                                                      " bytes after it are never read");
      }
    }

    if (text.find('\r') == std::string_view::npos && text.find('\n') != std::string_view::npos) {
      Error(1,
            "the lines end with LF alone; DOS ends a line at CR (CR LF), so the whole file is read as "
            "one line, the title, and there are no sections");
      // With a single line in the whole file, the remaining tests would only repeat this cause in
      // other words.
      return;
    }
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i].find('\n') != std::string_view::npos) {
        Warning(i + 1,
                "a line feed without a carriage return before it does not end a line; it stays in the "
                "line as a character");
      }
    }
    if (!raw.empty() && raw[0].size() > script::kTitleMax) {
      Warning(1, "the title has " + std::to_string(raw[0].size()) + " characters; only the first " +
                     std::to_string(script::kTitleMax) + " are read");
    }
    if (raw.size() > 1 && raw[1].size() > script::kDirNameMax) {
      Warning(2, "the directory name has " + std::to_string(raw[1].size()) + " characters; only the first " +
                     std::to_string(script::kDirNameMax) + " are read, " + Quote(script_.defaultDirName));
    }
    // Tests the name as parsed, after the cut to kDirNameMax, because the cut form is what gets
    // used. A name that is too long can therefore give one warning or two.
    if (!dos::IsValid83(script_.defaultDirName)) {
      Warning(2,
              "the directory name " + Quote(script_.defaultDirName) +
                  " is not a valid DOS name (8.3, no wildcards or blanks); the default target directory and "
                  "the start batch file are named after it");
    }
    // These are the raw lines, counted from 0 with title and directory name included, so the file
    // line is i + 1 and not FileLine(i).
    for (std::size_t i = 2; i < raw.size(); ++i) {
      if (raw[i].size() > script::kLineMax) {
        Warning(i + 1, "the line has " + std::to_string(raw[i].size()) + " characters; only the first " +
                           std::to_string(script::kLineMax) + " are read");
      }
    }
  }

  // Goes over the lines three times: for repeated or misspelt labels, for missing required
  // sections, and for the extent of each section that was found. CheckMenu relies on the last two
  // having been reported here.
  void CheckLabels() {
    for (std::size_t k = 0; k < Lines().size(); ++k) {
      const std::string& line = Lines()[k];
      if (IsKnownLabel(line)) {
        // FindSection gives the first occurrence, so a known label at any other index is a repeat
        // that has no effect.
        const auto first = script::FindSection(script_, line);
        if (first && *first != k) {
          Warning(FileLine(k), "a second " + Quote(line) + " label; only the first, on line " +
                                   std::to_string(FileLine(*first)) + ", counts");
        }
        continue;
      }
      // Catches near misses: " disk:" becomes "DISK:" once trimmed and raised to upper case. Lines
      // that already match exactly have left the loop above, so only wrong spellings get here.
      const std::string normalised = dos::UpperDos(TrimBlanks(line));
      if (IsKnownLabel(normalised)) {
        Warning(FileLine(k), Quote(line) + " looks like the label " + Quote(normalised) +
                                 " but is none: a label is the whole line, upper case, with no blanks");
      }
    }
    for (std::size_t i = 0; i < kRequiredLabels; ++i) {
      if (!script::FindSection(script_, kLabels[i])) {
        Error(0, "the section " + Quote(kLabels[i]) +
                     " is missing; the installer stops with \"Fehlerhafte Installationsdatei\"");
      }
    }
    for (std::size_t i = 0; i < kLabels.size(); ++i) {
      const auto at = script::FindSection(script_, kLabels[i]);
      if (!at) continue;
      // A menu takes the line after its label as its title, whatever it
      // holds, and looks for the terminator only after that.
      const bool menu = i < script::kMenuLabels.size();
      // For a menu label at index 4, the title is index 5 and the search starts at 6. For another
      // section it would start at 5.
      const std::size_t first = *at + 1 + (menu ? 1 : 0);
      const auto end = TerminatorFrom(first);
      if (!end) {
        const std::string text =
            "the section " + Quote(kLabels[i]) +
            " has no terminator line (the single character \"°\") before the end of the file";
        if (i < kRequiredLabels) {
          Error(FileLine(*at), text + "; the installer stops with \"Fehlerhafte Installationsdatei\"");
        } else {
          Warning(FileLine(*at), text + "; it runs to the end of the file");
        }
      }
      if (menu && *at + 1 < Lines().size() && script::IsSectionTerminator(Lines()[*at + 1])) {
        Warning(FileLine(*at + 1),
                "the menu " + Quote(kLabels[i]) +
                    " has no title: the terminator is taken as its title and the body runs "
                    "on to the next terminator");
      }
      // Without a terminator the body is taken to reach the end of the file. The labels of the
      // sections that follow then show up inside it, which points to where the terminator was left
      // out.
      const std::size_t stop = end.value_or(Lines().size());
      for (std::size_t k = first; k < stop; ++k) {
        const std::string& line = Lines()[k];
        if (IsKnownLabel(line)) {
          // None of the lines up to `stop` is a terminator, so one made only of terminator bytes
          // and blanks, such as "°°" or "° ", must be a failed attempt at one.
          Warning(FileLine(k), "the label " + Quote(line) + " stands inside the body of " +
                                   Quote(kLabels[i]) + "; is a terminator missing before it?");
        } else if (!line.empty() && line.front() == script::kTerminatorByte &&
                   line.find_first_not_of(std::string(" ") + script::kTerminatorByte) == std::string::npos) {
          Warning(FileLine(k), Quote(line) +
                                   " is not a terminator: only a line of the single character \"°\" "
                                   "ends a section");
        }
      }
    }
  }

  // Reports what is wrong with one menu and stores its entry count for CanHold. On the early
  // return the count stays kUnknownEntries, and conditions on that menu get the benefit of the
  // doubt.
  void CheckMenu(int kind) {
    using Fault = script::MenuSection::Fault;
    const std::string_view label = script::kMenuLabels[static_cast<std::size_t>(kind)];
    const script::MenuSection menu = script::ReadMenuSection(script_, label);
    // Reported with the labels.
    if (menu.status == script::MenuStatus::kMissing || menu.fault == Fault::kNoTitle ||
        menu.fault == Fault::kNoTerminator) {
      return;
    }
    // Compared again near the end, to see whether this menu has already had an error of its own.
    const std::size_t errorsBefore = ErrorCount();

    for (std::size_t k = 0; k < menu.bodyLines; ++k) {
      // Measures the line as the script holds it; the text in menu.lines is not used for this.
      const std::string& line = Lines()[menu.LineIndex(k)];
      if (line.size() > script::kMenuLineMax) {
        Warning(FileLine(menu.LineIndex(k)), "a menu line of " + std::to_string(line.size()) +
                                                 " characters is cut to " +
                                                 std::to_string(script::kMenuLineMax));
      }
    }
    if (menu.fault == Fault::kTooManyLines) {
      Error(FileLine(menu.labelIndex), "the menu " + Quote(label) + " has " + std::to_string(menu.bodyLines) +
                                           " body lines; a menu holds at most " +
                                           std::to_string(script::kMaxMenuLines));
    }
    const auto& starts = menu.entryStart;
    const auto entries = static_cast<std::size_t>(menu.EntryCount());
    if (entries > script::kMaxMenuEntries) {
      // Entries count from 0, so index kMaxMenuEntries is the first one too many, and the finding
      // points at its name line.
      Error(FileLine(menu.LineIndex(static_cast<std::size_t>(starts[script::kMaxMenuEntries]))),
            "the menu " + Quote(label) + " has " + std::to_string(entries) +
                " entries; a menu holds at most " + std::to_string(script::kMaxMenuEntries) +
                " (this is entry " + std::to_string(script::kMaxMenuEntries + 1) + ")");
    }
    for (std::size_t e = 0; e < entries; ++e) {
      const auto nameIndex = static_cast<std::size_t>(starts[e]);
      const std::string& name = menu.lines[nameIndex];
      if (name.size() > script::kBarNameMax) {
        Warning(FileLine(menu.LineIndex(nameIndex)), "the entry name has " + std::to_string(name.size()) +
                                                         " characters; the menu bar shows only the first " +
                                                         std::to_string(script::kBarNameMax));
      }
      // entryStart has one element more than there are entries, so starts[e + 1] is valid for the
      // last entry too. The difference counts the name line as well, which is not help text.
      const int lines = starts[e + 1] - starts[e];
      if (lines > script::kEntryLinesShown) {
        Warning(FileLine(menu.LineIndex(nameIndex)),
                "the entry " + Quote(name) + " has " + std::to_string(lines) +
                    " lines; its help window does not fit above the status line and shows only the first " +
                    std::to_string(script::kEntryLinesShown - 2) + " help lines");
      }
    }
    // When the reader kept fewer lines than the body has, menu.lines.back() is not the body's last
    // line and says nothing about how the body ends.
    const bool wholeBody = menu.lines.size() == menu.bodyLines;
    // An entry of one line is excluded, because its last line is its name.
    if (wholeBody && entries > 0 && menu.lines.back() != "~" && starts[entries] - starts[entries - 1] > 1) {
      Warning(FileLine(menu.LineIndex(menu.bodyLines - 1)),
              "the menu body does not end in \"~\": its last line, " + Quote(menu.lines.back()) +
                  ", is never shown");
    }
    // A fallback for a refusal that none of the tests above explains. Warnings do not count, so a
    // refused menu always ends up with at least one error.
    if (menu.status == script::MenuStatus::kMalformed && ErrorCount() == errorsBefore) {
      Error(FileLine(menu.labelIndex), "the installer refuses the menu " + Quote(label));
    }
    // A refused menu counts as unknown even if its entries could be counted.
    entryCounts_[static_cast<std::size_t>(kind)] =
        menu.status == script::MenuStatus::kOk ? static_cast<int>(entries) : kUnknownEntries;
  }

  std::size_t ErrorCount() const {
    return static_cast<std::size_t>(std::count_if(
        findings_.begin(), findings_.end(), [](const Finding& f) { return f.severity == Severity::kError; }));
  }

  // Whether some choice in the menus makes the condition hold. Only the
  // kinds the condition names are varied; selections of 10 and more, which
  // no digit matches, are all represented by 10.
  bool CanHold(std::string_view condition) const {
    std::array<std::vector<std::int16_t>, script::kOptionKinds> values;
    // A kind the condition does not name stays at the single value 0. Each list must hold at least
    // one value, as the loop below reads values[k][0] without asking.
    for (auto& v : values) v = {0};
    for (char c : condition) {
      const int kind = script::OptionKindOfLetter(c);
      if (kind < 0) continue;
      auto& v = values[static_cast<std::size_t>(kind)];
      const int entries = entryCounts_[static_cast<std::size_t>(kind)];
      v.clear();
      // A menu without entries leaves nothing to choose, which is the selection -1 and not 0.
      if (entries == 0) {
        v.push_back(-1);
        continue;
      }
      // A menu of 3 entries gives the selections 0 to 2, one of 15 gives 0 to 10. An unknown menu
      // is treated like a long one, so that its own fault does not bring on further warnings about
      // conditions.
      const int last = entries == kUnknownEntries ? 10 : std::min(entries - 1, 10);
      for (int s = 0; s <= last; ++s) v.push_back(static_cast<std::int16_t>(s));
    }
    std::array<std::size_t, script::kOptionKinds> pick{};
    for (;;) {
      script::Selection selection{};
      for (std::size_t k = 0; k < values.size(); ++k) selection[k] = values[k][pick[k]];
      if (script::ConditionHolds(condition, selection) == Condition::kTrue) return true;
      // Counts through the combinations like an odometer: the first kind moves on, and when its
      // list is used up it returns to 0 and the next kind moves. With lists of 3 and 2 values that
      // makes 6 rounds. When the last kind wraps too, each combination has been tried. Six kinds
      // of 11 values come to 1,771,561 rounds, so keep the loop body cheap.
      std::size_t k = 0;
      while (k < values.size() && ++pick[k] == values[k].size()) pick[k++] = 0;
      if (k == values.size()) return false;
    }
  }

  // Reports a condition the installer refuses, an empty one and one that
  // no choice satisfies; `effect` says what that means for the line. True
  // when the line can take effect.
  bool CheckCondition(std::size_t line, std::string_view condition, const std::string& effect) {
    // Any selection will do here, as only the form of the condition is in question. An empty
    // condition has to pass this test and is dealt with below, because the code inside needs at
    // least one character.
    if (script::ConditionHolds(condition, script::Selection{}) == Condition::kMalformed) {
      // The installer scans the whole field, so the first prefix it refuses
      // ends at the offending character; "A" is only good as the whole field.
      std::size_t bad = condition.size() - 1;
      if (condition.front() == 'A') {
        bad = 0;
      } else {
        // Tries longer and longer prefixes. If "G1Q" is the first one refused, n is 3 and `bad` is
        // 2, which the message gives as position 3.
        for (std::size_t n = 1; n <= condition.size(); ++n) {
          if (script::ConditionHolds(condition.substr(0, n), script::Selection{}) == Condition::kMalformed) {
            bad = n - 1;
            break;
          }
        }
      }
      Error(line, "the condition " + Quote(condition) + " has " + Quote(condition.substr(bad, 1)) +
                      " at position " + std::to_string(bad + 1) +
                      " where one of the letters G S K J M X belongs (\"A\" only alone); the installer stops "
                      "with \"Fehlerhafte Installationsdatei\"");
      return false;
    }
    if (condition.empty()) {
      Warning(line, "the condition is empty and never holds: " + effect);
      return false;
    }
    // Comes last because CanHold tells only true from not true; a malformed or empty condition
    // would look like one that no choice fulfils.
    if (!CanHold(condition)) {
      Warning(line, "the condition " + Quote(condition) + " holds for no choice the menus offer: " + effect);
      return false;
    }
    return true;
  }

  // Besides checking line by line, adds up the figures to see whether a total could leave the
  // 32-bit range. A missing section was reported with the labels.
  void CheckRequirements(std::string_view label, std::int64_t unit) {
    const auto at = script::FindSection(script_, label);
    if (!at) return;
    const std::size_t stop = TerminatorFrom(*at + 1).value_or(Lines().size());
    std::int64_t high = 0;
    std::int64_t low = 0;
    for (std::size_t k = *at + 1; k < stop; ++k) {
      const script::RequirementLine line = script::ParseRequirementLine(Lines()[k]);
      if (!line.value) {
        const std::string why =
            line.fault == script::RequirementLine::Fault::kTrailingBlank
                ? "is followed by a blank; nothing may follow the number"
                : "is not a number the installer converts (digits with an optional sign, fraction and "
                  "exponent, within the 32-bit range, nothing after it)";
        Error(FileLine(k), "the number " + Quote(line.number) + " " + why +
                               "; the installer stops with \"Fehlerhafte Installationsdatei\"");
      }
      const std::string effect =
          line.conditionEnded ? "the line never counts"
                              : "the line has no blank between condition and number, so it never counts";
      // CheckCondition stands on the left so that its findings appear even when the number is
      // unusable.
      if (CheckCondition(FileLine(k), line.condition, effect) && line.value) {
        // Positive and negative figures are summed apart to get the two extremes: 500, -200 and
        // 300 give high 800 and low -200. Lines whose conditions exclude each other are both
        // counted, so these are outer limits and not totals that some choice must reach.
        high += std::max<std::int64_t>(*line.value, 0);
        low += std::min<std::int64_t>(*line.value, 0);
      }
    }
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    // The sums are 64-bit, so the excess can be seen and printed. An MFREE: total of 2097152 times
    // 1024 is 2147483648, one more than the limit.
    if (high * unit > kMax || low * unit < kMin) {
      const std::int64_t beyond = high * unit > kMax ? high * unit : low * unit;
      Warning(FileLine(*at), "the lines of " + Quote(label) + " can add up to " + std::to_string(beyond) +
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
  // Gives nothing for a path without a file name, such as one ending in a separator, and for one
  // whose directories cannot be resolved from the root. The last part is kept apart unchanged, as
  // it may be a pattern.
  static std::optional<DiskPath> SplitDiskPath(std::string_view dosPath) {
    auto split = platform::SplitDosPath(dosPath);
    if (!split || split->parts.empty() || split->trailingSeparator) return std::nullopt;
    DiskPath path;
    path.last = split->parts.back();
    split->parts.pop_back();
    auto directories = platform::ResolveParts({}, split->parts);
    if (!directories) return std::nullopt;
    path.directories = std::move(*directories);
    return path;
  }

  // The files on any --disk that the path names; a wildcard pattern in the
  // last part matches as find first/next matches. A disk that cannot be
  // read there has none.
  struct Found {
    std::size_t disk = 0;
    platform::MediumPath path;
  };
  // Results come in the order the disks were given, which matters to CheckDisk: it tests the first
  // archive found.
  std::vector<Found> FindOnDisks(std::string_view dosPath) const {
    std::vector<Found> found;
    const auto path = SplitDiskPath(dosPath);
    if (!path) return found;
    const bool pattern = HasWildcard(path->last);
    // A pattern has no canonical form and is matched as written. A plain name that has none cannot
    // be on a disk, so the search ends with nothing found.
    const auto wanted = pattern ? std::optional<std::string>() : dos::CanonicalDosName(path->last);
    if (!pattern && !wanted) return found;
    for (std::size_t d = 0; d < disks_.size(); ++d) {
      platform::Medium* medium = disks_[d].medium.get();
      if (medium == nullptr || !medium->Present().ok()) continue;
      const auto listing = medium->List(path->directories);
      if (!listing.ok()) continue;
      for (const auto& entry : listing.value) {
        if (entry.directory()) continue;
        if (pattern ? platform::MatchesFindPattern(path->last, entry.name)
                    : entry.name == dos::UpperDos(*wanted)) {
          // The path starts at the disk's root and ends with the name as listed, ready for
          // ReadDiskFile.
          Found f{d, path->directories};
          f.path.push_back(entry.name);
          found.push_back(std::move(f));
        }
      }
    }
    return found;
  }

  // Unpacks the archive completely without writing anything, to find damage, and keeps its member
  // names for the program check at the end of CheckDisk.
  void CheckArchive(std::size_t line, const std::string& dosName, const Found& where) {
    std::string key = disks_[where.disk].name + ":";
    // Only the first part follows the colon directly: disk "d1" with SUB and A.PAK gives
    // "d1:SUB\A.PAK".
    for (const auto& part : where.path) key += (key.back() == ':' ? "" : "\\") + part;
    if (checkedArchives_.count(key) != 0) return;
    // Marked before reading, so an archive that cannot be read is also reported only once, at the
    // first line that names it.
    checkedArchives_[key] = true;
    std::vector<std::uint8_t> bytes;
    if (const auto status = ReadDiskFile(*disks_[where.disk].medium, where.path, bytes); !status.ok()) {
      Error(line, "the archive " + Quote(dosName) + " (" + cp437::ToUtf8(key) +
                      ") cannot be read: " + DiskErrorText(status));
      return;
    }
    unpack::MemoryArchiveInput input(bytes);
    std::vector<std::uint8_t> in(unpack::kIoBufferSize);
    std::vector<std::uint8_t> out(unpack::kIoBufferSize);
    // The spans have a fixed extent, so both vectors must have exactly kIoBufferSize elements.
    const unpack::IoBuffers buffers{std::span<std::uint8_t, unpack::kIoBufferSize>(in.data(), in.size()),
                                    std::span<std::uint8_t, unpack::kIoBufferSize>(out.data(), out.size())};
    unpack::DiscardOutputFiles files;
    unpack::HeapTableMemory memory;
    MemberNames members;
    const unpack::Status status = unpack::WalkArchive(input, options_.key, buffers, files, memory, members,
                                                      [](const std::string&) { return true; });
    if (status != unpack::Status::kOk) {
      std::string text = "the archive " + Quote(dosName) + " (" + cp437::ToUtf8(key) +
                         ") is damaged: " + unpack::StatusName(status);
      if (!members.names.empty()) text += " at member " + Quote(members.names.back());
      Error(line, text);
    }
    // Names met before any damage are kept too; a program among them is then not reported a second
    // time as missing. Upper case makes them comparable in CheckDisk.
    for (auto& name : members.names) memberNames_.push_back(dos::UpperDos(name));
  }

  // `label` is an index into the script lines, while `bodyLine` and the target count from 1 at the
  // first line after the label.
  void CheckJump(std::size_t k, std::size_t label, std::size_t bodyLine, std::size_t bodyLines, bool ended,
                 const std::string& argument) {
    const auto read = script::ReadJumpCount(argument);
    const std::int16_t count = read.value_or(0);
    if (!read) {
      Warning(FileLine(k), "the jump count " + Quote(argument) +
                               " is not a number to the installer (a trailing blank?); it counts as 0");
    }
    const std::size_t target = script::JumpTarget(label, count) - label;
    // Body line bodyLines + 1 is the terminator, a proper way to leave the section: with 5 body
    // lines a target of 6 passes and 7 is an error. Without a terminator there is no such limit.
    if (ended && target > bodyLines + 1) {
      Error(FileLine(k), "the jump leads to body line " + std::to_string(target) +
                             ", past the terminator after body line " + std::to_string(bodyLines) +
                             "; the installer runs on into the lines after the section and stops with "
                             "\"Fehlerhafte Installationsdatei\"");
    }
    if (target <= bodyLine) {
      Error(FileLine(k),
            "the jump leads back to body line " + std::to_string(target) + " (line " +
                std::to_string(FileLine(label + target)) +
                "): nothing changes the choices, so once taken it is taken for ever; the installer "
                "stops with \"Fehlerhafte Installationsdatei\"");
    }
  }

  void CheckDisk() {
    const auto at = script::FindSection(script_, "DISK:");
    if (!at) return;
    const auto end = TerminatorFrom(*at + 1);
    const std::size_t stop = end.value_or(Lines().size());
    const std::size_t bodyLines = stop - *at - 1;
    std::vector<std::pair<std::size_t, std::string>> programs;
    for (std::size_t k = *at + 1; k < stop; ++k) {
      const std::string& text = Lines()[k];
      const script::DiskLine line = script::ParseDiskLine(text);
      if (line.kind == script::DiskLine::Kind::kEmpty) {
        Warning(FileLine(k), "an empty line in the DISK: section does nothing");
        continue;
      }
      if (line.kind == script::DiskLine::Kind::kMalformed) {
        using Fault = script::DiskLine::Fault;
        const std::string why = line.fault == Fault::kNoPercent ? "does not begin with \"%\""
                                : line.fault == Fault::kNoLetter
                                    ? "has no command letter after \"%\""
                                    : "has the command letter " + Quote(text.substr(1, 1)) +
                                          ", none of C D E G M P W (upper case only)";
        Error(FileLine(k),
              "the DISK: line " + why + "; the installer stops with \"Fehlerhafte Installationsdatei\"");
        continue;
      }
      std::string effect = "the line is always skipped";
      if (line.condition.empty()) {
        effect += line.conditionEnded
                      ? " (the condition field, from the fourth character, begins with a blank)"
                      : " (no blank after the condition)";
      }
      // A line that can never take effect is not examined further, as its files and jumps do not
      // matter.
      if (!CheckCondition(FileLine(k), line.condition, effect)) continue;
      const std::string& argument = line.argument;
      switch (line.letter) {
        case 'G':
          CheckJump(k, *at, k - *at, bodyLines, end.has_value(), argument);
          break;
        case 'C':
        case 'P': {
          if (line.name.empty()) {
            Error(FileLine(k),
                  std::string(line.letter == 'C' ? "the copy line" : "the archive line") +
                      " names no file after the disk number; the installer asks for the disk for ever");
            break;
          }
          if (!line.blankBeforeName) {
            Warning(FileLine(k), "the character after the disk number is skipped unread, so the name is " +
                                     Quote(line.name));
          }
          // Without disks there is nothing to search, and each file would be reported as missing.
          if (options_.disks.empty()) break;
          const std::string name = line.letter == 'P' ? script::CompleteArchiveName(line.name) : line.name;
          const auto found = FindOnDisks(name);
          if (found.empty()) {
            Error(FileLine(k), std::string(line.letter == 'C' ? "no file matching " : "the archive ") +
                                   Quote(name) + (line.letter == 'C' ? " is" : " is not") +
                                   " on any disk folder; the installer asks for disk " +
                                   Quote(std::string(1, line.diskNumber)) + " for ever");
          } else if (line.letter == 'P') {
            CheckArchive(FileLine(k), name, found.front());
          }
          break;
        }
        case 'E':
          // The program ends at the first blank: "SETUP.EXE /S" gives "SETUP.EXE". It is only
          // noted here, because memberNames_ is complete only after the loop.
          if (!argument.empty() && argument[0] != '@')
            programs.emplace_back(k, argument.substr(0, argument.find(' ')));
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
      // Compares the file name alone, whatever directory the line gives.
      if (canonical && std::find(memberNames_.begin(), memberNames_.end(), dos::UpperDos(*canonical)) !=
                           memberNames_.end()) {
        continue;
      }
      Warning(FileLine(k),
              "the program " + Quote(program) +
                  " is on no disk folder and in no archive of the section; a program that cannot be "
                  "started is passed over without a word");
    }
  }

  void CheckCaret(std::size_t line, std::string_view text) {
    // For a text of blanks only, find_last_not_of returns npos, and adding 1 wraps to 0, so
    // `trimmed` is empty.
    const std::string_view trimmed = text.substr(0, text.find_last_not_of(' ') + 1);
    const std::size_t n = text.size();
    if (trimmed.size() < n && trimmed.ends_with("^M")) {
      Warning(line,
              "a blank after the final \"^M\": the text is written as it stands, \"^M\" included, without a "
              "line end");
    } else if (n >= 2 && text[n - 1] != 'M' && text[n - 1] != '^' &&
               script::ApplyCaretRule(text) == text.substr(0, n - 2)) {
      Warning(line,
              "the text ends in " + Quote(text.substr(n - 2)) +
                  ": those two characters are dropped and no line end is written (\"^M\" ends a batch line, "
                  "\"^^\" writes a blank)");
    }
  }

  void CheckBatch() {
    const auto at = script::FindSection(script_, "BATCH:");
    if (!at) return;
    const std::size_t stop = TerminatorFrom(*at + 1).value_or(Lines().size());
    // A stack of "%%CD IN" lines: each "%%CD OUT" closes the latest one still open, and what is
    // left at the end has no partner.
    std::vector<std::size_t> openIn;
    for (std::size_t k = *at + 1; k < stop; ++k) {
      const script::BatchLine line = script::ParseBatchLine(Lines()[k]);
      switch (line.kind) {
        case script::BatchLine::Kind::kCdIn:
          openIn.push_back(k);
          break;
        case script::BatchLine::Kind::kCdOut:
          if (openIn.empty()) {
            Warning(FileLine(k), "\"%%CD OUT\" without a \"%%CD IN\" before it");
          } else {
            openIn.pop_back();
          }
          break;
        case script::BatchLine::Kind::kOtherCd:
          Warning(FileLine(k), Quote(Lines()[k]) +
                                   " writes nothing: the only directives are \"%%CD IN\" and \"%%CD OUT\"");
          break;
        case script::BatchLine::Kind::kConditional:
          if (!line.conditionEnded) {
            // Passes an empty condition on purpose, so that the warning is about a condition that
            // never holds and its letters are not judged.
            CheckCondition(FileLine(k), {}, "the line is never written (no blank after the condition)");
          } else if (CheckCondition(FileLine(k), line.condition, "the line is never written")) {
            CheckCaret(FileLine(k), line.text);
          }
          break;
        case script::BatchLine::Kind::kText:
          CheckCaret(FileLine(k), line.text);
          break;
      }
    }
    for (const std::size_t k : openIn) Warning(FileLine(k), "\"%%CD IN\" without a \"%%CD OUT\" after it");
  }

  void CheckClosingText() {
    const auto at = script::FindSection(script_, "END:");
    if (!at) return;
    const auto body = script::SectionBody(Lines(), *at);
    const std::string text = script::ClosingText(body);
    const std::size_t length = script::ClosingTextLength(body);
    // Both tests are needed: the text must really come back shorter than its full length, and that
    // length must be over the limit named here.
    if (length > text.size() && length > script::kLineMax) {
      Warning(FileLine(*at), "the closing text has " + std::to_string(length) +
                                 " characters with its \"|\" separators; only the first " +
                                 std::to_string(text.size()) + " are shown");
    }
  }

  // Must differ from 0, which is a real count for a menu without entries.
  static constexpr int kUnknownEntries = -2;

  // This view and the reference below belong to the caller and have to outlive the Checker.
  std::string_view bytes_;
  const CheckOptions& options_;
  script::Script script_;
  // Entries per menu; kUnknownEntries while a menu is missing or refused.
  std::array<int, script::kOptionKinds> entryCounts_{kUnknownEntries, kUnknownEntries, kUnknownEntries,
                                                     kUnknownEntries, kUnknownEntries, kUnknownEntries};
  struct Disk {
    std::string name;  // as given
    std::unique_ptr<platform::Medium> medium;
  };
  std::vector<Disk> disks_;
  // Used as a set: only the presence of a key counts, the value is not read.
  std::map<std::string, bool> checkedArchives_;
  std::vector<std::string> memberNames_;
  std::vector<Finding> findings_;
};

}  // namespace

std::vector<Finding> CheckScript(std::string_view bytes, const CheckOptions& options) {
  // The Checker lives only for this expression, so its view and reference into the arguments stay
  // valid throughout.
  return Checker(bytes, options).Run();
}

std::string FormatFinding(const Finding& finding) {
  std::string out = "INSTALL.CFG:";
  if (finding.line != 0) out += std::to_string(finding.line) + ":";
  out += finding.severity == Severity::kError ? " error: " : " warning: ";
  return out + finding.text;
}

}  // namespace fi::tools
