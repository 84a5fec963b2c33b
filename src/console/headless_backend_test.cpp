/*
 * Runs console sessions without a terminal, from MakeBackend through Console to Finish, and checks
 * exit codes, the keys read and the snapshots left in a file. The fixture makes a temporary folder
 * for each test, builds the scripted backend and turns a ProgramEnd exception into an exit code.
 * Snapshots are read back only after Run, because its call of Finish writes the last one. The
 * tests outside the fixture cover runs without a script, answered runs and options that
 * MakeBackend refuses.
 */
#include "console/headless_backend.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "console/backends.hpp"
#include "console/key_script.hpp"
#include "console/snapshot.hpp"
#include "dos/program_end.hpp"
#include "dos/test_support.hpp"

using namespace fi::console;

namespace {

class HeadlessRun : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fi::dos::testing::MakeTempFolder("console_headless");
    path_ = (folder_ / "snapshots.txt").string();
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::unique_ptr<Backend> Make(const char* script) {
    ConsoleOptions options;
    options.headless = true;
    const KeyScript keys = ParseKeyScript(script);
    // EXPECT and not ASSERT, which needs a function returning void. After a parse error the test
    // goes on with no keys, as a failed parse returns none.
    EXPECT_TRUE(keys.ok()) << keys.error;
    options.keys = keys.keys;
    options.snapshotPath = path_;
    std::ostringstream err;
    auto backend = MakeBackend(options, err);
    EXPECT_NE(backend, nullptr) << err.str();
    return backend;
  }

  // Runs body as main would: a ProgramEnd ends it, Finish records the end.
  int Run(Console& con, const std::function<void()>& body) {
    // Stays 0 when body returns without ending the program.
    int code = 0;
    try {
      body();
    } catch (const fi::ProgramEnd& end) {
      code = end.exitCode;
    }
    // Called after the exception has been caught, so the last snapshot is labelled from the code
    // that ended the run.
    con.Finish(code);
    return code;
  }

  std::vector<Snapshot> Snapshots() {
    const SnapshotParse parsed = ReadSnapshotFile(path_);
    EXPECT_TRUE(parsed.ok()) << parsed.error;
    return parsed.snapshots;
  }

  std::filesystem::path folder_;
  std::string path_;
};

