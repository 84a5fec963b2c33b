/*
 * Runs the checks over one script and returns their findings together. The bytes are made readable
 * and parsed first; the checks then share the parsed script and one list of findings, and the disk
 * walk gets the disks and archives to look names up in.
 */
#include "check/check_script.hpp"

#include "check/archive_checks.hpp"
#include "check/checked_script.hpp"
#include "check/choices.hpp"
#include "check/disk_files.hpp"
#include "check/disk_walk.hpp"
#include "check/file_form.hpp"
#include "check/section_checks.hpp"
#include "script/script.hpp"

namespace fi::check {

std::vector<Finding> CheckScript(std::string_view bytes, const CheckOptions& options) {
  FindingList findings;
  DiskFiles disks(options.disks);
  CheckedScript checked;
  checked.bytes = ReadableText(bytes, findings);
  checked.script = script::ParseScript(checked.bytes);

  // Line and column 0 put the finding with those of the whole file. The code counts disks from 0,
  // the text from 1.
  for (const auto& [disk, earlier] : disks.Repeats()) {
    findings.Error(0, 0,
                   "disk " + std::to_string(disk + 1) + " (" + disks.Name(disk) + ") is disk " +
                       std::to_string(earlier + 1) + " again: when a line asks for disk " +
                       std::to_string(disk + 1) + ", the installer gets disk " + std::to_string(earlier + 1) +
                       " and waits for the files of the disk meant; give each disk once, in the order of its "
                       "number");
  }
  CheckHeap(checked, findings);
  CheckFileText(checked, findings);
  SectionChecks sections(checked, findings);
  sections.Labels();
  // The entry counts of the menus must be known before Choices is built from them, and the checks
  // after it rely on those choices.
  EntryCounts entries{};
  for (int kind = 0; kind < script::kOptionKinds; ++kind)
    entries[static_cast<std::size_t>(kind)] = sections.Menu(kind);
  const Choices choices(entries);
  sections.Requirements("DFREE:", 1, choices);
  sections.Requirements("MFREE:", 1024, choices);
  sections.Memory(choices);
  Archives archives(disks, options.key, findings);
  DiskWalker(checked, findings, choices, disks, archives).Check();
  sections.Batch(choices);
  sections.ClosingText();
  return findings.Take();
}

}  // namespace fi::check
