/*
 * Checks the snapshot text from both sides: the exact layout that rendering gives, and what
 * parsing recovers from it. SamplePage supplies the page for each test, with its unusual cells
 * placed where a slip in row, column or glyph handling shows. Damaged texts are made by cutting or
 * altering a good rendering, and the last test goes through a real file.
 */
#include "console/snapshot.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "dos/cp437.hpp"
#include "dos/test_support.hpp"

using namespace fi::console;
using namespace fi::literals;

namespace {

// A page of light grey blanks with a 15-cell title in row 0, one 00h cell in the last column of
// the last row and one control code in row 3, column 2.
Page SamplePage() {
  Page page;
  page.fill(MakeCell(' ', 0x07));
  const std::string title = "╔═ Übersicht ═╗"_cp;
  for (std::size_t i = 0; i < title.size(); ++i) {
    // Through uint8_t first, because title bytes above 7Fh may be negative as char.
    page[i] = MakeCell(static_cast<std::uint8_t>(title[i]), 0x1F);
  }
  page[24 * kColumns + 79] = MakeCell(0x00, 0x9E);  // 00h shows as a blank
  page[3 * kColumns + 2] = MakeCell(0x18, 0x70);    // a control code shows its glyph
  return page;
}

TEST(Snapshot, RendersTheDocumentedLayout) {
  const std::string text = RenderSnapshot(SamplePage(), Cursor{12, 7}, 3, "key");
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "=== snapshot 3: key");
  std::getline(in, line);
  EXPECT_EQ(line, "╔═ Übersicht ═╗" + std::string(65, ' '));
  // Reads on to row 24, whose last cell is the 00h one, so the row must still be 80 blanks.
  for (int r = 1; r < 25; ++r) std::getline(in, line);
  EXPECT_EQ(line, std::string(80, ' '));
  std::getline(in, line);
  EXPECT_EQ(line, "--- attributes");
  std::getline(in, line);
  std::string first;
  for (int c = 0; c < 15; ++c) first += "1F";
  for (int c = 15; c < 80; ++c) first += "07";
  EXPECT_EQ(line, first);
  for (int r = 1; r < 25; ++r) std::getline(in, line);
  // Two digits per cell: offset 156 is column 78, a plain 07, followed by the 9E of column 79.
  EXPECT_EQ(line.substr(156), "079E");
  std::getline(in, line);
  EXPECT_EQ(line, "--- cursor 12 7");
  // Nothing may follow the cursor line, since records are joined without a separator.
  EXPECT_FALSE(std::getline(in, line));
}

TEST(Snapshot, ParsesWhatWasRendered) {
  const Page page = SamplePage();
  const std::string text = RenderSnapshot(page, Cursor{0, 0}, 1, "key") +
                           RenderSnapshot(page, Cursor{79, 24}, 2, ExitSnapshotLabel(255)) +
                           RenderSnapshot(page, Cursor{5, 6}, 3, ExitSnapshotLabel(3));
  const SnapshotParse parsed = ParseSnapshots(text);
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  ASSERT_EQ(parsed.snapshots.size(), 3u);
  const Snapshot& last = parsed.snapshots[2];
  EXPECT_EQ(parsed.snapshots[0].label, "key");
  EXPECT_EQ(parsed.snapshots[1].label, "exit 255");
  EXPECT_EQ(parsed.snapshots[1].ExitCode(), 255);
  EXPECT_EQ(last.label, "keys exhausted");
  EXPECT_EQ(last.ExitCode(), std::nullopt);
  EXPECT_EQ(last.number, 3);
  EXPECT_EQ(last.cursor.column, 5);
  EXPECT_EQ(last.cursor.row, 6);
  EXPECT_EQ(last.Text(0), "╔═ Übersicht ═╗" + std::string(65, ' '));
  EXPECT_EQ(last.Cp437Text(0).substr(0, 15), "╔═ Übersicht ═╗"_cp.str());
  // 18h was written as an arrow glyph and must come back as the control code.
  EXPECT_EQ(last.Cp437Text(3)[2], '\x18');
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      ASSERT_EQ(last.Attribute(c, r), CellAttr(page[CellIndex(c, r)])) << c << "," << r;
    }
  }
}

TEST(Snapshot, RejectsDamagedFilesNamingTheLine) {
  const std::string good = RenderSnapshot(SamplePage(), Cursor{1, 2}, 1, "key");
  struct Case {
    const char* what;
    std::string text;
    const char* words;
  };
  std::string shortRow = good;
  // The inner find ends the header line, the outer one row 0. The character removed is a one-byte
  // blank, so the row stays valid UTF-8 with 79 characters.
  shortRow.erase(shortRow.find('\n', shortRow.find('\n') + 1) - 1, 1);  // row 0 loses a blank
  std::string badHex = good;
  // The marker and its newline are 15 characters long, so this hits the first attribute digit and
  // leaves the row length right.
  badHex[badHex.find("--- attributes\n") + 15] = 'x';
  std::size_t tenRows = 0;
  // Steps past the header and ten rows, so the cut text ends where row 10 should begin.
  for (int i = 0; i < 11; ++i) tenRows = good.find('\n', tenRows) + 1;
  const Case cases[] = {
      {"no header", "hello\n", "expected \"=== snapshot"},
      {"short row", shortRow, "80 characters"},
      {"bad hex", badHex, "hex"},
      {"cut off", good.substr(0, tenRows), "ends inside"},
      {"no cursor", good.substr(0, good.find("--- cursor")), "--- cursor"},
  };
  for (const auto& c : cases) {
    const SnapshotParse parsed = ParseSnapshots(c.text);
    EXPECT_FALSE(parsed.ok()) << c.what;
    EXPECT_NE(parsed.error.find(c.words), std::string::npos) << c.what << ": " << parsed.error;
    // A damaged text must be reported with its line number first.
    EXPECT_EQ(parsed.error.rfind("line ", 0), 0u) << parsed.error;
  }
}

TEST(Snapshot, FileNumbersAndAppends) {
  const std::string path = (fi::dos::testing::MakeTempFolder("snapshot") / "snapshots.txt").string();
  {
    // The inner scope closes the file before it is read back.
    SnapshotFile file;
    ASSERT_TRUE(file.Open(path));
    file.Write(SamplePage(), Cursor{}, "key");
    file.Write(SamplePage(), Cursor{}, ExitSnapshotLabel(0));
  }
  const SnapshotParse parsed = ReadSnapshotFile(path);
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  ASSERT_EQ(parsed.snapshots.size(), 2u);
  EXPECT_EQ(parsed.snapshots[1].number, 2);
  EXPECT_EQ(parsed.snapshots[1].label, "exit 0");
  std::remove(path.c_str());
}

}  // namespace
