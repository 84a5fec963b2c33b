#include "driver/critical_error.hpp"

#include <string>

#include "dos/cp437.hpp"
#include "dos/program_end.hpp"
#include "ui/message_box.hpp"

namespace fi::driver {

using namespace fi::literals;

namespace {

constexpr auto kWriteProtected = "Bitte Schreibschutz entfernen!"_cp;
constexpr auto kFatal = "Fataler Fehler bitte Rechner neu booten!"_cp;
constexpr auto kNoDisk = "Eine Diskette sollte schon im Laufwerk sein!"_cp;
constexpr auto kWriteFault = "Kann Platte nicht beschreiben!|Bitte überprüfen"_cp;
// The last three lines name where damaged disks go; the longest line stays
// at 55 characters so the box fits the screen.
constexpr auto kReadFailure =
    "Lesefehler der Quelldiskette!|Noch einmal versuchen.|Sollte dieser Fehler erneut auftauchen,|"
    "so schicken sie bitte Ihre Disketten OHNE Verpackung an| |Nebelwerk Software Vertrieb|"
    "Abteilung Kundendienst|Postfach 4711, 12345 Musterstadt"_cp;

// The literals above live for the whole program, so entries can point at them.
const CriticalErrorEntry kTable[13] = {
    {kWriteProtected.bytes.data(), CriticalAction::kRetryOnly},  // 0 write-protected
    {kFatal.bytes.data(), CriticalAction::kEndOnly},             // 1 unknown unit
    {kNoDisk.bytes.data(), CriticalAction::kRetryOnly},          // 2 drive not ready
    {kFatal.bytes.data(), CriticalAction::kEndOnly},             // 3 unknown command
    {kReadFailure.bytes.data(), CriticalAction::kChoose},        // 4 data error (CRC)
    {kReadFailure.bytes.data(), CriticalAction::kChoose},        // 5 bad request length
    {kReadFailure.bytes.data(), CriticalAction::kChoose},        // 6 seek error
    {kReadFailure.bytes.data(), CriticalAction::kChoose},        // 7 unknown media type
    {kReadFailure.bytes.data(), CriticalAction::kChoose},        // 8 sector not found
    {kFatal.bytes.data(), CriticalAction::kEndOnly},             // 9 printer out of paper
    {kWriteFault.bytes.data(), CriticalAction::kChoose},         // 10 write fault
    {kReadFailure.bytes.data(), CriticalAction::kChoose},        // 11 read fault
    {kFatal.bytes.data(), CriticalAction::kEndOnly},             // 12 general failure
};

std::string_view Buttons(CriticalAction action) {
  switch (action) {
    case CriticalAction::kRetryOnly:
      return " WEITER ";
    case CriticalAction::kEndOnly:
      return "  ENDE   ";  // nine characters: one button
    case CriticalAction::kChoose:
      return "  ENDE   WEITER ";
    case CriticalAction::kNone:
      break;
  }
  return "";
}

}  // namespace

CriticalErrorEntry CriticalErrorFor(int code) {
  if (code < 0 || code > 12) return {kFatal.bytes.data(), CriticalAction::kEndOnly};
  return kTable[code];
}

host::CriticalAnswer CriticalErrorHandler(ui::Screen& screen, const host::CriticalError& error) {
  if (error.notDiskError) {
    const std::string text = std::string("Unbekannter Fehler|Programmabbruch| |AX=") +
                             ui::IntText(static_cast<std::int16_t>(error.ax)) +
                             "|DI=" + ui::IntText(static_cast<std::int16_t>(error.di));
    ui::EndWithBox(screen, text, "   OK   ");
  }
  const CriticalErrorEntry entry = CriticalErrorFor(error.code);
  const std::string_view buttons = Buttons(entry.action);
  // The default is always the first button: for the choice boxes that is ENDE.
  const int chosen = buttons.empty() ? 1 : ui::MessageBox(screen, entry.message, buttons, 1);
  const bool retry = entry.action == CriticalAction::kRetryOnly ||
                     (entry.action == CriticalAction::kChoose && chosen == 2) ||
                     entry.action == CriticalAction::kNone;
  if (!retry) screen.shutdown().End(kExitError);
  return host::CriticalAnswer::kRetry;
}

}  // namespace fi::driver
