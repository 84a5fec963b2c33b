// The installer in a real terminal (tmux): what the pane shows, what the
// terminal is left in, and the exit codes.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/run.hpp"
#include "support/tmux.hpp"

using namespace fi::e2e;

namespace {

// Only the program's path is quoted. The arguments go in as written, so one string can hold
// several options.
std::string Installer(const std::string& args) { return ShellQuote(FI_INSTALLER) + " " + args; }

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper function it
// would leave only the helper and the test would go on.
#define REQUIRE_TMUX() \
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed"

// infocmp ends with 0 only if it finds a terminfo entry for the name.
bool TerminfoHas(const std::string& term) {
  return std::system(("infocmp " + ShellQuote(term) + " >/dev/null 2>&1").c_str()) == 0;
}

// The first cell of the first row that shows text.
const PaneCell* CellOf(const std::vector<std::vector<PaneCell>>& pane, const std::string& text) {
  for (const auto& row : pane) {
    std::string line;
    // Byte offset at which each cell starts in the line. Frame characters take three bytes, so an
    // offset is not a column: in "║ VGA" the text is found at byte 4, but its first cell is number
    // 2. The pointer returned leads into the caller's pane and is good only as long as that is
    // unchanged.
    std::vector<std::size_t> startOf;
    for (const auto& cell : row) {
      startOf.push_back(line.size());
      line += cell.glyph;
    }
    const auto at = line.find(text);
    if (at == std::string::npos) continue;
    for (std::size_t i = 0; i < startOf.size(); ++i) {
      if (startOf[i] == at) return &row[i];
    }
  }
  return nullptr;
}

// Leaves the glyph out, so comparing two descriptions compares only the look, and a failed check
// prints it in words such as "fg 4 bg 7".
std::string Describe(const PaneCell& c) {
  return "fg " + std::to_string(c.foreground) + " bg " + std::to_string(c.background) +
         (c.bold ? " bold" : "") + (c.reverse ? " reverse" : "") + (c.blink ? " blink" : "");
}

// Bold or blink alone does not count as set apart; a colour or reverse video has to differ.
bool SetApart(const PaneCell& a, const PaneCell& b) {
  return a.foreground != b.foreground || a.background != b.background || a.reverse != b.reverse;
}

}  // namespace

