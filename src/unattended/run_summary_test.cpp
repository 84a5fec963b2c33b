/*
 * Checks SummaryLine word for word, and FailureReason through it. The first test runs a table of
 * exit codes and box texts over one common outcome; the second changes a single outcome step by
 * step to see where the notes on programs and the start command land.
 */
#include "unattended/run_summary.hpp"

#include <gtest/gtest.h>

#include "dos/cp437.hpp"
#include "dos/program_end.hpp"

namespace fi::unattended {
namespace {

TEST(RunSummaryTest, EveryEndInOneLine) {
  // The base of each row: the counts are the same throughout, so a row that expects "nothing was
  // written" gets it from installing being false, not from a count of zero.
  RunOutcome written;
  written.installing = true;
  written.files = 14;
  written.bytes = 20144;
  written.target = "/home/anna/C/VALDORIN/NEBEL";
  // A row holds only what differs from the base, and the line expected for it.
  struct Case {  // NOLINT(clang-analyzer-optin.performance.Padding): in the order a row reads
    int exitCode;
    bool answered;
    std::string box;  // UTF-8
    bool installing;
    std::string line;
  };
  // The error rows cover a fixed beginning, a name cut out of the box, and a box in no table. The
  // rows for kExitKeysExhausted differ only in answered, which chooses the wording.
  const Case cases[] = {
      {kExitInstalled, false, "Die Installation ist beendet.", true,
       "installed 14 files (20144 bytes) in /home/anna/C/VALDORIN/NEBEL"},
      {kExitCancelled, false, "Wollen Sie wirklich die Installation abbrechen?", false,
       "cancelled; nothing was written"},
      {kExitCancelled, false, "", true,
       "cancelled; 14 files (20144 bytes) written in /home/anna/C/VALDORIN/NEBEL"},
      {kExitError, false, "Nicht genügend Platz auf dem Ziellaufwerk!|Installation wird abgebrochen!", true,
       "failed: the target drive is full; 14 files (20144 bytes) written in /home/anna/C/VALDORIN/NEBEL"},
      {kExitError, false, "Fehlerhafte Installationsdatei|Installation wird abgebrochen!", false,
       "failed: the install script INSTALL.CFG is malformed; nothing was written"},
      {kExitError, false, "Kann Datei NEBEL.EXE nicht lesen!|Installation wird abgebrochen!", false,
       "failed: the file NEBEL.EXE could not be read; nothing was written"},
      {kExitError, false, "Lesefehler der Quelldiskette!|Noch einmal versuchen.", false,
       "failed: a source disk could not be read; nothing was written"},
      {kExitError, false, "HINWEIS:| | |So können Sie Ihren freien Speicher erweitern!", false,
       "failed: too little memory, and going on in spite of it was declined; nothing was written"},
      // A box the table does not know speaks for itself.
      {kExitError, false, "Etwas Neues|zweite Zeile", false,
       "failed: \"Etwas Neues / zweite Zeile\"; nothing was written"},
      {kExitKeysExhausted, false, "", false, "stopped: the key script ran out; nothing was written"},
      {kExitKeysExhausted, true, "", false,
       "stopped: the answers do not get past the screen shown last; nothing was written"},
      {kExitCtrlBreak, false, "", true,
       "interrupted by Ctrl-Break; 14 files (20144 bytes) written in /home/anna/C/VALDORIN/NEBEL"},
  };
  for (const auto& c : cases) {
    // A failure names its row by the expected line.
    SCOPED_TRACE(c.line);
    RunOutcome o = written;
    o.exitCode = c.exitCode;
    o.answered = c.answered;
    // SummaryLine takes code page 437, where the ü of "genügend" is one byte instead of the two of
    // UTF-8, so the box has to be converted first.
    o.lastMessage = cp437::FromUtf8(c.box);
    o.installing = c.installing;
    EXPECT_EQ(SummaryLine(o), c.line);
  }
  // exitCode keeps its default of 0, which gives the installed line; counts of 1 ask for the
  // singular words.
  RunOutcome one = written;
  one.files = 1;
  one.bytes = 1;
  EXPECT_EQ(SummaryLine(one), "installed 1 file (1 byte) in /home/anna/C/VALDORIN/NEBEL");
}

// The steps build on each other: first an installed run with one note, then an error with two,
// then the same error with none.
TEST(RunSummaryTest, ProgramsThatDidNotRunTheirCourseAreNamed) {
  RunOutcome o;
  o.installing = true;
  o.files = 2;
  o.bytes = 10;
  o.target = "/home/anna/C/VALDORIN/NEBEL";
  o.startCommand = "floppy-install --start '/home/anna/C/VALDORIN/NEBEL'";
  o.programNotes = {"A:\\SETUP.EXE was not started: DOSBox is not installed"};
  // The note stands between the folder and the start command.
  EXPECT_EQ(
      SummaryLine(o),
      "installed 2 files (10 bytes) in /home/anna/C/VALDORIN/NEBEL; A:\\SETUP.EXE was not started: DOSBox is "
      "not installed; play it with floppy-install --start '/home/anna/C/VALDORIN/NEBEL'");

  // The program that was ended is why the error box ended the run; one not
  // started before it is still named.
  o.exitCode = kExitError;
  o.lastMessage = cp437::FromUtf8("Es ist ein Fehler aufgetreten|die Installation wird abgebrochen!");
  // Being the last note, this one becomes the reason; the note on SETUP.EXE moves to the end of
  // the line. The start command is still set but is not shown for a failed run.
  o.programNotes.push_back("EWIG.COM was ended after 2 s, the limit of --program-timeout");
  EXPECT_EQ(
      SummaryLine(o),
      "failed: EWIG.COM was ended after 2 s, the limit of --program-timeout; 2 files (10 bytes) written in "
      "/home/anna/C/VALDORIN/NEBEL; A:\\SETUP.EXE was not started: DOSBox is not installed");

  // A program that returned an error code was no note's business.
  o.programNotes.pop_back();
  o.programNotes.clear();
  // With no notes left, the reason falls back to the table's text for this box.
  EXPECT_EQ(SummaryLine(o),
            "failed: a program the installation ran ended with an error; 2 files (10 bytes) "
            "written in /home/anna/C/VALDORIN/NEBEL");
}

}  // namespace
}  // namespace fi::unattended
