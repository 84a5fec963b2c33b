/*
 * Carries one installer run from start-up to program end. StartUp swaps in the critical-error
 * handler, loads the script and fills state_, the record that configuration, memory check and
 * installation then share through a Context. StartUp has to come first, because the main window's
 * title comes from the script and the Context points into ioBuffers_. A missing script and a
 * finished installation both leave through End, so the screen and the old handler are restored
 * before EndProgram.
 */
#include "driver/installer.hpp"

#include "actions/drive_ops.hpp"
#include "actions/installation.hpp"
#include "actions/unpack_archive.hpp"
#include "dialogs/checks.hpp"
#include "dialogs/configuration.hpp"
#include "dos/cp437.hpp"
#include "dos/program_end.hpp"
#include "driver/critical_error.hpp"
#include "host/drive_calls.hpp"
#include "ui/message_box.hpp"

namespace fi::driver {

using namespace fi::literals;

// screen_ gets *this while the members declared after it do not exist yet, so End must not be
// called through it before construction is complete.
Installer::Installer(host::Dos& dos, console::Console& console, bool noDelay,
                     std::vector<std::string> dosWords)
    : dos_(dos), console_(console), screen_(console, *this, noDelay), dosWords_(std::move(dosWords)) {}

void Installer::CleanUp() {
  // Window counts from 1 but FillArea from 0, hence 79 and 24 for the last column and row.
  console_.Window(1, 1, console::kColumns, console::kRows);
  console_.TextColor(ui::kWhite);
  console_.TextBackground(ui::kBlack);
  console_.ClrScr();
  screen_.FillArea(0, 0, 79, 24, console::MakeCell(' ', 0x07));
  if (state_.scriptLoaded) {
    state_.script = script::Script{};
    state_.scriptLoaded = false;
  }
  RestoreCriticalErrorHandler();
  console_.Refresh();
}

void Installer::RestoreCriticalErrorHandler() {
  // The flag makes a second call do nothing, and keeps an empty savedHandler_ from being set when
  // StartUp never got this far.
  if (!handlerInstalled_) return;
  dos_.SetCriticalErrorHandler(savedHandler_);
  handlerInstalled_ = false;
}

void Installer::End(int exitCode) {
  CleanUp();
  EndProgram(exitCode);
}

void Installer::StartUp() {
  console_.TextMode();
  // The lambda captures this, so the handler must not outlive the Installer.
  savedHandler_ = dos_.SetCriticalErrorHandler(
      [this](const host::CriticalError& error) { return CriticalErrorHandler(screen_, error); });
  handlerInstalled_ = true;

  auto& figures = state_.figures;
  const std::uint16_t psp = dos_.PspSegment();
  figures.pspSegment = psp;
  // Segments are 16 bytes apart: a top of A000h and a PSP of 1000h give 9000h * 16 = 589,824
  // bytes.
  figures.programLength = static_cast<std::uint32_t>(dos_.MemoryTop() - psp) * 16U;
  // Measured before AllocateIoBuffers runs, so the figure does not reflect those buffers.
  figures.dosLargestBlock = actions::QueryLargestDosBlock(dos_);
  figures.freeMemory = script::FreeMemoryBelow(psp);

  auto loaded = script::LoadScript(dos_);
  if (!loaded) {
    ui::MessageBox(screen_,
                   "Kann Datei INSTALL.CFG nicht finden|Installation wird abgebrochen|"
                   "INSTALL.CFG muß im aktuellen Verzeichnis sein"_cp.str(),
                   "  ENDE  ", 1);
    // End does not return, so loaded holds a script from here on.
    End(kExitError);
  }
  state_.script = std::move(*loaded);
  state_.scriptLoaded = true;
  // Reads state_.script because loaded has been moved from.
  figures.heapFree = static_cast<std::uint32_t>(script::HeapLeftBy(state_.script));

  ioBuffers_ = actions::AllocateIoBuffers(dos_, screen_);
  script::Context context{dos_, screen_, state_, &*ioBuffers_};
  actions::CountDrives(context);
  state_.selection.fill(0);
  // Drive numbers start at 0 for A:, so 2 becomes 'C'.
  state_.sourceDrive = static_cast<char>('A' + dos_.CurrentDrive());
  state_.sourcePath = host::CurrentDir(dos_, state_.sourceDrive);
  state_.targetDrive = 'C';
  state_.targetPath = "\\" + state_.script.defaultDirName;
  state_.firstPathDialog = true;
}

void Installer::ShowInformationBox() {
  const auto& f = state_.figures;
  const std::string text =
      "floppy-install, das Installationsprogramm für Diskettenspiele|Version 1.0| |"_cp.str() +
      "Freier Speicher: " + ui::NumberText(static_cast<std::int32_t>(f.freeMemory), 9) +
      "|Intern Heap    : " + ui::NumberText(static_cast<std::int32_t>(f.heapFree), 9) +
      "|DOS Heap       : " + ui::NumberText(static_cast<std::int32_t>(f.dosLargestBlock), 9) + "|" +
      "Programmlänge  : "_cp.str() + ui::NumberText(static_cast<std::int32_t>(f.programLength), 9) +
      "|PSP            : " + ui::NumberText(static_cast<std::int32_t>(f.pspSegment), 9);
  ui::MessageBox(screen_, text, "   OK   ", 1);
}

void Installer::Run() {
  StartUp();
  // Main window: rows 0-23, the bottom row stays free for the status line.
  constexpr int kMainLeft = 0;
  constexpr int kMainRight = 79;
  // 79 - 0 - 1 - 1 = 77 columns; changing the window's width without the title limit stops the
  // build.
  static_assert(kMainRight - kMainLeft - 1 - 1 == script::kTitleFrameMax);
  screen_.OpenWindow(kMainLeft, 0, kMainRight, 23,
                     ui::MainWindowStyle(" " + state_.script.productTitle + " "));
  if (!dosWords_.empty()) ShowInformationBox();

  script::Context context{dos_, screen_, state_, &*ioBuffers_};
  dialogs::RunConfiguration(context);
  dialogs::CheckMemory(context);
  // Calling an empty std::function would throw, so the hook stays optional.
  if (onInstallation_) onInstallation_(state_);
  actions::RunInstallation(context);
  End(kExitInstalled);
}

}  // namespace fi::driver
