#pragma once
// Runs the built programs for end-to-end tests: in a folder of their own,
// with chosen environment additions, output captured, snapshots parsed.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "console/snapshot.hpp"

namespace fi::e2e {

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
  std::vector<console::Snapshot> snapshots;

  [[nodiscard]] const console::Snapshot& Last() const { return snapshots.back(); }
  // The first snapshot whose screen holds the text (UTF-8) anywhere, or null.
  [[nodiscard]] const console::Snapshot* Find(const std::string& text) const;
  // How many times the program waited for a key with the text on the screen.
  [[nodiscard]] int KeyReadsShowing(const std::string& text) const;
};

// Who runs the program. Permissions mean nothing to root, so a test of a
// file or folder the user may not read or write runs the program without
// root's power over permission bits when the tests run as root (as in CI's
// containers).
enum class RunAs : std::uint8_t { kTester, kUnprivileged };

// Runs program with args in cwd; env entries are added to (or replace in)
// the test's own environment; an entry with an empty value is removed.
RunResult Run(const std::string& program, const std::filesystem::path& cwd,
              const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {},
              RunAs as = RunAs::kTester);

// floppy-install --headless with the key script and a snapshot file in cwd.
RunResult RunHeadless(const std::filesystem::path& cwd, const std::string& keys,
                      std::vector<std::string> args = {}, const std::map<std::string, std::string>& env = {},
                      RunAs as = RunAs::kTester);

// A fresh empty folder for one test.
std::filesystem::path TempFolder(const std::string& name);

// Writes a text given in UTF-8 with "\n" line ends as code page 437 with CR LF.
void WriteDosText(const std::filesystem::path& file, const std::string& utf8);
std::string ReadFile(const std::filesystem::path& file);

// The six option menus with one entry each ("Eintrag" under the title
// "Titel"), leaving out those whose labels `given` already holds.
std::string OneEntryMenus(const std::string& given = "");
// Return on each screen before such a script installs: the six menus, the
// path dialog and the summary.
inline const std::string kToInstallation = "<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>";

// Whether the screen row contains the UTF-8 text.
bool RowHas(const console::Snapshot& s, int row, const std::string& text);

}  // namespace fi::e2e
