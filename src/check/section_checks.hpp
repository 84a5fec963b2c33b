#pragma once
// The sections and their lines, as the installer's readers take them: the
// labels and terminators, the six menus, DFREE: and MFREE:, BATCH: and END:.
// (DISK: is the disk walk's.)
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "check/checked_script.hpp"
#include "check/choices.hpp"
#include "check/findings.hpp"

namespace fi::check {

class SectionChecks {
 public:
  SectionChecks(const CheckedScript& checked, FindingList& findings)
      : checked_(checked), findings_(findings) {}

  // Labels that are none, sections missing, terminators missing or misspelt.
  void Labels();
  // The menu of one option kind; its number of entries, or kUnknownEntries
  // for a menu that is missing or that the installer refuses.
  int Menu(int kind);
  // DFREE: (unit 1) or MFREE: (unit 1024).
  void Requirements(std::string_view label, std::int64_t unit, const Choices& choices);
  // MFREE: beyond the memory the installer has free.
  void Memory(const Choices& choices);
  void Batch(const Choices& choices);
  void ClosingText();

 private:
  void CheckShownText(std::size_t k);
  void CheckCaret(std::size_t line, std::size_t column, std::string_view text);

  const CheckedScript& checked_;
  FindingList& findings_;
};

}  // namespace fi::check
