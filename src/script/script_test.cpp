/*
 * Tests the script reader on two levels. Byte strings go straight through ParseScript and the
 * section helpers, while whole files go through LoadScript on a DOS layer. FileDos is that layer
 * for most load tests: it serves one file from memory, fails on request and records how it was
 * opened and closed. One test uses HostDos on a temporary folder instead, to cover the search by
 * current directory. A fatal error arrives as a fi::ProgramEnd exception with its report on
 * stderr, so those tests start the capture before the call and fetch the text after the catch.
 */
#include "script/script.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "dos/program_end.hpp"
#include "dos/test_support.hpp"
#include "host/dos.hpp"
#include "host/host_dos.hpp"

using fi::script::FindSection;
using fi::script::IsSectionTerminator;
using fi::script::LoadScript;
using fi::script::ParseScript;
using fi::script::Script;
using fi::script::SectionBody;

namespace {

// Round brackets matter here: in braces, n and c would be read as a list of characters.
std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

TEST(ParseScript, HeaderFieldsAndLinesAreCutToTheirMaxima) {
  // 100 characters in two letters: the cut at 80 must leave 60 T and 20 t, so keeping the wrong
  // end would show.
  const std::string title = Repeat('T', 60) + Repeat('t', 40);
  const std::string line = Repeat('L', 255) + Repeat('x', 45);
  // The directory name has 15 letters and keeps 12. NEXT after the overlong line shows that the 45
  // surplus characters are dropped and do not spill into a line of their own.
  const Script s = ParseScript(title + "\r\nABCDEFGHIJKLMNO\r\n" + line + "\r\nNEXT\r\n");
  EXPECT_EQ(s.productTitle, title.substr(0, 80));
  EXPECT_EQ(s.defaultDirName, "ABCDEFGHIJKL");
  ASSERT_EQ(s.lines.size(), 2u);
  EXPECT_EQ(s.lines[0], Repeat('L', 255));
  EXPECT_EQ(s.lines[1], "NEXT");
}

TEST(ParseScript, LineEndsAndFileEnd) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string title, dir;
    std::vector<std::string> lines;
  };
  // The Ctrl-Z literal is split before "B" because B is a hex digit and would otherwise be drawn
  // into the \x1A escape.
  const std::vector<Case> cases = {
      {"CR alone and CR LF both end a line", "T\rD\r\nA\rB\r\n", "T", "D", {"A", "B"}},
      // Only one LF after the CR is dropped; a second one starts the next line.
      {"LF after CR LF is a character", "T\r\nD\r\n\nX\r\n", "T", "D", {"\nX"}},
      {"LF-only file is one long first line",
       "GAME\nDIR\nGR:\n" + Repeat('z', 90),
       ("GAME\nDIR\nGR:\n" + Repeat('z', 90)).substr(0, 80),
       "",
       {}},
      {"Ctrl-Z ends the file",
       "T\r\nD\r\nDISK:\r\nA\x1A"
       "B\r\nEND:\r\n",
       "T",
       "D",
       {"DISK:", "A"}},
      {"Ctrl-Z at a line start", "T\r\nD\r\nX\r\n\x1A\r\nY\r\n", "T", "D", {"X"}},
      {"no final CR LF still delivers the last line", "T\r\nD\r\nLAST", "T", "D", {"LAST"}},
      {"empty lines are kept with their blanks", "T\r\nD\r\n\r\n  X  \r\n", "T", "D", {"", "  X  "}},
      {"fewer than two lines", "ONLY", "ONLY", "", {}},
      {"empty file", "", "", "", {}},
  };
  for (const auto& c : cases) {
    // The checks below do not stop the loop, so a failure needs the case's name to be traced back
    // to its row.
    SCOPED_TRACE(c.name);
    const Script s = ParseScript(c.bytes);
    EXPECT_EQ(s.productTitle, c.title);
    EXPECT_EQ(s.defaultDirName, c.dir);
    EXPECT_EQ(s.lines, c.lines);
  }
}

