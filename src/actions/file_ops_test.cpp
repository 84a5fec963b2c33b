/*
 * Runs the copy, delete and program actions on temporary host folders mapped as drives, and checks
 * the files left behind as well as the text shown. A test calls Drives(), lays out its files,
 * faults and environment, and then calls Enter(), which builds the DOS object from that setup.
 * Keys are queued in the backend before an action that will wait for one, since each box takes its
 * key from there. EndCode() turns the exception that ends a run into an exit code.
 */
#include "actions/file_ops.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "actions/test_support.hpp"
#include "dos/cp437.hpp"

namespace fi::actions {
namespace {

using namespace fi::literals;
using testing::ActionsTest;
using testing::ReadHostFile;
using testing::WriteHostFile;

// The i >> 9 term keeps the data from repeating every 256 bytes. Bytes that lie 64,000 apart, one
// copy buffer, differ by 64,000 / 512 = 125, so a buffer written twice or in the wrong place shows
// up in the comparison.
std::string Pattern(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + seed * 7 + (i >> 9)) & 0xFF);
  return bytes;
}

// Setup comes in two steps because Start(), called by Enter(), builds the DOS object from config_:
// drives and faults must be in place before it, while host files can be written between the two.
class FileOpsTest : public ActionsTest {
 protected:
  // Source disk in A:\SRC, target C:\GAME current, as the interpreter runs.
  void Drives() {
    Map('A');
    Map('C');
    std::filesystem::create_directories(Folder('A') / "SRC");
    std::filesystem::create_directories(Folder('C') / "GAME");
  }
  // A second call replaces the DOS object and the context, so the current directory has to be set
  // again; the screen and run carry over from before.
  void Enter() {
    Start('C');
    ASSERT_EQ(dos().ChangeDirectory("\\GAME"), 0);
    run.sourceDrive = 'A';
    // The closing backslash belongs here, because source files are named as this path followed
    // directly by a name.
    run.sourcePath = "\\SRC\\";
  }
  std::filesystem::path Source() { return Folder('A') / "SRC"; }
  std::filesystem::path Target() { return Folder('C') / "GAME"; }
};

