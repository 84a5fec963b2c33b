// E lines whose programs are DOS programs, run by the built installer in the
// real DOSBox, headless (SDL's dummy drivers): what they make arrives and is
// the installation's, the return code reaches the installer, the time limit
// holds, and the disk in the drive stays as it was, whatever the program
// does to it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fat/test_support.hpp"
#include "support/run.hpp"

using namespace fi::e2e;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

// Each test builds a one-disk distribution in its own temporary folder, puts batch files or
// assembled COM programs on it, and lets Install run the installer with the disk folder as working
// directory. MakeDistribution has to come first, since it creates the folders the programs and
// data are written to. The DISK: lines passed to it decide which program runs and what follows it.
// The outcome is then read back from the host: the exit code, the last line of stderr, and the
// files below Target() compared byte for byte.
struct Distribution {
  fs::path root;
  fs::path disk;  // A:, a folder (or the folder the image is made from)
  fs::path c;
  // The host path of C:\VALDORIN\PROBE. Its last part is the same PROBE that MakeDistribution
  // writes as the second line of the script.
  fs::path Target() const { return c / "VALDORIN" / "PROBE"; }
};

Distribution MakeDistribution(const std::string& name, const std::string& diskLines) {
  Distribution d;
  d.root = TempFolder(name);
  d.disk = d.root / "disk1";
  d.c = d.root / "c";
  fs::create_directories(d.disk);
  fs::create_directories(d.c);
  // diskLines needs a line end after its last line, because the closing ° follows directly and
  // must stand on a line of its own.
  WriteDosText(d.disk / "INSTALL.CFG", "DOSBox-Probe\nPROBE\n" + OneEntryMenus() +
                                           "DFREE:\nA 0\n°\nMFREE:\nA 0\n°\nDISK:\n" + diskLines + "°\n");
  return d;
}

// A DOS program assembled with nasm from its source.
void Assemble(const fs::path& file, const std::string& source) {
  // Two levels up from the program is the folder beside the disk, so disk1/DREI.COM gets its
  // source in DREI.COM.asm next to disk1 and the disk holds just the program.
  const fs::path asmFile = file.parent_path().parent_path() / (file.filename().string() + ".asm");
  // DOS loads a COM program at offset 0x100, behind its program segment prefix, so addresses have
  // to count from there. The stream is a temporary that closes at the end of the statement, which
  // puts the source on disk before nasm reads it.
  std::ofstream(asmFile) << "org 0x100\n" << source;
  const auto r = fi::fat::testing::RunTool("nasm", {"-f", "bin", "-o", file.string(), asmFile.string()});
  ASSERT_EQ(r.exitCode, 0) << r.out;
}

// With the default for a, drive A: is the working directory and thus the disk folder; a test that
// wants a disk image passes its path instead.
RunResult Install(const Distribution& d, std::vector<std::string> extra = {},
                  std::map<std::string, std::string> env = {}, const fs::path& a = ".") {
  std::vector<std::string> args = {"--drive", "A=" + a.string(), "--drive", "C=" + d.c.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  // No display and no COMSPEC: DOSBox runs unseen, "@" lines are DOS lines.
  env.emplace("DISPLAY", "");
  // emplace leaves an existing entry alone, so a value the test passes in env wins over these
  // defaults.
  env.emplace("WAYLAND_DISPLAY", "");
  env.emplace("COMSPEC", "");
  return RunHeadless(d.disk, kToInstallation + "<Enter>", args, env);
}

// Drops the line ends at the end of the text and returns what follows the last remaining one:
// "a\nb\n\n" gives "b", and an empty text gives an empty line.
std::string LastLine(const std::string& text) {
  std::string t = text;
  while (!t.empty() && t.back() == '\n') t.pop_back();
  return t.substr(t.rfind('\n') == std::string::npos ? 0 : t.rfind('\n') + 1);
}

void WriteBatch(const fs::path& file, const std::string& lines) { WriteDosText(file, lines); }

}  // namespace

