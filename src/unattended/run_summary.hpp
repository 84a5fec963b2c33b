#pragma once
// The one line floppy-install writes on stderr when the screen is gone:
// how the run ended (the German box that ended it, in English), how many
// files and bytes the installation has on the disk, and the host folder of
// its target.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fi::unattended {

struct RunOutcome {
  int exitCode = 0;
  bool answered = false;    // --answers: exit code 3 means the answers went round
  std::string lastMessage;  // the text of the last message box, code page 437
  bool installing = false;  // the installation had begun (the choices were confirmed)
  std::size_t files = 0;
  std::uint64_t bytes = 0;
  std::filesystem::path target;  // the target's host folder
  // The programs of E lines that were not started or were ended, each as
  // "NAME why" (UTF-8), in the order they came.
  std::vector<std::string> programNotes;
  // How to play what was installed; empty when there is nothing to play.
  std::string startCommand;
};

// What ended a failed run, from the box that said so, in English.
std::string FailureReason(const std::string& boxText);

std::string SummaryLine(const RunOutcome& outcome);

}  // namespace fi::unattended