TEST_F(FileOpsTest, CopiesEveryMatchWholeInDirectoryOrder) {
  Drives();
  // More names than the DOS table held, a file bigger than the copy buffer,
  // an empty one and a read-only one.
  for (int i = 0; i < 120; ++i)
    WriteHostFile(Source() / ("F" + std::to_string(1000 + i) + ".DAT"), Pattern(37 + i, i));
  // At 64,000 bytes a turn this takes three rounds: 64,000 + 64,000 + 22,001.
  WriteHostFile(Source() / "BIG.BIN", Pattern(150'001, 3));
  WriteHostFile(Source() / "EMPTY.BIN", "");
  WriteHostFile(Source() / "RO.BIN", "read only");
  ::chmod((Source() / "RO.BIN").c_str(), 0444);
  Enter();

  CopyFiles(context(), '1', "*.*");
  for (int i = 0; i < 120; ++i) {
    const std::string name = "F" + std::to_string(1000 + i) + ".DAT";
    ASSERT_EQ(ReadHostFile(Target() / name), Pattern(37 + i, i)) << name;
  }
  EXPECT_EQ(ReadHostFile(Target() / "BIG.BIN"), Pattern(150'001, 3));
  EXPECT_TRUE(std::filesystem::exists(Target() / "EMPTY.BIN"));
  EXPECT_EQ(std::filesystem::file_size(Target() / "EMPTY.BIN"), 0U);
  EXPECT_EQ(ReadHostFile(Target() / "RO.BIN"), "read only");
  // The last lines of the scrolled text: the last names in directory order.
  const auto lines = ScreenLines();
  ASSERT_GE(lines.size(), 2U);
  // F1119.DAT was created before BIG.BIN and EMPTY.BIN yet is listed next to last, so the order
  // expected here is by name, not by creation.
  EXPECT_EQ(lines[lines.size() - 2], "Kopiere:    F1119.DAT");
  EXPECT_EQ(lines.back(), "Kopiere:    RO.BIN");
  ::chmod((Source() / "RO.BIN").c_str(), 0644);
}

TEST_F(FileOpsTest, PromptsForTheDiskUntilAFileMatches) {
  Drives();
  Enter();
  backend.Add(ui::testing::Return());
  backend.Add(ui::testing::Return());
  // The argument is 0 at the first prompt and 1 at the second. The file therefore appears only
  // during the second wait, and the search after the first key still finds nothing.
  backend.beforeKey = [&](int read) {
    if (read == 1) WriteHostFile(Source() / "DATA.001", "disk 2");
  };
  CopyFiles(context(), '2', "DATA.*");
  ASSERT_EQ(backend.shownAtKey.size(), 2U);
  EXPECT_TRUE(ShownAtKey(0, "Bitte Diskette 2 in Laufwerk A: einlegen!"));
  EXPECT_TRUE(ShownAtKey(1, "Bitte Diskette 2 in Laufwerk A: einlegen!"));
  EXPECT_EQ(ReadHostFile(Target() / "DATA.001"), "disk 2");
  // The progress line stands alone, so both prompts must have given back the screen they covered.
  EXPECT_EQ(ScreenLines(), std::vector<std::string>{"Kopiere:    DATA.001"});
}

// DOS takes "/" for "\" too: a name is opened, or deleted, in the directory
// the search found it in, never in another of the same name.
TEST_F(FileOpsTest, APatternWithADirectoryCopiesAndDeletesThere) {
  // Each round puts files of the same name one directory up, with other contents. A copy that
  // dropped the directory part would leave "wrong one" in the target, and such a delete would
  // remove the OLD.TMP that holds "keep".
  for (const char* sub : {"SUB\\", "SUB/", ".\\SUB\\"}) {
    SCOPED_TRACE(sub);
    Drives();
    WriteHostFile(Source() / "SUB" / "ONE.TXT", "one");
    WriteHostFile(Source() / "ONE.TXT", "wrong one");
    WriteHostFile(Target() / "SUB" / "OLD.TMP", "old");
    WriteHostFile(Target() / "OLD.TMP", "keep");
    Enter();
    CopyFiles(context(), '1', std::string(sub) + "*.TXT");
    EXPECT_EQ(ReadHostFile(Target() / "ONE.TXT"), "one");
    DeleteFiles(context(), std::string(sub) + "*.TMP");
    EXPECT_FALSE(std::filesystem::exists(Target() / "SUB" / "OLD.TMP"));
    EXPECT_EQ(ReadHostFile(Target() / "OLD.TMP"), "keep");
  }
}

TEST_F(FileOpsTest, AFullTargetDiskEndsTheRunWithItsOwnMessage) {
  Drives();
  WriteHostFile(Source() / "BIG.BIN", Pattern(100'000, 1));
  // The fault has to be in config_ before Enter() builds the DOS object from it.
  config_.faults.push_back(host::Fault{host::FaultKind::kFull, 0, "BIG.BIN", 1});
  Enter();
  backend.Add(ui::testing::Return());
  EXPECT_EQ(EndCode([&] { CopyFiles(context(), '1', "BIG.BIN"); }), kExitError);
  EXPECT_EQ(shutdown.endedWith, kExitError);
  EXPECT_TRUE(ShownAtKey(0, "Nicht genügend Platz auf dem Ziellaufwerk!"_cp));
  // The cut-off file stays on the target; file_size would throw if it had been removed.
  EXPECT_LT(std::filesystem::file_size(Target() / "BIG.BIN"), 100'000U);
}

TEST_F(FileOpsTest, ACopyOntoItselfLeavesTheFileAlone) {
  // The target directory is the source directory: C:\\GAME both times.
  Drives();
  WriteHostFile(Target() / "FILE.TXT", "inhalt");
  WriteHostFile(Target() / "ZWEI.TXT", "zwei");
  // This file with other contents lies on A:, which neither copy below reads; "neu" in the target
  // would mean that the wrong drive was used.
  WriteHostFile(Source() / "ZWEI.TXT", "neu");
  Enter();
  run.sourceDrive = 'C';
  run.sourcePath = "\\GAME\\";
  CopyFiles(context(), '1', "FILE.TXT");
  EXPECT_EQ(ReadHostFile(Target() / "FILE.TXT"), "inhalt");
  // And through another drive over the same folder, in a wildcard copy that
  // goes on with the next file.
  MapAnother('D', Target());
  // The new drive D: needs a new DOS object, which in turn needs its current directory set again.
  // Source and target now have different drive letters but are one folder.
  Start('C');
  ASSERT_EQ(dos().ChangeDirectory("\\GAME"), 0);
  run.sourceDrive = 'D';
  run.sourcePath = "\\";
  CopyFiles(context(), '1', "*.TXT");
  EXPECT_EQ(ReadHostFile(Target() / "FILE.TXT"), "inhalt");
  EXPECT_EQ(ReadHostFile(Target() / "ZWEI.TXT"), "zwei");
  const auto lines = ScreenLines();
  // One line comes from each of the two copies: the name is announced even when the file is then
  // left alone, and the screen outlives the second Start().
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Kopiere:    FILE.TXT"), 2);
}

TEST_F(FileOpsTest, DeletesMatchesInTheCurrentOrNamedDirectory) {
  Drives();
  for (const char* name : {"A.TMP", "B.TMP", "KEEP.DAT", "SUB/C.TMP"}) WriteHostFile(Target() / name, "x");
  Enter();
  DeleteFiles(context(), "*.XYZ");
  EXPECT_TRUE(ScreenLines().empty());

  DeleteFiles(context(), "*.TMP");
  DeleteFiles(context(), "SUB\\*.TMP");
  // The progress line for SUB\C.TMP bears the bare name, without the directory of the pattern.
  EXPECT_EQ(ScreenLines(), (std::vector<std::string>{"Lösche:     A.TMP"_cp, "Lösche:     B.TMP"_cp,
                                                     "Lösche:     C.TMP"_cp}));
  EXPECT_FALSE(std::filesystem::exists(Target() / "A.TMP"));
  EXPECT_FALSE(std::filesystem::exists(Target() / "B.TMP"));
  EXPECT_FALSE(std::filesystem::exists(Target() / "SUB" / "C.TMP"));
  EXPECT_TRUE(std::filesystem::exists(Target() / "KEEP.DAT"));
}

class RunProgramTest : public FileOpsTest {
 protected:
  // The environment must be set before Enter(); COMSPEC makes the host's shell run the "@"
  // commands.
  void SetUp() override {
    Drives();
    config_.environment = {"COMSPEC=/bin/sh", "PATH=/usr/bin:/bin"};
  }
  // The panel's text state as the interpreter leaves it.
  void Panel() {
    console.Window(5, 4, 70, 20);
    console.TextColor(ui::kBlue);
    console.TextBackground(ui::kLightGrey);
    console.WriteLn("before");
  }
};

TEST_F(RunProgramTest, ASucceedingCommandGivesEverythingBack) {
  Enter();
  Panel();
  const console::Page before = console.video().visible();
  RunProgram(context(), "@exit 0");
  EXPECT_EQ(backend.suspends, 1);
  EXPECT_EQ(backend.resumes, 1);
  EXPECT_EQ(screen.SavedScreens(), 0);
  EXPECT_EQ(console.WhereX(), 1);
  EXPECT_EQ(console.WhereY(), 3);
  EXPECT_EQ(console.Window().left, 5);
  EXPECT_EQ(console.Window().bottom, 20);
  EXPECT_EQ(console.TextAttribute(), 0x71);
  EXPECT_EQ(ui::testing::TextAt(console.video().visible(), 4, 4, 20), "Aufruf von exit 0");
  // Nothing but the progress line differs from the screen before the call.
  for (int row = 0; row < console::kRows; ++row) {
    if (row == 4) continue;
    EXPECT_EQ(ui::testing::TextAt(console.video().visible(), row), ui::testing::TextAt(before, row)) << row;
  }
}

TEST_F(RunProgramTest, ACommandRunsInTheCurrentDirectory) {
  Enter();
  RunProgram(context(), "@echo made > MADE.TXT");
  // The name counts in either case; what matters is that the file lands in the current directory.
  EXPECT_TRUE(std::filesystem::exists(Target() / "MADE.TXT") ||
              std::filesystem::exists(Target() / "made.txt"));
}

TEST_F(RunProgramTest, AFailingCommandEndsTheRun) {
  Enter();
  backend.Add(ui::testing::Return());
  EXPECT_EQ(EndCode([&] { RunProgram(context(), "@exit 1"); }), kExitError);
  EXPECT_TRUE(ShownAtKey(0, "Es ist ein Fehler aufgetreten"));
  EXPECT_TRUE(ShownAtKey(0, "die Installation wird abgebrochen!"));
}

TEST_F(RunProgramTest, AProgramThatCannotStartPassesUnreported) {
  Enter();
  RunProgram(context(), "NOPE.EXE /X");
  EXPECT_EQ(ScreenLines(), std::vector<std::string>{"Aufruf von NOPE.EXE /X"});
  config_.environment = {};
  Start('C');
  // Without COMSPEC there is no shell to start, so the exit 1 is never reached; had it run, the
  // run would have ended with an error.
  RunProgram(context(), "@exit 1");
  EXPECT_EQ(shutdown.endedWith, -1);
}

}  // namespace
}  // namespace fi::actions
