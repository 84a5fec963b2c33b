/*
 * Checks the manifest's text form and the rules laid on its contents, with manifests built in
 * memory or typed as text. Sample goes through ManifestText and ParseManifest and is compared by
 * Same; typed texts then cover appended steps, syntax errors and paths that leave their drive.
 * Parsing and ManifestProblem are separate stages: the first finds lines that cannot be read, the
 * second finds readable records that do not fit their drive. The last test picks the start file
 * from a list of records. The host paths are made up, and no test creates them.
 */
#include "unattended/manifest.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dos/cp437.hpp"

namespace fi::unattended {
namespace {

using ::testing::HasSubstr;

// The drive is fixed at 2, which counts from 0 and so is C: in the text.
ManifestRecord Record(ManifestRecord::Kind kind, std::vector<std::string> components, std::string host,
                      std::uint64_t size = 0, std::uint32_t crc = 0, bool replaced = false) {
  ManifestRecord r;
  r.kind = kind;
  r.drive = 2;
  r.components = std::move(components);
  r.hostPath = std::move(host);
  r.size = size;
  r.crc = crc;
  r.replaced = replaced;
  return r;
}

// A drive folder with the characters a host path may hold and a manifest
// line may not.
const std::string kFolder = "/tmp/odd\tname\\with\nbreaks";

// Brings together what is hard to write and read back: a folder with a tab, a backslash and a line
// break, a replaced file, an empty file, and a name outside ASCII. That name is CP437 in its DOS
// components but UTF-8 in its host path.
Manifest Sample() {
  Manifest m;
  m.driveFolders[2] = kFolder;
  m.targetDrive = 2;
  m.target = {"VALDORIN", "NEBEL"};
  m.answers = {"GR = VGA (256 Farben)", "target = C:\\VALDORIN\\NEBEL"};
  m.records = {
      Record(ManifestRecord::Kind::kDirectory, {"VALDORIN"}, kFolder + "/VALDORIN"),
      Record(ManifestRecord::Kind::kDirectory, {"VALDORIN", "NEBEL"}, kFolder + "/VALDORIN/NEBEL"),
      Record(ManifestRecord::Kind::kFile, {"VALDORIN", "NEBEL", "NEBEL.EXE"},
             kFolder + "/VALDORIN/NEBEL/nebel.exe", 1234, 0x89ABCDEF, true),
      Record(ManifestRecord::Kind::kFile, {"VALDORIN", cp437::FromUtf8("ÄRGER.TXT")},
             kFolder + "/VALDORIN/ÄRGER.TXT", 0, 0),
  };
  return m;
}

// Compares field by field. A field added to the manifest must be added here too, or the round trip
// will not notice its loss.
bool Same(const Manifest& a, const Manifest& b) {
  if (a.driveFolders != b.driveFolders || a.targetDrive != b.targetDrive || a.target != b.target ||
      a.answers != b.answers || a.records.size() != b.records.size())
    return false;
  // The counts were found equal above, so one index serves both lists.
  for (std::size_t i = 0; i < a.records.size(); ++i) {
    const auto& x = a.records[i];
    const auto& y = b.records[i];
    if (x.kind != y.kind || x.drive != y.drive || x.components != y.components || x.hostPath != y.hostPath ||
        x.size != y.size || x.crc != y.crc || x.replaced != y.replaced)
      return false;
  }
  return true;
}

TEST(ManifestTest, TextIsOneLinePerRecordAndReadsBack) {
  const std::string text = ManifestText(Sample());
  EXPECT_TRUE(IsManifestText(text));
  // Tabs part the fields and line breaks part the records, so inside a host path they become \t
  // and \n, and a backslash is doubled. The backslashes of the DOS path and of the answers stay
  // single.
  EXPECT_THAT(text, HasSubstr("floppy-install manifest 1\ndrive\tC\t/tmp/odd\\tname\\\\with\\nbreaks\n"
                              "target\tC:\\VALDORIN\\NEBEL\nanswer\tGR = VGA (256 Farben)\n"));
  // The CRC-32 is written as eight lower-case hex digits without a prefix: 0x89ABCDEF becomes
  // 89abcdef.
  EXPECT_THAT(text,
              HasSubstr("\nfile\tC:\\VALDORIN\\NEBEL\\NEBEL.EXE\t/tmp/odd\\tname\\\\with\\nbreaks/VALDORIN/"
                        "NEBEL/nebel.exe\t1234\t89abcdef\treplaced\n"));
  EXPECT_THAT(text, HasSubstr("\nfile\tC:\\VALDORIN\\ÄRGER.TXT\t"));  // UTF-8
  const ParsedManifest parsed = ParseManifest(text);
  ASSERT_EQ(parsed.error, "");
  EXPECT_TRUE(Same(parsed.manifest, Sample()));
  EXPECT_EQ(ManifestProblem(parsed.manifest), "");
}

// Reads a manifest as a broken-off run leaves it. A.EXE is entered empty and later again with 12
// bytes, TMP.TMP is entered and then gone, and B.DAT stops in the middle of its host path. What
// remains is the directory and one file.
TEST(ManifestTest, AppendedStepsTellHowEachPathIsNow) {
  const std::string text =
      "floppy-install manifest 1\ndrive\tC\t/c\ntarget\tC:\\SPIEL\n"
      "dir\tC:\\SPIEL\t/c/SPIEL\n"
      "file\tC:\\SPIEL\\A.EXE\t/c/SPIEL/A.EXE\t0\t00000000\tnew\n"
      "file\tC:\\SPIEL\\TMP.TMP\t/c/SPIEL/TMP.TMP\t0\t00000000\tnew\n"
      "file\tC:\\spiel\\a.exe\t/c/SPIEL/A.EXE\t12\t0000abcd\tnew\n"  // closed: its contents
      "gone\tC:\\SPIEL\\TMP.TMP\n"
      "file\tC:\\SPIEL\\B.DAT\t/c/SP";  // the run ended while this line was written
  const ParsedManifest parsed = ParseManifest(text);
  // The torn last line is no error; it is left out, and the complete lines before it still count.
  ASSERT_EQ(parsed.error, "");
  ASSERT_EQ(parsed.manifest.records.size(), 2u);
  // Paths are matched without regard to case, so the later line replaces the record of A.EXE. It
  // keeps that record's position but takes the new spelling.
  EXPECT_EQ(parsed.manifest.records[1].components,
            (std::vector<std::string>{"spiel", "a.exe"}));  // in its place
  EXPECT_EQ(parsed.manifest.records[1].size, 12u);
  EXPECT_EQ(parsed.manifest.records[1].crc, 0xABCDu);
  // Written anew, each record once.
  EXPECT_EQ(ManifestText(parsed.manifest),
            "floppy-install manifest 1\ndrive\tC\t/c\ntarget\tC:\\SPIEL\ndir\tC:\\SPIEL\t/c/SPIEL\n"
            "file\tC:\\spiel\\a.exe\t/c/SPIEL/A.EXE\t12\t0000abcd\tnew\n");
}

TEST(ManifestTest, WhatIsNoManifestIsSaidByLine) {
  const std::string head = "floppy-install manifest 1\ndrive\tC\t/c\ntarget\tC:\\SPIEL\n";
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"", "line 1: not a manifest of floppy-install"},
      {"GR = 1\n", "line 1: not a manifest of floppy-install"},
      {"floppy-install manifest 1\ndrive\tC\t/c\n", "line 2: the manifest names no target"},
      {head + "file\tC:\\SPIEL\\A\t/c/SPIEL/A\t12\t0000000g\tnew\n",
       "line 4: a file without its size, CRC-32 and new or replaced"},
      {head + "file\tC:\\SPIEL\\A\t/c/SPIEL/A\t12\t00000000\n",
       "line 4: \"file\" is no record of a manifest"},
      {head + "dir\tSPIEL\\A\t/c/SPIEL/A\n", "line 4: no DOS path of a file or directory"},
      {head + "dir\tC:\\\t/c\n", "line 4: no DOS path of a file or directory"},
      {head + "dir\tC:\\A\t/c/\\q\n", "line 4: a host path that is badly escaped"},
      {head + "remove\tC:\\A\n", "line 4: \"remove\" is no record of a manifest"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseManifest(c.text).error, c.error);
  }
}

