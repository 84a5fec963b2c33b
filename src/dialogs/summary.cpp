/*
 * Lists the chosen options, drives and paths in a panel, asks for confirmation below it and
 * returns the answer, reading the run state without changing it.
 */
#include "dialogs/summary.hpp"

#include <array>
#include <string>

#include "console/console.hpp"
#include "dialogs/path_text.hpp"
#include "dos/cp437.hpp"
#include "ui/message_box.hpp"
#include "ui/screen.hpp"

namespace fi::dialogs {

namespace {

using namespace fi::literals;

constexpr int kQuestionTop = 16;

}  // namespace

bool ShowSummary(script::Context& context) {
  ui::Screen& screen = context.screen;
  const script::RunState& run = context.run;
  const std::array<std::string, script::kOptionKinds> labels = {
      "Grafik:       ", "Sound:        ", "Tastatur:     ",
      "Joystick:     ", "Mouse:        ", "Speicher:     ",
  };

  // Two borders, two blank rows and four drive and path lines join one line per menu: from row 2,
  // six menus put the bottom on row 15, just above the question. shownMenuCount must therefore
  // match the selections that are not negative.
  screen.OpenPanel(5, 2, 74, run.shownMenuCount + 9,
                   ui::MenuStyle(" Konfigurationsparameter (Übersicht) "_cp.view()));
  int row = 2;
  auto line = [&](const std::string& text) { screen.WriteAt(2, row++, text); };
  for (std::size_t kind = 0; kind < labels.size(); ++kind) {
    if (run.selection[kind] < 0) continue;
    line(labels[kind] + run.optionName[kind].substr(0, kSummaryNameMax));
  }
  line("Quellaufwerk: " + std::string(1, run.sourceDrive) + ":");
  line("Quellpfad:    " + ShortenForSummary(run.sourcePath));
  line("Ziellaufwerk: " + std::string(1, run.targetDrive) + ":");
  line("Zielpfad:     " + ShortenForSummary(run.targetPath));
  const bool correct = ui::AskAllCorrect(screen, kQuestionTop);
  screen.ClosePanel();
  return correct;
}

}  // namespace fi::dialogs
