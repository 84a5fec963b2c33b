#pragma once
// After the DISK: section: the start batch file of the game (and one in the
// parent directory for the proposed VALDORIN layout), CONFIG.DAT with the
// hardware choices, and the closing message.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "script/context.hpp"
#include "script/run_state.hpp"

namespace fi::actions {

// The eight bytes of CONFIG.DAT: per kind, in the order GR SND KEY JOY MOUSE
// XMEM, the first character of its selection's decimal text ("-" for an
// empty menu, the leading digit from 10 on), then 0Dh 0Ah.
std::string ConfigDatBytes(const script::Selection& selection);

// Nothing at all without a BATCH: section. Otherwise "Erzeuge Batch Datei",
// DefaultDirName + ".BAT" in the current directory (and "..\" + the same
// name when TargetPath ends with "VALDORIN\" + DefaultDirName, which alone
// gets the lines of "%%CD IN" and "%%CD OUT"), "Schreibe
// Konfigurationsparameter" and CONFIG.DAT. Write errors are not reported.
void WriteStartFiles(script::Context& context);

// The END: section's text in a green box, centred, with "   OK   ". Nothing
// without the section.
void ShowClosingMessage(script::Context& context);

}  // namespace fi::actions
