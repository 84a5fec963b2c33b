#pragma once
// After the DISK: section: the start batch file of the game (and one in the
// parent directory for the proposed VALDORIN layout), CONFIG.DAT with the
// hardware choices, and the closing message.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "actions/context.hpp"
#include "script/run_state.hpp"

namespace fi::actions {

// The caret rule: a text whose last but one character is "^" loses its last
// two; "^M" then ends the batch line (0Dh 0Ah) and "^^" leaves a blank that
// would be invisible at the end of a script line. Anything else is written
// as it stands, without a line end, so script lines run together.
std::string ApplyCaretRule(std::string_view text);

// The eight bytes of CONFIG.DAT: per kind, in the order GR SND KEY JOY MOUSE
// XMEM, the first character of its selection's decimal text ("-" for an
// empty menu, the leading digit from 10 on), then 0Dh 0Ah.
std::string ConfigDatBytes(const script::Selection& selection);

// The body lines from the line after `labelIndex` up to the terminator, or to
// the end of the script when the terminator is missing.
std::vector<std::string> SectionBody(const std::vector<std::string>& lines, std::size_t labelIndex);

// The closing box's text: the lines joined by "|", cut to 255 characters.
std::string ClosingText(const std::vector<std::string>& body);

// Nothing at all without a BATCH: section. Otherwise "Erzeuge Batch Datei",
// DefaultDirName + ".BAT" in the current directory (and "..\" + the same
// name when TargetPath ends with "VALDORIN\" + DefaultDirName, which alone
// gets the lines of "%%CD IN" and "%%CD OUT"), "Schreibe
// Konfigurationsparameter" and CONFIG.DAT. Write errors are not reported.
void WriteStartFiles(Context& context);

// The END: section's text in a green box, centred, with "   OK   ". Nothing
// without the section.
void ShowClosingMessage(Context& context);

}  // namespace fi::actions