TEST(DosBox, ABatchFileMakesCopiesAndWritesAndItsFilesAreTheInstallations) {
  const auto d = MakeDistribution("dosbox-batch", "%E A A:\\SETUP.BAT /Q\n");
  // EXIT ends the batch file's own shell, not DOSBox before the return code
  // is read; %1 is the parameter of the E line.
  WriteBatch(
      d.disk / "SETUP.BAT",
      "@ECHO OFF\nMD SPIELST\nCOPY A:\\DATEN.TXT SPIELST\nECHO fertig %1>C:\\VALDORIN\\PROBE\\FERTIG.TXT\n"
      "EXIT\n");
  // Binary mode keeps the \r\n as written, so the copy can be compared byte for byte.
  std::ofstream(d.disk / "DATEN.TXT", std::ios::binary) << "Daten von A:\r\n";

  const auto r = Install(d);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The batch file names SPIELST without a path, so this also shows that the program starts in the
  // target folder.
  EXPECT_EQ(ReadFile(d.Target() / "SPIELST" / "DATEN.TXT"), "Daten von A:\r\n");
  EXPECT_EQ(ReadFile(d.Target() / "FERTIG.TXT"), "fertig /Q\r\n");
  // The manifest names what the program made by its DOS path, with tabs between the fields. Each
  // pattern includes the closing tab, so the entry for SPIELST cannot be matched by the one for
  // SPIELST\DATEN.TXT.
  const std::string manifest = ReadFile(d.Target() / ".floppy-install");
  EXPECT_THAT(manifest, HasSubstr("dir\tC:\\VALDORIN\\PROBE\\SPIELST\t"));
  EXPECT_THAT(manifest, HasSubstr("file\tC:\\VALDORIN\\PROBE\\SPIELST\\DATEN.TXT\t"));
  EXPECT_THAT(manifest, HasSubstr("file\tC:\\VALDORIN\\PROBE\\FERTIG.TXT\t"));

  // Uninstalling gets just drive C: and the target folder, and must still remove the files and the
  // folder that the DOS program created.
  const auto gone = fi::e2e::Run(FI_INSTALLER, d.disk,
                                 {"--drive", "C=" + d.c.string(), "--uninstall", d.Target().string()});
  EXPECT_EQ(gone.exitCode, 0) << gone.out << gone.err;
  EXPECT_FALSE(fs::exists(d.Target() / "FERTIG.TXT"));
  EXPECT_FALSE(fs::exists(d.Target() / "SPIELST"));
}

TEST(DosBox, AnAtLineIsADosCommandLineWithBackslashPaths) {
  const auto d = MakeDistribution("dosbox-at",
                                  "%M A TEXTE\n%E A @COPY A:\\DATEN\\*.TXT C:\\VALDORIN\\PROBE\\TEXTE\n"
                                  "%E A @ECHO 100% %PATH%>PROZENT.TXT\n");
  fs::create_directories(d.disk / "DATEN");
  std::ofstream(d.disk / "DATEN" / "EINS.TXT", std::ios::binary) << "eins";
  std::ofstream(d.disk / "DATEN" / "ZWEI.TXT", std::ios::binary) << "zwei";

  const auto r = Install(d);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The %M line before the COPY creates TEXTE; were it missing, COPY would take TEXTE as the name
  // of a file.
  EXPECT_EQ(ReadFile(d.Target() / "TEXTE" / "EINS.TXT"), "eins");
  EXPECT_EQ(ReadFile(d.Target() / "TEXTE" / "ZWEI.TXT"), "zwei");
  // A command line is no batch file: "%" is no variable there.
  EXPECT_EQ(ReadFile(d.Target() / "PROZENT.TXT"), "100% %PATH%\r\n");
}

TEST(DosBox, AReturnCodeOfThreeEndsTheInstallationWithTheErrorBox) {
  const auto d = MakeDistribution("dosbox-three", "%E A A:\\DREI.COM\n%M A DANACH\n");
  // Function 4Ch of interrupt 21h ends the program with AL as its return code, so 0x4C03 means AH
  // = 4Ch and a code of 3.
  Assemble(d.disk / "DREI.COM", "mov ax, 0x4C03\nint 0x21\n");

  const auto r = Install(d);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.Find("Es ist ein Fehler aufgetreten"), nullptr);
  // DANACH belongs to the line after the program, so its absence shows that the installation
  // stopped there.
  EXPECT_FALSE(fs::exists(d.Target() / "DANACH"));
  EXPECT_THAT(LastLine(r.err), HasSubstr("failed: a program the installation ran ended with an error"));
}

TEST(DosBox, AProgramThatNeverEndsIsEndedAtTheTimeLimit) {
  const auto d = MakeDistribution("dosbox-forever", "%E A A:\\EWIG.COM\n");
  // The jump goes to itself, so the program cannot end by its own doing.
  Assemble(d.disk / "EWIG.COM", "again: jmp again\n");

  const fs::path log = d.root / "install.log";
  const auto started = std::chrono::steady_clock::now();
  const auto r = Install(d, {"--program-timeout", "2", "--log", log.string()});
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.Find("Es ist ein Fehler aufgetreten"), nullptr);
  const std::string why = "A:\\EWIG.COM was ended after 2 s, the limit of --program-timeout";
  EXPECT_THAT(LastLine(r.err), HasSubstr("failed: " + why));
  EXPECT_THAT(ReadFile(log), HasSubstr("Aufruf von A:\\EWIG.COM\n    " + why + "\n"));
  // The bound is far above the limit of 2 s to leave time for starting and ending DOSBox, yet
  // still catches a run that ignores the limit.
  EXPECT_LT(took, std::chrono::seconds(20));
}

