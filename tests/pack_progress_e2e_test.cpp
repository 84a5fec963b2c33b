// floppy-pak create on a terminal: the progress line of the member being
// packed, cleared before each member line and at the end, and none with -q
// or when stderr is not a terminal.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/run.hpp"

namespace {

namespace fs = std::filesystem;

struct PtyResult {
  int status = -1;
  std::string screen;  // everything the program wrote to the terminal
};

PtyResult RunOnTerminal(const fs::path& cwd, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {FI_PAK};
  argv.insert(argv.end(), args.begin(), args.end());
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(127);
    std::vector<char*> cargs;
    for (std::string& a : argv) cargs.push_back(a.data());
    cargs.push_back(nullptr);
    execv(cargs[0], cargs.data());
    _exit(127);
  }
  PtyResult r;
  if (pid < 0) return r;
  char buf[4096];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 30'000) <= 0) break;
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;  // EIO once the program has gone
    r.screen.append(buf, static_cast<std::size_t>(n));
  }
  close(master);
  waitpid(pid, &r.status, 0);
  return r;
}

class PackProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fi::e2e::TempFolder(std::string("pack-progress-") +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    for (const char* name : {"EINS.TXT", "ZWEI.TXT"}) {
      std::ofstream out(dir_ / name, std::ios::binary);
      for (int i = 0; i < 20'000; ++i) out << "Zeile " << i % 311 << " der Datei " << name << "\r\n";
    }
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(PackProgressTest, ProgressLineIsClearedBeforeEveryMemberLineAndAtTheEnd) {
  const PtyResult r = RunOnTerminal(dir_, {"create", "X.PAK", "-j", "2", "EINS.TXT", "ZWEI.TXT"});
  ASSERT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.screen;
  const std::string clear = "\r\x1b[K";
  const std::size_t first = r.screen.find(clear + "[1/2] EINS.TXT ");
  const std::size_t second = r.screen.find(clear + "[2/2] ZWEI.TXT ");
  ASSERT_NE(first, std::string::npos) << r.screen;
  ASSERT_NE(second, std::string::npos) << r.screen;
  const std::size_t line1 = r.screen.find("  EINS.TXT  ");
  const std::size_t line2 = r.screen.find("  ZWEI.TXT  ");
  ASSERT_NE(line1, std::string::npos);
  ASSERT_NE(line2, std::string::npos);
  EXPECT_LT(first, line1);
  EXPECT_LT(line1, second);
  EXPECT_LT(second, line2);
  // Each member line starts on a cleared line, and nothing of the progress
  // stays after the last one.
  EXPECT_EQ(r.screen.rfind(clear, line1), line1 - clear.size());
  EXPECT_EQ(r.screen.rfind(clear, line2), line2 - clear.size());
  EXPECT_EQ(r.screen.find('%', line2), std::string::npos);
}

TEST_F(PackProgressTest, NoProgressWhenQuietOrWhenStderrIsNoTerminal) {
  const PtyResult quiet = RunOnTerminal(dir_, {"create", "X.PAK", "-q", "EINS.TXT", "ZWEI.TXT"});
  ASSERT_TRUE(WIFEXITED(quiet.status) && WEXITSTATUS(quiet.status) == 0) << quiet.screen;
  EXPECT_EQ(quiet.screen, "");
  const auto piped = fi::e2e::Run(FI_PAK, dir_, {"create", "Y.PAK", "EINS.TXT", "ZWEI.TXT"});
  ASSERT_EQ(piped.exitCode, 0) << piped.err;
  EXPECT_EQ(piped.err, "");
  EXPECT_NE(piped.out.find("  ZWEI.TXT  "), std::string::npos);
}

}  // namespace