// Each of these lines is well formed, so the parser takes it and ManifestProblem has to object.
TEST(ManifestTest, AnEditedManifestThatLeadsOutOfItsDriveIsFound) {
  struct Case {
    std::string record;  // a line added to a good manifest
    std::string problem;
  };
  // The host path must be the drive folder followed by the same names as the DOS path. It fails
  // with another name (B for A), with the bare folder /c, and when it climbs out again through
  // "..", although it begins with /c/SPIEL. The DOS names must also fit 8.3 and hold no wildcard.
  const Case cases[] = {
      {"file\tC:\\..\\ETC\\PASSWD\t/c/../etc/passwd\t1\t00000000\tnew",
       "C:\\..\\ETC\\PASSWD is no DOS path from the root of its drive"},
      {"file\tC:\\SPIEL\\PASSWD\t/etc/passwd\t1\t00000000\tnew",
       "C:\\SPIEL\\PASSWD is given the host path /etc/passwd, which is not that file in /c"},
      {"file\tC:\\SPIEL\\A\t/c/SPIEL/../../etc/A\t1\t00000000\tnew", "is not that file in /c"},
      {"file\tC:\\SPIEL\\A\t/c/SPIEL/B\t1\t00000000\tnew", "is not that file in /c"},
      {"file\tC:\\SPIEL\\A\t/c\t1\t00000000\tnew", "is not that file in /c"},
      {"dir\tD:\\SPIEL\t/d/SPIEL", "D:\\SPIEL is on a drive the manifest has no host folder for"},
      {"dir\tC:\\LONGNAMEOF.DIRS\t/c/LONGNAMEOF.DIRS", "no DOS path from the root of its drive"},
      {"file\tC:\\A*.TXT\t/c/A*.TXT\t1\t00000000\tnew", "no DOS path from the root of its drive"},
  };
  const std::string head =
      "floppy-install manifest 1\ndrive\tC\t/c\ntarget\tC:\\SPIEL\ndir\tC:\\SPIEL\t/c/spiel\n";
  ASSERT_EQ(ManifestProblem(ParseManifest(head).manifest), "");  // the host's own spelling is fine
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    const auto parsed = ParseManifest(head + c.record + "\n");
    // Makes sure the complaint below comes from ManifestProblem and not from a text that failed to
    // parse.
    ASSERT_EQ(parsed.error, "");
    EXPECT_THAT(ManifestProblem(parsed.manifest), HasSubstr(c.problem));
  }
  // The drive of the target needs a host folder as well, even when there are no records.
  EXPECT_THAT(ManifestProblem(ParseManifest("floppy-install manifest 1\ntarget\tC:\\SPIEL\n").manifest),
              HasSubstr("has no host folder"));
}

