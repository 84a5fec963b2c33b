#pragma once
// For the tests of the installation actions: real HostDos drives on fresh
// temporary folders, a console fed from a list of keys, the screen and the
// run's state, put together as the driver puts them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dos/test_support.hpp"
#include "host/host_dos.hpp"
#include "script/context.hpp"
#include "ui/screen.hpp"
#include "ui/test_support.hpp"

namespace fi::actions::testing {

// Counts the hand-overs of the terminal to a program and back, and lets a
// test change the world while a box waits for its key (a disk put in).
class TestBackend : public ui::testing::KeyBackend {
 public:
  console::Key WaitKey(const console::Page& page, console::Cursor cursor) override {
    if (beforeKey) beforeKey(static_cast<int>(shownAtKey.size()));
    return KeyBackend::WaitKey(page, cursor);
  }
  void Suspend() override { ++suspends; }
  void Resume() override { ++resumes; }
  int suspends = 0;
  int resumes = 0;
  // Called with the number of keys read so far.
  std::function<void(int)> beforeKey;
};

using dos::testing::ReadHostFile;
using dos::testing::WriteHostFile;

// Drives are mapped to subfolders of one temporary folder: drive letter L
// to <root>/L. Call Start() after mapping, before using dos().
class ActionsTest : public ::testing::Test {
 protected:
  ActionsTest() : root_(dos::testing::MakeTempFolder("fi_actions_")) {}
  ~ActionsTest() override {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  std::filesystem::path Folder(char letter) { return root_ / std::string(1, letter); }

  void Map(char letter, bool create = true) {
    if (create) std::filesystem::create_directories(Folder(letter));
    config_.drives.Add(static_cast<std::uint8_t>(letter - 'A'), Folder(letter));
  }
  void MapAnother(char letter, const std::filesystem::path& folder) {
    config_.drives.Add(static_cast<std::uint8_t>(letter - 'A'), folder);
  }

  void Start(char current = 'C') {
    config_.currentDrive = static_cast<std::uint8_t>(current - 'A');
    dos_ = std::make_unique<host::HostDos>(config_);
    dos_->SetTerminalHandover({[this] { backend.Suspend(); }, [this] { backend.Resume(); }});
    context_ = std::make_unique<script::Context>(script::Context{*dos_, screen, run});
  }

  host::HostDos& dos() { return *dos_; }

  // The exit code the action ended the run with, or -1 when it returned.
  template <class F>
  int EndCode(F&& action) {
    try {
      action();
    } catch (const ProgramEnd& end) {
      return end.exitCode;
    }
    return -1;
  }

  // Whether the screen shown at the key read `index` holds the text.
  bool ShownAtKey(std::size_t index, const std::string& text) {
    if (index >= backend.shownAtKey.size()) return false;
    for (int row = 0; row < console::kRows; ++row) {
      if (ui::testing::TextAt(backend.shownAtKey[index], row).find(text) != std::string::npos) return true;
    }
    return false;
  }
  script::Context& context() { return *context_; }

  // The rows of the text window's interior as text (right-trimmed).
  std::vector<std::string> ScreenLines() {
    std::vector<std::string> lines;
    const auto& page = console.video().visible();
    for (int row = 0; row < console::kRows; ++row) {
      std::string text = ui::testing::TextAt(page, row);
      while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
      if (!text.empty()) lines.push_back(text);
    }
    return lines;
  }

  std::filesystem::path root_;
  host::HostDosConfig config_{};
  TestBackend backend;
  console::Console console{backend};
  ui::testing::RecordingShutdown shutdown;
  ui::Screen screen{console, shutdown, true};
  script::RunState run;

 private:
  std::unique_ptr<host::HostDos> dos_;
  std::unique_ptr<script::Context> context_;
};

}  // namespace fi::actions::testing
