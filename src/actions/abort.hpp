#pragma once
// The end of an installation step that failed on the host: a German box in
// the style of the installer's own ("...|Installation wird abgebrochen!"),
// then the orderly end with exit code 1. What was installed before stays.
// The DOS program went on and ended with its closing box; here a failed
// step is never reported as success.
#include <string>
#include <string_view>

namespace fi::ui {
class Screen;
}

namespace fi::actions {

// "Datei Fehler": the installer's word for a file it cannot make, and for a
// name that can be no file at all (a DOS device).
std::string FileErrorText();
// The first line of the box for a target that takes less than it is given.
std::string DiskFullText();
// ... for a file that cannot be opened or read, or written, by its DOS name.
std::string CannotReadText(std::string_view name);
std::string CannotWriteText(std::string_view name);
// ... for a directory that is neither there nor can be made.
std::string CannotMakeDirectoryText(std::string_view name);

[[noreturn]] void AbortInstallation(ui::Screen& screen, const std::string& firstLine);

}  // namespace fi::actions