// Runs the installer once for each terminal type on a menu with two entries, then checks the
// chosen entry against the other one, and the two buttons of the cancel question against each
// other. A type without a terminfo entry is passed over with a note instead of failing the test.
TEST(Terminal, EveryTerminalTypeSetsTheHighlightApart) {
  REQUIRE_TMUX();
  // What the type can show: bright colours with numbers of their own, eight colours with bold for
  // the bright ones, or no colours, where reverse video marks the choice.
  enum class Shown { kSixteen, kEight, kReverse };
  struct Case {
    const char* term;
    Shown shown;
  };
  const Case cases[] = {
      {"xterm-256color", Shown::kSixteen}, {"screen-256color", Shown::kSixteen},
      {"xterm-16color", Shown::kSixteen},  {"xterm", Shown::kEight},
      {"screen", Shown::kEight},           {"linux", Shown::kEight},
      {"xterm-88color", Shown::kSixteen},  {"vt100", Shown::kReverse},
  };
  // Terminal colour numbers of what the menu shows: the chosen entry blue on
  // light grey, the others yellow on magenta.
  constexpr int kBlue = 4, kLightGrey = 7, kBrown = 3, kYellow = 11, kMagenta = 5;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term);
    if (!TerminfoHas(c.term)) {
      std::cout << "[ SKIPPED  ] " << c.term
                << ": no terminfo entry here (scripts/setup.sh installs ncurses-term)\n";
      continue;
    }
    const auto dir = TempFolder(std::string("terminal-colours-") + c.term);
    std::filesystem::create_directories(dir / "c");  // a --drive folder must exist
    WriteDosText(dir / "INSTALL.CFG", "Spiel\nSPIEL\nGR:\nGrafik\nVGA\n~\nEGA\n~\n°\n");
    // The assignment before the command replaces the pane's own TERM for the installer alone. The
    // drive folder c is relative to dir, where the pane starts.
    TmuxSession tmux(dir, std::string("TERM=") + c.term + " " + Installer("--no-delay --drive C=c"));
    ASSERT_TRUE(tmux.WaitFor("Hilfe")) << tmux.Capture();
    auto pane = tmux.CaptureCells();
    const PaneCell* chosen = CellOf(pane, "VGA");
    const PaneCell* other = CellOf(pane, "EGA");
    // Either pointer is null if its text is not on the pane, so this has to stop the test before
    // they are followed.
    ASSERT_TRUE(chosen != nullptr && other != nullptr) << tmux.Capture();
    EXPECT_TRUE(SetApart(*chosen, *other)) << Describe(*chosen) << " against " << Describe(*other);
    switch (c.shown) {
      case Shown::kSixteen:
        EXPECT_EQ(Describe(*chosen), Describe(PaneCell{"", kBlue, kLightGrey}));
        EXPECT_EQ(Describe(*other), Describe(PaneCell{"", kYellow, kMagenta}));
        break;
      case Shown::kEight:
        // Yellow is brown in bold, as the Linux console shows it.
        EXPECT_EQ(Describe(*chosen), Describe(PaneCell{"", kBlue, kLightGrey}));
        EXPECT_EQ(Describe(*other), Describe(PaneCell{"", kBrown, kMagenta, true}));
        break;
      case Shown::kReverse:
        // Both cells keep the terminal's own colours: the chosen entry is in reverse, the other
        // one in bold.
        EXPECT_EQ(Describe(*chosen), Describe(PaneCell{"", -1, -1, false, true}));
        EXPECT_EQ(Describe(*other), Describe(PaneCell{"", -1, -1, true}));
        break;
    }
    // The cancel question: its default button NEIN against JA.
    tmux.Send("Escape");
    ASSERT_TRUE(tmux.WaitFor("NEIN")) << tmux.Capture();
    // The new capture replaces the cells that chosen and other point to, so neither may be used
    // from here on.
    pane = tmux.CaptureCells();
    const PaneCell* no = CellOf(pane, "NEIN");
    const PaneCell* yes = CellOf(pane, "JA");
    ASSERT_TRUE(no != nullptr && yes != nullptr) << tmux.Capture();
    EXPECT_TRUE(SetApart(*no, *yes)) << Describe(*no) << " against " << Describe(*yes);
    if (c.shown == Shown::kReverse) {
      EXPECT_TRUE(no->reverse && !yes->reverse);
    }
    tmux.Send("Escape");
  }
}

