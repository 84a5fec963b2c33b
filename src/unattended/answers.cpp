#include "unattended/answers.hpp"

#include <algorithm>
#include <array>
#include <map>

#include "dialogs/path_text.hpp"
#include "dos/cp437.hpp"
#include "dos/paths.hpp"
#include "dos/upper_case.hpp"
#include "script/menu_section.hpp"
#include "script/requirements.hpp"
#include "unattended/option_listing.hpp"

namespace fi::unattended {

namespace {

constexpr std::string_view kSource = "source";
constexpr std::string_view kTarget = "target";
constexpr std::string_view kConfirmLowMemory = "confirm-low-memory";

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower;
}

// The menu label without its colon ("GR"), or -1.
int MenuKindOf(std::string_view key) {
  for (std::size_t kind = 0; kind < script::kMenuLabels.size(); ++kind) {
    const std::string_view label = script::kMenuLabels[kind];
    if (Lower(key) == Lower(label.substr(0, label.size() - 1))) return static_cast<int>(kind);
  }
  return -1;
}

std::string KnownKeys() {
  std::string keys;
  for (const std::string_view label : script::kMenuLabels)
    keys += std::string(label.substr(0, label.size() - 1)) + ", ";
  return keys + std::string(kSource) + ", " + std::string(kTarget) + ", " + std::string(kConfirmLowMemory);
}

// The key as every message and every comparison spells it.
std::optional<std::string> CanonicalKey(std::string_view key) {
  if (const int kind = MenuKindOf(key); kind >= 0) {
    const std::string_view label = script::kMenuLabels[static_cast<std::size_t>(kind)];
    return std::string(label.substr(0, label.size() - 1));
  }
  for (const std::string_view known : {kSource, kTarget, kConfirmLowMemory}) {
    if (Lower(key) == known) return std::string(known);
  }
  return std::nullopt;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The line up to its comment: a "#" at its start or after a blank, unless
// a backslash stands before it.
std::string_view WithoutComment(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '\\' || line[i + 1] == '#')) {
      ++i;
    } else if (line[i] == '#' && (i == 0 || IsBlank(line[i - 1]))) {
      return line.substr(0, i);
    }
  }
  return line;
}

// "\#" and "\\" as the characters they stand for.
std::string Unescaped(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size() && (value[i + 1] == '\\' || value[i + 1] == '#')) ++i;
    out += value[i];
  }
  return out;
}

// How a line was written: in an answer file, "\#" and "\\" are read and a
// comment may have been cut off; a --set word is taken as it stands.
struct Written {
  bool escaped = false;
  bool commentCut = false;
};

// "KEY = VALUE" or "KEY=VALUE" into a line; an error text when it is none.
std::optional<AnswerLine> SplitLine(std::string_view line, const std::string& origin, Written written,
                                    std::string& error) {
  const auto equals = line.find('=');
  if (equals == std::string_view::npos) {
    error = origin + ": \"" + std::string(Trim(line)) + "\" is no KEY = VALUE line";
    return std::nullopt;
  }
  const std::string_view key = Trim(line.substr(0, equals));
  if (!CanonicalKey(key)) {
    error = origin + ": \"" + std::string(key) + "\" names no question; the keys are " + KnownKeys();
    return std::nullopt;
  }
  const std::string_view value = Trim(line.substr(equals + 1));
  if (value.empty()) {
    error = origin + ": " + *CanonicalKey(key) + " has no value";
    // What looks like a value may have been taken for a comment.
    if (written.commentCut) error += " (a \"#\" after a blank begins a comment; write \\# for the character)";
    return std::nullopt;
  }
  return AnswerLine{*CanonicalKey(key), written.escaped ? Unescaped(value) : std::string(value), origin};
}

struct Entry {
  std::string name;  // code page 437, as the menu shows it
};

