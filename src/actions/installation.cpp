/*
 * Carries out the confirmed installation inside one progress panel: it enters source and target,
 * works through the DISK: section, writes the start files into the directory then current, and
 * shows the closing message.
 */
#include "actions/installation.hpp"

#include "actions/disk_section.hpp"
#include "actions/drive_ops.hpp"
#include "actions/start_files.hpp"
#include "console/console.hpp"
#include "dos/paths.hpp"
#include "host/drive_calls.hpp"
#include "ui/screen.hpp"

namespace fi::actions {

void RunInstallation(script::Context& context) {
  auto& screen = context.screen;
  auto& run = context.run;
  screen.OpenPanel(3, 2, 76, 21, ui::kLightGrey, "");
  screen.console().TextColor(ui::kBlue);

  host::SelectDrive(context.dos, run.sourceDrive);
  host::ChangeDir(context.dos, run.sourcePath);
  // DOS keeps a current directory per drive, so the source directory stays entered on its own
  // drive while the target drive becomes current.
  host::SelectDrive(context.dos, run.targetDrive);
  MakePath(context, run.targetPath);
  // Source files are named as SourcePath followed by a name.
  dos::Path source = dos::Path::ParseBackslashes(run.sourcePath);
  // "\SRC" becomes "\SRC\"; this must precede the DISK: section, whose copies append names to it.
  source.trailingSeparator = true;
  run.sourcePath = source.Text();

  RunDiskSection(context);
  WriteStartFiles(context);
  ShowClosingMessage(context);

  screen.ClosePanel();
  screen.ExplodeArea(0, 0, console::kColumns - 1, console::kRows - 1, console::MakeCell(' ', 0x07));
}

}  // namespace fi::actions
