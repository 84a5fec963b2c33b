/*
 * Builds the German first lines of the abort boxes and ends the run with a box that puts the fixed
 * closing line below one of them.
 */
#include "actions/abort.hpp"

#include "dos/cp437.hpp"
#include "ui/message_box.hpp"
#include "ui/screen.hpp"

namespace fi::actions {

using namespace fi::literals;

std::string FileErrorText() { return "Datei Fehler"; }

// The umlaut is why this text, unlike the others, takes the _cp literal.
std::string DiskFullText() { return "Nicht genügend Platz auf dem Ziellaufwerk!"_cp; }

std::string CannotReadText(std::string_view name) {
  return "Kann Datei " + std::string(name) + " nicht lesen!";
}

std::string CannotWriteText(std::string_view name) {
  return "Kann Datei " + std::string(name) + " nicht schreiben!";
}

std::string CannotMakeDirectoryText(std::string_view name) {
  return "Kann Verzeichnis " + std::string(name) + " nicht erzeugen!";
}

void AbortInstallation(ui::Screen& screen, const std::string& firstLine) {
  ui::EndWithBox(screen, firstLine + "|Installation wird abgebrochen!", "   OK   ");
}

}  // namespace fi::actions
