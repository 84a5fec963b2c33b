/*
 * Compares what a script section asks for, summed for the current selection, with what is there:
 * the free bytes of the target drive or the free memory recorded for the run. Both checks sum
 * through Required, which ends the run on a bad section, so the comparisons see only valid totals.
 * Totals stay 64-bit up to the text of the boxes. The disk check hands its verdict to the caller,
 * while the memory check either returns or ends the run.
 */
#include "dialogs/checks.hpp"

#include <algorithm>
#include <string>

#include "console/console.hpp"
#include "dos/cp437.hpp"
#include "host/dos.hpp"
#include "script/requirements.hpp"
#include "ui/message_box.hpp"
#include "ui/screen.hpp"

namespace fi::dialogs {

namespace {

using namespace fi::literals;

// NumberText for the 64-bit sums: the same right-aligned decimal text.
std::string WideNumberText(std::int64_t value, std::size_t width) {
  std::string digits = std::to_string(value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), ' ');
  return digits;
}

std::int64_t Required(script::Context& context, const char* label) {
  const script::RequirementSum sum =
      script::SumRequirements(context.run.script, label, context.run.selection);
  if (sum.status != script::SumStatus::kOk) ui::AbortBadScript(context.screen);
  return sum.total;
}

std::string PadTo(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

}  // namespace

std::int32_t FreeDiskSpace(host::Dos& dos, char drive) {
  // DOS counts drives from 1 for A, so 'C' (0x43) gives 3; the letter must be upper case.
  const auto number = static_cast<std::uint8_t>(static_cast<unsigned char>(drive) - 0x40);
  const host::DiskFree free = dos.FreeSpace(number);
  if (!free.valid) return 0;
  // The first factor is widened so that the whole product is computed in 64 bits.
  const std::uint64_t bytes = std::uint64_t{free.sectorsPerCluster} * free.freeClusters * free.bytesPerSector;
  // A larger drive is reported as 2147483647 bytes, not as a negative number.
  return static_cast<std::int32_t>(std::min<std::uint64_t>(bytes, INT32_MAX));
}

bool CheckDiskSpace(script::Context& context) {
  const std::int64_t required = Required(context, "DFREE:");
  const char drive = context.run.targetDrive;
  // Exactly enough is refused, and so is a drive with 0 bytes even when nothing is required.
  if (FreeDiskSpace(context.dos, drive) > required) return true;
  const std::string text = "Nicht genügent freier Speicherplatz|auf Laufwerk "_cp.str() + drive + ":| |" +
                           "|Benötigt : "_cp.str() + WideNumberText(required, 9) + " Bytes" +
                           "|Vorhanden: " + ui::NumberText(FreeDiskSpace(context.dos, drive), 9) + " Bytes";
  ui::MessageBox(context.screen, text, " ZURÜCK "_cp.view(), 1);
  return false;
}

void CheckMemory(script::Context& context) {
  const std::int64_t required = Required(context, "MFREE:") * 1024;
  const std::uint32_t freeMemory = context.run.figures.freeMemory;
  if (required <= std::int64_t{freeMemory}) return;
  const std::string warning =
      "WARNUNG:| |Es steht nicht genügent freier|Hauptspeicher zur Verfügung| |Benötigt:  "_cp.str() +
      WideNumberText(required, 8) + " Bytes" + "|Vorhanden: " + WideNumberText(freeMemory, 8) +
      " Bytes| |Trotzdem weiter?";
  if (const auto go = context.run.answers.confirmLowMemory) {
    // From the preselected NEIN, Left moves to JA.
    const console::Key yes[] = {console::ExtendedKey(console::kScanLeft), console::kEnterKey};
    const console::Key no[] = {console::kEnterKey};
    // The keys must be queued before the box below starts to read.
    context.screen.Answer(*go ? std::span<const console::Key>(yes) : std::span<const console::Key>(no));
  }
  if (ui::MessageBox(context.screen, warning, "   JA     NEIN  ", 2) != 2) return;
  // The length of the longest advice line; equal lengths keep the bullets in one column.
  constexpr std::size_t kAdviceWidth = 59;
  const std::string advice =
      "HINWEIS:| | |So können Sie Ihren freien Speicher erweitern!| |"_cp.str() +
      PadTo("■ Benutzen Sie, wenn möglich einen EMS-Treiber"_cp, kAdviceWidth) + "|" +
      PadTo("■ Entfernen Sie nicht benutzte Treiber aus Ihrer CONFIG.SYS"_cp, kAdviceWidth) + "|" +
      PadTo("■ Reduzieren Sie die Werte für FILES und BUFFERS"_cp, kAdviceWidth);
  ui::EndWithBox(context.screen, advice, "   OK   ");
}

}  // namespace fi::dialogs
