/*
 * Checks the table that maps DOS error codes to a message and an action, and the layout of its
 * longest message. Only CriticalErrorFor is called, so no screen is needed. The handler's choice
 * between retry and end is not exercised here.
 */
#include "driver/critical_error.hpp"

#include <gtest/gtest.h>

#include <string>

#include "dos/cp437.hpp"

using namespace fi::driver;
using namespace fi::literals;

TEST(CriticalError, TableOfCodes) {
  const std::string fatal = "Fataler Fehler bitte Rechner neu booten!";
  struct Case {
    int code;
    CriticalAction action;
    std::string firstLine;
  };
  const Case cases[] = {
      {0, CriticalAction::kRetryOnly, "Bitte Schreibschutz entfernen!"},
      {1, CriticalAction::kEndOnly, fatal},
      {2, CriticalAction::kRetryOnly, "Eine Diskette sollte schon im Laufwerk sein!"},
      {3, CriticalAction::kEndOnly, fatal},
      {4, CriticalAction::kChoose, "Lesefehler der Quelldiskette!"},
      {8, CriticalAction::kChoose, "Lesefehler der Quelldiskette!"},
      {9, CriticalAction::kEndOnly, fatal},
      {10, CriticalAction::kChoose, "Kann Platte nicht beschreiben!"},
      {11, CriticalAction::kChoose, "Lesefehler der Quelldiskette!"},
      {12, CriticalAction::kEndOnly, fatal},
      // Sharing and lock violations and an invalid disk change: fatal.
      {13, CriticalAction::kEndOnly, fatal},
      {15, CriticalAction::kEndOnly, fatal},
  };
  for (const auto& c : cases) {
    const CriticalErrorEntry e = CriticalErrorFor(c.code);
    EXPECT_EQ(e.action, c.action) << c.code;
    const std::string message = e.message;
    // Without a bar find gives npos, and substr then returns the whole one-line message.
    EXPECT_EQ(message.substr(0, message.find('|')), c.firstLine) << c.code;
  }
  // Compared in code page 437, where the "ü" is a single byte; the plain UTF-8 literal would
  // differ.
  EXPECT_EQ(std::string(CriticalErrorFor(10).message),
            "Kann Platte nicht beschreiben!|Bitte überprüfen"_cp.str());
}

TEST(CriticalError, ReadFailureTextFitsTheScreen) {
  const std::string text = CriticalErrorFor(4).message;
  int lines = 1;
  std::size_t longest = 0, start = 0;
  // Runs one step past the last character so that the last line, which has no bar after it, is
  // measured too. Seven bars make eight lines.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '|') {
      longest = std::max(longest, i - start);
      start = i + 1;
      if (i < text.size()) ++lines;
    }
  }
  EXPECT_EQ(lines, 8);
  EXPECT_EQ(longest, 55u);
}
