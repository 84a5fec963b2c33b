// The installer in a real terminal (tmux): what the pane shows, what the
// terminal is left in, and the exit codes.
#include <gtest/gtest.h>

#include "support/run.hpp"
#include "support/tmux.hpp"

using namespace fi::e2e;

namespace {

std::string Installer(const std::string& args) { return ShellQuote(FI_INSTALLER) + " " + args; }

#define REQUIRE_TMUX() \
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed"

}  // namespace

TEST(Terminal, RefusesAPaneSmallerThan80x25) {
  REQUIRE_TMUX();
  const auto dir = TempFolder("terminal-small");
  TmuxSession tmux(dir, Installer("--drive C=c"), 70, 20);
  EXPECT_EQ(tmux.WaitExit(), 1);
  EXPECT_NE(tmux.Capture().find("80"), std::string::npos) << tmux.Capture();
}

TEST(Terminal, CtrlCEndsWith255AndLeavesAUsableTerminal) {
  REQUIRE_TMUX();
  const auto dir = TempFolder("terminal-ctrl-c");
  WriteDosText(dir / "INSTALL.CFG", "Spiel\nSPIEL\nGR:\nGrafik\nVGA\n~\n°\n");
  TmuxSession tmux(dir, Installer("--drive C=c x") + "; s=$?; stty -a > stty.txt; (exit $s)");
  ASSERT_TRUE(tmux.WaitFor("Version 1.0")) << tmux.Capture();
  tmux.Send("C-c");
  EXPECT_EQ(tmux.WaitExit(), 255);
  const std::string stty = ReadFile(dir / "stty.txt");
  // Echo and line editing are back on.
  EXPECT_NE(stty.find(" echo "), std::string::npos) << stty;
  EXPECT_NE(stty.find(" icanon "), std::string::npos) << stty;
  EXPECT_EQ(stty.find("-echo "), std::string::npos) << stty;
}

TEST(Terminal, EveryEndGivesBackAUsableTerminal) {
  REQUIRE_TMUX();
  struct Case {
    const char* what;
    std::string keys;  // tmux key names, one per key
    int exitCode;
  };
  const Case cases[] = {
      {"cancel", "Escape Left Enter", 2},
      {"malformed script", "Enter Enter", 1},
  };
  for (const auto& c : cases) {
    const auto dir = TempFolder(std::string("terminal-ends-") + (c.exitCode == 2 ? "cancel" : "malformed"));
    // The second menu is missing: Return on the first ends with the malformed-script box.
    WriteDosText(dir / "INSTALL.CFG", "Spiel\nSPIEL\nGR:\nGrafik\nVGA\n~\n°\n");
    TmuxSession tmux(dir, Installer("--no-delay --drive C=c") + "; s=$?; stty -a > stty.txt; (exit $s)");
    ASSERT_TRUE(tmux.WaitFor("Hilfe")) << c.what << tmux.Capture();
    std::size_t start = 0;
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
  TmuxSession tmux(disk, "COMSPEC=/bin/sh " + Installer("--no-delay --drive A=. --drive C=../c"));
  ASSERT_TRUE(tmux.WaitFor("F1 Hilfe")) << tmux.Capture();
  for (int i = 0; i < 8; ++i) tmux.Send("Enter");
  // The program draws on a plain terminal and reads its own input.
  ASSERT_TRUE(tmux.WaitFor("Hallo vom Programm")) << tmux.Capture();
  EXPECT_EQ(tmux.Capture().find("Programmprobe"), std::string::npos);
  tmux.Send("weiter", true);
  tmux.Send("Enter");
  // Then the installer's screen is back, with the progress panel under the box.
  ASSERT_TRUE(tmux.WaitFor("Zurück im Installationsprogramm")) << tmux.Capture();
  const std::string screen = tmux.Capture();
  EXPECT_NE(screen.find("Aufruf von echo Hallo vom Programm"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Programmprobe"), std::string::npos) << screen;
  tmux.Send("Enter");
  EXPECT_EQ(tmux.WaitExit(), 0) << tmux.Capture();
  EXPECT_EQ(ReadFile(dir / "c" / "VALDORIN" / "PROBE" / "ANTWORT.TXT"), "weiter\n");
}
