#include "actions/disk_section.hpp"

#include "actions/drive_ops.hpp"
#include "actions/file_ops.hpp"
#include "actions/unpack_archive.hpp"
#include "console/console.hpp"
#include "host/drive_calls.hpp"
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
      host::ChangeDir(context.dos, argument);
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

  for (std::size_t current = *label + 1;;) {
    const script::DiskStep step = script::StepDiskSection(lines, *label, current, context.run.selection);
    switch (step.kind) {
      case script::DiskStep::Kind::kEnd:
        return;
      // No terminator, or a jump beyond the last line: there is no next
      // line. And the DOS installer hung for good on a jump taken for ever;
      // a script that would make it go round is as unusable as a malformed one.
      case script::DiskStep::Kind::kNoLine:
      case script::DiskStep::Kind::kMalformed:
      case script::DiskStep::Kind::kEndless:
        ui::AbortBadScript(context.screen);
      case script::DiskStep::Kind::kCarry:
        Carry(context, step.line);
        break;
      case script::DiskStep::Kind::kSkip:
      case script::DiskStep::Kind::kJump:
        break;
    }
    current = step.next;
  }
}

}  // namespace fi::actions
