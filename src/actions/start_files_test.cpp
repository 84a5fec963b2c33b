/*
 * Checks the bytes of the batch files and CONFIG.DAT, the ways in which writing them ends the run,
 * and the closing box. The fixture makes the game directory current and loads a script whose
 * BATCH: section mixes plain, conditional and CD lines; tests change the target path, selection,
 * script or faults and then call the action.
 */
#include "actions/start_files.hpp"

#include <gtest/gtest.h>

#include "actions/test_support.hpp"
#include "dos/cp437.hpp"

namespace fi::actions {
namespace {

using testing::ActionsTest;
using testing::ReadHostFile;

// Closes each section in the script lines.
const std::string kEnd = "\xF8";

TEST(ConfigDatBytes, LeadingCharacterOfEachSelection) {
  EXPECT_EQ(ConfigDatBytes({0, 0, 0, 0, 0, 0}), std::string("000000\r\n"));
  // 12 shrinks to its leading "1" and -1 to its sign, so six selections still give six characters.
  EXPECT_EQ(ConfigDatBytes({1, 12, -1, 9, 3, 0}), std::string("11-930\r\n"));
}

class StartFilesTest : public ActionsTest {
 protected:
  void SetUp() override {
    Map('C');
    std::filesystem::create_directories(Folder('C') / "SPIELE" / "VALDORIN" / "DRACHE");
    Start('C');
    ASSERT_EQ(dos().ChangeDirectory("\\SPIELE\\VALDORIN\\DRACHE"), 0);
    run.script.defaultDirName = "DRACHE";
    // The lines that test the parser are "DRACHE^^" and "/X^M", which join into one output line,
    // and the last three before the end mark, "%%CD", "%%CDROM" and "%%S1", which must add nothing
    // to either file.
    run.script.lines = {
        "DISK:",          kEnd,       "BATCH:", "@ECHO OFF^M", "%%CD IN", "DRACHE^^", "/X^M", "%%S1 SOUND^M",
        "%%S0 NOSOUND^M", "%%CD OUT", "%%CD",   "%%CDROM",     "%%S1",    kEnd};
  }
  std::filesystem::path Game() { return Folder('C') / "SPIELE" / "VALDORIN" / "DRACHE"; }
};

TEST_F(StartFilesTest, BothBatchFilesForTheValdorinLayout) {
  run.targetPath = "\\SPIELE\\VALDORIN\\DRACHE";
  // The second value, 1, makes "%%S1" hold and "%%S0" fail, hence SOUND without NOSOUND. The final
  // 12 becomes "1" in CONFIG.DAT.
  run.selection = {2, 1, 0, 0, -1, 12};
  WriteStartFiles(context());
  EXPECT_EQ(ReadHostFile(Game() / "DRACHE.BAT"), "@ECHO OFF\r\nDRACHE /X\r\nSOUND\r\n");
  EXPECT_EQ(ReadHostFile(Game().parent_path() / "DRACHE.BAT"),
            "@ECHO OFF\r\nCD DRACHE\r\nDRACHE /X\r\nSOUND\r\nCD ..\r\n");
  EXPECT_EQ(ReadHostFile(Game() / "CONFIG.DAT"), "2100-1\r\n");
  EXPECT_EQ(ScreenLines(),
            (std::vector<std::string>{"Erzeuge Batch Datei", "Schreibe Konfigurationsparameter"}));
}

TEST_F(StartFilesTest, OtherTargetsGetNoParentFileAndNoCdLines) {
  // Three near misses: no VALDORIN directory, the right one in lower case, and a last directory
  // that merely begins with the default name. The files still land in Game(), because the current
  // directory decides where they go, not targetPath. With the selection left at its default,
  // "%%S0" holds.
  for (const char* target : {"\\SPIELE\\DRACHE", "\\SPIELE\\valdorin\\DRACHE", "\\VALDORIN\\DRACHE2"}) {
    run.targetPath = target;
    WriteStartFiles(context());
    EXPECT_EQ(ReadHostFile(Game() / "DRACHE.BAT"), "@ECHO OFF\r\nDRACHE /X\r\nNOSOUND\r\n") << target;
    EXPECT_FALSE(std::filesystem::exists(Game().parent_path() / "DRACHE.BAT")) << target;
  }
}

TEST_F(StartFilesTest, AStartFileThatCannotBeWrittenWholeEndsTheInstallation) {
  struct Case {
    const char* what;
    std::vector<host::Fault> faults;
    const char* directory;  // the current directory when the files are written
    const char* message;
  };
  // The first two cases fail while writing, the third while creating: with the root current,
  // DRACHE.BAT itself can be made, but "..\DRACHE.BAT" cannot.
  const Case cases[] = {
      {"full disk for the batch file",
       {{host::FaultKind::kFull, 0, "*.BAT", 1}},
       "\\SPIELE\\VALDORIN\\DRACHE",
       "Nicht genügend Platz auf dem Ziellaufwerk!"},
      {"full disk for CONFIG.DAT",
       {{host::FaultKind::kFull, 0, "CONFIG.DAT", 1}},
       "\\SPIELE\\VALDORIN\\DRACHE",
       "Nicht genügend Platz auf dem Ziellaufwerk!"},
      // A W line left the root current: the parent has no parent.
      {"parent of the root", {}, "\\", "Kann Datei ..\\DRACHE.BAT nicht schreiben!"},
  };
  for (const auto& c : cases) {
    // Faults take effect through Start(), which builds a new DOS object; the current directory
    // must therefore be entered again for each case.
    config_.faults = c.faults;
    Start('C');
    ASSERT_EQ(dos().ChangeDirectory(c.directory), 0) << c.what;
    run.targetPath = "\\SPIELE\\VALDORIN\\DRACHE";
    // Emptied so that index 0 below is the box of this case and not of an earlier one.
    backend.shownAtKey.clear();
    backend.Add(ui::testing::Return());
    EXPECT_EQ(EndCode([&] { WriteStartFiles(context()); }), kExitError) << c.what;
    EXPECT_TRUE(ShownAtKey(0, fi::cp437::FromUtf8(c.message))) << c.what;
    EXPECT_TRUE(ShownAtKey(0, "Installation wird abgebrochen!")) << c.what;
  }
}

TEST_F(StartFilesTest, NoBatchSectionWritesNothing) {
  run.script.lines = {"DISK:", kEnd};
  WriteStartFiles(context());
  EXPECT_TRUE(ScreenLines().empty());
  EXPECT_FALSE(std::filesystem::exists(Game() / "DRACHE.BAT"));
  EXPECT_FALSE(std::filesystem::exists(Game() / "CONFIG.DAT"));
}

TEST_F(StartFilesTest, ABadConditionLetterIsAMalformedScript) {
  // Q is no letter a condition may use, so the run ends with a message instead of dropping the
  // line as false.
  run.script.lines = {"BATCH:", "%%Q1 X^M", kEnd};
  backend.Add(ui::testing::Return());
  EXPECT_EQ(EndCode([&] { WriteStartFiles(context()); }), kExitError);
  EXPECT_TRUE(ShownAtKey(0, "Fehlerhafte Installationsdatei"));
}

TEST_F(StartFilesTest, ClosingMessageInAGreenBox) {
  run.script.lines = {"END:", "FIRST", "SECOND", kEnd};
  backend.Add(ui::testing::Return());
  ShowClosingMessage(context());
  ASSERT_EQ(backend.shownAtKey.size(), 1U);
  EXPECT_TRUE(ShownAtKey(0, "FIRST"));
  EXPECT_TRUE(ShownAtKey(0, "SECOND"));
  EXPECT_TRUE(ShownAtKey(0, "   OK   "));
  // The text of the box is white on green.
  const auto& page = backend.shownAtKey[0];
  bool green = false;
  for (int row = 0; row < console::kRows; ++row) {
    const auto column = ui::testing::TextAt(page, row).find("FIRST");
    // The position found in the row's text is the screen column as well, so it leads to the
    // attribute, whose upper four bits are the background colour.
    if (column != std::string::npos)
      green = ui::testing::AttrAt(page, static_cast<int>(column), row) >> 4 == ui::kGreen;
  }
  EXPECT_TRUE(green);

  // An empty END: section still shows a box that waits for a key.
  run.script.lines = {"END:", kEnd};
  backend.Add(ui::testing::Return());
  ShowClosingMessage(context());
  EXPECT_EQ(backend.shownAtKey.size(), 2U);
  EXPECT_TRUE(ShownAtKey(1, "   OK   "));

  // Without the section no box comes up: no key is queued, and the count of screens shown stays at
  // 2.
  run.script.lines = {"DISK:", kEnd};
  ShowClosingMessage(context());
  EXPECT_EQ(backend.shownAtKey.size(), 2U);
}

}  // namespace
}  // namespace fi::actions
