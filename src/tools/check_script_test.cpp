/*
 * Exercises the script checker against a small script known to be clean and a scratch disk that
 * satisfies it. Most tests change one thing (a piece of the script, an archive, the key or the
 * list of disks), turn the text into DOS bytes, call the checker and compare the severity, line
 * and text of the findings. The fixture builds the disk anew for each test, so what one test
 * damages does not reach the next. Later tests run the same checks through the command line, on
 * folders and on floppy images, where the printed report and the exit code count as well.
 */
#include "tools/check_script.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "dos/cp437.hpp"
#include "fat/geometry.hpp"
#include "fat/test_support.hpp"
#include "tools/pak_commands.hpp"
#include "unpack/test_support.hpp"

namespace fi::tools {
namespace {

namespace fs = std::filesystem;
using Severity = Finding::Severity;
using unpack::testing::Bytes;
using unpack::testing::ToBytes;

// UTF-8 with LF in, code page 437 with CR LF out, as DOS keeps the file.
std::string DosText(const std::string& utf8) {
  // Input is expected with bare LF line ends: a CR already there is kept and a second one put
  // before the LF, so "a\r\n" would come out as "a\r\r\n".
  std::string out;
  for (char c : cp437::FromUtf8(utf8)) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// A small script that checks clean against the disk of the fixture. The
// line numbers of the cases below refer to it.
constexpr const char* kBase =
    "Test\n"              // 1
    "TEST\n"              // 2
    "GR:\n"               // 3
    "Grafik\n"            // 4
    "VGA\n"               // 5
    "Hilfe\n"             // 6
    "~\n"                 // 7
    "EGA\n"               // 8
    "~\n"                 // 9
    "°\n"                 // 10
    "SND:\n"              // 11
    "Sound\n"             // 12
    "Keiner\n"            // 13
    "~\n"                 // 14
    "°\n"                 // 15
    "KEY:\n"              // 16
    "Tastatur\n"          // 17
    "°\n"                 // 18
    "JOY:\n"              // 19
    "Joystick\n"          // 20
    "°\n"                 // 21
    "MOUSE:\n"            // 22
    "Maus\n"              // 23
    "°\n"                 // 24
    "XMEM:\n"             // 25
    "Speicher\n"          // 26
    "°\n"                 // 27
    "DFREE:\n"            // 28
    "A 1000\n"            // 29
    "G1 500\n"            // 30
    "°\n"                 // 31
    "MFREE:\n"            // 32
    "A 400\n"             // 33
    "°\n"                 // 34
    "DISK:\n"             // 35
    "%M A SPIEL\n"        // 36
    "%W A SPIEL\n"        // 37
    "%C A 1 A.TXT\n"      // 38
    "%P A 1 DATEN\n"      // 39
    "%G G1 6\n"           // 40
    "%E A PROG.EXE /X\n"  // 41
    "°\n"                 // 42
    "BATCH:\n"            // 43
    "@ECHO OFF^M\n"       // 44
    "%%CD IN\n"           // 45
    "%%G0 PROG.EXE^M\n"   // 46
    "%%CD OUT\n"          // 47
    "°\n"                 // 48
    "END:\n"              // 49
    "Fertig.\n"           // 50
    "°\n";                // 51

// Gives each test a folder of its own with one distribution disk, disk1, that holds just what the
// clean script asks for. A test may overwrite files there or change the options before it calls
// the checker.
class CheckScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's own name is part of the folder name, so tests of this fixture do not write into
    // each other's files.
    dir_ = fs::path(::testing::TempDir()) /
           ("check_script_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // A run that was cut off never reached TearDown; its leftovers would otherwise be found as
    // files of the disk.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "disk1");
    // Lower case on the host: DOS finds it as A.TXT all the same.
    Write(dir_ / "disk1" / "a.txt", ToBytes("text"));
    // The archive is stored scrambled, as the checker's default key expects it. Reading it with
    // another key fails, which a later test relies on.
    Write(dir_ / "disk1" / "DATEN.PAK", unpack::testing::Scrambled(unpack::testing::BuildZip(
                                            {unpack::testing::Stored("PROG.EXE", ToBytes("MZ program")),
                                             unpack::testing::Stored("X.DAT", ToBytes("data"))})));
    options_.disks = {dir_ / "disk1"};
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The folder must exist already, since opening a stream creates only the file. An existing file
  // is replaced whole, and the temporary stream closes at the end of the statement, so the checker
  // can read the file right after the call.
  static void Write(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // One formatted line per finding, in the order the checker returned them. It is the message of
  // failed expectations, and some tests also search it for a finding with its file name and line
  // prefix.
  static std::string Describe(const std::vector<Finding>& findings) {
    std::string s;
    for (const auto& f : findings) s += FormatFinding(f) + "\n";
    return s;
  }

  // Root of the test's files. It is not itself among the disks; the command test puts the install
  // script here, apart from disk1.
  fs::path dir_;
  // Starts with disk1 as the only disk and the default key.
  CheckOptions options_;
};

TEST_F(CheckScriptTest, TheBaseScriptIsClean) {
  const auto findings = CheckScript(DosText(kBase), options_);
  EXPECT_TRUE(findings.empty()) << Describe(findings);
}

// One finding a case must produce. The line is that of the changed script, not of the clean one,
// and 0 stands for a finding about the whole file.
struct Expected {
  Severity severity;
  std::size_t line;
  const char* text;  // a part of the finding's text
};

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

std::vector<Case> Cases() {
  return {
      // The file and its header.
      {"LongTitle", "Test\nTEST\n", std::string(81, 'T') + "\nTEST\n", {{W, 1, "the first 80"}}},
      {"LongDirName",
       "TEST\nGR:",
       "TESTVERZEICHNIS\nGR:",
       {{W, 2, "the first 12"}, {W, 2, "not a valid DOS name"}}},
      {"DirNameWithBlank", "TEST\nGR:", "TE ST\nGR:", {{W, 2, "not a valid DOS name"}}},
      {"LongScriptLine", "%M A SPIEL\n", "%M A " + std::string(260, 'S') + "\n", {{W, 36, "first 255"}}},
      {"StrayLineFeed", "Maus\n", "Ma<LF>us\n", {{W, 23, "line feed without a carriage return"}}},
      // Sections and labels.
      {"MissingSection", "MOUSE:\nMaus\n°\n", "", {{E, 0, "\"MOUSE:\" is missing"}}},
      {"LowerCaseLabel",
       "JOY:\n",
       "joy:\n",
       {{E, 0, "\"JOY:\" is missing"}, {W, 19, "looks like the label"}}},
      {"LabelWithTrailingBlank",
       "XMEM:\n",
       "XMEM: \n",
       {{E, 0, "\"XMEM:\" is missing"}, {W, 25, "looks like the label \"XMEM:\""}}},
      {"RequiredSectionWithoutTerminator",
       "%E A PROG.EXE /X\n°\nBATCH:\n@ECHO OFF^M\n%%CD IN\n%%G0 PROG.EXE^M\n%%CD OUT\n°\nEND:\nFertig.\n°\n",
       "%E A PROG.EXE /X\n",
       {{E, 35, "no terminator"}}},
      {"OptionalSectionWithoutTerminator",
       "Fertig.\n°\n",
       "Fertig.\n",
       {{W, 49, "runs to the end of the file"}}},
      {"NotATerminator", "Maus\n°\n", "Maus\n° \n°\n", {{W, 24, "is not a terminator"}}},
      {"SecondLabel",
       "Fertig.\n°\n",
       "Fertig.\n°\nEND:\nNochmal\n°\n",
       {{W, 52, "only the first, on line 49"}}},
      // Menus.
      {"SixteenEntries", "VGA\nHilfe\n~\nEGA\n~\n", Repeat("E\n~\n", 16), {{E, 35, "16 entries"}}},
      {"TooManyBodyLines",
       "VGA\nHilfe\n~\nEGA\n~\n",
       Repeat("x\n", 257),
       {{E, 3, "257 body lines"}, {W, 5, "help window does not fit"}, {W, 261, "never shown"}}},
      {"HelpTooLong", "VGA\nHilfe\n", "VGA\n" + Repeat("h\n", 19), {{W, 5, "shows only the first 18"}}},
      {"NameTooLongForTheBar", "VGA\n", std::string(70, 'V') + "\n", {{W, 5, "only the first 65"}}},
      {"MenuLineCut", "Hilfe\n", std::string(81, 'h') + "\n", {{W, 6, "cut to 80"}}},
      {"BodyWithoutFinalTilde", "EGA\n~\n°\n", "EGA\nHilfe\n°\n", {{W, 9, "\"Hilfe\", is never shown"}}},
      // DFREE: and MFREE:.
      {"NumberWithTrailingBlank", "A 1000\n", "A 1000 \n", {{E, 29, "followed by a blank"}}},
      {"NumberThatDoesNotConvert", "G1 500\n", "G1 5x0\n", {{E, 30, "not a number the installer converts"}}},
      {"NumberOutOfRange", "G1 500\n", "G1 3000000000\n", {{E, 30, "not a number the installer converts"}}},
      {"RequirementWithoutCondition",
       "G1 500\n",
       "500\n",
       {{W, 30, "no blank between condition and number"}}},
      {"RequirementConditionLowerCase", "G1 500\n", "g1 500\n", {{E, 30, "\"g\" at position 1"}}},
      {"DiskSpaceSumBeyond32Bits",
       "A 1000\nG1 500\n",
       "A 2000000000\nG1 2000000000\n",
       {{W, 28, "4000000000 bytes"}}},
      {"MemorySumBeyond32Bits", "A 400\n", "A 3000000\n", {{W, 32, "3072000000 bytes"}}},
      // DISK:.
      {"NoPercent", "%M A SPIEL\n", "M A SPIEL\n", {{E, 36, "does not begin with \"%\""}}},
      {"BadCommandLetter", "%W A SPIEL\n", "%w A SPIEL\n", {{E, 37, "command letter \"w\""}}},
      {"EmptyConditionBlankAtFour", "%M A SPIEL\n", "%MA SPIEL\n", {{W, 36, "begins with a blank"}}},
      {"EmptyConditionNoBlank", "%M A SPIEL\n", "%M A\n", {{W, 36, "no blank after the condition"}}},
      {"CommaInCondition", "%C A 1 A.TXT\n", "%C G1,S0 1 A.TXT\n", {{E, 38, "\",\" at position 3"}}},
      {"AlwaysNotAlone", "%M A SPIEL\n", "%M AA SPIEL\n", {{E, 36, "\"A\" at position 1"}}},
      {"ConditionNoChoiceMeets", "%M A SPIEL\n", "%M K0 SPIEL\n", {{W, 36, "holds for no choice"}}},
      {"ConditionBeyondTheEntries", "%M A SPIEL\n", "%M G2 SPIEL\n", {{W, 36, "holds for no choice"}}},
      {"EmptyDiskLine", "%W A SPIEL\n", "%W A SPIEL\n\n", {{W, 38, "empty line"}}},
      {"JumpPastTheTerminator", "%G G1 6\n", "%G G1 7\n", {{E, 40, "past the terminator"}}},
      {"JumpBackward", "%G G1 6\n", "%G G1 3\n", {{E, 40, "back to body line 4 (line 39)"}}},
      {"JumpCountWithTrailingBlank",
       "%G G1 6\n",
       "%G G1 6 \n",
       {{W, 40, "not a number to the installer"}, {E, 40, "back to body line 1"}}},
      {"JumpThatNeverHoldsIsHarmless", "%G G1 6\n", "%G K1 0\n", {{W, 40, "holds for no choice"}}},
      {"CopiedFileMissing", "A.TXT\n", "B.TXT\n", {{E, 38, "no file matching \"B.TXT\""}}},
      {"CopyPatternMatchesNothing", "A.TXT\n", "*.SND\n", {{E, 38, "\"*.SND\" is on any disk"}}},
      {"CopyPatternMatches", "A.TXT\n", "*.TXT\n", {}},
      {"ArchiveMissing",
       "DATEN\n",
       "MUSIK\n",
       {{E, 39, "\"MUSIK.PAK\" is not on any disk"}, {W, 41, "\"PROG.EXE\" is on no disk folder"}}},
      {"ArchiveNameWithDotGetsNoPak", "DATEN\n", "daten.pak\n", {}},
      {"SkippedCharacterEatsTheName",
       "%P A 1 DATEN\n",
       "%P A 1DATEN\n",
       {{W, 39, "the name is \"ATEN\""},
        {E, 39, "\"ATEN.PAK\" is not on any disk"},
        {W, 41, "\"PROG.EXE\" is on no disk folder"}}},
      {"ProgramNowhere", "PROG.EXE /X", "NOPE.EXE /X", {{W, 41, "\"NOPE.EXE\" is on no disk folder"}}},
      {"ProgramThroughTheShell", "PROG.EXE /X", "@NOPE.EXE /X", {}},
      // BATCH: and END:.
      {"BlankAfterCaretM", "@ECHO OFF^M\n", "@ECHO OFF^M \n", {{W, 44, "blank after the final"}}},
      {"CaretWithOtherLetter", "@ECHO OFF^M\n", "@ECHO OFF^N\n", {{W, 44, "ends in \"^N\""}}},
      {"BatchConditionBadLetter", "%%G0 PROG", "%%Q0 PROG", {{E, 46, "\"Q\" at position 1"}}},
      {"BatchConditionEmpty", "%%G0 PROG.EXE^M", "%%PROG.EXE^M", {{W, 46, "never written"}}},
      {"CdOutMissing", "%%CD OUT\n", "", {{W, 45, "without a \"%%CD OUT\""}}},
      {"CdOutBeforeIn",
       "%%CD IN\n%%G0 PROG.EXE^M\n%%CD OUT\n",
       "%%CD OUT\n%%G0 PROG.EXE^M\n%%CD IN\n",
       {{W, 45, "without a \"%%CD IN\""}, {W, 47, "without a \"%%CD OUT\""}}},
      {"CdDirectiveMisspelt",
       "%%CD OUT\n",
       "%%CD  OUT\n",
       {{W, 45, "without a \"%%CD OUT\""}, {W, 47, "writes nothing"}}},
      {"ClosingTextTooLong",
       "Fertig.\n",
       Repeat(std::string(99, 'x') + "\n", 3),
       {{W, 49, "only the first 254"}}},
  };
}

// Runs every edit on a fresh copy of the clean script. Findings are compared without regard to
// order, by severity, line and a part of the text.
TEST_F(CheckScriptTest, EachMistakeIsFoundOnItsLine) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    std::string text = kBase;
    const auto at = text.find(c.find);
    // Fails when the clean script no longer contains the text a case wants to replace. Being an
    // assertion, it ends the whole loop, so the cases after it do not run.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, c.find.size(), c.replace);
    // The edit is made in UTF-8 and converted afterwards, so the table can write the terminator as
    // "°" and plain "\n" line ends.
    std::string bytes = DosText(text);
    // A line feed on its own, which DosText would give its CR.
    if (const auto lf = bytes.find("<LF>"); lf != std::string::npos) bytes.replace(lf, 4, "\n");
    const auto findings = CheckScript(bytes, options_);
    // The count must match exactly: one mistake must not draw further findings that the case does
    // not list. Without this check the search below would only prove that the expected ones are
    // among them.
    ASSERT_EQ(findings.size(), c.expected.size()) << Describe(findings);
    for (const Expected& e : c.expected) {
      // The text is matched by a part of it, so a message may be reworded around that part without
      // breaking the case.
      const bool found = std::any_of(findings.begin(), findings.end(), [&](const Finding& f) {
        return f.severity == e.severity && f.line == e.line && f.text.find(e.text) != std::string::npos;
      });
      EXPECT_TRUE(found) << "expected line " << e.line << ": " << e.text << "\n" << Describe(findings);
    }
  }
}

// Converts the code page but leaves out DosText, so no line gets a CR and the checker sees a
// single line.
TEST_F(CheckScriptTest, LfOnlyFileIsOneLine) {
  const auto findings = CheckScript(cp437::FromUtf8(kBase), options_);
  EXPECT_NE(Describe(findings).find("INSTALL.CFG:1: error: the lines end with LF alone"), std::string::npos)
      << Describe(findings);
  // Nothing but the title is read, so every section is missing as well.
  EXPECT_EQ(std::count_if(findings.begin(), findings.end(),
                          [](const Finding& f) { return f.line == 0 && f.severity == Severity::kError; }),
            9)
      << Describe(findings);
}

// The mark counts only when something follows it. At the end of the file it draws no finding; in
// the middle it cuts off the rest, which is reported once, on the line where it stands.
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
  // A single finding: the damaged archive still counts as holding PROG.EXE, so the E line on 41
  // draws no warning.
  ASSERT_EQ(findings.size(), 1u) << Describe(findings);
  EXPECT_EQ(findings[0].line, 39u);
  EXPECT_NE(findings[0].text.find("is damaged"), std::string::npos);
  EXPECT_NE(findings[0].text.find("\"PROG.EXE\""), std::string::npos);