std::vector<Entry> EntriesOf(const script::MenuSection& menu) {
  std::vector<Entry> entries;
  entries.reserve(static_cast<std::size_t>(menu.EntryCount()));
  for (int e = 0; e < menu.EntryCount(); ++e)
    entries.push_back({menu.lines[static_cast<std::size_t>(menu.entryStart[static_cast<std::size_t>(e)])]});
  return entries;
}

std::string Choices(const std::vector<Entry>& entries) {
  std::string text = "; the choices are:";
  for (std::size_t e = 0; e < entries.size(); ++e)
    text += "\n  " + std::to_string(e + 1) + "  " + cp437::ToUtf8(entries[e].name);
  return text;
}

// The entries a value names: the one of its number, else those whose text
// is the value (in any case), else those that begin with it.
std::vector<std::size_t> Matches(const std::vector<Entry>& entries, const std::string& value) {
  if (!value.empty() && value.size() <= 3 &&
      std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    const std::size_t number = std::stoul(value);
    if (number >= 1 && number <= entries.size()) return {number - 1};
    return {};
  }
  const std::string wanted = dos::UpperDos(cp437::FromUtf8(value));
  std::vector<std::size_t> whole;
  std::vector<std::size_t> prefixed;
  for (std::size_t e = 0; e < entries.size(); ++e) {
    const std::string name = dos::UpperDos(Trim(entries[e].name));
    if (name == wanted) whole.push_back(e);
    if (name.starts_with(wanted)) prefixed.push_back(e);
  }
  return whole.empty() ? prefixed : whole;
}

class Resolver {
 public:
  Resolver(const script::Script& script, const DriveFacts& facts) : script_(script), facts_(facts) {}

  void Menu(int kind, const AnswerLine& line) {
    const script::MenuSection menu =
        script::ReadMenuSection(script_, script::kMenuLabels[static_cast<std::size_t>(kind)]);
    // A missing or malformed menu stops the installation with the
    // malformed-script box whatever is answered; there is nothing to choose.
    if (menu.status != script::MenuStatus::kOk) return;
    const std::vector<Entry> entries = EntriesOf(menu);
    const std::string shown = Shown(line);
    if (entries.empty()) {
      Error(shown + ": the menu \"" + cp437::ToUtf8(menu.title) +
            "\" has no entries, so it is not shown and takes no answer");
      return;
    }
    const auto found = Matches(entries, line.value);
    if (found.size() == 1) {
      result_.answers.entry[static_cast<std::size_t>(kind)] = static_cast<std::int16_t>(found.front());
      return;
    }
    Error(shown + (found.empty() ? " matches no entry" : " matches more than one entry") + " of the menu \"" +
          cp437::ToUtf8(menu.title) + "\"" + Choices(entries));
  }

  void Path(const AnswerLine& line, bool source) {
    const std::string shown = Shown(line);
    const char first = source ? 'A' : 'C';
    std::string text = cp437::FromUtf8(line.value);
    for (char& c : text) c = dos::UpCase(c);
    const dos::Path path = dos::Path::ParseBackslashes(text);
    if (!path.drive || !path.absolute) {
      // The example is the path this distribution's dialog proposes.
      Error(shown + ": a path with its drive is wanted, such as " +
            (source ? std::string("A:\\") : "C:\\VALDORIN\\" + cp437::ToUtf8(script_.defaultDirName)));
      return;
    }
    const script::DrivePath answer{text[0], text.substr(2)};
    if (answer.drive < first || answer.drive > facts_.lastDrive) {
      Error(shown + ": the path dialog offers the " + (source ? "source " : "target ") +
            DrivesText(first, facts_.lastDrive));
      return;
    }
    // The dialog's editor takes only these characters, up to its length.
    if (!std::all_of(answer.path.begin(), answer.path.end(), dialogs::IsPathCharacter) ||
        answer.path.size() > dialogs::kPathMax) {
      Error(shown + ": the path dialog takes only the letters A to Z, the digits, - . _ and \\, " +
            std::to_string(dialogs::kPathMax) + " at most");
      return;
    }
    if (!dialogs::PathTextIsValid(answer.path)) {
      Error(shown + ": the path dialog refuses it: a path from the root of its drive, of names of at most " +
            "eight characters with an extension of at most three, and no \\ at its end");
      return;
    }
    if (source && facts_.directoryExists && !facts_.directoryExists(answer.drive, answer.path)) {
      Error(shown + ": the path dialog refuses it: the source directory does not exist");
      return;
    }
    (source ? result_.answers.source : result_.answers.target) = answer;
    if (!source) targetLine_ = &line;
  }

