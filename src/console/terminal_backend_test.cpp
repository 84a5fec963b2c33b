// The terminal backend in a real terminal: tmux runs the probe program and
// reads back what it drew and how the terminal was left.
#include "console/terminal_backend.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace {

std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  pclose(pipe);
  return out;
}

class TerminalRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    socket_ = "fi-console-" + std::to_string(getpid()) + "-" + name;
    exitFile_ = ::testing::TempDir() + "/" + socket_ + ".exit";
    std::remove(exitFile_.c_str());
  }
  void TearDown() override {
    if (!socket_.empty()) Shell(Tmux("kill-server") + " 2>/dev/null");
    std::remove(exitFile_.c_str());
  }

  std::string Tmux(const std::string& args) const {
    return "tmux -u -L " + socket_ + " -f /dev/null " + args;
  }

  // The probe runs in a shell that notes its exit code and then stays, so
  // the pane can be inspected after the probe has given the terminal back.
  void Start(int columns, int rows, const std::string& script = "") {
    const std::string inner = "LANG=C.UTF-8 " + std::string(FI_TERMINAL_PROBE) + " '" + script +
                              "'; echo EXIT=\\$? > " + exitFile_ + ".tmp; stty -a >> " + exitFile_ +
                              ".tmp; mv " + exitFile_ + ".tmp " + exitFile_ + "; sleep 30";
    Shell(Tmux("new-session -d -s t -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " \"" +
               inner + "\""));
  }
  std::string Screen() const { return Shell(Tmux("capture-pane -p -t t")); }
  std::string Query(const std::string& format) const {
    std::string s = Shell(Tmux("display-message -p -t t '" + format + "'"));
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  void Keys(const std::string& keys) const { Shell(Tmux("send-keys -t t " + keys)); }

  // Waits (up to a few seconds) for the condition; a slow machine only
  // makes the test slower, never wrong.
  template <class Condition>
  bool WaitFor(Condition condition) const {
    for (int i = 0; i < 200; ++i) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }
  bool WaitForScreen(const std::string& text) const {
    return WaitFor([&] { return Screen().find(text) != std::string::npos; });
  }
  int ExitCode() const {
    std::string line;
    WaitFor([&] {
      std::ifstream in(exitFile_);
      return static_cast<bool>(std::getline(in, line)) && line.rfind("EXIT=", 0) == 0;
    });
    return line.rfind("EXIT=", 0) == 0 ? std::stoi(line.substr(5)) : -1;
  }
  // The words of the terminal modes the shell found after the probe
  // (stty -a: "echo" on, "-echo" off), once the exit code is there.
  std::set<std::string> TerminalModes() const {
    std::ifstream in(exitFile_);
    std::set<std::string> words{std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
    return words;
  }

  std::string socket_;
  std::string exitFile_;
};

TEST_F(TerminalRun, ShowsGlyphsAndDecodesKeysTheDosWay) {
  Start(80, 25, "ab<Enter>");
  ASSERT_TRUE(WaitForScreen("╔═╗ ÄÖÜ ░▓")) << Screen();
  ASSERT_TRUE(WaitForScreen("61 62 0D")) << Screen();
  // Yellow (14) on blue (1): bright yellow on blue in tmux's sixteen colours.
  EXPECT_NE(Shell(Tmux("capture-pane -e -p -t t")).find("\x1b[93m\x1b[44m╔═╗"), std::string::npos);
  Keys("ä Up F1 Enter BSpace Tab DC Home");
  ASSERT_TRUE(WaitForScreen("61 62 0D 84 00 48 00 3B 0D 08 09 00 53 00 47")) << Screen();
  Keys("Escape");
  ASSERT_TRUE(WaitForScreen("00 47 1B")) << Screen();
  Keys("q");
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_EQ(Query("#{alternate_on}"), "0");
}

TEST_F(TerminalRun, CtrlCIsCtrlBreakAndTheTerminalIsGivenBack) {
  Start(80, 25);
  ASSERT_TRUE(WaitForScreen("╔═╗")) << Screen();
  Keys("x C-c y");
  EXPECT_EQ(ExitCode(), 255);
  EXPECT_EQ(Query("#{alternate_on}"), "0");
  EXPECT_EQ(Query("#{cursor_flag}"), "1");
}

TEST_F(TerminalRun, SigtermGivesTheTerminalBack) {
  Start(80, 25);
  ASSERT_TRUE(WaitForScreen("╔═╗")) << Screen();
  const std::string shell = Query("#{pane_pid}");
  const std::string probe = Shell("pgrep -P " + shell + " -f fi_terminal_probe");
  ASSERT_FALSE(probe.empty());
  Shell("kill -TERM " + probe);
  EXPECT_EQ(ExitCode(), 128 + 15);
  EXPECT_EQ(Query("#{alternate_on}"), "0");
  EXPECT_EQ(Query("#{cursor_flag}"), "1");
  // Raw mode and no echo are gone again.
  const auto modes = TerminalModes();
  for (const std::string mode : {"icanon", "echo", "isig"}) EXPECT_EQ(modes.count(mode), 1U) << mode;
}

TEST_F(TerminalRun, RefusesASmallTerminalBeforeDrawing) {
  Start(60, 20);
  EXPECT_EQ(ExitCode(), 1);
  const std::string screen = Screen();
  EXPECT_NE(screen.find("60 columns and 20 rows"), std::string::npos) << screen;
  EXPECT_NE(screen.find("at least 80 columns and 25 rows"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("╔"), std::string::npos) << screen;
}

}  // namespace