  // A good archive read with another key is damage to the installer too.
  Write(dir_ / "disk1" / "DATEN.PAK", unpack::testing::Scrambled(unpack::testing::BuildZip(
                                          {unpack::testing::Stored("PROG.EXE", ToBytes("MZ program"))})));
  // Only the key for reading changes; the archive on the disk stays scrambled as before.
  options_.key = unpack::kPlainKey;
  findings = CheckScript(DosText(kBase), options_);
  ASSERT_EQ(findings.size(), 2u) << Describe(findings);  // the archive, and PROG.EXE then found nowhere
  EXPECT_NE(Describe(findings).find("INSTALL.CFG:39: error: the archive \"DATEN.PAK\""), std::string::npos);
}

// The same change from DATEN to MUSIK gives an error and a warning in the table of cases, where a
// disk is given. With an empty list neither the archive nor the program it would have supplied is
// looked for.
TEST_F(CheckScriptTest, WithoutDisksNamesAreNotLookedUp) {
  std::string text = kBase;
  text.replace(text.find("DATEN"), 5, "MUSIK");
  options_.disks.clear();
  const auto findings = CheckScript(DosText(text), options_);
  EXPECT_TRUE(findings.empty()) << Describe(findings);
}

// Binary mode keeps the bytes as they are, so DosText alone decides the line ends. A file that
// cannot be opened gives an empty string, not an error.
std::string ReadFile(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The demo distribution from its sources: disks as make_demo_disks.sh
// builds them, archives packed by floppy-pak create.
TEST_F(CheckScriptTest, TheDemoDistributionIsClean) {
  const fs::path demo = fs::path(FI_SOURCE_DIR) / "examples" / "demo";
  const std::string script = DosText(ReadFile(demo / "INSTALL.CFG.txt"));
  // The script is checked by itself first, so a mistake in its text shows up apart from a file
  // missing on the disks.
  options_.disks.clear();
  EXPECT_TRUE(CheckScript(script, options_).empty()) << Describe(CheckScript(script, options_));

  for (const char* disk : {"disk1", "disk2"}) {
    fs::create_directories(dir_ / "demo" / disk);
    for (const auto& f : fs::directory_iterator(demo / disk)) {
      // Each file of the demo disks goes through the text conversion, which suits text only: a
      // binary file would have its bytes changed.
      const std::string text = DosText(ReadFile(f.path()));
      Write(dir_ / "demo" / disk / f.path().filename(), Bytes(text.begin(), text.end()));
    }
    // The order matters, as the place in this list is the disk's number: disk1 becomes disk 1,
    // disk2 disk 2.
    options_.disks.push_back(dir_ / "demo" / disk);
  }
  const std::pair<const char*, const char*> archives[] = {
      {"disk1/DATEN.PAK", "daten"}, {"disk2/GRAFIK.PAK", "grafik"}, {"disk2/MUSIK.PAK", "musik"}};
  // The archives are packed into the disk folders built above and must be there before the second
  // check, which looks up the names on the P lines and the programs inside the archives.
  for (const auto& [archive, folder] : archives) {
    Args args = {"create", "-q", (dir_ / "demo" / archive).string(), "-m", "shrink"};
    // The folder is listed in no fixed order, so the order of members in the archive may differ
    // between hosts; the check does not depend on it.
    for (const auto& f : fs::directory_iterator(demo / "archives" / folder))
      args.push_back(f.path().string());
    std::ostringstream out, err;
    ASSERT_EQ(RunFloppyPak(args, out, err, false), 0) << err.str();
  }
  const auto findings = CheckScript(script, options_);
  EXPECT_TRUE(findings.empty()) << Describe(findings);
}

// Puts the same files on a floppy image instead of in a folder and expects the same clean result,
// from the checker directly and through the command. Then it damages the image and expects the
// failure to be reported on the line that names the archive.
TEST_F(CheckScriptTest, ImagesAreDisksAsFoldersAre) {
  fat::testing::MtoolsImage image(dir_ / "disk1.img", 720, {});
  image.Put("a.txt", ToBytes("text"));
  image.Put("DATEN.PAK", fat::testing::ReadBytesOf(dir_ / "disk1" / "DATEN.PAK"));
  const std::string script = DosText(kBase);
  image.Put("INSTALL.CFG", Bytes(script.begin(), script.end()));
  // The image takes the place of disk1, so a name found can only have come from the image.
  options_.disks = {image.path()};
  EXPECT_TRUE(CheckScript(script, options_).empty()) << Describe(CheckScript(script, options_));
  std::ostringstream out, err;
  EXPECT_EQ(
      RunFloppyPak({"check-script", image.path().string(), "--disk", image.path().string()}, out, err, false),
      0)
      << out.str() << err.str();

  // The archive's directory entry points past the disk: the image is damaged.
  Bytes bytes = image.Read();
  fat::MemoryImage source(bytes);
  const auto volume = fat::Volume::Open(source).volume;
  ASSERT_TRUE(volume);
  // The entry is looked up for its byte offset in the image, which lets the test change that one
  // entry and leave the rest of the volume readable.
  std::optional<fat::DirEntry> entry;
  fat::testing::FindEntry(*volume, {"DATEN.PAK"}, entry);
  ASSERT_TRUE(entry);
  // Bytes 26 and 27 of a FAT directory entry hold the file's first cluster, low byte first. The
  // two lines make it 0x0FF0, or 4080, which lies past the last cluster of this image.
  bytes[entry->slotOffset + 26] = 0xF0;
  bytes[entry->slotOffset + 27] = 0x0F;
  // The change exists only in memory until it is written back; the checker opens the image by its
  // path.
  fat::testing::WriteBytesTo(image.path(), bytes);
  // The script is passed as bytes and not read from the image, so the damaged archive is all that
  // differs from the clean check above.
  const auto findings = CheckScript(script, options_);
  EXPECT_NE(Describe(findings).find("INSTALL.CFG:39: error: the archive \"DATEN.PAK\" (" +
                                    image.path().string() + ":DATEN.PAK) cannot be read: data error"),
            std::string::npos)
      << Describe(findings);
}

// Runs the command on a folder that holds only the script, with disk1 added through --disk.
// Covered are a clean script, one with an error and a warning, wrong usage, and a folder without a
// script.
TEST_F(CheckScriptTest, CommandReportsAndExits) {
  const std::string clean = DosText(kBase);
  // Any case on the host: DOS finds install.cfg as INSTALL.CFG.
  Write(dir_ / "install.cfg", Bytes(clean.begin(), clean.end()));
  std::ostringstream out, err;
  const std::string disk = (dir_ / "disk1").string();
  EXPECT_EQ(RunFloppyPak({"check-script", dir_.string(), "--disk", disk}, out, err, false), 0) << err.str();
  // The report names the file INSTALL.CFG although the host file is in lower case.
  EXPECT_EQ(out.str(), "INSTALL.CFG: 0 errors, 0 warnings\n");

  std::string text = kBase;
  text.replace(text.find("A 1000\n"), 7, "A 1000 \n");
  text.replace(text.find("%%CD OUT\n"), 9, "");
  const std::string bad = DosText(text);
  Write(dir_ / "install.cfg", Bytes(bad.begin(), bad.end()));
  // Drops the report of the first run; otherwise the searches below would go through both reports.
  out.str({});
  // With one error and one warning the error decides the exit code, 1.
  EXPECT_EQ(RunFloppyPak({"check-script", dir_.string(), "--disk", disk}, out, err, false), 1);
  EXPECT_NE(out.str().find("INSTALL.CFG:29: error: the number \"1000 \" is followed by a blank"),
            std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("INSTALL.CFG:45: warning: "), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("INSTALL.CFG: 1 error, 1 warning\n"), std::string::npos) << out.str();

  // Wrong usage ends with 64, apart from the 1 of a failed check: a second operand, --disk without
  // its value, an unknown option, and an option that belongs to another command.
  for (const Args& usage : {Args{"check-script", "a", "b"}, Args{"check-script", "--disk"},
                            Args{"check-script", "--bogus"}, Args{"check-script", "-m", "store"}}) {
    EXPECT_EQ(RunFloppyPak(usage, out, err, false), 64) << usage.back();
  }
  EXPECT_EQ(RunFloppyPak({"check-script", (dir_ / "disk1").string()}, out, err, false), 1);  // no INSTALL.CFG
}

}  // namespace
}  // namespace fi::tools