TEST(DosBox, AWriteToTheDiskImageInTheDriveLeavesTheImageAsItWas) {
  const auto d = MakeDistribution("dosbox-image", "%E A A:\\SCHREIB.BAT\n");
  WriteBatch(d.disk / "SCHREIB.BAT",
             "@ECHO OFF\nECHO neu>A:\\NEU.TXT\nDEL A:\\ALT.TXT\nMD A:\\NEUDIR\nIF EXIST A:\\NEU.TXT ECHO "
             "ja>GESEHEN.TXT\n");
  fi::fat::testing::MtoolsImage image(d.root / "disk1.img", 1440, {});
  // Drive A: is the image in this test, so the script and the batch file have to be copied from
  // the folder into it.
  for (const char* name : {"INSTALL.CFG", "SCHREIB.BAT"}) {
    const std::string bytes = ReadFile(d.disk / name);
    image.Put(name, {bytes.begin(), bytes.end()});
  }
  // Gives the DEL in the batch file something to delete; a lost ALT.TXT would show in the
  // comparison of the whole image.
  image.Put("ALT.TXT", {'a', 'l', 't'});
  const auto before = image.Read();

  const auto r = Install(d, {}, {}, image.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The program wrote to its own copy of the disk, and saw what it wrote.
  EXPECT_EQ(ReadFile(d.Target() / "GESEHEN.TXT"), "ja\r\n");
  EXPECT_EQ(image.Read(), before);
}

TEST(DosBox, ASymbolicLinkOnTheDiskFolderLeadsNowhere) {
  const auto d = MakeDistribution("dosbox-link", "%E A A:\\SCHAU.BAT\n");
  const fs::path outside = d.root / "outside";
  fs::create_directories(outside / "ORDNER");
  std::ofstream(outside / "GEHEIM.TXT") << "geheim";
  std::ofstream(outside / "ORDNER" / "INNEN.TXT") << "innen";
  // One link leads to a file and one to a folder, and both targets lie beside the disk. The batch
  // file tries to read through each and to write through the folder link.
  fs::create_symlink(outside / "GEHEIM.TXT", d.disk / "GEHEIM.TXT");
  fs::create_directory_symlink(outside / "ORDNER", d.disk / "ORDNER");
  WriteBatch(d.disk / "SCHAU.BAT",
             "@ECHO OFF\nIF EXIST A:\\GEHEIM.TXT COPY A:\\GEHEIM.TXT GEHEIM.TXT\n"
             "IF EXIST A:\\ORDNER\\INNEN.TXT COPY A:\\ORDNER\\INNEN.TXT INNEN.TXT\n"
             "ECHO neu>A:\\ORDNER\\NEU.TXT\nECHO neu>A:\\NEU.TXT\n");

  const auto r = Install(d);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_FALSE(fs::exists(d.Target() / "GEHEIM.TXT"));
  EXPECT_FALSE(fs::exists(d.Target() / "INNEN.TXT"));
  EXPECT_FALSE(fs::exists(outside / "ORDNER" / "NEU.TXT"));
  // NEU.TXT is written to A: itself, not through a link: a folder used as the disk must stay
  // unchanged just as an image does.
  EXPECT_FALSE(fs::exists(d.disk / "NEU.TXT"));
  EXPECT_EQ(ReadFile(outside / "GEHEIM.TXT"), "geheim");
}

TEST(DosBox, WithoutDosBoxTheProgramIsNotStartedAndTheSummaryNamesIt) {
  const auto d = MakeDistribution("dosbox-none", "%E A A:\\SETUP.BAT\n%M A DANACH\n");
  WriteBatch(d.disk / "SETUP.BAT", "@ECHO OFF\nECHO da>DA.TXT\n");
  const fs::path empty = d.root / "bin";
  fs::create_directories(empty);

  // PATH names nothing but the empty folder, so a search along it finds no DOSBox even on a
  // machine that has one.
  const auto r = Install(d, {}, {{"PATH", empty.string()}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(fs::exists(d.Target() / "DANACH"));  // the installation went on, as DOS did
  EXPECT_FALSE(fs::exists(d.Target() / "DA.TXT"));
  EXPECT_THAT(LastLine(r.err),
              HasSubstr("; A:\\SETUP.BAT was not started: DOSBox is not installed (install the "
                        "dosbox package"));
}
