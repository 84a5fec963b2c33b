#include "dialogs/directory_search.hpp"

#include <gtest/gtest.h>

#include "dialogs/test_support.hpp"

namespace fi::dialogs {
namespace {

using console::MakeCell;
using testing::DialogTest;
using ui::testing::CellAt;
using ui::testing::TextAt;

class DirectorySearchTest : public DialogTest {
 protected:
  void Dirs(std::initializer_list<const char*> paths) {
    for (const char* p : paths) testing::fs::create_directories(Folder('C') / p);
  }
  std::string Search(char drive = 'C') { return FindParentDirectory(dos(), screen, drive); }
};

TEST_F(DirectorySearchTest, FirstValdorinInTableOrder) {
  struct Case {
    std::vector<const char*> dirs;
    const char* result;
  };
  const Case cases[] = {
      {{}, "\\VALDORIN"},
      {{"SPIELE/TOOLS", "DOS"}, "\\VALDORIN"},
      {{"VALDORIN"}, "\\VALDORIN"},
      {{"SPIELE/VALDORIN"}, "\\SPIELE\\VALDORIN"},
      {{"A/VALDORIN", "VALDORIN"}, "\\VALDORIN"},                 // the root first
      {{"B/VALDORIN", "A/VALDORIN"}, "\\A\\VALDORIN"},            // the directory DOS lists first
      {{"A/X/Y/VALDORIN", "A/VALDORIN"}, "\\A\\VALDORIN"},        // A's whole block before X's
      {{"A/X/Y/VALDORIN", "B/VALDORIN"}, "\\A\\X\\Y\\VALDORIN"},  // deep in A before B
      {{"VALDORIN.DIR", "VALDORI"}, "\\VALDORIN"},                // names compared exactly
      {{"a/b/valdorin"}, "\\A\\B\\VALDORIN"},                     // as DOS reports the names
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    testing::fs::remove_all(Folder('C'));
    testing::fs::create_directories(Folder('C'));
    for (const char* d : c.dirs) Dirs({d});
    EXPECT_EQ(Search(), c.result);
    EXPECT_EQ(screen.SavedScreens(), 0);
  }
}

TEST_F(DirectorySearchTest, FilesAndMissingDrivesDoNotCount) {
  testing::fs::create_directories(Folder('C') / "SUB");
  std::ofstream(Folder('C') / "VALDORIN") << "a file";
  std::ofstream(Folder('C') / "SUB" / "VALDORIN") << "a file";
  EXPECT_EQ(Search(), "\\VALDORIN");
  EXPECT_EQ(Search('Q'), "\\VALDORIN");
}

// What a DOS disk has and the host cannot show: hidden directories. They are
// put into the listing as DOS would keep them, so that the search's mask is
// what keeps them out.
class HiddenDirectoryDos : public testing::FreeSpaceDos {
 public:
  using FreeSpaceDos::FreeSpaceDos;
  std::uint16_t FindFirst(const std::string& pattern, std::uint8_t attributes,
                          host::FindData& data) override {
    patterns.push_back(pattern);
    masks.push_back(attributes);
    const std::uint16_t error = FreeSpaceDos::FindFirst(pattern, attributes, data);
    if (pattern != "C:\\*.*" || (attributes & host::kAttrHidden) == 0) return error;
    host::FindData hidden;
    hidden.name = "VALDORIN";
    hidden.attribute = host::kAttrDirectory | host::kAttrHidden;
    if (error != host::kOk) {
      data = hidden;
      return host::kOk;
    }
    data.pending.insert(data.pending.begin(), hidden);
    return error;
  }
  std::vector<std::string> patterns;
  std::vector<std::uint8_t> masks;
};

TEST_F(DirectorySearchTest, SearchesWithTheDirectoryMaskDepthFirst) {
  host::HostDosConfig config;
  config.drives.Add(2, Folder('C'));
  config.environment = {};
  HiddenDirectoryDos hidden(std::move(config));
  Dirs({"A/X", "B", "A/Y"});
  EXPECT_EQ(FindParentDirectory(hidden, screen, 'C'), "\\VALDORIN");
  const std::vector<std::string> expected = {"C:\\*.*", "C:\\A\\*.*", "C:\\A\\X\\*.*", "C:\\A\\Y\\*.*",
                                             "C:\\B\\*.*"};
  EXPECT_EQ(hidden.patterns, expected);
  for (auto mask : hidden.masks) EXPECT_EQ(mask, host::kAttrDirectory);
}

TEST_F(DirectorySearchTest, ProgressWindow) {
  Dirs({"SPIELE/ABENTEUR/VALDORIN/TEIL1/GRAFIK/HINTERGR/EBENE2"});
  EXPECT_EQ(Search(), "\\SPIELE\\ABENTEUR\\VALDORIN");
  // The panel is gone and the screen under it restored.
  EXPECT_EQ(CellAt(page(), 15, 9), MakeCell(' ', 0x07));

  // The search reads no keys, so its window is looked at from inside: the
  // window FindParentDirectory opens, then a scan of the root entry.
  const console::Page under = page();
  DirectoryTable table;
  table.entries.push_back({-1, "SPIELE"});
  screen.OpenPanel(15, 9, 64, 13, ui::kGreen, "Durchsuche Verzeichnisse");
  ScanSubdirectories(dos(), screen, table, "C:\\*.*", 0);
  EXPECT_EQ(table.entries.size(), 7u);
  EXPECT_EQ(table.FullPath(6), "\\SPIELE\\ABENTEUR\\VALDORIN\\TEIL1\\GRAFIK\\HINTERGR\\EBENE2");
  // The last directory read, "\..." and a tail from a "\", yellow on green
  // at interior column 2 of row 2, 47 cells; the frame stays whole.
  EXPECT_EQ(TextAt(page(), 11, 17, 63),
            "\\...\\VALDORIN\\TEIL1\\GRAFIK\\HINTERGR\\EBENE2" + std::string(5, ' '));
  EXPECT_EQ(ui::testing::AttrAt(page(), 17, 11), 0x2E);
  EXPECT_EQ(CellAt(page(), 64, 11), MakeCell(0xB3, 0x2E));
  EXPECT_EQ(CellAt(page(), 16, 12), MakeCell(' ', 0x2F));
  screen.ClosePanel();
  EXPECT_EQ(page(), under);
}

TEST_F(DirectorySearchTest, PatternsBeyondDosLengthAreNotSearched) {
  // 30 levels of 8-character names: deeper than a 255-character pattern.
  std::string path;
  for (int level = 0; level < 30; ++level)
    path += (level ? "/" : "") + std::string("ABCDEFG") + static_cast<char>('A' + level % 26);
  Dirs({path.c_str()});
  host::HostDosConfig config;
  config.drives.Add(2, Folder('C'));
  config.environment = {};
  HiddenDirectoryDos recording(std::move(config));
  EXPECT_EQ(FindParentDirectory(recording, screen, 'C'), "\\VALDORIN");
  ASSERT_FALSE(recording.patterns.empty());
  for (const auto& p : recording.patterns) EXPECT_LE(p.size(), kPatternMax);
  // Every level whose pattern fits was read: 3 + 9 × k + 3 characters.
  EXPECT_EQ(recording.patterns.size(), 28u);
}

}  // namespace
}  // namespace fi::dialogs

namespace fi::dialogs {
namespace {

TEST_F(DirectorySearchTest, TreesBeyondTheOldTableAreReadWhole) {
  // 64 directories of 64 each: 4,160 in all (a flat listing of that many
  // makes every lookup on the host slow).
  for (int i = 0; i < 64; ++i) {
    for (int j = 0; j < 64; ++j) {
      testing::fs::create_directories(Folder('C') / ("D" + std::to_string(i)) / ("E" + std::to_string(j)));
    }
  }
  Dirs({"ZZZ/VALDORIN"});
  EXPECT_EQ(Search(), "\\ZZZ\\VALDORIN");
}

}  // namespace
}  // namespace fi::dialogs
