/*
 * Follows the installer through the DISK: section and reports what goes wrong on the way. Check
 * parses the lines, then WalkExactly runs the section once per choice with a fresh WalkState or,
 * when the choices are too many, WalkBothWays spreads from line to line with one shared state.
 * Both mark in DiskWalk which lines are reached and carried out and which jumps fail, and pass
 * commands to Follow, which tracks folders, written files and the disk in the drive. The
 * line-by-line findings come after the walk, since they rest on its marks.
 */
#include "check/disk_walk.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "check/shown_text.hpp"
#include "dos/cp437.hpp"
#include "dos/names.hpp"
#include "dos/upper_case.hpp"
#include "host/drive_set.hpp"
#include "script/disk_line.hpp"
#include "script/requirements.hpp"
#include "unpack/name_match.hpp"

namespace fi::check {

namespace {

using script::Condition;

// The DISK: line's condition field begins in column 4.
constexpr std::size_t kDiskConditionColumn = 4;
// Walking the DISK: section once per choice that can make a difference is
// exact; beyond this many walks the checker takes every condition both ways
// on its own instead.
constexpr std::size_t kMaxWalks = 4096;

}  // namespace

std::string DiskWalker::DiskText(std::size_t disk) const {
  return "disk " + std::to_string(disk + 1) + " (" + disks_.Name(disk) + ")";
}

// The disk a C or P line finds its file on. The installer looks in the
// source drive first, and only while the file is not there asks for the
// disk the line names (the host puts disk n of the set in). So a line is
// served by whatever disk is in the drive when that one holds the name.
std::optional<std::size_t> DiskWalker::FollowDisk(std::size_t k, std::size_t column,
                                                  const script::DiskLine& line, const std::string& name,
                                                  std::uint8_t attributes, WalkState& state) {
  // An empty state.disk means that the disk in the drive is unknown. Nothing in Follow fills it
  // again, so the rest of the walk says nothing about the order of disks.
  if (!state.disk) return std::nullopt;
  std::set<std::size_t> holding;
  for (const DiskFiles::Found& f : disks_.Find(name, attributes)) holding.insert(f.disk);
  const auto asked = host::DiskOfCharacter(line.diskNumber, disks_.size());
  const std::size_t in = *state.disk;
  if (holding.count(in) != 0) {
    // A disk given twice counts as the one asked for, so a file taken from its twin is no finding.
    if (asked && !disks_.Same(*asked, in))
      Misserved(k, column, line, name, attributes, in, *asked, holding.count(*asked) != 0);
    return in;
  }
  // Said once for the line. The installer asks for the disk until the user
  // puts in one that holds it: which, the walk cannot know.
  if (holding.empty()) {
    state.disk.reset();
    return std::nullopt;
  }
  if (!asked) {
    state.disk.reset();  // whichever disk the user puts in
    return std::nullopt;
  }
  // The disk asked for goes into the drive and stays there for the lines after. Suppose disk 0 is
  // in, only disk 2 holds the name and the line asks for index 1: the error then says the file is
  // on disk 3, not on disk 2. With several holders the lowest is named, as the set is sorted.
  state.disk = *asked;
  if (holding.count(*asked) != 0) return asked;
  findings_.Error(FileLine(k), column,
                  Quote(name) + " is on " + DiskText(*holding.begin()) + ", not on " + DiskText(*asked) +
                      ", which the line asks for; the installer asks for disk " + std::to_string(*asked + 1) +
                      " for ever: give the line the number of the disk that holds it");
  state.disk.reset();
  return std::nullopt;
}

// A line for disk n that the disk in the drive serves instead.
void DiskWalker::Misserved(std::size_t k, std::size_t column, const script::DiskLine& line,
                           const std::string& name, std::uint8_t attributes, std::size_t in,
                           std::size_t asked, bool askedHolds) {
  const std::string takes = line.letter == 'P' ? "unpacks" : "copies";
  // When the disk asked for lacks the name, nothing is left out and only the number is wrong,
  // hence a warning. When both disks hold it, the second disk's files never arrive, hence the
  // error below.
  if (!askedHolds) {
    findings_.Warning(FileLine(k), column,
                      Quote(name) + " is on " + DiskText(in) + ", which is in the drive, and not on " +
                          DiskText(asked) + ", which the line names: the installer " + takes +
                          " it from disk " + std::to_string(in + 1) + " without asking; write " +
                          std::to_string(in + 1) + " as the line's disk number");
    return;
  }
  // A name only the disk asked for holds, for a line that makes the
  // installer ask for it.
  std::string first;
  // Only serves the advice in the message. If the disk in the drive has every name found here,
  // first stays empty and the advice is to add a file of its own to the disk asked for.
  for (const DiskFiles::Found& f : disks_.FindOn(asked, "*.*")) {
    const std::string only = FolderText(f.path);
    if (disks_.FindOn(in, only, attributes).empty()) {
      first = only;
      break;
    }
  }
  const std::string disk = std::to_string(asked + 1);
  findings_.Error(FileLine(k), column,
                  Quote(name) + " " + takes + " from " + DiskText(in) + ", which is in the drive; " +
                      DiskText(asked) + ", which the line names, is never asked for, and what it holds of " +
                      Quote(name) +
                      " is left out: the installer asks for a disk only when nothing is found, as DOS did; " +
                      (first.empty() ? "give disk " + disk + " a file the disk before lacks and copy it first"
                                     : "copy first a file only disk " + disk + " holds (%C A " + disk + " " +
                                           cp437::ToUtf8(first) + ")"));
}

// What a carried-out command does to the folders, and what the P lines
// unpack into them.
void DiskWalker::Follow(std::size_t k, const script::DiskLine& line, WalkState& state) {
  // Columns count from 1: in "%C A 2 X.TXT" the condition "A" is at 4, so the argument begins at 4
  // + 1 + 1 = 6 and the file name two further on, at 8.
  const std::size_t argumentColumn = kDiskConditionColumn + line.condition.size() + 1;
  const auto path = dos::Path::Parse(line.argument);
  switch (line.letter) {
    case 'M': {
      if (!path || path->components.empty()) break;
      const auto [place, at] = Locate(state, *path);
      // The installer goes on only when the folder is there afterwards.
      const std::string stops = "the installer stops with \"Kann Verzeichnis " +
                                cp437::ToUtf8(line.argument) + " nicht erzeugen!\"";
      if (place == Place::kNoDosName) {
        findings_.Error(
            FileLine(k), argumentColumn,
            Quote(line.argument) + " is no DOS path (8.3 names, no blanks or wildcards): " + stops);
        break;
      }
      if (place != Place::kInside || at.empty()) break;
      // For SUB\DEEP the parent is SUB, which must already be in made; for a top-level folder it
      // is the empty list, so made has to hold that as well. A folder refused here is not added,
      // so a folder inside it is reported too.
      const std::vector<std::string> parent(at.begin(), at.end() - 1);
      if (state.made.count(parent) != 0) {
        state.made.insert(at);
        break;
      }
      findings_.Error(FileLine(k), argumentColumn,
                      "the folder " + Quote(FolderText(parent)) + " that " + Quote(FolderText(at)) +
                          " goes into is made by no %M line before this one: DOS makes one folder at a time, "
                          "and in a new target directory " +
                          stops + "; make " + Quote(FolderText(parent)) + " first");
      break;
    }
    // current moves only when the change would succeed; after either warning it stays, so later
    // files are followed into the old folder.
    case 'W': {
      if (!path) break;
      const auto [place, at] = Locate(state, *path);
      if (place == Place::kUnknown) {
        state.known = false;
      } else if (place == Place::kNoDosName) {
        findings_.Warning(
            FileLine(k), argumentColumn,
            "the folder " + Quote(line.argument) +
                " is no DOS path: the change fails and the lines after it stay in the folder before");
      } else if (state.made.count(at) == 0) {
        findings_.Warning(
            FileLine(k), argumentColumn,
            "no %M line before this one makes the folder " + Quote(FolderText(at)) +
                " of the target directory: unless it is there already, the change fails and the lines "
                "after it stay in the folder before");
      } else {
        state.current = at;
      }
      break;
    }
    // Under DOS a program can change the current directory for its caller, so afterwards the
    // folder is no longer known. Nothing in Follow sets known back, so this lasts for the rest of
    // the walk.
    case 'E':
      state.known = false;
      break;
    case 'C': {
      if (line.name.empty() || disks_.empty()) break;
      const auto from = FollowDisk(k, argumentColumn + 2, line, line.name, host::kFindFilesMask, state);
      if (!from) break;
      for (const DiskFiles::Found& f : disks_.FindOn(*from, line.name)) Write(state, f.path.back(), f.size);
      break;
    }
    case 'P': {
      if (line.name.empty() || disks_.empty()) break;
      const std::string name = script::CompleteArchiveName(line.name);
      // An archive is opened by its name, so hidden and system files count here, unlike for a C
      // line. from is empty when the disk is unknown, and the archive is then looked up without
      // one.
      const auto from = FollowDisk(k, argumentColumn + 2, line, name, kOpenReaches, state);
      const Archive& archive = archives_.Named(name, from);
      if (!archive.where) break;
      archives_.CheckMembers(FileLine(k), argumentColumn + 2, name, archive, state);
      for (const auto& [member, size] : archive.decoded) {
        if (unpack::NameMatchesPattern("*.*", member, 'C', "\\")) Write(state, member, size);
      }
      break;
    }
    case 'D':
      Delete(state, line.argument);
      break;
    default:
      break;
  }
}

// The installer's own steps, once for each choice that can make a
// difference; the folders are followed along.
void DiskWalker::WalkExactly(DiskWalk& walk, std::size_t label, std::optional<std::size_t> terminator,
                             const std::vector<std::string_view>& conditions,
                             const std::vector<std::string_view>& spaceConditions) {
  // The DFREE: conditions join in so that each visit fixes both sections, and the bytes written
  // can be compared with the bytes asked for under the same choice.
  std::vector<std::string_view> walked = conditions;
  walked.insert(walked.end(), spaceConditions.begin(), spaceConditions.end());
  choices_.ForEach(walked, [&](const script::Selection& selection) {
    // Each choice starts afresh, so folders, files and the disk in the drive do not carry over
    // from one walk to the next; the marks in walk add up over all of them.
    WalkState state;
    for (std::size_t at = label + 1;;) {
      using Kind = script::DiskStep::Kind;
      const script::DiskStep step = script::StepDiskSection(checked_.Lines(), label, at, selection);
      // Only a walk that comes to the end is weighed; one cut short by a bad line or jump has not
      // written everything.
      if (step.kind == Kind::kEnd && !spaceConditions.empty()) Weigh(selection, state, walked);
      // This has to come before the marks, since at may then be past the end of the vectors.
      if (step.kind == Kind::kEnd || step.kind == Kind::kNoLine) break;
      walk.reached[at] = true;
      if (step.kind == Kind::kMalformed) break;
      if (step.kind != Kind::kSkip) walk.carried[at] = true;
      if (step.kind == Kind::kEndless) {
        // emplace keeps the first choice found for this jump, enough for one message. The walk
        // must end here: the choice stays the same, so the jump would be taken again without end.
        walk.endless.emplace(at, Choices::Text(selection, conditions));
        break;
      }
      // Ends the walk before text after the terminator is taken for commands. A jump exactly to
      // the terminator is let through, as it only ends the section.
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

// What one walk to the end wrote, against what DFREE: asks for with its
// choices; the worst shortfall is kept.
void DiskWalker::Weigh(const script::Selection& selection, const WalkState& state,
                       const std::vector<std::string_view>& conditions) {
  const auto required = script::SumRequirements(checked_.script, "DFREE:", selection);
  if (required.status != script::SumStatus::kOk) return;
  std::uint64_t bytes = 0;
  for (const auto& [place, size] : state.written) bytes += size;
  const auto written = static_cast<std::int64_t>(bytes);
  if (written <= required.total) return;
  // The largest gap is kept, not the largest number of bytes, and a tie keeps the earlier one.
  // With 1200 bytes asked for and 1500 written the gap is 300, which replaces a kept gap of 200.
  if (!shortest_ || written - required.total > shortest_->written - shortest_->required)
    shortest_ = Shortfall{Choices::Text(selection, conditions), written, required.total};
}

// Too many choices to try each: every condition is taken both ways where
// some choice allows it, each line on its own. A jump back is then taken
// as repeating for ever once it can be taken at all.
void DiskWalker::WalkBothWays(DiskWalk& walk, std::size_t label, std::optional<std::size_t> terminator) {
  // One state serves lines that belong to no single choice, so neither the folder nor the disk in
  // the drive can be known. FollowDisk therefore returns at once, and the order of disks is not
  // checked in this mode.
  WalkState unknown;
  unknown.known = false;
  unknown.disk.reset();
  std::vector<bool> seen(checked_.Lines().size(), false);
  std::vector<std::size_t> todo = {label + 1};
  while (!todo.empty()) {
    const std::size_t at = todo.back();
    todo.pop_back();
    // seen lets a line be handled once however many jumps lead to it, which also makes the loop
    // end. The bounds test comes first because a jump may lead past the last line.
    if (at >= checked_.Lines().size() || seen[at] || script::IsSectionTerminator(checked_.Lines()[at]))
      continue;
    seen[at] = true;
    walk.reached[at] = true;
    const script::DiskLine line = script::ParseDiskLine(checked_.Lines()[at]);
    if (line.kind == script::DiskLine::Kind::kEmpty) todo.push_back(at + 1);
    if (line.kind != script::DiskLine::Kind::kCommand) continue;
    // The empty Selection only serves to find a malformed condition. Nothing is queued after such
    // a line, so what it alone leads to stays unreached.
    if (script::ConditionHolds(line.condition, script::Selection{}) == Condition::kMalformed) continue;
    const bool canHold = choices_.CanBe(line.condition, Condition::kTrue);
    // The next line is queued unless this is a jump that can be taken and cannot be skipped. A
    // jump that can go both ways queues its target below as well.
    if (!canHold || line.letter != 'G' || choices_.CanBe(line.condition, Condition::kFalse))
      todo.push_back(at + 1);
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
      // A jump back or onto itself. No single choice is known to cause it, so the empty text makes
      // CheckJump leave the choices out.
      walk.endless.emplace(at, "");
    } else {
      todo.push_back(target);
    }
  }
}

void DiskWalker::CheckJump(std::size_t k, std::size_t label, std::size_t bodyLines,
                           const script::DiskLine& line, const DiskWalk& walk) {
  const std::size_t column = kDiskConditionColumn + line.condition.size() + 1;
  const auto read = script::ReadJumpCount(line.argument);
  if (!read) {
    findings_.Warning(FileLine(k), column,
                      "the jump count " + Quote(line.argument) +
                          " is not a number to the installer (a trailing blank?); it counts as 0");
  }
  const std::size_t target = script::JumpTarget(label, read.value_or(0)) - label;
  if (walk.pastTerminator.count(k) != 0) {
    findings_.Error(FileLine(k), column,
                    "the jump leads to body line " + std::to_string(target) +
                        ", past the terminator after body line " + std::to_string(bodyLines) +
                        ": it runs on into the lines after the section; " + kStops);
  }
  if (const auto endless = walk.endless.find(k); endless != walk.endless.end()) {
    const std::string choices = endless->second.empty() ? "" : " with the choices " + endless->second;
    findings_.Error(FileLine(k), column,
                    "the jump to body line " + std::to_string(target) + " (line " +
                        std::to_string(FileLine(label + target)) + ") is taken again and again" + choices +
                        ": nothing a command does changes the choices; " + kStops);
  }
}

void DiskWalker::Check() {
  const auto at = script::FindSection(checked_.script, "DISK:");
  if (!at) return;
  const auto end = checked_.TerminatorFrom(*at + 1);
  const std::size_t stop = end.value_or(checked_.Lines().size());
  // With the label at index 10 and the terminator at 16 there are 16 - 10 - 1 = 5 body lines, 11
  // to 15. Without a terminator the body runs to the last line.
  const std::size_t bodyLines = stop - *at - 1;

  std::vector<script::DiskLine> parsed;
  std::vector<std::string_view> conditions;
  parsed.reserve(bodyLines);
  conditions.reserve(bodyLines);
  for (std::size_t k = *at + 1; k < stop; ++k) parsed.push_back(script::ParseDiskLine(checked_.Lines()[k]));
  for (const auto& line : parsed) conditions.push_back(line.condition);
  DiskWalk walk{std::vector<bool>(checked_.Lines().size(), false),
                std::vector<bool>(checked_.Lines().size(), false),
                {},
                {}};
  // The bytes the lines write are weighed against DFREE: where each walk
  // is also one choice for the conditions there.
  std::vector<std::string> space;
  // Weighing needs disks to take file sizes from and a DFREE: section that can be summed; one that
  // fails for the empty choice is left alone.
  if (const auto dfree = script::FindSection(checked_.script, "DFREE:");
      dfree && !disks_.empty() &&
      script::SumRequirements(checked_.script, "DFREE:", script::Selection{}).status ==
          script::SumStatus::kOk) {
    const std::size_t last = checked_.TerminatorFrom(*dfree + 1).value_or(checked_.Lines().size());
    for (std::size_t k = *dfree + 1; k < last; ++k)
      space.push_back(script::ParseRequirementLine(checked_.Lines()[k]).condition);
  }
  // The views look into the strings of space, so they are made only after the last push_back; a
  // growing vector would move the strings under them.
  std::vector<std::string_view> spaceConditions(space.begin(), space.end());
  std::vector<std::string_view> both = conditions;
  both.insert(both.end(), spaceConditions.begin(), spaceConditions.end());
  // Count stops at one more than the limit, so a greater result means too many. If only the DFREE:
  // conditions push it over, just the weighing is given up: with 1000 choices for DISK: alone and
  // 8000 for both, the 1000 exact walks are still made.
  if (spaceConditions.empty() || choices_.Count(both, kMaxWalks) > kMaxWalks) spaceConditions.clear();
  if (!spaceConditions.empty() || choices_.Count(conditions, kMaxWalks) <= kMaxWalks) {
    WalkExactly(walk, *at, end, conditions, spaceConditions);
  } else {
    WalkBothWays(walk, *at, end);
  }
  // Set only by Weigh, which runs only when DFREE: lines were found above, so the section is sure
  // to be there.
  if (shortest_) {
    const auto dfree = script::FindSection(checked_.script, "DFREE:");
    findings_.Warning(
        FileLine(*dfree), 1,
        "\"DFREE:\" asks for " + std::to_string(shortest_->required) + " bytes" +
            (shortest_->choices.empty() ? std::string() : " with the choices " + shortest_->choices) +
            ", but the DISK: lines write " + std::to_string(shortest_->written) +
            " bytes of files then: the path dialog lets a target drive pass that has more than " +
            std::to_string(shortest_->required) +
            " bytes free, and there the disk fills in the middle of the installation; ask for at "
            "least " +
            std::to_string(shortest_->written));
  }

  std::vector<std::pair<std::size_t, std::string>> programs;
  for (std::size_t k = *at + 1; k < stop; ++k) {
    // The installer never looks at a line that no walk reaches.
    if (!walk.reached[k]) continue;
    const std::string& text = checked_.Lines()[k];
    const script::DiskLine& line = parsed[k - *at - 1];
    if (line.kind == script::DiskLine::Kind::kEmpty) {
      findings_.Warning(FileLine(k), 1, "an empty line in the DISK: section does nothing");
      continue;
    }
    if (line.kind == script::DiskLine::Kind::kMalformed) {
      using Fault = script::DiskLine::Fault;
      const std::string why = line.fault == Fault::kNoPercent ? "does not begin with \"%\""
                              : line.fault == Fault::kNoLetter
                                  ? "has no command letter after \"%\""
                                  : "has the command letter " + Quote(text.substr(1, 1)) +
                                        ", none of C D E G M P W (upper case only)";
      findings_.Error(FileLine(k), line.fault == Fault::kUnknownLetter ? 2 : 1,
                      "the DISK: line " + why + "; " + kStops);
      continue;
    }
    if (const auto c = FirstControlByte(text)) {
      findings_.Error(
          FileLine(k), *c + 1,
          "the control byte " + Hex(static_cast<unsigned char>(text[*c])) +
              "h in a DISK: line: DOS takes no control codes in names and ends a name at 00h, so the "
              "command does not act on what the line says");
    }
    std::string effect = "the line is always skipped";
    if (line.condition.empty()) {
      effect += line.conditionEnded ? " (the condition field, from the fourth character, begins with a blank)"
                                    : " (no blank after the condition)";
    }
    // CheckCondition has by then reported why the line cannot take effect, so the warning below
    // and the command's own checks are passed over.
    if (!CheckCondition(findings_, choices_, FileLine(k), kDiskConditionColumn, line.condition, effect))
      continue;
    // Some choice satisfies the condition, but none that gets here. If a jump for choice G1 passes
    // over a line that also needs G1, the line is reached only with other choices and is never
    // carried out.
    if (!walk.carried[k]) {
      findings_.Warning(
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
          findings_.Error(
              FileLine(k), argumentColumn,
              std::string(line.letter == 'C' ? "the copy line" : "the archive line") +
                  " names no file after the disk number; the installer asks for the disk for ever");
          break;
        }
        if (!line.blankBeforeName) {
          findings_.Warning(
              FileLine(k), argumentColumn + 1,
              "the character after the disk number is skipped unread, so the name is " + Quote(line.name));
        }
        if (disks_.empty()) break;
        const std::string name = line.letter == 'P' ? script::CompleteArchiveName(line.name) : line.name;
        // This asks about the whole set, not the disk in the drive. FollowDisk deals with that one
        // and keeps silent when no disk has the name, so the same fault is not reported twice.
        const bool found =
            line.letter == 'P' ? archives_.Named(name).where.has_value() : !disks_.Find(name).empty();
        const std::string forEver =
            "the installer asks for disk " + Quote(std::string(1, line.diskNumber)) + " for ever";
        const auto& hidden = disks_.Find(name, kOpenReaches);
        if (!found && line.letter == 'C' && !hidden.empty()) {
          findings_.Error(FileLine(k), argumentColumn + 2,
                          "only a hidden or system file matches " + Quote(name) + " (" +
                              Quote(FolderText(hidden.front().path)) + " on " +
                              DiskText(hidden.front().disk) +
                              "): the installer finds files as DOS does, without those, and asks for disk " +
                              Quote(std::string(1, line.diskNumber)) + " for ever" +
                              "; clear the file's hidden and system attributes (mattrib -h -s)");
        } else if (!found) {
          findings_.Error(
              FileLine(k), argumentColumn + 2,
              std::string(line.letter == 'C' ? "no file matching " : "the archive ") + Quote(name) +
                  (line.letter == 'C' ? " is" : " is not") +
                  (disks_.size() == 1 ? std::string(" on the disk given")
                                      : " on any of the " + std::to_string(disks_.size()) + " disks given") +
                  "; " + forEver + ": put it on the disk the line names, or give the disk that holds it");
        } else if (line.letter == 'P') {
          archives_.CheckReadable(FileLine(k), argumentColumn + 2, name, archives_.Named(name));
        }
        break;
      }
      case 'E':
        // Only the program's name is kept: "RUN.EXE /A" gives "RUN.EXE". Without a blank, find
        // returns npos and substr takes the whole argument.
        if (!line.argument.empty() && line.argument[0] != '@')
          programs.emplace_back(k, line.argument.substr(0, line.argument.find(' ')));
        break;
      default:
        break;
    }
  }
  // A program may come from an archive unpacked anywhere in the section.
  if (disks_.empty()) return;
  for (const auto& [k, program] : programs) {
    if (!disks_.Find(program).empty()) continue;
    // Archives are asked for the bare name in canonical form, so the folder in the line plays no
    // part: for "BIN\RUN.EXE" a member RUN.EXE is enough.
    const auto path = SplitDiskPath(program);
    const auto canonical = path ? dos::CanonicalDosName(path->last) : std::nullopt;
    if (canonical && archives_.HoldMember(*canonical)) continue;
    const script::DiskLine& line = parsed[k - *at - 1];
    findings_.Warning(FileLine(k), kDiskConditionColumn + line.condition.size() + 1,
                      "the program " + Quote(program) +
                          " is on none of the disks given and in no archive of the section; a program that "
                          "cannot be started is passed over without a word");
  }
}

}  // namespace fi::check
