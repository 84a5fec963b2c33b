/*
 * Tests the script checker by breaking a known good script, kBase, and comparing the findings by
 * severity, line, column and a part of their text. A script is edited as UTF-8 with LF line ends,
 * turned into the stored form by DosText and handed to CheckScript with options_, whose first disk
 * is the fixture's folder disk1. The table in Cases covers mistakes in the script itself; the
 * later tests cover the heap limit, file encodings, archives and disks. Expected line numbers
 * refer to the script after the edit, so a line added to kBase moves them.
 */
#include "check/check_script.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "check/script_encoding.hpp"
#include "check/test_support.hpp"
#include "dos/cp437.hpp"
#include "dos/test_support.hpp"
#include "fat/geometry.hpp"
#include "fat/test_support.hpp"
#include "unpack/test_support.hpp"

namespace fi::check {
namespace {

namespace fs = std::filesystem;
using Severity = Finding::Severity;
using testing::CheckScriptTest;
using testing::Describe;
using testing::DosText;
using testing::kBase;
using unpack::testing::Bytes;
using unpack::testing::ToBytes;

// The other tests rest on this one: they expect just the findings their own change causes, so a
// finding in the untouched script would turn up in nearly all of them.
TEST_F(CheckScriptTest, TheBaseScriptIsClean) {
  const auto findings = CheckScript(DosText(kBase), options_);
  EXPECT_TRUE(findings.empty()) << Describe(findings);
}

// Line and column count from 1. 0 and 0 stand for a finding about the whole file, such as a
// missing section, which has no place of its own.
struct Expected {
  Severity severity;
  std::size_t line;
  std::size_t column;
  const char* text;  // a part of the finding's text
};

// Only the first occurrence of find is replaced, so it has to be long enough to meet the right
// place: "°" ends every section, and the case that adds a label before "MFREE:" therefore looks
// for the "°" together with "MFREE:". An empty expected list means the change must stay without
// findings, which pins the allowed side of a limit.
struct Case {
  const char* name;
  std::string find;     // in kBase
  std::string replace;  // what takes its place
  std::vector<Expected> expected;
};

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

const Severity E = Severity::kError;
const Severity W = Severity::kWarning;

// The findings are those expected, in that order; `shift` moves the lines.
void ExpectInOrder(const std::vector<Finding>& findings, const std::vector<Expected>& expected,
                   std::size_t shift = 0) {
  // Stops before the loop when the counts differ, since the loop indexes both lists with i. It
  // leaves only this helper; the calling test goes on with its next case.
  ASSERT_EQ(findings.size(), expected.size()) << Describe(findings);
  for (std::size_t i = 0; i < findings.size(); ++i) {
    EXPECT_EQ(findings[i].severity, expected[i].severity);
    // shift is added to each line alike, also to a 0 for the whole file, so it is of use only
    // where all expected findings have a line.
    EXPECT_EQ(findings[i].line, expected[i].line + shift);
    EXPECT_EQ(findings[i].column, expected[i].column);
    EXPECT_NE(findings[i].text.find(expected[i].text), std::string::npos) << findings[i].text;
  }
}

std::vector<Case> Cases() {
  return {
      // The file and its header.
      {"LongTitle",
       "Test\nTEST\n",
       std::string(81, 'T') + "\nTEST\n",
       {{W, 1, 81, "the first 80"}, {W, 1, 78, "does not fit the main window's frame"}}},
      {"LongDirName",
       "TEST\nGR:",
       "TESTVERZEICHNIS\nGR:",
       {{W, 2, 13, "the first 12"}, {W, 2, 1, "not a valid DOS name"}}},
      {"DirNameWithBlank", "TEST\nGR:", "TE ST\nGR:", {{W, 2, 1, "not a valid DOS name"}}},
      {"LongScriptLine", "/X\n", "/" + std::string(260, 'X') + "\n", {{W, 41, 256, "first 255"}}},
      {"StrayLineFeed", "Maus\n", "Ma<LF>us\n", {{W, 23, 3, "line feed without a carriage return"}}},
      // Sections and labels.
      {"MissingSection", "MOUSE:\nMaus\n°\n", "", {{E, 0, 0, "\"MOUSE:\" is missing"}}},
      {"LowerCaseLabel",
       "JOY:\n",
       "joy:\n",
       {{E, 0, 0, "\"JOY:\" is missing"}, {W, 19, 1, "looks like the label"}}},
      {"LabelWithTrailingBlank",
       "XMEM:\n",
       "XMEM: \n",
       {{E, 0, 0, "\"XMEM:\" is missing"}, {W, 25, 1, "looks like the label \"XMEM:\""}}},
      {"RequiredSectionWithoutTerminator",
       "%E A PROG.EXE /X\n°\nBATCH:\n@ECHO OFF^M\n%%CD IN\n%%G0 PROG.EXE^M\n%%CD OUT\n°\nEND:\nFertig.\n°\n",
       "%E A PROG.EXE /X\n",
       {{E, 35, 1, "no terminator"}}},
      {"OptionalSectionWithoutTerminator",
       "Fertig.\n°\n",
       "Fertig.\n",
       {{W, 49, 1, "runs to the end of the file"}}},
      {"NotATerminator", "Maus\n°\n", "Maus\n° \n°\n", {{W, 24, 1, "is not a terminator"}}},
      {"SecondLabel",
       "Fertig.\n°\n",
       "Fertig.\n°\nEND:\nNochmal\n°\n",
       {{W, 52, 1, "only the first, on line 49"}}},
      // Menus.
      {"SixteenEntries", "VGA\nHilfe\n~\nEGA\n~\n", Repeat("E\n~\n", 16), {{E, 35, 1, "16 entries"}}},
      {"TooManyBodyLines",
       "VGA\nHilfe\n~\nEGA\n~\n",
       Repeat("x\n", 257),
       {{E, 3, 1, "257 body lines"}, {W, 5, 1, "help window would reach"}, {W, 261, 1, "never shown"}}},
      {"HelpTooLong",
       "VGA\nHilfe\n",
       "VGA\n" + Repeat("h\n", 19),
       {{W, 5, 1,
         "has 19 help lines; its help window would reach the status line and shows only the first 18"}}},
      {"HelpLineTooWide",
       "Hilfe\n",
       std::string(70, 'h') + "\n",
       {{W, 6, 70, "shows 69 characters in its window; this one has 70, and the rest wraps"}}},
      {"NameTooLongForTheBar",
       "VGA\n",
       std::string(66, 'V') + "\n",
       {{W, 5, 54, "the summary shows only the first 53, the menu bar 65: shorten it to 53"}}},
      {"NameTooLongForTheSummary", "VGA\n", std::string(54, 'V') + "\n", {{W, 5, 54, "only the first 53:"}}},
      {"MenuLineCut",
       "Hilfe\n",
       std::string(81, 'h') + "\n",
       {{W, 6, 81, "cut to 80"}, {W, 6, 70, "this one has 80"}}},
      {"BodyWithoutFinalTilde", "EGA\n~\n°\n", "EGA\nHilfe\n°\n", {{W, 9, 1, "\"Hilfe\", is never shown"}}},
      // DFREE: and MFREE:.
      {"NumberWithTrailingBlank", "A 1000\n", "A 1000 \n", {{E, 29, 3, "followed by a blank"}}},
      {"NumberThatDoesNotConvert",
       "G1 500\n",
       "G1 5x0\n",
       {{E, 30, 4, "not a number the installer converts"}}},
      {"NumberOutOfRange",
       "G1 500\n",
       "G1 3000000000\n",
       {{E, 30, 4, "not a number the installer converts"}}},
      {"RequirementWithoutCondition",
       "G1 500\n",
       "500\n",
       {{W, 30, 1, "no blank between condition and number"}}},
      {"RequirementConditionLowerCase", "G1 500\n", "g1 500\n", {{E, 30, 1, "\"g\" at position 1"}}},
      {"DiskSpaceSumBeyond32Bits",
       "A 1000\nG1 500\n",
       "A 2000000000\nG1 2000000000\n",
       {{W, 28, 1, "4000000000 bytes"}}},
      {"DiskSpaceBelowWhatIsWritten",
       "A 1000\n",
       "A 10\n",
       {{W, 28, 1,
         "\"DFREE:\" asks for 10 bytes with the choices G0, but the DISK: lines write 18 bytes of files "
         "then: the "
         "path dialog lets a target drive pass that has more than 10 bytes free"}}},
      {"DiskSpaceForWhatIsWritten", "A 1000\n", "A 18\n", {}},
      {"MemorySumBeyond32Bits",
       "A 400\n",
       "A 3000000\n",
       {{W, 32, 1, "3072000000 bytes, beyond"}, {W, 32, 1, "asks for 3072000000 bytes, more than"}}},
      {"MemoryBeyondWhatIsFree",
       "A 400\n",
       "A 400\nG1 200\n",
       {{W, 32, 1,
         "\"MFREE:\" asks for 614400 bytes with the choices G1, more than the 608352 the installer has free "
         "with "
         "its default program segment (1200h): after the summary it warns"}}},
      {"MemoryThatJustFits", "A 400\n", "A 594\n", {}},
      // DISK:.
      {"NoPercent", "%M A SPIEL\n", "M A SPIEL\n", {{E, 36, 1, "does not begin with \"%\""}}},
      {"BadCommandLetter", "%W A SPIEL\n", "%w A SPIEL\n", {{E, 37, 2, "command letter \"w\""}}},
      {"EmptyConditionBlankAtFour", "%C A 1 A.TXT\n", "%CA 1 A.TXT\n", {{W, 38, 4, "begins with a blank"}}},
      {"EmptyConditionNoBlank", "%C A 1 A.TXT\n", "%C A\n", {{W, 38, 4, "no blank after the condition"}}},
      {"CommaInCondition", "%C A 1 A.TXT\n", "%C G1,S0 1 A.TXT\n", {{E, 38, 6, "\",\" at position 3"}}},
      {"AlwaysNotAlone", "%M A SPIEL\n", "%M AA SPIEL\n", {{E, 36, 4, "\"A\" at position 1"}}},
      {"ConditionNoChoiceMeets", "%C A 1 A.TXT\n", "%C K0 1 A.TXT\n", {{W, 38, 4, "holds for no choice"}}},
      {"ConditionBeyondTheEntries", "%C A 1 A.TXT\n", "%C G2 1 A.TXT\n", {{W, 38, 4, "holds for no choice"}}},
      {"EmptyDiskLine", "%W A SPIEL\n", "%W A SPIEL\n\n", {{W, 38, 1, "empty line"}}},
      {"JumpPastTheTerminator", "%G G1 6\n", "%G G1 7\n", {{E, 40, 7, "past the terminator"}}},
      {"JumpBackward",
       "%G G1 6\n",
       "%G G1 3\n",
       {{E, 40, 7, "jump to body line 4 (line 39) is taken again and again with the choices G1"}}},
      {"JumpCountWithTrailingBlank",
       "%G G1 6\n",
       "%G G1 6 \n",
       {{W, 40, 7, "not a number to the installer"},
        {E, 40, 7, "to body line 1 (line 36) is taken again and again with the choices G1"}}},
      {"JumpThatNeverHoldsIsHarmless", "%G G1 6\n", "%G K1 0\n", {{W, 40, 4, "holds for no choice"}}},
      {"CopiedFileMissing",
       "A.TXT\n",
       "B.TXT\n",
       {{E, 38, 8,
         "no file matching \"B.TXT\" is on the disk given; the installer asks for disk \"1\" for ever"}}},
      {"CopyPatternMatchesNothing", "A.TXT\n", "*.SND\n", {{E, 38, 8, "\"*.SND\" is on the disk given"}}},
      {"CopyPatternMatches", "A.TXT\n", "*.TXT\n", {}},
      {"ArchiveMissing",
       "DATEN\n",
       "MUSIK\n",
       {{E, 39, 8, "\"MUSIK.PAK\" is not on the disk given"},
        {W, 41, 6, "\"PROG.EXE\" is on none of the disks given"}}},
      {"ArchiveNameWithDotGetsNoPak", "DATEN\n", "daten.pak\n", {}},
      {"SkippedCharacterEatsTheName",
       "%P A 1 DATEN\n",
       "%P A 1DATEN\n",
       {{W, 39, 7, "the name is \"ATEN\""},
        {E, 39, 8, "\"ATEN.PAK\" is not on the disk given"},
        {W, 41, 6, "\"PROG.EXE\" is on none of the disks given"}}},
      {"ProgramNowhere",
       "PROG.EXE /X",
       "NOPE.EXE /X",
       {{W, 41, 6, "\"NOPE.EXE\" is on none of the disks given"}}},
      {"ProgramThroughTheShell", "PROG.EXE /X", "@NOPE.EXE /X", {}},
      // BATCH: and END:.
      {"BlankAfterCaretM", "@ECHO OFF^M\n", "@ECHO OFF^M \n", {{W, 44, 10, "blank after the final"}}},
      {"CaretWithOtherLetter", "@ECHO OFF^M\n", "@ECHO OFF^N\n", {{W, 44, 10, "ends in \"^N\""}}},
      {"BatchConditionBadLetter", "%%G0 PROG", "%%Q0 PROG", {{E, 46, 3, "\"Q\" at position 1"}}},
      {"BatchConditionEmpty", "%%G0 PROG.EXE^M", "%%PROG.EXE^M", {{W, 46, 3, "never written"}}},
      {"CdOutMissing", "%%CD OUT\n", "", {{W, 45, 1, "without a \"%%CD OUT\""}}},
      {"CdOutBeforeIn",
       "%%CD IN\n%%G0 PROG.EXE^M\n%%CD OUT\n",
       "%%CD OUT\n%%G0 PROG.EXE^M\n%%CD IN\n",
       {{W, 45, 1, "without a \"%%CD IN\""}, {W, 47, 1, "without a \"%%CD OUT\""}}},
      {"CdDirectiveMisspelt",
       "%%CD OUT\n",
       "%%CD  OUT\n",
       {{W, 45, 1, "without a \"%%CD OUT\""}, {W, 47, 1, "writes nothing"}}},
      {"ClosingTextTooLong",
       "Fertig.\n",
       Repeat(std::string(99, 'x') + "\n", 3),
       {{W, 49, 1, "only the first 254"},
        {W, 50, 71, "this one has 99 and loses the rest (and 1 more line: 51)"}}},
      {"ClosingBoxLineTooLong", "Fertig.\n", std::string(71, 'x') + "\n", {{W, 50, 71, "this one has 71"}}},
      {"ClosingBoxLineAfterABar",
       "Fertig.\n",
       "Eins|" + std::string(71, 'y') + "\n",
       {{W, 50, 76, "this one has 71"}}},
      {"ClosingBoxTooManyLines", "Fertig.\n", Repeat("z\n", 11), {{W, 60, 1, "this is line 11"}}},
      // What the frames hold.
      {"TitleTooWideForTheFrame",
       "Test\nTEST\n",
       std::string(78, 'T') + "\nTEST\n",
       {{W, 1, 78, "does not fit the main window's frame, which shows 77 of it"}}},
      {"TitleThatJustFits", "Test\nTEST\n", std::string(77, 'T') + "\nTEST\n", {}},
      {"MenuTitleThatJustFits", "Grafik\n", std::string(67, 'G') + "\n", {}},
      {"MenuTitleTooWide", "Grafik\n", std::string(68, 'G') + "\n", {{W, 4, 68, "shows 67 of it"}}},
      {"EntryNameTooWideForItsHelpTitle",
       "VGA\n",
       std::string(70, 'V') + "\n",
       {{W, 5, 54, "and the title of its help window 69"}}},
      // Labels a slip of the pen away.
      {"MisspeltOptionalLabel",
       "BATCH:\n",
       "BACTH:\n",
       {{E, 43, 1,
         "\"BACTH:\" is no section label; did you mean \"BATCH:\"? The script has no \"BATCH:\" section, so "
         "the "
         "installer writes no start batch file and no CONFIG.DAT"}}},
      {"LabelWithALetterMore",
       "END:\n",
       "ENDE:\n",
       {{E, 49, 1, "so the installer shows no closing message"}}},
      // The missing section is said once, at the line meant for it.
      {"MisspeltRequiredLabel",
       "DFREE:\n",
       "DFRE:\n",
       {{E, 28, 1, "did you mean \"DFREE:\"? The script has no \"DFREE:\" section, so when it comes to"}}},
      {"MisspeltLabelOfASectionThatIsThere",
       "°\nMFREE:\n",
       "°\nDISC:\n°\nMFREE:\n",
       {{W, 32, 1, "(did you mean \"DISK:\"? that section is on line 37)"}}},
      {"NoteLikeALabel",
       "°\nDFREE:\n",
       "°\nHinweis:\nDFREE:\n",
       {{W, 28, 1, "is no section label: the installer"}}},
      {"AColonInABodyIsText", "Fertig.\n", "Hinweis:\n", {}},
      // One mistake on several lines is said once.
      {"TheSameMistakeTwice",
       "%M A SPIEL\n%W A SPIEL\n",
       "%M K0 SPIEL\n%W K0 SPIEL\n",
       {{W, 36, 4, "holds for no choice the menus offer: the line is always skipped (and 1 more line: 37)"}}},
      // Control bytes.
      {"ControlByteInADiskLine",
       "PROG.EXE /X\n",
       "PROG.EXE /X<NUL>\n",
       {{E, 41, 17, "control byte 00h in a DISK: line"}}},
      {"TabInAMenuLine", "Hilfe\n", "Hil<TAB>fe\n", {{W, 6, 4, "shows as \"○\""}}},
      {"BellInTheClosingText", "Fertig.\n", "Fertig.<BEL>\n", {{W, 50, 8, "rings the bell"}}},
      {"TabInABatchLineIsText", "@ECHO OFF^M\n", "@ECHO<TAB>OFF^M\n", {}},
      {"ControlByteInABatchLine",
       "@ECHO OFF^M\n",
       "@ECHO OFF<BEL>^M\n",
       {{W, 44, 10, "goes into the start batch file"}}},
      // The walk through DISK:, every choice that makes a difference.
      {"LineAJumpPassesOverIsNotExamined", "%G G1 6\n%E A PROG.EXE /X\n", "%G A 6\n%X garbage\n", {}},
      {"LineReachedWhenTheJumpIsNotTaken",
       "%G G1 6\n%E A PROG.EXE /X\n",
       "%G G1 6\n%X garbage\n",
       {{E, 41, 2, "command letter \"X\""}}},
      {"ConditionNeverHoldsWhereTheLineIsReached",
       "%E A PROG.EXE /X\n",
       "%C G1 1 NOPE.TXT\n",
       {{W, 41, 4, "holds for none of the choices with which the installer comes to this line"}}},
      {"JumpBackThatEnds", "%G G1 6\n%E A PROG.EXE /X\n", "%G G1 7\n%E A PROG.EXE /X\n%G A 8\n%G G1 5\n", {}},
      {"ChangeIntoAFolderNoLineMakes",
       "%M A SPIEL\n",
       "%M A SPIELE\n",
       {{W, 37, 6, "no %M line before this one makes the folder \"SPIEL\""}}},
      {"ChangeIntoNoDosName", "%W A SPIEL\n", "%W A SP IEL\n", {{W, 37, 6, "is no DOS path"}}},
      {"MakeAFolderInAFolderNotMade",
       "%M A SPIEL\n",
       "%M A SPIEL\\SAVES\n",
       {{E, 36, 6,
         "the folder \"SPIEL\" that \"SPIEL\\SAVES\" goes into is made by no %M line before this one: DOS "
         "makes "
         "one folder at a time, and in a new target directory the installer stops with \"Kann Verzeichnis "
         "SPIEL\\SAVES nicht erzeugen!\""},
        {W, 37, 6, "no %M line before this one makes the folder \"SPIEL\""}}},
      {"MakeNestedFoldersOneAtATime", "%M A SPIEL\n%W A SPIEL\n", "%M A SPIEL\n%M A SPIEL\\SAVES\n", {}},
      {"MakeAFolderOfNoDosName",
       "%M A SPIEL\n%W A SPIEL\n",
       "%M A SP IEL\n%W A SPIEL\n",
       {{E, 36, 6, "\"SP IEL\" is no DOS path (8.3 names, no blanks or wildcards): the installer stops with"},
        {W, 37, 6, "no %M line before this one makes the folder \"SPIEL\""}}},
  };
}

// Bytes a case spells by name, which DosText would not keep as they are.
void PutBytes(std::string& bytes) {
  // The zero byte is spelled out because a string built from a plain literal would end at it.
  // PutBytes runs after DosText, which would otherwise add a carriage return to the lone line
  // feed.
  const std::pair<const char*, char> names[] = {
      {"<LF>", '\n'}, {"<NUL>", '\0'}, {"<TAB>", '\t'}, {"<BEL>", '\a'}};
  for (const auto& [name, byte] : names) {
    const std::string_view n(name);
    // Each search starts again from the front; that ends because no replacement byte can form one
    // of the names again.
    for (auto at = bytes.find(n); at != std::string::npos; at = bytes.find(n))
      bytes.replace(at, n.size(), 1, byte);
  }
}

// Findings are matched in any order here; their order is checked by ExpectInOrder in the tests
// that use it. The edit happens in the readable form, before DosText converts it.
TEST_F(CheckScriptTest, EachMistakeIsFoundOnItsLine) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    std::string text = kBase;
    const auto at = text.find(c.find);
    // A failed ASSERT ends the whole test and not just this round of the loop, so the cases after
    // it do not run; SCOPED_TRACE puts the name of the case into the message.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, c.find.size(), c.replace);
    std::string bytes = DosText(text);
    PutBytes(bytes);
    const auto findings = CheckScript(bytes, options_);
    ASSERT_EQ(findings.size(), c.expected.size()) << Describe(findings);
    // Every walk that reaches a line sees its mistakes; each is said once.
    std::set<std::string> said;
    // The whole formatted finding goes into the set, so the same text at another line or column
    // counts as a different one.
    for (const Finding& f : findings) EXPECT_TRUE(said.insert(FormatFinding("X", f)).second) << f.text;
    for (const Expected& e : c.expected) {
      const bool found = std::any_of(findings.begin(), findings.end(), [&](const Finding& f) {
        return f.severity == e.severity && f.line == e.line && f.column == e.column &&
               f.text.find(e.text) != std::string::npos;
      });
      EXPECT_TRUE(found) << "expected " << e.line << ":" << e.column << ": " << e.text << "\n"
                         << Describe(findings);
    }
  }
}

