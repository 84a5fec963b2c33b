#include "script/script.hpp"

#include <array>
#include <cstdio>

#include "dos/program_end.hpp"
#include "host/dos.hpp"

namespace fi::script {

namespace {

constexpr char kCtrlZ = '\x1A';

std::size_t LineCost(const std::string& line) { return line.size() + kLineNodeBytes; }

}  // namespace

bool ScriptReader::Feed(std::string_view block) {
  for (const char c : block) {
    if (ended_ || full_) break;
    if (c == kCtrlZ) {
      ended_ = true;
      break;
    }
    // An LF ends nothing; only straight after a CR is it part of the line end.
    if (afterCr_) {
      afterCr_ = false;
      if (c == '\n') continue;
    }
    if (c == '\r') {
      afterCr_ = true;
      if (!EndLine()) return false;
      continue;
    }
    started_ = true;
    const std::size_t max = lineIndex_ == 0 ? kTitleMax : lineIndex_ == 1 ? kDirNameMax : kLineMax;
    if (line_.size() < max) line_.push_back(c);
  }
  return !full_;
}

bool ScriptReader::EndLine() {
  if (lineIndex_ == 0) {
    script_.productTitle = std::move(line_);
  } else if (lineIndex_ == 1) {
    script_.defaultDirName = std::move(line_);
  } else {
    if (LineCost(line_) > heapLeft_) {
      full_ = true;
      return false;
    }
    heapLeft_ -= LineCost(line_);
    script_.lines.push_back(std::move(line_));
  }
  line_.clear();
  started_ = false;
  ++lineIndex_;
  return true;
}

bool ScriptReader::Finish() {
  if (full_) return false;
  // A file that ends without a final CR still delivers its last line.
  return !started_ || EndLine();
}

Script ParseScript(std::string_view bytes) {
  ScriptReader reader;
  reader.Feed(bytes);
  reader.Finish();
  return std::move(reader.script());
}

std::size_t HeapLeftBy(const Script& script) {
  std::size_t used = 0;
  for (const auto& line : script.lines) used += LineCost(line);
  return used >= kHeapSize ? 0 : kHeapSize - used;
}

std::optional<Script> LoadScript(host::Dos& dos) {
  const auto opened = dos.Open("INSTALL.CFG", host::OpenMode::kRead);
  if (!opened.ok()) return std::nullopt;
  const std::uint16_t handle = opened.value;

  ScriptReader reader(kHeapSize);
  std::array<char, 4096> buffer{};
  // Nothing after a Ctrl-Z is ever read, so the rest of the file need not
  // come in either.
  while (!reader.ended()) {
    const auto got = dos.Read(handle, buffer.data(), buffer.size());
    if (!got.ok()) {
      // A read that fails after the open is a run-time error of the program
      // itself: reported with its number, which is also the exit code, and
      // the screen is left alone (no clean-up).
      dos.Close(handle);
      std::fprintf(stderr, "Runtime error %u reading INSTALL.CFG\n", static_cast<unsigned>(got.error));
      EndProgram(got.error);
    }
    if (got.value == 0) break;
    if (!reader.Feed(std::string_view(buffer.data(), got.value))) break;
  }
  dos.Close(handle);
  if (!reader.Finish()) {
    // The line list took the heap: the DOS program's allocation failed with
    // its heap overflow error, before anything was shown.
    std::fprintf(stderr,
                 "Runtime error %d reading INSTALL.CFG: heap overflow at line %zu (the script lines need "
                 "more than %zu bytes)\n",
                 kHeapOverflowError, reader.lineNumber(), kHeapSize);
    EndProgram(kHeapOverflowError);
  }
  return std::move(reader.script());
}

std::optional<std::size_t> FindSection(const Script& script, std::string_view label) {
  for (std::size_t i = 0; i < script.lines.size(); ++i) {
    if (script.lines[i] == label) return i;
  }
  return std::nullopt;
}

std::vector<std::string> SectionBody(const std::vector<std::string>& lines, std::size_t labelIndex) {
  std::vector<std::string> body;
  for (std::size_t i = labelIndex + 1; i < lines.size() && !IsSectionTerminator(lines[i]); ++i) {
    body.push_back(lines[i]);
  }
  return body;
}

}  // namespace fi::script