// NEBEL\nebel.bat wins over the two batch files before it because it comes last in the directory
// that holds CONFIG.DAT. The batch files after it lie in the parent and in a subdirectory, so they
// do not count, and its lower-case extension does not matter.
TEST(ManifestTest, TheStartFileIsTheBatchFileWrittenLastBesideConfigDat) {
  using Kind = ManifestRecord::Kind;
  const auto file = [](std::vector<std::string> c) { return Record(Kind::kFile, std::move(c), ""); };
  Manifest m;
  m.records = {
      file({"VALDORIN", "NEBEL", "SETUP.BAT"}),     // copied by a C line
      file({"VALDORIN", "NEBEL", "EINRICHT.BAT"}),  // a batch file the DISK section ran
      file({"VALDORIN", "NEBEL", "nebel.bat"}),     // the start file, as spelled
      file({"VALDORIN", "NEBEL.BAT"}),              // the parent's, after it
      file({"VALDORIN", "NEBEL", "CONFIG.DAT"}),
      file({"VALDORIN", "NEBEL", "SPIELST", "LADEN.BAT"}),
  };
  const ManifestRecord* start = StartFileOf(m);
  ASSERT_NE(start, nullptr);
  // Compares addresses: the result points into m.records and is not a copy.
  EXPECT_EQ(start, &m.records[2]);

  // Index 4 is CONFIG.DAT; the batch files all stay, and still there is no start file.
  m.records.erase(m.records.begin() + 4);  // no CONFIG.DAT: the installation never got to its start files
  EXPECT_EQ(StartFileOf(m), nullptr);
}

}  // namespace
}  // namespace fi::unattended
