/*
 * Holds the sections of an install script against what the installer's readers make of them, and
 * puts what they would refuse, cut, drop or pass over into the shared finding list. The parsing is
 * left to the functions of the script namespace, so the checks judge the readers' own results.
 * Labels() reports missing sections, which is why the other methods return without a word when
 * they find none. Script lines are handled as 0-based indices and turned into file lines by
 * FileLine() when reported; columns are 1-based and count bytes.
 */
#include "check/section_checks.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <set>
#include <vector>

#include "check/shown_text.hpp"
#include "dos/upper_case.hpp"
#include "host/host_dos.hpp"
#include "script/batch_line.hpp"
#include "script/closing_text.hpp"
#include "script/menu_section.hpp"
#include "script/requirements.hpp"

namespace fi::check {

namespace {

using script::Condition;

// Every label in use: the menus first, the optional sections last.
constexpr std::array<std::string_view, 5> kOtherLabels = {"DFREE:", "MFREE:", "DISK:", "BATCH:", "END:"};
// The inner copy returns the place just after the menu labels, where the outer one goes on. The
// order matters: Labels() takes an index below kMenuLabels.size() for a menu, and the count of
// required labels relies on the last two being the optional ones.
constexpr auto kLabels = [] {
  std::array<std::string_view, script::kMenuLabels.size() + kOtherLabels.size()> labels{};
  std::copy(kOtherLabels.begin(), kOtherLabels.end(),
            std::copy(script::kMenuLabels.begin(), script::kMenuLabels.end(), labels.begin()));
  return labels;
}();
constexpr std::size_t kRequiredLabels = kLabels.size() - 2;  // all but BATCH: and END:
// A BATCH: line's condition field begins after its "%%".
constexpr std::size_t kBatchConditionColumn = 3;

// Compares the whole line, so a lower-case letter or a blank at either end makes it no label.
bool IsKnownLabel(std::string_view line) {
  return std::find(kLabels.begin(), kLabels.end(), line) != kLabels.end();
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The edits (a character put in, taken out, changed, or two neighbours
// swapped) that make one text of the other.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  // d[i][j] is the distance between the first i characters of a and the first j of b. "DIKS:"
  // against "DISK:" shows the swap: at i = j = 4 the last two characters are crossed, so the cell
  // becomes d[2][2] + 1 = 1, and the equal colons keep it at 1.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  // Against an empty text each character costs one edit; these borders are what the other cells
  // build on.
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      // The i > 1 and j > 1 tests must come first, as the swap looks two characters back in both
      // texts.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

// The label a slip of the pen away from the text: one edit for the short
// labels, two for those of six characters and more. The missing labels go
// first, as the ones the text was most likely meant to be.
std::optional<std::string_view> NearLabel(std::string_view text, const script::Script& script) {
  std::optional<std::string_view> best;
  std::size_t bestDistance = 0;
  bool bestMissing = false;
  for (const std::string_view label : kLabels) {
    const std::size_t distance = EditDistance(text, label);
    // Short labels get the tighter limit because two edits would turn many an unrelated short text
    // into one of them.
    if (distance > (label.size() >= 6 ? 2U : 1U)) continue;
    const bool missing = !script::FindSection(script, label);
    // A smaller distance wins outright; being missing only breaks a tie. "XFREE:" is one edit from
    // both "DFREE:" and "MFREE:": if only "MFREE:" is missing it replaces the earlier match, and
    // if both are missing or both present the first in kLabels stays.
    if (!best || distance < bestDistance || (distance == bestDistance && missing && !bestMissing)) {
      best = label;
      bestDistance = distance;
      bestMissing = missing;
    }
  }
  return best;
}

// What the installer does without the section.
std::string WithoutSection(std::string_view label) {
  if (label == "BATCH:") return "the installer writes no start batch file and no CONFIG.DAT";
  if (label == "END:") return "the installer shows no closing message";
  return std::string("when it comes to the section ") + kStops;
}

}  // namespace

// Works in two passes. The first goes over the lines and looks for labels that are repeated or
// misspelt; the second goes over the known labels and looks at the section each one opens. The
// first must be complete before the second, which leaves out the missing sections already reported
// through a misspelt label.
void SectionChecks::Labels() {
  // The labels a line near them stands for; their section is missing.
  std::set<std::string_view> meant;
  // Where a label belongs: the first line of the script, and the first
  // line that is not empty after a terminator.
  bool labelPlace = true;
  for (std::size_t k = 0; k < checked_.Lines().size(); ++k) {
    const std::string& line = checked_.Lines()[k];
    if (script::IsSectionTerminator(line)) {
      labelPlace = true;
      continue;
    }
    const bool atLabelPlace = labelPlace && !line.empty();
    // Empty lines leave the place open, so a label may follow them; the first line with text uses
    // it up, whether it is a label or not.
    if (!line.empty()) labelPlace = false;
    if (IsKnownLabel(line)) {
      // FindSection gives the first line with this label, so any other index means a repetition.
      const auto first = script::FindSection(checked_.script, line);
      if (first && *first != k) {
        findings_.Warning(FileLine(k), 1,
                          "a second " + Quote(line) + " label; only the first, on line " +
                              std::to_string(FileLine(*first)) + ", counts");
      }
      continue;
    }
    // Trimmed and in upper case, " Mfree: " becomes "MFREE:" and is reported wherever it stands,
    // even inside a body, because it matches a label exactly. The looser comparison by edits below
    // is kept to places where a label belongs.
    const std::string normalised = dos::UpperDos(TrimBlanks(line));
    if (IsKnownLabel(normalised)) {
      findings_.Warning(FileLine(k), 1,
                        Quote(line) + " looks like the label " + Quote(normalised) +
                            " but is none: a label is the whole line, upper case, with no blanks");
      continue;
    }
    // The place test comes first because it also rules out an empty line, on which front() must
    // not be called. The colon is asked for so that ordinary text after a terminator is not taken
    // for a label.
    if (!atLabelPlace || line.front() == ' ' || !normalised.ends_with(':')) continue;
    const auto near = NearLabel(normalised, checked_.script);
    const std::string passedOver =
        "the installer never looks for it and passes over it and the lines up to the next terminator";
    if (!near) {
      // Only a warning, like the case of a section that exists: no needed section is known to be
      // lost through this line. The error is kept for a label whose section is missing.
      findings_.Warning(FileLine(k), 1, Quote(line) + " is no section label: " + passedOver);
    } else if (const auto there = script::FindSection(checked_.script, *near)) {
      findings_.Warning(FileLine(k), 1,
                        Quote(line) + " is no section label (did you mean " + Quote(*near) +
                            "? that section is on line " + std::to_string(FileLine(*there)) +
                            "): " + passedOver);
    } else {
      // Remembered so that the second pass does not report the same section as missing again. The
      // view refers to the constant label text, not to the local string, and so outlives this turn
      // of the loop.
      meant.insert(*near);
      findings_.Error(FileLine(k), 1,
                      Quote(line) + " is no section label; did you mean " + Quote(*near) +
                          "? The script has no " + Quote(*near) + " section, so " + WithoutSection(*near) +
                          ": write the label as " + Quote(*near));
    }
  }
  for (std::size_t i = 0; i < kRequiredLabels; ++i) {
    if (!script::FindSection(checked_.script, kLabels[i]) && meant.count(kLabels[i]) == 0) {
      // Line and column are 0 because a missing section has no place in the script.
      findings_.Error(0, 0, "the section " + Quote(kLabels[i]) + " is missing; " + kStops);
    }
  }
  for (std::size_t i = 0; i < kLabels.size(); ++i) {
    const auto at = script::FindSection(checked_.script, kLabels[i]);
    if (!at) continue;
    // A menu takes the line after its label as its title, whatever it
    // holds, and looks for the terminator only after that.
    const bool menu = i < script::kMenuLabels.size();
    // With a menu label at index 0 the title is at 1 and the search for the terminator starts at
    // 2; for the other sections it starts at 1.
    const std::size_t first = *at + 1 + (menu ? 1 : 0);
    const auto end = checked_.TerminatorFrom(first);
    if (!end) {
      const std::string text =
          "the section " + Quote(kLabels[i]) +
          " has no terminator line (the single character \"°\") before the end of the file";
      // Without its terminator a required section stops the installer, while BATCH: and END:
      // simply run on to the last line, hence error here and warning there.
      if (i < kRequiredLabels) {
        findings_.Error(FileLine(*at), 1, text + "; " + kStops);
      } else {
        findings_.Warning(FileLine(*at), 1, text + "; it runs to the end of the file");
      }
    }
    // The bounds test comes first, since the label may be the last line of the script.
    if (menu && *at + 1 < checked_.Lines().size() && script::IsSectionTerminator(checked_.Lines()[*at + 1])) {
      findings_.Warning(FileLine(*at + 1), 1,
                        "the menu " + Quote(kLabels[i]) +
                            " has no title: the terminator is taken as its title and the body runs "
                            "on to the next terminator");
    }
    const std::size_t stop = end.value_or(checked_.Lines().size());
    // If a menu label is the last line, first lies beyond stop and the loop does not run.
    for (std::size_t k = first; k < stop; ++k) {
      const std::string& line = checked_.Lines()[k];
      // A label in here does not end the section, as only a terminator does. A real terminator
      // cannot turn up in this range either, so the second test meets just the near misses, such
      // as the terminator byte doubled or with a blank after it.
      if (IsKnownLabel(line)) {
        findings_.Warning(FileLine(k), 1,
                          "the label " + Quote(line) + " stands inside the body of " + Quote(kLabels[i]) +
                              "; is a terminator missing before it?");
      } else if (!line.empty() && line.front() == script::kTerminatorByte &&
                 line.find_first_not_of(std::string(" ") + script::kTerminatorByte) == std::string::npos) {
        findings_.Warning(FileLine(k), 1,
                          Quote(line) +
                              " is not a terminator: only a line of the single character \"°\" "
                              "ends a section");
      }
    }
  }
}

void SectionChecks::CheckShownText(std::size_t k) {
  const std::string& line = checked_.Lines()[k];
  // Reports the first control byte of the line and leaves any others out, so one line gives at
  // most one such warning.
  if (const auto c = FirstControlByte(line)) {
    findings_.Warning(FileLine(k), *c + 1, ShownControlText(static_cast<unsigned char>(line[*c])));
  }
}

// The kind is used as an index into kMenuLabels without a check, so the caller must pass one
// within the table.
int SectionChecks::Menu(int kind) {
  using Fault = script::MenuSection::Fault;
  const std::string_view label = script::kMenuLabels[static_cast<std::size_t>(kind)];
  const script::MenuSection menu = script::ReadMenuSection(checked_.script, label);
  // Reported with the labels.
  if (menu.status == script::MenuStatus::kMissing || menu.fault == Fault::kNoTitle ||
      menu.fault == Fault::kNoTerminator) {
    return kUnknownEntries;
  }
  // Kept to find out at the end whether this menu has been given an error of its own.
  const std::size_t errorsBefore = findings_.ErrorCount();

  const std::size_t titleLine = FileLine(menu.labelIndex + 1);
  if (menu.title.size() > script::kMenuTitleMax) {
    // The column is that of the first character cut off, one past the limit; the other length
    // warnings follow the same pattern.
    findings_.Warning(titleLine, script::kMenuTitleMax + 1,
                      "the menu title of " + std::to_string(menu.title.size()) +
                          " characters does not fit the menu window's frame, which shows " +
                          std::to_string(script::kMenuTitleMax) + " of it after a blank; the rest is cut");
  }
  CheckShownText(menu.labelIndex + 1);
  // Walks the lines of the script rather than menu.lines, so that the whole body is looked at even
  // where menu.lines holds less of it.
  for (std::size_t k = 0; k < menu.bodyLines; ++k) {
    const std::string& line = checked_.Lines()[menu.LineIndex(k)];
    if (line.size() > script::kMenuLineMax) {
      findings_.Warning(FileLine(menu.LineIndex(k)), script::kMenuLineMax + 1,
                        "a menu line of " + std::to_string(line.size()) + " characters is cut to " +
                            std::to_string(script::kMenuLineMax));
    }
    CheckShownText(menu.LineIndex(k));
  }
  if (menu.fault == Fault::kTooManyLines) {
    findings_.Error(FileLine(menu.labelIndex), 1,
                    "the menu " + Quote(label) + " has " + std::to_string(menu.bodyLines) +
                        " body lines; a menu holds at most " + std::to_string(script::kMaxMenuLines));
  }
  const auto& starts = menu.entryStart;
  const auto entries = static_cast<std::size_t>(menu.EntryCount());
  if (entries > script::kMaxMenuEntries) {
    // The starts count from 0, so starts[kMaxMenuEntries] is the first entry too many, and the
    // message points at its name line.
    findings_.Error(FileLine(menu.LineIndex(static_cast<std::size_t>(starts[script::kMaxMenuEntries]))), 1,
                    "the menu " + Quote(label) + " has " + std::to_string(entries) +
                        " entries; a menu holds at most " + std::to_string(script::kMaxMenuEntries) +
                        " (this is entry " + std::to_string(script::kMaxMenuEntries + 1) + ")");
  }
  for (std::size_t e = 0; e < entries; ++e) {
    // The starts are indices into the body, whereas LineIndex() turns them into indices of the
    // script.
    const auto nameIndex = static_cast<std::size_t>(starts[e]);
    const std::string& name = menu.lines[nameIndex];
    if (name.size() > script::kSummaryNameMax) {
      // Where the name is shown, and how much of it each place holds.
      std::string places = "the summary shows only the first " + std::to_string(script::kSummaryNameMax);
      if (name.size() > script::kBarNameMax)
        places += ", the menu bar " + std::to_string(script::kBarNameMax);
      if (name.size() > script::kHelpTitleMax) {
        places += " and the title of its help window " + std::to_string(script::kHelpTitleMax);
      }
      findings_.Warning(FileLine(menu.LineIndex(nameIndex)), script::kSummaryNameMax + 1,
                        "the entry name has " + std::to_string(name.size()) + " characters; " + places +
                            ": shorten it to " + std::to_string(script::kSummaryNameMax) +
                            " to show it whole");
    }
    // The name, the help lines and the closing line; the window shows as
    // many of them as fit above the status line.
    const int lines = starts[e + 1] - starts[e];
    if (lines > script::kEntryLinesShown) {
      findings_.Warning(FileLine(menu.LineIndex(nameIndex)), 1,
                        "the entry " + Quote(name) + " has " + std::to_string(lines - 2) +
                            " help lines; its help window would reach the status line and shows only the "
                            "first " +
                            std::to_string(script::kEntryLinesShown - 2) +
                            ": shorten the help or share it out over more entries");
    }
    const int shown = std::min(lines, script::kEntryLinesShown);
    // Starts after the name and stops before the closing line: with 5 lines shown, k runs over 1,
    // 2 and 3. Help lines beyond the window are left out, since the warning above already covers
    // them.
    for (int k = 1; k + 1 < shown; ++k) {
      const std::size_t at = nameIndex + static_cast<std::size_t>(k);
      // The index is tested before the line is read, as menu.lines can be shorter than the body. A
      // line of exactly kHelpLineMax characters still fits.
      if (at >= menu.lines.size() || menu.lines[at].size() <= script::kHelpLineMax) continue;
      findings_.Warning(
          FileLine(menu.LineIndex(at)), script::kHelpLineMax + 1,
          "a help line shows " + std::to_string(script::kHelpLineMax) +
              " characters in its window; this one has " + std::to_string(menu.lines[at].size()) +
              ", and the rest wraps onto the next row, where the next help line is written over "
              "it: break the line in two");
    }
  }
  // Only if menu.lines holds the whole body is its last element the body's last line. The test for
  // more than one line in the last entry spares an entry that is just a name.
  const bool wholeBody = menu.lines.size() == menu.bodyLines;
  if (wholeBody && entries > 0 && menu.lines.back() != "~" && starts[entries] - starts[entries - 1] > 1) {
    findings_.Warning(FileLine(menu.LineIndex(menu.bodyLines - 1)), 1,
                      "the menu body does not end in \"~\": its last line, " + Quote(menu.lines.back()) +
                          ", is never shown");
  }
  // Catches a refusal that none of the checks above has explained, so that a malformed menu does
  // not pass without an error.
  if (menu.status == script::MenuStatus::kMalformed && findings_.ErrorCount() == errorsBefore) {
    findings_.Error(FileLine(menu.labelIndex), 1, "the installer refuses the menu " + Quote(label));
  }
  return menu.status == script::MenuStatus::kOk ? static_cast<int>(entries) : kUnknownEntries;
}

void SectionChecks::Requirements(std::string_view label, std::int64_t unit, const Choices& choices) {
  const auto at = script::FindSection(checked_.script, label);
  if (!at) return;
  const std::size_t stop = checked_.TerminatorFrom(*at + 1).value_or(checked_.Lines().size());
  std::int64_t high = 0;
  std::int64_t low = 0;
  for (std::size_t k = *at + 1; k < stop; ++k) {
    const script::RequirementLine line = script::ParseRequirementLine(checked_.Lines()[k]);
    // The number follows the condition and one blank: with a condition of 2 characters the blank
    // is at column 3 and the number at 4. Without that blank the place of the number is not known
    // and the line start is named.
    const std::size_t numberColumn = line.conditionEnded ? line.condition.size() + 2 : 1;
    if (!line.value) {
      const std::string why =
          line.fault == script::RequirementLine::Fault::kTrailingBlank
              ? "is followed by a blank; nothing may follow the number"
              : "is not a number the installer converts (digits with an optional sign, fraction and "
                "exponent, within the 32-bit range, nothing after it)";
      findings_.Error(FileLine(k), numberColumn,
                      "the number " + Quote(line.number) + " " + why + "; " + kStops);
    }
    const std::string effect = line.conditionEnded
                                   ? "the line never counts"
                                   : "the line has no blank between condition and number, so it never counts";
    // The condition is checked first so that its faults are reported even when the number is bad;
    // only a line sound in both goes into the sums.
    if (CheckCondition(findings_, choices, FileLine(k), 1, line.condition, effect) && line.value) {
      // Positive and negative figures are summed apart to bound the total for whatever choices are
      // made: 500, -200 and 300 give a high of 800 and a low of -200, where a single sum of 600
      // would hide the 800.
      high += std::max<std::int64_t>(*line.value, 0);
      low += std::min<std::int64_t>(*line.value, 0);
    }
  }
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
  // The sums are 64-bit, so the product can pass the 32-bit limits and be compared with them:
  // 3000000 in MFREE: times 1024 is 3072000000, above 2147483647.
  if (high * unit > kMax || low * unit < kMin) {
    // If both ends are out of range, the upper one is named.
    const std::int64_t beyond = high * unit > kMax ? high * unit : low * unit;
    findings_.Warning(FileLine(*at), 1,
                      "the lines of " + Quote(label) + " can add up to " + std::to_string(beyond) +
                          " bytes, beyond the 32-bit range of DOS figures (a drive reports at most "
                          "2147483647 free bytes)");
  }
}

void SectionChecks::Memory(const Choices& choices) {
  const auto at = script::FindSection(checked_.script, "MFREE:");
  if (!at) return;
  // A trial sum with an empty selection: any status but kOk ends the check, because the totals
  // below are used without a look at their status.
  if (script::SumRequirements(checked_.script, "MFREE:", script::Selection{}).status !=
      script::SumStatus::kOk)
    return;  // said above
  std::vector<std::string> conditions;
  const std::size_t stop = checked_.TerminatorFrom(*at + 1).value_or(checked_.Lines().size());
  for (std::size_t k = *at + 1; k < stop; ++k)
    conditions.push_back(script::ParseRequirementLine(checked_.Lines()[k]).condition);
  // These views point into the strings of conditions, which must therefore stay alive and
  // unchanged until the choices have been put into words below.
  const std::vector<std::string_view> named(conditions.begin(), conditions.end());
  std::int64_t most = 0;
  script::Selection worst{};
  choices.ForEach(named, [&](const script::Selection& selection) {
    const std::int64_t bytes = script::SumRequirements(checked_.script, "MFREE:", selection).total * 1024;
    // Only a larger figure replaces the worst one, so among equals the first selection met is
    // named, and a total of 0 or less does not count. The lines are in units of 1024 bytes: 600
    // becomes 614400.
    if (bytes > most) {
      most = bytes;
      worst = selection;
    }
    return false;
  });
  const std::uint32_t free = script::FreeMemoryBelow(host::kDefaultPspSegment);
  // A demand exactly equal to the free memory still fits. The free figure is widened to signed 64
  // bits so that the comparison is not made unsigned.
  if (most <= std::int64_t{free}) return;
  const std::string with = Choices::Text(worst, named);
  // Only the segment's high byte is printed, with "00h" after it, so the message is right only
  // while the low byte of the default segment is zero: 1200h comes out as 12 and 00h.
  findings_.Warning(
      FileLine(*at), 1,
      "\"MFREE:\" asks for " + std::to_string(most) + " bytes" +
          (with.empty() ? std::string() : " with the choices " + with) + ", more than the " +
          std::to_string(free) + " the installer has free with its default program segment (" +
          Hex(static_cast<unsigned char>(host::kDefaultPspSegment >> 8)) +
          "00h): after the summary it warns that memory is short, and its preselected NEIN ends "
          "the installation; ask for no more than the game needs");
}

void SectionChecks::CheckCaret(std::size_t line, std::size_t column, std::string_view text) {
  // For a text that is empty or all blanks find_last_not_of returns npos, which plus 1 wraps to 0
  // and gives an empty view.
  const std::string_view trimmed = text.substr(0, text.find_last_not_of(' ') + 1);
  const std::size_t n = text.size();
  if (trimmed.size() < n && trimmed.ends_with("^M")) {
    // Points at the caret: in "CLS^M " starting at column 1 the trimmed length is 5, and 1 + 5 - 2
    // is column 4.
    findings_.Warning(
        line, column + trimmed.size() - 2,
        "a blank after the final \"^M\": the text is written as it stands, \"^M\" included, without a "
        "line end");
  } else if (n >= 2 && text[n - 1] != 'M' && text[n - 1] != '^' &&
             script::ApplyCaretRule(text) == text.substr(0, n - 2)) {
    // Reached when the rule takes off exactly the last two characters and they are neither "^M"
    // nor "^^", which have a meaning. For "DIR^P" at column 1 a result of "DIR" leads here, with
    // the caret at 1 + 5 - 2 = 4.
    findings_.Warning(
        line, column + n - 2,
        "the text ends in " + Quote(text.substr(n - 2)) +
            ": those two characters are dropped and no line end is written (\"^M\" ends a batch line, "
            "\"^^\" writes a blank)");
  }
}

void SectionChecks::Batch(const Choices& choices) {
  const auto at = script::FindSection(checked_.script, "BATCH:");
  if (!at) return;
  const std::size_t stop = checked_.TerminatorFrom(*at + 1).value_or(checked_.Lines().size());
  // A stack of the script lines whose "%%CD IN" is still open.
  std::vector<std::size_t> openIn;
  for (std::size_t k = *at + 1; k < stop; ++k) {
    const std::string& text = checked_.Lines()[k];
    const script::BatchLine line = script::ParseBatchLine(text);
    // A tab counts as text here, unlike in the texts shown on the screen, because the line goes
    // into a file.
    if (const auto c = FirstControlByte(text, true)) {
      findings_.Warning(FileLine(k), *c + 1,
                        "the control byte " + Hex(static_cast<unsigned char>(text[*c])) +
                            "h goes into the start batch file as it is");
    }
    switch (line.kind) {
      case script::BatchLine::Kind::kCdIn:
        openIn.push_back(k);
        break;
      case script::BatchLine::Kind::kCdOut:
        if (openIn.empty()) {
          findings_.Warning(FileLine(k), 1, "\"%%CD OUT\" without a \"%%CD IN\" before it");
        } else {
          // An OUT closes the latest open IN, so IN, IN, OUT leaves the first IN to be reported
          // after the loop.
          openIn.pop_back();
        }
        break;
      case script::BatchLine::Kind::kOtherCd:
        findings_.Warning(
            FileLine(k), 1,
            Quote(text) + " writes nothing: the only directives are \"%%CD IN\" and \"%%CD OUT\"");
        break;
      case script::BatchLine::Kind::kConditional:
        if (!line.conditionEnded) {
          // Called for its finding alone, with an empty condition, as the line has no blank to
          // show where the condition ends.
          CheckCondition(findings_, choices, FileLine(k), kBatchConditionColumn, {},
                         "the line is never written (no blank after the condition)");
        } else if (CheckCondition(findings_, choices, FileLine(k), kBatchConditionColumn, line.condition,
                                  "the line is never written")) {
          // In "%%A1 CLS" the condition takes columns 3 and 4 and the blank 5, so the text starts
          // at 3 + 2 + 1 = 6. A line with a bad condition is not looked at further, since it is
          // never written.
          CheckCaret(FileLine(k), kBatchConditionColumn + line.condition.size() + 1, line.text);
        }
        break;
      case script::BatchLine::Kind::kText:
        CheckCaret(FileLine(k), 1, line.text);
        break;
    }
  }
  for (const std::size_t k : openIn)
    findings_.Warning(FileLine(k), 1, "\"%%CD IN\" without a \"%%CD OUT\" after it");
}

void SectionChecks::ClosingText() {
  const auto at = script::FindSection(checked_.script, "END:");
  if (!at) return;
  const auto body = script::SectionBody(checked_.Lines(), *at);
  const std::string text = script::ClosingText(body);
  const std::size_t length = script::ClosingTextLength(body);
  // Both tests are needed: the full length must exceed what ClosingText() returned and also the
  // line limit, so a difference between the two within the limit is not reported as a cut.
  if (length > text.size() && length > script::kLineMax) {
    findings_.Warning(FileLine(*at), 1,
                      "the closing text has " + std::to_string(length) +
                          " characters with its \"|\" separators; only the first " +
                          std::to_string(text.size()) + " are shown");
  }
  for (std::size_t k = 0; k < body.size(); ++k) CheckShownText(*at + 1 + k);
  // The control bytes have been looked at by now; an empty body has no box lines to measure.
  if (body.empty()) return;
  const auto lines = script::ClosingBoxLines(body);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const script::ClosingBoxLine& line = lines[i];
    // One body line can yield more than one box line, so the place comes from the box line's own
    // bodyLine and offset, not from i.
    const std::size_t fileLine = FileLine(*at + 1 + line.bodyLine);
    // Counting from 0, this is the first line that does not fit the box. The loop ends with it, so
    // one warning stands for all the rest and their lengths are not checked.
    if (i == script::kClosingBoxLines) {
      findings_.Warning(fileLine, line.offset + 1,
                        "the closing box shows " + std::to_string(script::kClosingBoxLines) +
                            " lines; this is line " + std::to_string(i + 1) +
                            " of its text, and it and the rest are not shown");
      break;
    }
    if (line.text.size() > script::kClosingBoxLineMax) {
      findings_.Warning(fileLine, line.offset + script::kClosingBoxLineMax + 1,
                        "a line of the closing box shows " + std::to_string(script::kClosingBoxLineMax) +
                            " characters; this one has " + std::to_string(line.text.size()) +
                            " and loses the rest");
    }
  }
}

}  // namespace fi::check
