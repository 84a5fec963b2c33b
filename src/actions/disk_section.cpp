#include "actions/disk_section.hpp"

#include "actions/drive_ops.hpp"
#include "actions/file_ops.hpp"
#include "actions/unpack_archive.hpp"
#include "platform/console.hpp"
#include "platform/drive_calls.hpp"
#include "script/condition.hpp"
#include "script/disk_line.hpp"
#include "script/script.hpp"
#include "ui/message_box.hpp"
#include "ui/screen.hpp"

namespace fi::actions {

namespace {

using script::DiskLine;

void Carry(script::Context& context, const DiskLine& line) {
  const std::string& argument = line.argument;
  switch (line.letter) {
    case 'C':
      CopyFiles(context, line.diskNumber, line.name);
      break;
    case 'D':
      DeleteFiles(context, argument);
      break;
    case 'E':
      RunProgram(context, argument);
      break;
    case 'M':
      MakeDirectory(context, argument);
      break;
    case 'P':
      UnpackArchive(context,
                    std::string(1, context.run.sourceDrive) + ":" + context.run.sourcePath + line.name,
                    line.diskNumber);
      break;
    case 'W':
      context.screen.console().WriteLn("Wechsle ins Verzeichnis " + argument);
      platform::ChangeDir(context.dos, argument);
      break;
    default:
      break;
  }
}

}  // namespace

void RunDiskSection(script::Context& context) {
  const auto& lines = context.run.script.lines;
  const auto label = script::FindSection(context.run.script, "DISK:");
  if (!label) ui::AbortBadScript(context.screen);

  std::size_t current = *label + 1;
  for (;; ++current) {
    // No terminator, or a jump beyond the last line: there is no next line.
    if (current >= lines.size()) ui::AbortBadScript(context.screen);
    if (script::IsSectionTerminator(lines[current])) return;
    const DiskLine line = script::ParseDiskLine(lines[current]);
    if (line.kind == DiskLine::Kind::kEmpty) continue;
    if (line.kind == DiskLine::Kind::kMalformed) ui::AbortBadScript(context.screen);
    const auto holds = script::ConditionHolds(line.condition, context.run.selection);
    if (holds == script::Condition::kMalformed) ui::AbortBadScript(context.screen);
    if (holds == script::Condition::kFalse) continue;
    if (line.letter == 'G') {
      // The DOS installer hung here for good; a script that would make it
      // go round is as unusable as a malformed one.
      if (script::JumpRepeatsForever(lines, *label, current, context.run.selection))
        ui::AbortBadScript(context.screen);
      // The loop's step adds the one line that makes the target body line n + 1.
      current = script::JumpTarget(*label, script::ParseJumpCount(line.argument)) - 1;
      continue;
    }
    Carry(context, line);
  }
}

}  // namespace fi::actions