  void ConfirmLowMemory(const AnswerLine& line) {
    const std::string value = Lower(line.value);
    if (value == "yes" || value == "no") {
      result_.answers.confirmLowMemory = value == "yes";
      return;
    }
    Error(Shown(line) + ": the choices are yes (JA: go on with too little memory) and no (NEIN)");
  }

  // The last test of the path dialog: more free bytes on the target drive
  // than DFREE: asks for with the answered choices.
  void DiskSpace() {
    if (!targetLine_ || !facts_.freeBytes) return;
    script::Selection selection{};
    for (std::size_t kind = 0; kind < selection.size(); ++kind) {
      const auto menu = script::ReadMenuSection(script_, script::kMenuLabels[kind]);
      if (menu.status != script::MenuStatus::kOk) return;
      selection[kind] =
          menu.EntryCount() == 0 ? std::int16_t{-1} : result_.answers.entry[kind].value_or(std::int16_t{0});
    }
    const auto sum = script::SumRequirements(script_, "DFREE:", selection);
    if (sum.status != script::SumStatus::kOk) return;
    const char drive = result_.answers.target->drive;
    const std::int64_t free = facts_.freeBytes(drive);
    if (free > sum.total) return;
    Error(Shown(*targetLine_) + ": the path dialog refuses it: drive " + std::string(1, drive) + ": has " +
          std::to_string(free) + " bytes free, and the chosen options need more than " +
          std::to_string(sum.total));
  }

  ResolvedAnswers Take() {
    result_.answers.active = true;
    return std::move(result_);
  }

 private:
  static std::string Shown(const AnswerLine& line) {
    return line.origin + ": " + line.key + " = " + line.value;
  }
  void Error(std::string message) { result_.errors.push_back(std::move(message)); }

  const script::Script& script_;
  const DriveFacts& facts_;
  ResolvedAnswers result_;
  const AnswerLine* targetLine_ = nullptr;
};

}  // namespace

AnswerText ParseAnswerText(std::string_view utf8, const std::string& origin) {
  AnswerText text;
  // Editors on Windows put one in front of UTF-8; it is no character of the first key.
  if (utf8.starts_with("\xEF\xBB\xBF")) utf8.remove_prefix(3);
  if (utf8.starts_with("\xFF\xFE") || utf8.starts_with("\xFE\xFF")) {
    text.errors.push_back(origin + ": the file is UTF-16; save it as UTF-8");
    return text;
  }
  std::map<std::string, std::string> seen;  // key -> where
  std::size_t number = 0;
  while (!utf8.empty()) {
    const auto end = utf8.find('\n');
    const std::string_view line = utf8.substr(0, end);
    utf8.remove_prefix(end == std::string_view::npos ? utf8.size() : end + 1);
    ++number;
    const std::string_view whole = Trim(line);
    const std::string_view content = Trim(WithoutComment(whole));
    if (content.empty()) continue;
    const std::string where = origin + ":" + std::to_string(number);
    std::string error;
    auto answer = SplitLine(content, where, {true, content.size() < whole.size()}, error);
    if (!answer) {
      text.errors.push_back(std::move(error));
      continue;
    }
    if (const auto [at, fresh] = seen.emplace(answer->key, where); !fresh) {
      text.errors.push_back(where + ": " + answer->key + " is answered already at " + at->second);
      continue;
    }
    text.lines.push_back(std::move(*answer));
  }
  return text;
}

