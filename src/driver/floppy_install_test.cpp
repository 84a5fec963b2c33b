#include "driver/floppy_install.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "dos/program_end.hpp"
#include "dos/test_support.hpp"
#include "ui/test_support.hpp"

namespace fi::driver {
namespace {

namespace fs = std::filesystem;
using dos::testing::MakeTempFolder;
using dos::testing::WriteHostFile;

// When the terminal was given back, and what stderr held by then. The test
// keeps it: the run destroys its backend before it returns.
struct Finished {
  int with = -1;
  std::string errThen = "(not finished)";
};

// Keys as a user gives them; notes in Finished when the terminal is given
// back.
class FinishingBackend : public ui::testing::KeyBackend {
 public:
  FinishingBackend(std::vector<console::Key> keys, const std::ostringstream& err, Finished& finished)
      : KeyBackend(std::move(keys)), err_(err), finished_(finished) {}
  void Finish(const console::Page&, console::Cursor, int exitCode) override {
    finished_.with = exitCode;
    finished_.errThen = err_.str();
  }

 private:
  const std::ostringstream& err_;
  Finished& finished_;
};

// A backend whose first key read fails the way a lost terminal would.
class FailingBackend : public FinishingBackend {
 public:
  using FinishingBackend::FinishingBackend;
  console::Key WaitKey(const console::Page&, console::Cursor) override {
    throw std::runtime_error("the terminal went away");
  }
};

class RunFloppyInstallTest : public ::testing::Test {
 protected:
  // Drive A: is the environment's current folder, C: the per-user folder
  // below $XDG_DATA_HOME, as a user without --drive options has them.
  Environment Made() {
    Environment environment;
    environment.currentFolder = disk_;
    environment.variable = [this](const char* name) -> std::optional<std::string> {
      if (std::string_view(name) == "XDG_DATA_HOME") return data_.string();
      return std::nullopt;
    };
    environment.makeBackend = [this](const console::ConsoleOptions&, std::ostream& says) {
      ++backendsMade;
      if (!makeBackend) {
        says << "floppy-install: no terminal\n";
        return std::unique_ptr<console::Backend>();
      }
      return makeBackend();
    };
    return environment;
  }
  int Run(const std::vector<std::string>& args) { return RunFloppyInstall(args, {out, err}, Made()); }

  fs::path disk_ = MakeTempFolder("run-disk");
  fs::path data_ = MakeTempFolder("run-data");
  std::ostringstream out;
  std::ostringstream err;
  std::function<std::unique_ptr<console::Backend>()> makeBackend;
  int backendsMade = 0;
  Finished finished;
};

// The terminal is given back with the run's exit code before the one line
// that says how the run ended.
TEST_F(RunFloppyInstallTest, TheTerminalIsGivenBackBeforeTheLastLine) {
  struct Case {
    const char* script;  // nullptr: no INSTALL.CFG on A:
    const char* line;
  };
  const Case cases[] = {
      {nullptr, "floppy-install: failed: INSTALL.CFG is not in the current directory; nothing was written\n"},
      {"Titel\nNAME\nGR:\n",
       "floppy-install: failed: the install script INSTALL.CFG is malformed; nothing was "
       "written\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    fs::remove(disk_ / "INSTALL.CFG");
    if (c.script != nullptr) WriteHostFile(disk_ / "INSTALL.CFG", c.script);
    err.str("");
    finished = {};
    makeBackend = [this] {
      return std::make_unique<FinishingBackend>(
          std::vector<console::Key>{ui::testing::Return(), ui::testing::Return()}, err, finished);
    };
    EXPECT_EQ(Run({}), kExitError);
    EXPECT_EQ(finished.with, kExitError);
    EXPECT_EQ(finished.errThen, "");
    EXPECT_EQ(err.str(), c.line);
  }
}

TEST_F(RunFloppyInstallTest, AFailureInsideTheRunStillGivesTheTerminalBack) {
  makeBackend = [this] {
    return std::make_unique<FailingBackend>(std::vector<console::Key>{}, err, finished);
  };
  EXPECT_EQ(Run({}), kExitError);
  EXPECT_EQ(finished.with, kExitError);
  EXPECT_EQ(finished.errThen, "");
  EXPECT_EQ(err.str(), "floppy-install: the terminal went away\n");
}

TEST_F(RunFloppyInstallTest, WithoutAScreenNothingElseIsSaid) {
  EXPECT_EQ(Run({}), kExitError);
  EXPECT_EQ(backendsMade, 1);
  EXPECT_EQ(err.str(), "floppy-install: no terminal\n");
}

// Whatever the run cannot start with is refused before a screen is made.
TEST_F(RunFloppyInstallTest, BadStartsEndWith64BeforeAnyScreen) {
  struct Case {
    std::vector<std::string> args;
    std::string said;
  };
  const std::string missing = (disk_ / "missing").string();
  const Case cases[] = {
      {{"--log", missing + "/run.log"}, "--log " + missing + "/run.log: cannot be written"},
      {{"--answers", missing}, "--answers " + missing + ": No such file or directory"},
      {{"--set", "GR"}, "--set: \"GR\" is no KEY = VALUE line"},
      {{"--drive", "A=" + missing}, "--drive A=" + missing + ": no such folder or file"},
      {{"--keys", "<Nope>"}, "key script, character 1: unknown key <Nope>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    err.str("");
    EXPECT_EQ(Run(c.args), kExitUsage);
    EXPECT_NE(err.str().find("floppy-install: " + c.said), std::string::npos) << err.str();
    EXPECT_EQ(backendsMade, 0);
  }
}

}  // namespace
}  // namespace fi::driver