// The installer keeps the script lines in its heap of 65,520 bytes, each
// line its length and an 8-byte list node: a script that fills it exactly
// loads, one byte more ends the installer at that line, before anything is
// shown, and the rest is checked as written.
TEST_F(CheckScriptTest, ScriptLinesBeyondTheHeapEndAtTheLineThatDoesNotFit) {
  const std::string base = DosText(kBase);
  std::size_t used = 0;
  std::size_t lines = 0;
  // Adds up what the heap takes for kBase: each line's length plus 8. The first two lines, title
  // and directory name, are left out of the sum because they do not count against the heap. "GR:",
  // for example, counts 3 + 8 = 11. end + 2 steps over the CR LF pair.
  for (std::size_t at = 0, end = 0; (end = base.find("\r\n", at)) != std::string::npos; at = end + 2) {
    if (++lines > 2) used += end - at + 8;
  }
  // Notes outside the sections, after the last line, 51.
  const std::size_t notes = (65520 - used) / 108;
  // Each of the other notes takes 100 + 8 = 108 bytes, and the last one gets exactly the rest.
  // With r left over from the division it is 100 + r characters long, so between 100 and 207,
  // which stays below the 255 characters at which a script line is cut and would bring a second
  // finding.
  const std::size_t last = 65520 - used - (notes - 1) * 108 - 8;
  auto withNotes = [&](std::size_t lastLength) {
    std::string text = kBase;
    std::string filler;
    // Makes notes - 1 lines of 100 characters; the one of variable length follows, so there are
    // notes lines in all.
    for (std::size_t n = 1; n < notes; ++n) filler += std::string(100, 'n') + "\n";
    filler += std::string(lastLength, 'l') + "\n";
    text += filler;
    return DosText(text);
  };
  EXPECT_TRUE(CheckScript(withNotes(last), options_).empty());
  const auto findings = CheckScript(withNotes(last + 1), options_);
  ASSERT_EQ(findings.size(), 1u) << Describe(findings);
  EXPECT_EQ(findings[0].severity, Severity::kError);
  EXPECT_EQ(findings[0].line, 51 + notes);
  // Before it lie the 49 lines of kBase that count and notes - 1 notes, together 48 + notes. The
  // space left is last + 8, and the longer line needs last + 1 characters plus 8, one byte too
  // many.
  const std::string figures = "the " + std::to_string(48 + notes) + " lines before this one take " +
                              std::to_string(65520 - last - 8) + ", and this one's " +
                              std::to_string(last + 9) + " do not fit in the " + std::to_string(last + 8) +
                              " left";
  EXPECT_NE(findings[0].text.find(figures), std::string::npos) << findings[0].text;
  EXPECT_NE(findings[0].text.find("run-time error 203"), std::string::npos);
}

