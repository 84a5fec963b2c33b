#include "actions/start_files.hpp"

#include "actions/dos_file.hpp"
#include "platform/console.hpp"
#include "script/condition.hpp"
#include "script/script.hpp"
#include "ui/message_box.hpp"
#include "ui/screen.hpp"

namespace fi::actions {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// WriteBatchText: the start batch file always, the parent one while it is open.
class BatchFiles {
 public:
  BatchFiles(platform::Dos& dos, const std::string& name, bool withParent)
      : start_(DosFile::Create(dos, name + ".BAT")),
        parent_(withParent ? DosFile::Create(dos, "..\\" + name + ".BAT")
                           : DosFile(dos, platform::DosResult<std::uint16_t>{0, platform::kFileNotFound})),
        withParent_(withParent) {}

  void WriteBatchText(const std::string& text) {
    if (text.empty()) return;
    start_.Write(text);
    parent_.Write(text);
  }
  void WriteParentOnly(const std::string& text) { parent_.Write(text); }
  [[nodiscard]] bool withParent() const { return withParent_; }

 private:
  DosFile start_;
  DosFile parent_;
  bool withParent_;
};

}  // namespace

std::string ApplyCaretRule(std::string_view text) {
  const std::size_t n = text.size();
  if (n < 2 || text[n - 2] != '^') return std::string(text);
  std::string out(text.substr(0, n - 2));
  if (text[n - 1] == 'M') {
    out += kLineEnd;
  } else if (text[n - 1] == '^') {
    out += ' ';
  }
  return out;
}

std::string ConfigDatBytes(const script::Selection& selection) {
  std::string bytes;
  for (const auto value : selection) bytes += ui::IntText(value).substr(0, 1);
  bytes += kLineEnd;
  return bytes;
}

std::vector<std::string> SectionBody(const std::vector<std::string>& lines, std::size_t labelIndex) {
  std::vector<std::string> body;
  for (std::size_t i = labelIndex + 1; i < lines.size() && !script::IsSectionTerminator(lines[i]); ++i) {
    body.push_back(lines[i]);
  }
  return body;
}

std::string ClosingText(const std::vector<std::string>& body) {
  std::string text;
  for (const auto& line : body) {
    text += line;
    text += '|';
    if (text.size() > script::kLineMax) {
      text.resize(script::kLineMax);
      break;
    }
  }
  // The "|" after the last line, or the last kept character of a cut text:
  // the counted string lost its last character either way.
  if (!text.empty()) text.pop_back();
  return text;
}

void WriteStartFiles(Context& context) {
  const auto& script = context.run.script;
  const auto label = script::FindSection(script, "BATCH:");
  if (!label) return;
  auto& console = context.screen.console();
  console.Write("Erzeuge Batch Datei");

  const std::string& name = script.defaultDirName;
  {
    BatchFiles files(context.dos, name, EndsWith(context.run.targetPath, "VALDORIN\\" + name));
    for (const auto& line : SectionBody(script.lines, *label)) {
      if (StartsWith(line, "%%CD")) {
        if (!files.withParent()) continue;
        if (line == "%%CD IN") files.WriteParentOnly("CD " + name + std::string(kLineEnd));
        if (line == "%%CD OUT") files.WriteParentOnly("CD .." + std::string(kLineEnd));
      } else if (StartsWith(line, "%%")) {
        const std::string_view rest = std::string_view(line).substr(2);
        const auto blank = rest.find(' ');
        const std::string_view condition =
            blank == std::string_view::npos ? std::string_view{} : rest.substr(0, blank);
        const auto holds = script::ConditionHolds(condition, context.run.selection);
        if (holds == script::Condition::Malformed) ui::AbortBadScript(context.screen);
        if (holds == script::Condition::True) files.WriteBatchText(ApplyCaretRule(rest.substr(blank + 1)));
      } else {
        files.WriteBatchText(ApplyCaretRule(line));
      }
    }
  }

  console.WriteLn();
  console.WriteLn("Schreibe Konfigurationsparameter");
  DosFile config = DosFile::Create(context.dos, "CONFIG.DAT");
  config.Write(ConfigDatBytes(context.run.selection));
}

void ShowClosingMessage(Context& context) {
  const auto& script = context.run.script;
  const auto label = script::FindSection(script, "END:");
  if (!label) return;
  ui::MessageBoxAt(context.screen, ClosingText(SectionBody(script.lines, *label)), "   OK   ", 1, -1, -1,
                   ui::kGreen);
}

}  // namespace fi::actions
