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
