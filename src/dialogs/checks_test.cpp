/*
 * Runs the disk and memory checks against small scripts and set figures for free space and memory.
 * A test fills the two sections, queues the keys the boxes will read and calls the check through
 * Run, which gives no value when the check returns and the exit code when it ends the run. The
 * pages recorded at each key read then show what the user saw, so a missing page also proves that
 * no box was opened.
 */
#include "dialogs/checks.hpp"

#include <gtest/gtest.h>

#include "dialogs/test_support.hpp"

namespace fi::dialogs {
namespace {

using namespace fi::literals;
using testing::DialogTest;
using testing::MakeScript;
using ui::testing::TextAt;

class ChecksTest : public DialogTest {
 protected:
  // Replaces the whole script. Both sections are written even when a body is empty, so an empty
  // body means a section without requirements, not a missing section; the "°" line closes each
  // one.
  void UseSections(const std::vector<std::string>& dfree, const std::vector<std::string>& mfree) {
    std::vector<std::string> lines{"DFREE:"};
    lines.insert(lines.end(), dfree.begin(), dfree.end());
    lines.emplace_back("°");
    lines.emplace_back("MFREE:");
    lines.insert(lines.end(), mfree.begin(), mfree.end());
    lines.emplace_back("°");
    run.script = MakeScript(lines);
  }
  // The text lines of the box on a page, trimmed.
  static std::vector<std::string> BoxLines(const console::Page& shown) {
    std::vector<std::string> lines;
    for (int row = 0; row < 24; ++row) {
      std::string text = TextAt(shown, row);
      // Blanks and the CP437 frame characters are trimmed from both ends, so rows holding only
      // frame or empty text come out as npos and are skipped. Blank lines of a message therefore
      // never appear in the expected lists.
      const auto first = text.find_first_not_of(" \xB3\xDA\xC4\xBF\xC0\xD9");
      const auto last = text.find_last_not_of(" \xB3\xDA\xC4\xBF\xC0\xD9");
      // The text lines and the button row; the buttons' lower shadow row ends the box.
      if (first == std::string::npos) continue;
      // The cast matters where char is signed: 0xDF would otherwise be negative and never match.
      if (static_cast<unsigned char>(text[first]) == 0xDF) break;
      lines.push_back(text.substr(first, last - first + 1));
    }
    return lines;
  }
};

TEST_F(ChecksTest, FreeDiskSpace) {
  dos().freeBytes = 123456;
  // The figure is built from whole clusters, as DOS reports it. 123456 is no multiple of 512, so
  // the expected value cannot be 123456 itself.
  const std::int32_t expected = static_cast<std::int32_t>(host::DiskFreeFromBytes(123456).sectorsPerCluster) *
                                static_cast<std::int32_t>(host::DiskFreeFromBytes(123456).freeClusters) * 512;
  EXPECT_EQ(FreeDiskSpace(dos(), 'C'), expected);
  dos().freeBytes.reset();
  EXPECT_EQ(FreeDiskSpace(dos(), 'Q'), 0);  // a drive DOS does not know has no room
  EXPECT_GT(FreeDiskSpace(dos(), 'C'), 0);  // the host folder's real figure
}

TEST_F(ChecksTest, DiskSpaceMustExceedTheRequirement) {
  dos().freeBytes = 1 << 20;
  // Read back instead of assumed, so that the cases below sit exactly at the limit whatever the
  // cluster rounding did.
  const std::int32_t free = FreeDiskSpace(dos(), 'C');
  run.targetDrive = 'C';
  run.selection[script::GR] = 1;
  struct Case {
    std::vector<std::string> body;
    bool passes;
  };
  // With GR at 1, "G1" lines count, "G0" lines do not and "!G0" lines do. So "G0 -100" leaves the
  // sum at free, which fails, while "!G0 -100" lowers it to free - 100, which passes. The three
  // large lines add up to 2147483647, far above the 1 MiB available.
  const Case cases[] = {
      {{}, true},
      {{"A " + std::to_string(free - 1)}, true},
      {{"A " + std::to_string(free)}, false},  // equality is not enough
      {{"G1 " + std::to_string(free), "G0 -100"}, false},
      {{"G1 " + std::to_string(free), "!G0 -100"}, true},
      {{"A 2147483647", "A 2147483647", "A -2147483647"}, false},  // no wrap round in the sum
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body.empty() ? "(empty)" : c.body.front());
    UseSections(c.body, {});
    if (!c.passes) Keys("<Enter>");  // closes the box
    // Starts as the wrong answer, so the test fails if the check never sets it.
    bool passes = !c.passes;
    ASSERT_EQ(Run([&] { passes = CheckDiskSpace(context()); }), std::nullopt);
    EXPECT_EQ(passes, c.passes);
  }
}

TEST_F(ChecksTest, TooLittleSpaceBox) {
  dos().freeBytes = 4096;
  run.targetDrive = 'D';
  UseSections({"A 5000"}, {});
  Keys("<Enter>");
  bool passes = true;
  ASSERT_EQ(Run([&] { passes = CheckDiskSpace(context()); }), std::nullopt);
  EXPECT_FALSE(passes);
  // The page as it stood when the box waited for its first key. The numbers are 9 wide, so 5000
  // has five blanks of padding after the label's own.
  const auto lines = BoxLines(AtKey(0));
  const std::vector<std::string> expected = {"Nicht genügent freier Speicherplatz"_cp,
                                             "auf Laufwerk D:", "Benötigt :      5000 Bytes"_cp,
                                             "Vorhanden:      4096 Bytes", "ZURÜCK ▄"_cp};
  EXPECT_EQ(lines, expected);
  EXPECT_TRUE(testing::PageShows(AtKey(0), " ZURÜCK "_cp.view()));
}

TEST_F(ChecksTest, BadSectionsEndTheRun) {
  // A trailing blank, a value that is no number and a lower-case letter each make the section bad.
  for (const auto& body : std::vector<std::vector<std::string>>{{"A 5 "}, {"G0 x"}, {"a 5"}}) {
    UseSections(body, {});
    Keys("<Enter>");
    EXPECT_EQ(Run([&] { CheckDiskSpace(context()); }), kExitError);
    EXPECT_TRUE(testing::PageShows(backend.shownAtKey.back(), "Fehlerhafte Installationsdatei"));
  }
  // A script without any DFREE: section counts as bad too, unlike an empty one.
  run.script = MakeScript({"MFREE:", "°"});
  Keys("<Enter>");
  EXPECT_EQ(Run([&] { CheckDiskSpace(context()); }), kExitError);
  Keys("<Enter>");
  UseSections({}, {"A 2147483648"});  // beyond 32 bits
  EXPECT_EQ(Run([&] { CheckMemory(context()); }), kExitError);
}

TEST_F(ChecksTest, MemoryEqualIsEnough) {
  run.figures.freeMemory = 512 * 1024;
  // 512 KB is exactly the free memory; the G5 line is not selected and adds nothing.
  UseSections({}, {"A 512", "G5 100000"});
  EXPECT_EQ(Run([&] { CheckMemory(context()); }), std::nullopt);
  // No key was read, so no warning appeared.
  EXPECT_TRUE(backend.shownAtKey.empty());
  UseSections({}, {});
  EXPECT_EQ(Run([&] { CheckMemory(context()); }), std::nullopt);
  // A requirement whose bytes pass 32 bits is still too much, not negative.
  UseSections({}, {"A 2097152"});
  // 2097152 KB is 2147483648 bytes, one more than a signed 32-bit number holds, so the warning
  // must come up and JA is chosen.
  Keys("<Left><Enter>");
  EXPECT_EQ(Run([&] { CheckMemory(context()); }), std::nullopt);
  EXPECT_TRUE(testing::PageShows(AtKey(0), "2147483648 Bytes"));
}

TEST_F(ChecksTest, MemoryWarningJaGoesOnNeinEnds) {
  run.figures.freeMemory = 500000;
  // 512 KB is 524288 bytes, just above the 500000 free.
  UseSections({}, {"A 512"});
  Keys("<Left><Enter>");  // NEIN is preselected; Left moves to JA
  EXPECT_EQ(Run([&] { CheckMemory(context()); }), std::nullopt);
  // Every element a converted literal: clang 14 crashes on a list that mixes
  // them with plain string literals.
  const std::vector<std::string> warning = {"WARNUNG:"_cp,
                                            "Es steht nicht genügent freier"_cp,
                                            "Hauptspeicher zur Verfügung"_cp,
                                            "Benötigt:    524288 Bytes"_cp,
                                            "Vorhanden:   500000 Bytes"_cp,
                                            "Trotzdem weiter?"_cp,
                                            "JA   ▄    NEIN  ▄"_cp};
  EXPECT_EQ(BoxLines(AtKey(0)), warning);

  // An answered run goes on or ends without a key of the test.
  run.answers.confirmLowMemory = true;
  // No keys are queued here: the answer itself supplies Left and Enter.
  EXPECT_EQ(Run([&] { CheckMemory(context()); }), std::nullopt);
  run.answers.confirmLowMemory = false;
  // The answer's own Enter takes NEIN, so this one is left for the box that follows.
  Keys("<Enter>");  // the advice box
  EXPECT_EQ(Run([&] { CheckMemory(context()); }), kExitError);
  run.answers.confirmLowMemory.reset();

  // Cleared so that the page count below covers this run alone.
  backend.shownAtKey.clear();
  // The first Enter takes the preselected NEIN, the second closes the advice.
  Keys("<Enter><Enter>");
  EXPECT_EQ(Run([&] { CheckMemory(context()); }), kExitError);
  EXPECT_EQ(shutdown.endedWith, kExitError);
  ASSERT_EQ(backend.shownAtKey.size(), 2u);
  const auto& advice = AtKey(1);
  EXPECT_TRUE(testing::PageShows(advice, "So können Sie Ihren freien Speicher erweitern!"_cp.view()));
  // The three advice lines are padded to 59 characters, so they line up.
  for (const std::string& line : {"■ Benutzen Sie, wenn möglich einen EMS-Treiber             "_cp.str(),
                                  "■ Entfernen Sie nicht benutzte Treiber aus Ihrer CONFIG.SYS"_cp.str(),
                                  "■ Reduzieren Sie die Werte für FILES und BUFFERS           "_cp.str()}) {
    // size() counts bytes, which equals characters because the text is already in CP437.
    EXPECT_EQ(line.size(), 59u);
    EXPECT_TRUE(testing::PageShows(advice, line)) << line;
  }
}

}  // namespace
}  // namespace fi::dialogs
