#pragma once
// For the tests of the dialogs: a run over HostDos on a temporary folder
// (drives A:, C: and D: by default), a key-serving backend, a screen whose
// shutdown only records the exit code, and a script made from lines.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_script.hpp"
#include "dos/cp437.hpp"
#include "dos/program_end.hpp"
#include "dos/test_support.hpp"
#include "host/drive_calls.hpp"
#include "host/host_dos.hpp"
#include "script/context.hpp"
#include "script/script.hpp"
#include "script/test_support.hpp"
#include "ui/screen.hpp"
#include "ui/test_support.hpp"

namespace fi::dialogs::testing {

namespace fs = std::filesystem;

using script::testing::MakeScript;
using script::testing::Section;

// HostDos with one figure it cannot produce on demand: the free space.
class FreeSpaceDos : public host::HostDos {
 public:
  using HostDos::HostDos;
  [[nodiscard]] host::DiskFree FreeSpace(std::uint8_t drive) const override {
    if (freeBytes) return host::DiskFreeFromBytes(*freeBytes);
    return HostDos::FreeSpace(drive);
  }
  std::optional<std::uint64_t> freeBytes;
};

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dos::testing::MakeTempFolder("dialogs");
    for (const char* d : {"A", "C", "D"}) fs::create_directories(root_ / d);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  fs::path Folder(char drive) { return root_ / std::string(1, drive); }

  // Builds the DOS layer with the drives given (each a folder under the
  // temporary root) and counts them. A: is current.
  void MapDrives(const std::string& letters = "ACD") {
    host::HostDosConfig config;
    for (char d : letters) {
      fs::create_directories(Folder(d));
      config.drives.Add(static_cast<std::uint8_t>(d - 'A'), Folder(d));
    }
    config.currentDrive = 0;
    config.environment = {};
    dos_ = std::make_unique<FreeSpaceDos>(std::move(config));
    context_.emplace(script::Context{*dos_, screen, run});
    run.driveCount = host::CountDrives(*dos_);
  }

  script::Context& context() {
    if (!context_) MapDrives();
    return *context_;
  }
  FreeSpaceDos& dos() {
    context();
    return *dos_;
  }

  void Keys(std::string_view utf8) {
    const auto parsed = console::ParseKeyScript(utf8);
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    for (const auto& key : parsed.keys) backend.Add(key);
  }

  // Runs a step to its end; the exit code when it ended the program
  // (3 when it wanted more keys than the test gave), nullopt when it
  // returned.
  std::optional<int> Run(const std::function<void()>& step) {
    try {
      step();
    } catch (const ProgramEnd& end) {
      return end.exitCode;
    }
    return std::nullopt;
  }

  // The screen as it was when the n-th key (0-based) was read.
  const console::Page& AtKey(std::size_t n) { return backend.shownAtKey.at(n); }
  const console::Page& page() { return console.video().visible(); }

  ui::testing::KeyBackend backend;
  console::Console console{backend};
  ui::testing::RecordingShutdown shutdown;
  ui::Screen screen{console, shutdown, true};
  script::RunState run;

 private:
  fs::path root_;
  std::unique_ptr<FreeSpaceDos> dos_;
  std::optional<script::Context> context_;
};

// Whether a page holds a text anywhere (code page 437 bytes).
inline bool PageShows(const console::Page& page, std::string_view text) {
  for (int row = 0; row < console::kRows; ++row) {
    if (ui::testing::TextAt(page, row).find(text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace fi::dialogs::testing