TEST(FindSection, WholeLineCaseSensitiveFirstMatch) {
  // Indices count from the first line after the two headers: disk: is 0, "DISK: " is 1, GR: is 2,
  // and the exact DISK: stands at 3 and again at 5.
  const Script s = ParseScript("T\r\nD\r\ndisk:\r\nDISK: \r\nGR:\r\nDISK:\r\n\xF8\r\nDISK:\r\n\xF8\r\n");
  EXPECT_EQ(FindSection(s, "DISK:"), 3u);  // the lower-case and the blank-padded labels are no labels
  EXPECT_EQ(FindSection(s, "GR:"), 2u);
  EXPECT_EQ(FindSection(s, "END:"), std::nullopt);
  // No line of this script is empty, and the final CR LF must not add one that an empty label
  // would match.
  EXPECT_EQ(FindSection(s, ""), std::nullopt);
}

TEST(SectionTerminator, OnlyTheSingleByte) {
  EXPECT_TRUE(IsSectionTerminator("\xF8"));
  EXPECT_FALSE(IsSectionTerminator("\xF8\xF8"));
  EXPECT_FALSE(IsSectionTerminator("\xF8 "));
  EXPECT_FALSE(IsSectionTerminator(" \xF8"));
  EXPECT_FALSE(IsSectionTerminator(""));
}

