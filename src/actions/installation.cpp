#include "actions/installation.hpp"

#include "actions/disk_section.hpp"
#include "actions/drive_ops.hpp"
#include "actions/start_files.hpp"
#include "platform/console.hpp"
#include "platform/drive_calls.hpp"
#include "ui/screen.hpp"

namespace fi::actions {

void RunInstallation(script::Context& context) {
  auto& screen = context.screen;
  auto& run = context.run;
  screen.OpenPanel(3, 2, 76, 21, ui::kLightGrey, "");
  screen.console().TextColor(ui::kBlue);

  platform::SelectDrive(context.dos, run.sourceDrive);
  platform::ChangeDir(context.dos, run.sourcePath);
  platform::SelectDrive(context.dos, run.targetDrive);
  MakePath(context, run.targetPath);
  // Source files are named as SourcePath followed by a name.
  if (run.sourcePath != "\\") run.sourcePath += '\\';

  RunDiskSection(context);
  WriteStartFiles(context);
  ShowClosingMessage(context);

  screen.ClosePanel();
  screen.ExplodeArea(0, 0, platform::kColumns - 1, platform::kRows - 1, platform::MakeCell(' ', 0x07));
}

}  // namespace fi::actions
