/*
 * Runs small DISK: sections against host folders mapped as drives A (the source) and C (the
 * current drive). Body builds the script, Run carries it out and gives the exit code, and Made
 * reads from the screen which M lines were reached. The table covers conditions, jumps and
 * malformed lines; the tests after it cover a missing label or terminator, changing directory,
 * copying and deleting.
 */
#include "actions/disk_section.hpp"

#include <gtest/gtest.h>

#include "actions/test_support.hpp"

namespace fi::actions {
namespace {

using testing::ActionsTest;

const std::string kEnd = "\xF8";

class DiskSectionTest : public ActionsTest {
 protected:
  void SetUp() override {
    Map('A');
    Map('C');
    Start('C');
    run.sourceDrive = 'A';
    run.sourcePath = "\\";
  }
  // DISK: stands at index 3, so body line n is at index 3 + n and a jump count of n lands on body
  // line n + 1. The BATCH: label after the terminator gives a jump something to land on that is no
  // command. Without the terminator the walk runs off the end of the script.
  void Body(const std::vector<std::string>& body, bool terminated = true) {
    run.script.lines = {"GR:", "VGA", kEnd, "DISK:"};
    run.script.lines.insert(run.script.lines.end(), body.begin(), body.end());
    if (terminated) {
      run.script.lines.push_back(kEnd);
      run.script.lines.emplace_back("BATCH:");
      run.script.lines.push_back(kEnd);
    }
  }
  // Runs the section; the exit code (-1 when it returned), with a key ready
  // for the malformed-script box.
  int Run() {
    backend.Add(ui::testing::Return());
    return EndCode([&] { RunDiskSection(context()); });
  }
  // Takes the names in the order of the progress lines, so a directory reported twice would be
  // listed twice. That is how the endless-jump cases show that no second round was begun.
  std::vector<std::string> Made() {
    std::vector<std::string> names;
    for (const auto& line : ScreenLines()) {
      const std::string prefix = "Erzeuge Verzeichnis ";
      if (line.rfind(prefix, 0) == 0) names.push_back(line.substr(prefix.size()));
    }
    return names;
  }
};

struct Case {
  const char* what;
  std::vector<std::string> body;
  std::int16_t gr;
  std::vector<std::string> made;
  int exit;  // -1: the section returned
};

// A jump back is found out before it is taken: "%G A 3 " has the argument "3 " with its blank,
// which counts as 0 and leads to the first body line, yet B is made just once.
TEST_F(DiskSectionTest, CommandsConditionsAndJumps) {
  const std::vector<Case> cases = {
      {"empty section", {}, 0, {}, -1},
      {"conditions", {"%M A ONE", "%MA TWO", "%M A", "%M G1 THREE", "%M !G1 FOUR"}, 0, {"ONE", "FOUR"}, -1},
      {"jump taken", {"%G G1 3", "%M A B", "%M A C", "%M A D"}, 1, {"D"}, -1},
      {"jump not taken", {"%G G1 3", "%M A B", "%M A C", "%M A D"}, 0, {"B", "C", "D"}, -1},
      {"lands on n + 1", {"%G A 2", "%M A B", "%M A C"}, 0, {"C"}, -1},
      {"onto the terminator", {"%G A 3", "%M A B", "%M A C"}, 0, {}, -1},
      {"onto the next label", {"%M A B", "%G A 3"}, 0, {"B"}, 1},
      {"past the script", {"%G A 99"}, 0, {}, 1},
      {"skipped jump", {"%G G2 0", "%M A B"}, 0, {"B"}, -1},
      {"backward for ever", {"%M A B", "%G A 0"}, 0, {"B"}, 1},
      {"trailing blank restarts", {"%M A B", "%G A 3 ", "%M A C"}, 0, {"B"}, 1},
      {"hex", {"%G A $2", "%M A B", "%M A C"}, 0, {"C"}, -1},
      {"malformed line whose condition fails", {"%M A B", "%M G1 X", "%X G1 Y", "%M A C"}, 0, {"B"}, 1},
      {"lower-case letter", {"%m A B"}, 0, {}, 1},
      {"jumped over a malformed line", {"%G A 2", "garbage", "%M A C"}, 0, {"C"}, -1},
      {"bad condition letter", {"%M A B", "%M Q1 C"}, 0, {"B"}, 1},
      {"empty lines pass", {"%M A B", "", "%M A C"}, 0, {"B", "C"}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Made reads the screen, so the lines of the case before have to go.
    console.ClrScr();
    for (const auto& name : c.made) std::filesystem::remove(Folder('C') / name);
    run.selection = {};
    run.selection[script::GR] = c.gr;
    Body(c.body);
    EXPECT_EQ(Run(), c.exit);
    EXPECT_EQ(Made(), c.made);
    if (c.exit == 1) {
      // The shown boxes pile up over the cases, so the last one belongs to this case.
      EXPECT_TRUE(ShownAtKey(backend.shownAtKey.size() - 1, "Fehlerhafte Installationsdatei"));
    }
  }
}

// The missing label stops the run before any line; the missing terminator is noticed only after B
// has been made.
TEST_F(DiskSectionTest, MissingLabelOrTerminatorIsAMalformedScript) {
  run.script.lines = {"GR:", kEnd};
  EXPECT_EQ(Run(), 1);
  Body({"%M A B"}, false);
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Made(), std::vector<std::string>{"B"});
}

TEST_F(DiskSectionTest, ChangeDirectoryMovesTheFollowingCommands) {
  std::filesystem::create_directories(Folder('C') / "SUB");
  // The failed change to NOWHERE is reported like any other and does not end the run, so X is made
  // in the root.
  Body({"%W A NOWHERE", "%M A X", "%W A SUB", "%M A Y"});
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(ScreenLines(),
            (std::vector<std::string>{"Wechsle ins Verzeichnis NOWHERE", "Erzeuge Verzeichnis X",
                                      "Wechsle ins Verzeichnis SUB", "Erzeuge Verzeichnis Y"}));
  EXPECT_TRUE(std::filesystem::is_directory(Folder('C') / "X"));
  EXPECT_TRUE(std::filesystem::is_directory(Folder('C') / "SUB" / "Y"));
}

TEST_F(DiskSectionTest, CopyAndDeleteFromTheSection) {
  testing::WriteHostFile(Folder('A') / "GAME.EXE", "MZ");
  testing::WriteHostFile(Folder('A') / "README.TXT", "hello");
  Body({"%C A 1 *.*", "%D A README.TXT"});
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(testing::ReadHostFile(Folder('C') / "GAME.EXE"), "MZ");
  EXPECT_FALSE(std::filesystem::exists(Folder('C') / "README.TXT"));
  // The D line names no drive and so deletes the copy on C, not the source on A.
  EXPECT_TRUE(std::filesystem::exists(Folder('A') / "README.TXT"));
}

}  // namespace
}  // namespace fi::actions