TEST_F(HeadlessRun, KeysWithoutCharacterComeAsZeroThenScanCodeAndTheScriptRunsOut) {
  auto backend = Make("j<Down><F10>");
  Console con(*backend);
  std::vector<int> read;
  const int code = Run(con, [&] {
    con.Write("Frage 1");
    // The loop has no exit of its own: three keys give five reads, and the sixth ReadKey finds the
    // script empty and throws ProgramEnd.
    for (;;) {
      read.push_back(con.ReadKey());
      con.GotoXY(1, 2);
      con.Write("gelesen " + std::to_string(read.size()));
    }
  });
  EXPECT_EQ(code, fi::kExitKeysExhausted);
  EXPECT_EQ(read, (std::vector<int>{'j', 0, 0x50, 0, 0x44}));
  const auto snaps = Snapshots();
  // One "key" snapshot per wait: the scan code bytes do not wait.
  ASSERT_EQ(snaps.size(), 4u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(snaps[static_cast<std::size_t>(i)].label, "key");
  EXPECT_EQ(snaps[0].Text(0).substr(0, 8), "Frage 1 ");
  // Snapshot cursors count from 0: the seven characters of "Frage 1" leave it at 7, and the nine
  // of "gelesen 5" at 9.
  EXPECT_EQ(snaps[0].cursor.column, 7);
  EXPECT_EQ(snaps[1].Text(1).substr(0, 10), "gelesen 1 ");
  // The third wait comes after three reads, since the scan code of Down was handed out without a
  // wait; "gelesen 2" and "gelesen 4" appear in no snapshot.
  EXPECT_EQ(snaps[2].Text(1).substr(0, 10), "gelesen 3 ");
  EXPECT_EQ(snaps[3].label, "keys exhausted");
  // Snapshots are numbered from 1, so the one at index 3 is number 4.
  EXPECT_EQ(snaps[3].number, 4);
  EXPECT_EQ(snaps[3].Text(1).substr(0, 10), "gelesen 5 ");
  EXPECT_EQ(snaps[3].cursor.column, 9);
  EXPECT_EQ(snaps[3].cursor.row, 1);
}

TEST_F(HeadlessRun, CtrlCEchoesAtTheCursorAndEndsWith255) {
  auto backend = Make("a<Ctrl-C>b");
  Console con(*backend);
  // Twenty columns by two rows; in the 0-based snapshots these are columns 10–29 and rows 2–3.
  con.Window(11, 3, 30, 4);
  con.SetTextAttribute(0x1E);
  int keysRead = 0;
  const int code = Run(con, [&] {
    con.Write("Bitte warten");
    con.ReadKey();
    ++keysRead;
    con.WriteLn();
    con.Write("Taste");
    con.ReadKey();
    // Not reached: Ctrl-C ends the run inside the second ReadKey, so the count stays at 1.
    ++keysRead;
  });
  EXPECT_EQ(code, fi::kExitCtrlBreak);
  EXPECT_EQ(keysRead, 1);
  const auto snaps = Snapshots();
  // Two waits and the end; the b behind Ctrl-C is never asked for.
  ASSERT_EQ(snaps.size(), 3u);
  const Snapshot& last = snaps.back();
  EXPECT_EQ(last.label, "exit 255");
  // The second window line held "Taste"; the line break after "^C" scrolled
  // the two-line window, the screen is otherwise left as it was.
  EXPECT_EQ(last.Text(2).substr(10, 8), "Taste^C ");
  EXPECT_EQ(last.Text(3).substr(10, 20), std::string(20, ' '));
  // Taste fills columns 10–14, the ^ is at 15 and the C at 16.
  EXPECT_EQ(last.Attribute(16, 2), 0x1E);  // the echo is in the text attribute
  EXPECT_EQ(last.Attribute(29, 3), 0x1E);  // and so is the line the scroll blanked
  // The first column right of the window, which the scroll must leave alone.
  EXPECT_EQ(last.Attribute(30, 3), 0x07);
  EXPECT_EQ(last.cursor.column, 10);
  EXPECT_EQ(last.cursor.row, 3);
}

TEST_F(HeadlessRun, TheLastSnapshotShowsEverythingDrawn) {
  auto backend = Make("<Enter>");
  Console con(*backend);
  const int code = Run(con, [&] {
    con.ReadKey();
    con.video().at(0, 24) = MakeCell('E', 0x70);  // a direct write, never presented
    // Ends the run with no further wait, so only the page passed to Finish can bring the E into a
    // snapshot.
    fi::EndProgram(fi::kExitInstalled);
  });
  EXPECT_EQ(code, 0);
  const auto snaps = Snapshots();
  ASSERT_EQ(snaps.size(), 2u);
  EXPECT_EQ(snaps[1].label, "exit 0");
  EXPECT_EQ(snaps[1].Text(24)[0], 'E');
  EXPECT_EQ(snaps[1].Attribute(0, 24), 0x70);
}

TEST(HeadlessBackend, WithoutAScriptTheFirstKeyEndsTheRun) {
  ConsoleOptions options;
  options.headless = true;
  std::ostringstream err;
  auto backend = MakeBackend(options, err);
  ASSERT_NE(backend, nullptr);
  Console con(*backend);
  try {
    con.ReadKey();
    // Without this line a ReadKey that returned would let the test pass.
    FAIL() << "a headless run cannot wait for a key";
  } catch (const fi::ProgramEnd& end) {
    EXPECT_EQ(end.exitCode, fi::kExitKeysExhausted);
  }
}

TEST(HeadlessBackend, AnsweredRunsTakeTheGivenKeysThenReturnUntilAScreenComesAThirdTime) {
  ConsoleOptions options;
  options.headless = true;
  options.answered = true;
  std::ostringstream err;
  auto backend = MakeBackend(options, err);
  ASSERT_NE(backend, nullptr);
  Console con(*backend);
  const Key answer[] = {CharKey('2'), ExtendedKey(kScanDown)};
  con.Answer(answer);
  EXPECT_EQ(con.ReadKey(), '2');
  EXPECT_EQ(con.ReadKey(), 0);
  EXPECT_EQ(con.ReadKey(), kScanDown);
  // Return for a screen that changes each time, however often.
  for (int i = 0; i < 5; ++i) {
    // Each x changes the page and moves the cursor, so every wait meets a screen not seen before
    // and its count starts at 1.
    con.Write("x");
    EXPECT_EQ(con.ReadKey(), kCharReturn);
  }
  // The last screen unchanged: a second Return, and no third.
  EXPECT_EQ(con.ReadKey(), kCharReturn);
  try {
    // Third wait at the same screen: its count reaches 3, over the two allowed, so the answers are
    // used up and the run ends.
    con.ReadKey();
    FAIL() << "the answers went round";
  } catch (const fi::ProgramEnd& end) {
    EXPECT_EQ(end.exitCode, fi::kExitKeysExhausted);
  }
}

TEST(MakeBackend, ReportsWhatItCannotSetUp) {
  ConsoleOptions options;
  options.headless = true;
  options.snapshotPath = ::testing::TempDir() + "/no such folder/snapshots.txt";
  std::ostringstream err;
  EXPECT_EQ(MakeBackend(options, err), nullptr);
  EXPECT_NE(err.str().find("snapshot file"), std::string::npos) << err.str();

  if (isatty(STDIN_FILENO) != 0 && isatty(STDOUT_FILENO) != 0) return;  // a real terminal would be taken
  // Default options ask for a terminal, and this part runs only where stdin or stdout is not one.
  ConsoleOptions terminal;
  std::ostringstream why;
  EXPECT_EQ(MakeBackend(terminal, why), nullptr);
  EXPECT_NE(why.str().find("terminal"), std::string::npos) << why.str();
}

}  // namespace