// A file in the wrong form is one mistake, said once before what else is
// wrong with it, with no cascade of what the installer would then misread.
TEST_F(CheckScriptTest, Utf8AndLfOnlyFilesGetOneLeadingFinding) {
  auto crlf = [](std::string text) {
    // The CR goes in before the LF, which moves that LF to at + 1; searching on from at + 2 keeps
    // it from being found again.
    for (auto at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
      text.insert(at, "\r");
    return text;
  };
  std::string lfOnly = DosText(kBase);
  for (auto at = lfOnly.find('\r'); at != std::string::npos; at = lfOnly.find('\r')) lfOnly.erase(at, 1);
  // Left in UTF-8 with LF ends on purpose: the blank after 1000 has to be reported beside the
  // wrong form, at the same place as in a proper file.
  std::string mistake = kBase;
  mistake.replace(mistake.find("A 1000\n"), 7, "A 1000 \n");
  std::string noMouse = kBase;
  noMouse.erase(noMouse.find("MOUSE:\nMaus\n°\n"), std::string("MOUSE:\nMaus\n°\n").size());
  std::string euro = kBase;
  euro.replace(euro.find("Hilfe\n"), 6, "5 €\n");
  struct FileCase {
    const char* name;
    std::string bytes;
    std::vector<Expected> expected;  // the leading finding first
  };
  // In the LF-only file the first line is "Test", so its line end, at column 5, is where the form
  // is reported.
  const FileCase cases[] = {
      // "°" on line 10 is the first character beyond ASCII.
      {"Utf8",
       crlf(kBase),
       {{E, 10, 1, "the file is UTF-8; the installer reads code page 437, where \"°\" shows as \"┬░\""}}},
      {"LfOnly", lfOnly, {{E, 1, 5, "the lines end with LF alone"}}},
      {"Utf8AndLfOnly", kBase, {{E, 10, 1, "the file is UTF-8 with LF line ends"}}},
      {"Utf8WithAMistake",
       mistake,
       {{E, 10, 1, "the file is UTF-8 with LF line ends"},
        {E, 29, 3, "the number \"1000 \" is followed by a blank"}}},
      // First even before what concerns the file as a whole.
      {"Utf8WithAMissingSection",
       noMouse,
       {{E, 10, 1, "the file is UTF-8 with LF line ends"}, {E, 0, 0, "the section \"MOUSE:\" is missing"}}},
      {"Utf8WithoutACodePage437Form",
       euro,
       {{E, 6, 3, "the file is UTF-8 with LF"}, {E, 6, 3, "\"€\" (U+20AC) has no code page 437 form"}}},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto findings = CheckScript(c.bytes, options_);
    ExpectInOrder(findings, c.expected);
  }
}

TEST_F(CheckScriptTest, CtrlZEndsTheFile) {
  // A Ctrl-Z at the very end is the DOS end-of-file mark and harmless.
  EXPECT_TRUE(CheckScript(DosText(kBase) + "\x1A", options_).empty());
  std::string text = DosText(kBase);
  text.insert(text.find("BATCH:"), "\x1A");
  const auto findings = CheckScript(text, options_);
  ASSERT_EQ(findings.size(), 1u) << Describe(findings);
  EXPECT_EQ(findings[0].line, 43u);
  EXPECT_NE(findings[0].text.find("never read"), std::string::npos);
}

TEST_F(CheckScriptTest, DamagedArchiveAndWrongKey) {
  Bytes zip = unpack::testing::BuildZip({unpack::testing::Stored("PROG.EXE", ToBytes("MZ program"))});
  zip[zip.size() - 6] ^= 0xFF;  // a byte of the member data: the CRC no longer fits
  Write(dir_ / "disk1" / "DATEN.PAK", unpack::testing::Scrambled(zip));
  auto findings = CheckScript(DosText(kBase), options_);
  // Just the archive is reported: PROG.EXE is named in the archive and so still counts as found
  // for the %E line, although the archive is damaged.
  ASSERT_EQ(findings.size(), 1u) << Describe(findings);
  EXPECT_EQ(findings[0].line, 39u);
  EXPECT_NE(findings[0].text.find("is damaged"), std::string::npos);
  EXPECT_NE(findings[0].text.find("\"PROG.EXE\""), std::string::npos);

  // A good archive read with another key is damage to the installer too.
  Write(dir_ / "disk1" / "DATEN.PAK", unpack::testing::Scrambled(unpack::testing::BuildZip(
                                          {unpack::testing::Stored("PROG.EXE", ToBytes("MZ program"))})));
  // With the wrong key no member name can be read, so the program of the %E line is on no disk
  // either, and the second finding follows from the first.
  options_.key = unpack::kPlainKey;
  findings = CheckScript(DosText(kBase), options_);
  ASSERT_EQ(findings.size(), 2u) << Describe(findings);  // the archive, and PROG.EXE then found nowhere
  EXPECT_NE(Describe(findings).find("INSTALL.CFG:39:8: error: the archive \"DATEN.PAK\""), std::string::npos);
}

// What the installer makes of the members of an archive that the P line on
// line 39 unpacks into SPIEL, the folder the lines before it make and enter.
TEST_F(CheckScriptTest, ArchiveMembersTheInstallerSkipsOrCannotCreate) {
  struct MemberCase {
    const char* member;
    std::string insert;  // a line before the P line
    std::vector<Expected> expected;
  };
  // The two separators differ: the installer's name test takes "\" as a folder part and skips
  // SUB\X.DAT, while SUB/X.DAT passes it and then needs the folder SUB in SPIEL, which an earlier
  // %M line can make. LANGERNAME.TEXT is cut to 8 and 3 characters, LANGERNA.TEX.
  const MemberCase cases[] = {
      {"SUB\\X.DAT", "", {{W, 39, 8, "is never unpacked: the installer takes only names without"}}},
      {"SUB/X.DAT", "", {{E, 39, 8, "goes into the folder \"SPIEL\\SUB\" of the target directory"}}},
      {"SUB/X.DAT", "%M A SUB\n", {}},
      {"../X.DAT", "", {{E, 39, 8, "leaves the folder it is unpacked into"}}},
      {"SUB/", "", {{E, 39, 8, "is a folder entry"}}},
      {"A B.DAT", "", {{E, 39, 8, "has a name DOS refuses"}}},
      {"nul.dat", "", {{E, 39, 8, "has the name of a DOS device"}}},
      {"LANGERNAME.TEXT", "", {{W, 39, 8, "is created as \"LANGERNA.TEX\""}}},
      // A program may make any folder, so after one the checker cannot tell.
      {"SUB/X.DAT", "%E A @MD SUB\n", {}},
  };
  for (const MemberCase& c : cases) {
    SCOPED_TRACE(c.member + std::string(" ") + c.insert);
    // PROG.EXE is in each archive so that the %E line finds its program and the only findings are
    // those of the member under test.
    Write(dir_ / "disk1" / "DATEN.PAK", unpack::testing::Scrambled(unpack::testing::BuildZip(
                                            {unpack::testing::Stored("PROG.EXE", ToBytes("MZ")),
                                             unpack::testing::Stored(c.member, ToBytes("x"))})));
    std::string text = kBase;
    text.insert(text.find("%P A 1 DATEN"), c.insert);
    // An inserted line moves the P line from 39 to 40. The jump after it keeps its count and so
    // lands on the %E line instead of the terminator, which is allowed as well.
    const std::size_t shift = c.insert.empty() ? 0 : 1;
    const auto findings = CheckScript(DosText(text), options_);
    ExpectInOrder(findings, c.expected, shift);
  }
}

// With more choices than are worth walking one by one, each condition is
// taken both ways on its own, and a jump back as taken for ever.
TEST_F(CheckScriptTest, TooManyChoicesTakeEachConditionBothWays) {
  // Four menus of ten entries make 10 * 10 * 10 * 10 = 10,000 combinations, and the %C line below
  // names every entry of them.
  std::string text = "Test\nTEST\n";
  for (const char* label : {"GR:", "SND:", "KEY:", "JOY:"}) {
    text += std::string(label) + "\nAuswahl\n";
    for (int e = 0; e < 10; ++e) text += "E" + std::to_string(e) + "\n~\n";
    text += "°\n";
  }
  text += "MOUSE:\nMaus\n°\nXMEM:\nSpeicher\n°\nDFREE:\nA 1\n°\nMFREE:\nA 1\n°\nDISK:\n";
  // The number of line ends so far plus 1 is the line on which the DISK: body begins, so the
  // expected line follows from the text and not from a fixed number.
  const std::size_t first = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  text +=
      "%C G0123456789S0123456789K0123456789J0123456789 1 A.TXT\n"
      "%G A 3\n"
      "%X passed over\n"
      "%G G1 0\n"
      "°\n";
  const auto findings = CheckScript(DosText(text), options_);
  ASSERT_EQ(findings.size(), 1u) << Describe(findings);
  EXPECT_EQ(findings[0].line, first + 3);
  EXPECT_NE(findings[0].text.find("the jump to body line 1 (line " + std::to_string(first) +
                                  ") is taken again and again: nothing"),
            std::string::npos)
      << findings[0].text;
}

// The installer looks for a file on the disk in the drive, and while it is
// not there asks for the disk the line names: disk n is the n-th disk given.
TEST_F(CheckScriptTest, FilesLieOnTheDiskTheLineAsksFor) {
  fs::create_directories(dir_ / "disk2");
  Write(dir_ / "disk2" / "B.TXT", ToBytes("b"));
  fs::create_directories(dir_ / "disk3");
  Write(dir_ / "disk3" / "C.TXT", ToBytes("c"));
  options_.disks.push_back(dir_ / "disk2");
  options_.disks.push_back(dir_ / "disk3");
  struct DiskCase {
    std::string lines;                 // in place of line 38
    std::size_t line = 0, column = 0;  // of the one finding; 0 for none
    std::string text;
  };
  // Disk 1 is in the drive at the start, and the drive keeps the disk of the last prompt. A file
  // is first looked for there, whatever number the line names, and a prompt follows only when
  // nothing matches; the cases differ in which disk holds the name and which one is in the drive
  // by then.
  const DiskCase cases[] = {
      {"%C A 2 B.TXT\n", 0, 0, ""},
      {"%C A 1 B.TXT\n", 38, 8, "\"B.TXT\" is on disk 2 (" + (dir_ / "disk2").string() + "), not on disk 1"},
      // Disk 2 is in the drive after line 38; line 39 asks for disk 1 again.
      {"%C A 2 B.TXT\n%C A 1 A.TXT\n", 0, 0, ""},
      {"%C A 2 B.TXT\n%C A 2 A.TXT\n", 39, 8, "\"A.TXT\" is on disk 1"},
      // Found on the disk in the drive, whatever number the line names.
      {"%C A 2 A.TXT\n", 38, 8,
       "\"A.TXT\" is on disk 1 (" + (dir_ / "disk1").string() +
           "), which is in the drive, and not on disk 2 (" + (dir_ / "disk2").string() +
           "), which the line names: the installer copies it from disk 1 without asking"},
      // The installer asks for disk 3 only when disk 2 holds nothing of the
      // name: it copies disk 2's files again and leaves disk 3's out.
      {"%C A 2 B.TXT\n%C A 3 *.TXT\n", 39, 8,
       "\"*.TXT\" copies from disk 2 (" + (dir_ / "disk2").string() + "), which is in the drive; disk 3 (" +
           (dir_ / "disk3").string() +
           "), which the line names, is never asked for, and what it holds of \"*.TXT\" is left out: the "
           "installer asks for a disk only when nothing is found, as DOS did; copy first a file only disk 3 "
           "holds (%C A 3 C.TXT)"},
  };
  for (const DiskCase& c : cases) {
    SCOPED_TRACE(c.lines);
    std::string text = kBase;
    text.replace(text.find("%C A 1 A.TXT\n"), 13, c.lines);
    const auto findings = CheckScript(DosText(text), options_);
    ASSERT_EQ(findings.size(), c.line == 0 ? 0u : 1u) << Describe(findings);
    if (c.line == 0) continue;
    EXPECT_EQ(findings[0].line, c.line);
    EXPECT_EQ(findings[0].column, c.column);
    EXPECT_NE(findings[0].text.find(c.text), std::string::npos) << findings[0].text;
  }
}

// The installer's drive set as given: a disk given twice is in the drive
// when the disk after it is asked for.
TEST_F(CheckScriptTest, ADiskGivenTwiceStandsForTheDiskAfterIt) {
  fs::create_directories(dir_ / "disk2");
  Write(dir_ / "disk2" / "B.TXT", ToBytes("b"));
  // Folder disk1 stands as disks 1 and 2, which makes folder disk2 the third disk. The %C line
  // asks for disk 2 and gets the first folder again, so B.TXT, on disk 3, is not found there.
  options_.disks = {dir_ / "disk1", dir_ / "disk1", dir_ / "disk2"};
  std::string text = kBase;
  text.replace(text.find("%C A 1 A.TXT\n"), 13, "%C A 2 B.TXT\n");
  const auto findings = CheckScript(DosText(text), options_);
  ASSERT_EQ(findings.size(), 2u) << Describe(findings);
  // A finding for the whole file is printed without line and column.
  EXPECT_EQ(FormatFinding("INSTALL.CFG", findings[0]),
            "INSTALL.CFG: error: disk 2 (" + (dir_ / "disk1").string() +
                ") is disk 1 again: when a line asks for disk 2, the installer gets disk 1 and waits for the "
                "files of the disk meant; give each disk once, in the order of its number");
  EXPECT_EQ(findings[1].line, 38u);
  EXPECT_NE(
      findings[1].text.find("\"B.TXT\" is on disk 3 (" + (dir_ / "disk2").string() + "), not on disk 2"),
      std::string::npos)
      << findings[1].text;
}

// On an image the installer finds files as DOS does: a C line never sees a
// hidden or system file, while a P line opens its archive whatever its
// attributes.
TEST_F(CheckScriptTest, HiddenAndSystemFilesOnAnImage) {
  // A disk image is needed because a FAT directory carries the hidden and system attributes, which
  // a plain folder of the host does not have on every platform.
  fat::testing::MtoolsImage image(dir_ / "disk1.img", 1440, {});
  image.Put("A.TXT", ToBytes("text"));
  image.Put("DATEN.PAK", unpack::testing::Scrambled(unpack::testing::BuildZip(
                             {unpack::testing::Stored("PROG.EXE", ToBytes("MZ program"))})));
  const auto attrib = [&](const char* flags, const char* name) {
    const auto r =
        fat::testing::RunTool("mattrib", {"-i", image.path().string(), flags, std::string("::") + name});
    // Inside a lambda ASSERT leaves only the lambda, so the test goes on after a failed mattrib
    // and may fail again further down.
    ASSERT_EQ(r.exitCode, 0) << r.out;
  };
  attrib("+h", "A.TXT");
  attrib("+s", "DATEN.PAK");
  options_.disks = {image.path()};
  const auto findings = CheckScript(DosText(kBase), options_);
  // The archive is marked as a system file and yields no finding; the one expected is for the
  // hidden A.TXT.
  ASSERT_EQ(findings.size(), 1u) << Describe(findings);
  EXPECT_EQ(findings[0].line, 38u);
  EXPECT_EQ(findings[0].column, 8u);
  EXPECT_NE(
      findings[0].text.find("only a hidden or system file matches \"A.TXT\" (\"A.TXT\" on disk 1 (" +
                            image.path().string() +
                            ")): the installer finds files as DOS does, without those, and asks for disk "
                            "\"1\" for ever"),
      std::string::npos)
      << findings[0].text;
}

TEST_F(CheckScriptTest, WithoutDisksNamesAreNotLookedUp) {
  std::string text = kBase;
  text.replace(text.find("DATEN"), 5, "MUSIK");
  // The name MUSIK is on no disk and would be reported with the disks in place, as the case
  // ArchiveMissing shows; without them there is nothing to look it up in, so no finding may come.
  options_.disks.clear();
  const auto findings = CheckScript(DosText(text), options_);
  EXPECT_TRUE(findings.empty()) << Describe(findings);
}

}  // namespace
}  // namespace fi::check