TEST(SectionBody, EndsAtTheTerminatorOrTheScript) {
  // The body starts after the label at index 0 and stops before the terminator at 3, so neither
  // F8h nor C belongs to it.
  const std::vector<std::string> lines = {"END:", "A", "B", "\xF8", "C"};
  EXPECT_EQ(SectionBody(lines, 0), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(SectionBody({"END:", "A"}, 0), std::vector<std::string>{"A"});
}

// Only the open, read and close of a file are served; a read error after a
// successful open cannot be produced on a real host folder.
class FileDos : public fi::host::Dos {
 public:
  // An error of 0 means that the call succeeds; any other value is handed back as the DOS error
  // number.
  explicit FileDos(std::string content, std::uint16_t openError = 0, std::uint16_t readError = 0)
      : content_(std::move(content)), openError_(openError), readError_(readError) {}

  std::string openedName;
  // Starts as a mode the tests do not expect, so a check for kRead passes only if Open really
  // received it.
  fi::host::OpenMode openedMode = fi::host::OpenMode::kReadWrite;
  // Counted, not just flagged, so that a missing close and a double close both show.
  int closes = 0;

  fi::host::DosResult<std::uint16_t> Open(const std::string& path, fi::host::OpenMode mode) override {
    openedName = path;
    openedMode = mode;
    if (openError_ != 0) return {0, openError_};
    return {5, 0};
  }
  fi::host::DosResult<std::uint32_t> Read(std::uint16_t handle, void* buffer, std::uint32_t count) override {
    EXPECT_EQ(handle, 5);
    // The first read succeeds and a later one fails, which puts the error in the middle of the
    // file. With empty content pos_ stays 0 and the error never comes.
    if (readError_ != 0 && pos_ > 0) return {0, readError_};
    // At most 3,000 bytes a call, so a short read does not mean the end of the file; only a count
    // of 0 does. pos_ never passes the content's size, so the subtraction cannot wrap.
    const std::size_t n = std::min<std::size_t>({count, content_.size() - pos_, 3000});
    std::memcpy(buffer, content_.data() + pos_, n);
    pos_ += n;
    return {static_cast<std::uint32_t>(n), 0};
  }
  std::uint16_t Close(std::uint16_t) override {
    ++closes;
    return 0;
  }

  [[nodiscard]] std::uint8_t CurrentDrive() const override { return 0; }
  void SelectDrive(std::uint8_t) override {}
  [[nodiscard]] fi::host::DosResult<std::string> CurrentDirectory(std::uint8_t) const override { return {}; }
  std::uint16_t ChangeDirectory(const std::string&) override { return 0; }
  std::uint16_t MakeDirectory(const std::string&) override { return 0; }
  std::uint16_t DeleteFile(const std::string&) override { return 0; }
  [[nodiscard]] fi::host::DiskFree FreeSpace(std::uint8_t) const override { return {}; }
  std::uint16_t FindFirst(const std::string&, std::uint8_t, fi::host::FindData&) override { return 18; }
  std::uint16_t FindNext(fi::host::FindData&) override { return 18; }
  fi::host::DosResult<std::uint16_t> Create(const std::string&, std::uint8_t) override {
    // The failure is recorded without leaving the function, so an error result is still returned
    // to the caller.
    ADD_FAILURE() << "INSTALL.CFG is only ever read";
    return {0, 5};
  }
  fi::host::DosResult<std::uint32_t> Write(std::uint16_t, const void*, std::uint32_t) override {
    ADD_FAILURE() << "INSTALL.CFG is only ever read";
    return {0, 5};
  }
  fi::host::DosResult<std::uint32_t> Seek(std::uint16_t, std::int32_t, fi::host::SeekOrigin) override {
    return {};
  }
  std::uint16_t SetFileDateTime(std::uint16_t, std::uint16_t, std::uint16_t) override { return 0; }
  fi::host::DosResult<std::uint32_t> GetFileDateTime(std::uint16_t) override { return {}; }
  fi::host::DosResult<std::uint16_t> AllocateMemory(std::uint16_t) override { return {0, 8}; }
  std::uint16_t FreeMemory(std::uint16_t) override { return 0; }
  std::uint8_t* MemoryAt(std::uint16_t) override { return nullptr; }
  [[nodiscard]] std::uint16_t PspSegment() const override { return 0; }
  [[nodiscard]] std::uint16_t MemoryTop() const override { return 0; }
  [[nodiscard]] std::string Environment(const std::string&) const override { return {}; }
  std::uint16_t Execute(const std::string&, const std::string&) override { return 2; }
  [[nodiscard]] std::uint16_t ExitWord() const override { return 0; }
  fi::host::CriticalErrorHandler SetCriticalErrorHandler(fi::host::CriticalErrorHandler) override {
    return {};
  }

 private:
  std::string content_;
  std::uint16_t openError_;
  std::uint16_t readError_;
  std::size_t pos_ = 0;
};

TEST(LoadScript, ReadsTheWholeFileInPiecesAndClosesIt) {
  std::string body = "SPIEL\r\nSPIEL\r\n";
  for (int i = 0; i < 400; ++i) body += "LINE " + std::to_string(i) + "\r\n";  // several reads
  FileDos dos(body);
  const auto script = LoadScript(dos);
  ASSERT_TRUE(script.has_value());
  EXPECT_EQ(dos.openedName, "INSTALL.CFG");
  EXPECT_EQ(dos.openedMode, fi::host::OpenMode::kRead);
  EXPECT_EQ(dos.closes, 1);
  ASSERT_EQ(script->lines.size(), 400u);
  EXPECT_EQ(script->lines[399], "LINE 399");
}

TEST(LoadScript, NotOpenedGivesNothing) {
  for (std::uint16_t error : {2, 3, 4, 5}) {
    FileDos dos("T\r\nD\r\n", error);
    EXPECT_EQ(LoadScript(dos), std::nullopt);
    // Without a handle from Open there is nothing to close.
    EXPECT_EQ(dos.closes, 0);
  }
}

// The real DOS layer on a temporary folder: the script is found in the
// current directory of the current drive, whatever case the host name has.
TEST(LoadScript, FromTheCurrentDosDirectory) {
  namespace fs = std::filesystem;
  const fs::path root = fi::dos::testing::MakeTempFolder("scriptui_load");
  fs::create_directories(root / "game");
  {
    // Binary mode keeps the CR, LF and Ctrl-Z bytes as written. The stream's block ends before the
    // load, which flushes and closes the file.
    std::ofstream out(root / "game" / "install.cfg", std::ios::binary);
    out << "Das Spiel\r\nSPIEL\r\nGR:\r\nVGA\r\n\xF8\r\n\x1A"
           "garbage";
  }
  fi::host::HostDosConfig config;
  config.drives.Add(0, root);
  config.currentDrive = 0;
  config.currentDirectories[0] = {"GAME"};
  fi::host::HostDos dos(config);
  const auto script = LoadScript(dos);
  ASSERT_TRUE(script.has_value());
  EXPECT_EQ(script->productTitle, "Das Spiel");
  EXPECT_EQ(script->defaultDirName, "SPIEL");
  // The terminator stays among the lines, since SectionBody needs it to find a section's end; the
  // bytes after Ctrl-Z are gone.
  EXPECT_EQ(script->lines, (std::vector<std::string>{"GR:", "VGA", "\xF8"}));

  dos.ChangeDirectory("\\");
  EXPECT_EQ(LoadScript(dos), std::nullopt);  // not in the root
  fs::remove_all(root);
}

TEST(LoadScript, TheLinesAreLoadedWithinTheHeap) {
  // Lines of 8 bytes and a node each: 4,095 fill the 65,520 bytes exactly.
  const auto lines = [](int n) {
    std::string body = "T\r\nD\r\n";
    // The number runs from 100 to 999 and starts over, so it keeps three digits and each line
    // stays at 5 + 3 = 8 characters.
    for (int i = 0; i < n; ++i) body += "ZEILE" + std::to_string(100 + i % 900) + "\r\n";
    return body;
  };
  FileDos fits(lines(4095));
  const auto script = LoadScript(fits);
  ASSERT_TRUE(script.has_value());
  // Taking the very last byte still counts as fitting. The two header lines cost nothing, or the
  // result could not be exactly 0.
  EXPECT_EQ(fi::script::HeapLeftBy(*script), 0u);

  FileDos tooMany(lines(4096));
  testing::internal::CaptureStderr();
  try {
    (void)LoadScript(tooMany);
    // Reached only if LoadScript returns instead of throwing.
    ADD_FAILURE() << "a heap that overflows must end the program";
  } catch (const fi::ProgramEnd& end) {
    EXPECT_EQ(end.exitCode, fi::script::kHeapOverflowError);
  }
  // The 4,096th script line, the file's line 4,098, is the one that does not fit.
  EXPECT_NE(
      testing::internal::GetCapturedStderr().find("Runtime error 203 reading INSTALL.CFG: heap overflow at "
                                                  "line 4098 "),
      std::string::npos);
  // The file is closed although the load ended in an exception.
  EXPECT_EQ(tooMany.closes, 1);

  // A line of a million characters keeps its first 255; the rest is never
  // held, so it costs what a line of 255 costs.
  FileDos endless("T\r\nD\r\n" + std::string(1'000'000, 'x') + "\r\nNEXT\r\n");
  const auto cut = LoadScript(endless);
  ASSERT_TRUE(cut.has_value());
  EXPECT_EQ(cut->lines, (std::vector<std::string>{std::string(255, 'x'), "NEXT"}));
  // The cut line costs 263 bytes and NEXT costs 12, which leaves 65,245.
  EXPECT_EQ(fi::script::HeapLeftBy(*cut), 65520u - (255 + 8) - (4 + 8));
}

TEST(LoadScript, ReadErrorEndsTheProgramWithItsNumber) {
  // The first read gives at most 3,000 of the 5,000 bytes, so the reader must come back for more
  // and then meets error 30. What was already read must not be returned as a script.
  FileDos dos(std::string(5000, 'x'), 0, 30);
  testing::internal::CaptureStderr();
  try {
    (void)LoadScript(dos);
    ADD_FAILURE() << "a read error must end the program";
  } catch (const fi::ProgramEnd& end) {
    EXPECT_EQ(end.exitCode, 30);
  }
  const std::string report = testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("30"), std::string::npos) << report;
  EXPECT_EQ(dos.closes, 1);
}

}  // namespace
