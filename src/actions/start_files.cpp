/*
 * Turns the script's BATCH: section into one or two batch files and the hardware selection into
 * CONFIG.DAT, and shows the END: text. Each batch line is parsed into a kind, which decides
 * whether its text goes to both files, to the parent file alone or nowhere. Write failures are not
 * passed back: StartFile itself ends the run, so the callers check nothing.
 */
#include "actions/start_files.hpp"

#include <optional>

#include "actions/abort.hpp"
#include "actions/dos_file.hpp"
#include "console/console.hpp"
#include "script/batch_line.hpp"
#include "script/closing_text.hpp"
#include "script/condition.hpp"
#include "script/script.hpp"
#include "ui/message_box.hpp"
#include "ui/screen.hpp"

// The limits for the closing text and for the box are separate constants; changing one without the
// other stops the build here.
static_assert(fi::script::kClosingBoxLines == fi::ui::kMaxBoxLines);
static_assert(fi::script::kClosingBoxLineMax == fi::ui::kMaxBoxLineLength);

namespace fi::actions {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// The length test comes first, as the subtraction would wrap around for a text shorter than the
// suffix. Case counts: "valdorin\" does not match "VALDORIN\".
bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// A start file, CONFIG.DAT included, that cannot be written whole ends the
// installation: the DOS program went on to its closing box and left a game
// that does not start. What was written before stays.
class StartFile {
 public:
  StartFile(script::Context& context, std::string name)
      : context_(context), name_(std::move(name)), file_(DosFile::Create(context.dos, name_)) {
    if (!file_.ok()) AbortInstallation(context_.screen, CannotWriteText(name_));
  }
  void Write(const std::string& text) {
    if (!text.empty() && file_.Write(text) < text.size()) AbortInstallation(context_.screen, DiskFullText());
  }

 private:
  script::Context& context_;
  // Must stay declared before file_: members are initialised in this order, and file_ is created
  // from name_ after the parameter has been moved from.
  std::string name_;
  DosFile file_;
};

// WriteBatchText: the start batch file always, the parent one while it is open.
class BatchFiles {
 public:
  BatchFiles(script::Context& context, const std::string& name, bool withParent)
      : start_(context, name + ".BAT") {
    // The name is relative to the current directory. In a root there is no parent, so creating it
    // fails and ends the run, with the start batch file already made.
    if (withParent) parent_.emplace(context, "..\\" + name + ".BAT");
  }

  void WriteBatchText(const std::string& text) {
    start_.Write(text);
    WriteParentOnly(text);
  }
  void WriteParentOnly(const std::string& text) {
    if (parent_) parent_->Write(text);
  }
  [[nodiscard]] bool withParent() const { return parent_.has_value(); }

 private:
  StartFile start_;
  std::optional<StartFile> parent_;
};

}  // namespace

std::string ConfigDatBytes(const script::Selection& selection) {
  std::string bytes;
  // One character per kind keeps the positions fixed: 12 gives "1" and -1 gives "-".
  for (const auto value : selection) bytes += ui::IntText(value).substr(0, 1);
  bytes += kLineEnd;
  return bytes;
}

void WriteStartFiles(script::Context& context) {
  const auto& script = context.run.script;
  const auto label = script::FindSection(script, "BATCH:");
  // Leaves before CONFIG.DAT too, not just before the batch files.
  if (!label) return;
  auto& console = context.screen.console();
  console.Write("Erzeuge Batch Datei");

  const std::string& name = script.defaultDirName;
  {
    // "\SPIELE\VALDORIN\DRACHE" with the name DRACHE gets the parent file; "\VALDORIN\DRACHE2"
    // does not. The block ends the life of both batch files before CONFIG.DAT is created.
    BatchFiles files(context, name, EndsWith(context.run.targetPath, "VALDORIN\\" + name));
    for (const auto& text : script::SectionBody(script.lines, *label)) {
      const script::BatchLine line = script::ParseBatchLine(text);
      switch (line.kind) {
        case script::BatchLine::Kind::kCdIn:
          if (files.withParent()) files.WriteParentOnly("CD " + name + std::string(kLineEnd));
          break;
        case script::BatchLine::Kind::kCdOut:
          if (files.withParent()) files.WriteParentOnly("CD .." + std::string(kLineEnd));
          break;
        case script::BatchLine::Kind::kOtherCd:
          break;
        case script::BatchLine::Kind::kConditional: {
          const auto holds = script::ConditionHolds(line.condition, context.run.selection);
          // A malformed condition ends the run here; otherwise it would pass for one that is
          // merely false.
          if (holds == script::Condition::kMalformed) ui::AbortBadScript(context.screen);
          if (holds == script::Condition::kTrue) files.WriteBatchText(script::ApplyCaretRule(line.text));
          break;
        }
        case script::BatchLine::Kind::kText:
          // No line end is added here, it has to come from the caret marks: "GAME^M" gives GAME
          // with 0Dh 0Ah, while "DRACHE^^" and "/X^M" join into the one line "DRACHE /X".
          files.WriteBatchText(script::ApplyCaretRule(line.text));
          break;
      }
    }
  }

  console.WriteLn();
  console.WriteLn("Schreibe Konfigurationsparameter");
  StartFile config(context, "CONFIG.DAT");
  config.Write(ConfigDatBytes(context.run.selection));
}

void ShowClosingMessage(script::Context& context) {
  const auto& script = context.run.script;
  const auto label = script::FindSection(script, "END:");
  if (!label) return;
  // A section without lines still brings up the box, with just its button.
  ui::MessageBoxAt(context.screen, script::ClosingText(script::SectionBody(script.lines, *label)), "   OK   ",
                   1, -1, -1, ui::kGreen);
}

}  // namespace fi::actions