AnswerText ParseSetWord(std::string_view word) {
  AnswerText text;
  std::string error;
  auto answer = SplitLine(word, "--set", {}, error);
  if (answer) {
    text.lines.push_back(std::move(*answer));
  } else {
    text.errors.push_back(std::move(error));
  }
  return text;
}

std::string AnswerLineText(std::string_view key, std::string_view value) {
  std::string out = std::string(key) + " = ";
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    const bool escapes = c == '\\' && i + 1 < value.size() && (value[i + 1] == '\\' || value[i + 1] == '#');
    if (c == '#' || escapes) out += '\\';
    out += c;
  }
  return out;
}

ResolvedAnswers ResolveAnswers(const std::vector<AnswerLine>& lines, const script::Script& script,
                               const DriveFacts& facts) {
  // The last line for a key is the one in force.
  std::map<std::string, const AnswerLine*> last;
  for (const auto& line : lines) last[line.key] = &line;
  Resolver resolver(script, facts);
  for (const auto& line : lines) {
    if (last[line.key] != &line) continue;
    if (const int kind = MenuKindOf(line.key); kind >= 0) {
      resolver.Menu(kind, line);
    } else if (line.key == kSource || line.key == kTarget) {
      resolver.Path(line, line.key == kSource);
    } else {
      resolver.ConfirmLowMemory(line);
    }
  }
  resolver.DiskSpace();
  return resolver.Take();
}

std::vector<std::string> AnswerLinesOf(const script::RunState& run) {
  std::vector<std::string> lines;
  for (std::size_t kind = 0; kind < script::kMenuLabels.size(); ++kind) {
    const std::int16_t chosen = run.selection[kind];
    const auto menu = script::ReadMenuSection(run.script, script::kMenuLabels[kind]);
    if (chosen < 0 || menu.status != script::MenuStatus::kOk || chosen >= menu.EntryCount()) continue;
    const auto entries = EntriesOf(menu);
    const std::string text = cp437::ToUtf8(Trim(entries[static_cast<std::size_t>(chosen)].name));
    const auto named = Matches(entries, text);
    const std::string label(script::kMenuLabels[kind].substr(0, script::kMenuLabels[kind].size() - 1));
    // By text where the text names this entry alone (a text of digits is
    // read as a number, a text two entries share names both) and a line can
    // hold it (a control character cannot stand in an answer file).
    const bool byText = named.size() == 1 && named.front() == static_cast<std::size_t>(chosen) &&
                        std::none_of(text.begin(), text.end(), [](char c) {
                          return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
                        });
    lines.push_back(AnswerLineText(label, byText ? text : std::to_string(chosen + 1)));
  }
  auto spelled = [](char drive, const std::string& path) {
    // The installation adds a "\" to the source path before its steps.
    dos::Path directory = dos::Path::ParseBackslashes(path);
    directory.trailingSeparator = false;
    return std::string(1, drive) + ":" + cp437::ToUtf8(directory.Text());
  };
  lines.push_back(AnswerLineText(kSource, spelled(run.sourceDrive, run.sourcePath)));
  lines.push_back(AnswerLineText(kTarget, spelled(run.targetDrive, run.targetPath)));
  const auto memory = script::SumRequirements(run.script, "MFREE:", run.selection);
  // Past the memory check with too little memory: the warning was answered JA.
  if (memory.status == script::SumStatus::kOk && memory.total * 1024 > std::int64_t{run.figures.freeMemory})
    lines.push_back(AnswerLineText(kConfirmLowMemory, "yes"));
  return lines;
}

std::string AnswerFileText(const script::RunState& run) {
  std::string text = "# " + cp437::ToUtf8(run.script.productTitle) + ": the choices of an installation\n";
  for (const auto& line : AnswerLinesOf(run)) text += line + "\n";
  return text;
}

}  // namespace fi::unattended