TEST(Terminal, ATerminalTypeThatCannotDrawTheScreenIsRefusedBeforeDrawing) {
  REQUIRE_TMUX();
  struct Case {
    const char* what;
    // A piece of shell text and not just a value, because the last case has to remove TERM, which
    // an assignment cannot do.
    std::string environment;  // put before the command
    const char* message;
  };
  const Case cases[] = {
      {"dumb", "TERM=dumb", "cannot use the terminal type dumb: it cannot move the cursor"},
      {"vt52", "TERM=vt52", "cannot use the terminal type vt52: it shows neither colours nor reverse video"},
      {"unknown", "TERM=no-such-terminal",
       "cannot use the terminal type no-such-terminal: it has no terminfo entry"},
      {"unset", "env -u TERM", "TERM is not set"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto dir = TempFolder(std::string("terminal-type-") + c.what);
    std::filesystem::create_directories(dir / "c");  // a --drive folder must exist
    WriteDosText(dir / "INSTALL.CFG", "Spiel\nSPIEL\nGR:\nGrafik\nVGA\n~\n°\n");
    // Only the installer's error output goes to the file. Its status is kept in s because stty
    // would overwrite $?, and (exit $s) sets it again for the exit line that WaitExit reads.
    TmuxSession tmux(dir, c.environment + " " + Installer("--drive C=c") +
                              " 2> err.txt; s=$?; stty -a > stty.txt; (exit $s)");
    // This wait also makes the files complete: the exit line is printed only after err.txt and
    // stty.txt are written.
    EXPECT_EQ(tmux.WaitExit(), 1) << tmux.Capture();
    const std::string err = ReadFile(dir / "err.txt");
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    // Nothing was drawn and the terminal is as it was: no alternate screen, echo and line editing on.
    EXPECT_EQ(tmux.Capture().find("Spiel"), std::string::npos) << tmux.Capture();
    EXPECT_EQ(ReadFile(dir / "err.txt").find('\x1b'), std::string::npos);
    const std::string stty = ReadFile(dir / "stty.txt");
    // stty shows a setting that is off with a minus, as in -echo, so the blank in front lets only
    // the switched-on form match.
    EXPECT_NE(stty.find(" echo "), std::string::npos) << stty;
    EXPECT_NE(stty.find(" icanon "), std::string::npos) << stty;
  }
}

TEST(Terminal, RefusesAPaneSmallerThan80x25) {
  REQUIRE_TMUX();
  const auto dir = TempFolder("terminal-small");
  std::filesystem::create_directories(dir / "c");  // a --drive folder must exist
  // The pane is too small in both directions, 70 columns for 80 and 20 rows for 25.
  TmuxSession tmux(dir, Installer("--drive C=c"), 70, 20);
  EXPECT_EQ(tmux.WaitExit(), 1);
  // A missing script ends with 1 too, and none is written here, so the 80 on the pane is what
  // points to the size as the reason.
  EXPECT_NE(tmux.Capture().find("80"), std::string::npos) << tmux.Capture();
}

TEST(Terminal, CtrlCEndsWith255AndLeavesAUsableTerminal) {
  REQUIRE_TMUX();
  const auto dir = TempFolder("terminal-ctrl-c");
  std::filesystem::create_directories(dir / "c");  // a --drive folder must exist
  WriteDosText(dir / "INSTALL.CFG", "Spiel\nSPIEL\nGR:\nGrafik\nVGA\n~\n°\n");
  // The word x brings up the information box, which holds the program at a key read.
  TmuxSession tmux(dir, Installer("--drive C=c x") + "; s=$?; stty -a > stty.txt; (exit $s)");
  // Ctrl-C must not be sent before the box is up, or it could reach the program while it is still
  // starting.
  ASSERT_TRUE(tmux.WaitFor("Version 1.0")) << tmux.Capture();
  tmux.Send("C-c");
  EXPECT_EQ(tmux.WaitExit(), 255);
  const std::string stty = ReadFile(dir / "stty.txt");
  // Echo and line editing are back on.
  EXPECT_NE(stty.find(" echo "), std::string::npos) << stty;
  EXPECT_NE(stty.find(" icanon "), std::string::npos) << stty;
  // The blank at the end keeps other settings that begin the same way, such as -echonl, from
  // matching.
  EXPECT_EQ(stty.find("-echo "), std::string::npos) << stty;
}

TEST(Terminal, EveryEndGivesBackAUsableTerminal) {
  REQUIRE_TMUX();
  struct Case {
    const char* what;
    std::string keys;  // tmux key names, one per key
    int exitCode;
  };
  // In the first case Escape opens the cancel question with NEIN chosen, Left goes to JA and Enter
  // confirms, which ends with 2. In the second, the first Enter leaves the only menu and the next
  // one closes the error box.
  const Case cases[] = {
      {"cancel", "Escape Left Enter", 2},
      {"malformed script", "Enter Enter", 1},
  };
  for (const auto& c : cases) {
    const auto dir = TempFolder(std::string("terminal-ends-") + (c.exitCode == 2 ? "cancel" : "malformed"));
    std::filesystem::create_directories(dir / "c");  // a --drive folder must exist
    // The second menu is missing: Return on the first ends with the malformed-script box.
    WriteDosText(dir / "INSTALL.CFG", "Spiel\nSPIEL\nGR:\nGrafik\nVGA\n~\n°\n");
    TmuxSession tmux(dir, Installer("--no-delay --drive C=c") + "; s=$?; stty -a > stty.txt; (exit $s)");
    ASSERT_TRUE(tmux.WaitFor("Hilfe")) << c.what << tmux.Capture();
    std::size_t start = 0;
    // Send quotes its argument as a single key, so the names are sent one at a time. "Escape Left
    // Enter" is cut at the blanks 6 and 11, and the last name runs to the end of the string.
    while (start < c.keys.size()) {
      const auto end = c.keys.find(' ', start);
      tmux.Send(c.keys.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    EXPECT_EQ(tmux.WaitExit(), c.exitCode) << c.what << tmux.Capture();
    const std::string stty = ReadFile(dir / "stty.txt");
    EXPECT_NE(stty.find(" echo "), std::string::npos) << c.what << stty;
    EXPECT_NE(stty.find(" icanon "), std::string::npos) << c.what << stty;
  }
}

// The installer is started in disk1, which serves as drive A, while drive C is the folder c beside
// it. The program on the script's E line waits for an answer and writes it to a file, which proves
// that it had the keyboard.
TEST(Terminal, AProgramOfAnELineGetsTheTerminalAndTheScreenComesBack) {
  REQUIRE_TMUX();
  const auto dir = TempFolder("terminal-program");
  const auto disk = dir / "disk1";
  std::filesystem::create_directories(disk);
  std::filesystem::create_directories(dir / "c");
  std::string script = "Programmprobe\nPROBE\n";
  script += OneEntryMenus();
  script +=
      "DFREE:\nA 0\n°\nMFREE:\nA 0\n°\nDISK:\n"
      "%E A @echo Hallo vom Programm; read antwort; echo $antwort > ANTWORT.TXT\n°\n"
      "END:\nZurück im Installationsprogramm\n°\n";
  WriteDosText(disk / "INSTALL.CFG", script);
  // The command on the E line uses read and $antwort, which are sh syntax, so COMSPEC names that
  // shell.
  TmuxSession tmux(disk, "COMSPEC=/bin/sh " + Installer("--no-delay --drive A=. --drive C=../c"));
  ASSERT_TRUE(tmux.WaitFor("F1 Hilfe")) << tmux.Capture();
  // Eight Returns, as in kToInstallation: six menus, the path dialog and the summary. They are
  // sent without waiting for each screen.
  for (int i = 0; i < 8; ++i) tmux.Send("Enter");
  // The program draws on a plain terminal and reads its own input.
  ASSERT_TRUE(tmux.WaitFor("Hallo vom Programm")) << tmux.Capture();
  // The installer's title must be gone while the program has the terminal.
  EXPECT_EQ(tmux.Capture().find("Programmprobe"), std::string::npos);
  // Typed as letters; the Return after it needs a call of its own, since literal text would spell
  // out the word Enter.
  tmux.Send("weiter", true);
  tmux.Send("Enter");
  // Then the installer's screen is back, with the progress panel under the box.
  ASSERT_TRUE(tmux.WaitFor("Zurück im Installationsprogramm")) << tmux.Capture();
  const std::string screen = tmux.Capture();
  // The panel names the command without the @ that it has in the script.
  EXPECT_NE(screen.find("Aufruf von echo Hallo vom Programm"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Programmprobe"), std::string::npos) << screen;
  tmux.Send("Enter");
  EXPECT_EQ(tmux.WaitExit(), 0) << tmux.Capture();
  // The program gave only a bare file name, so finding the file here also shows that it ran in the
  // destination folder.
  EXPECT_EQ(ReadFile(dir / "c" / "VALDORIN" / "PROBE" / "ANTWORT.TXT"), "weiter\n");
}
