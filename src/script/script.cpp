#include "script/script.hpp"

#include <array>
#include <cstdio>

#include "platform/dos.hpp"
#include "platform/program_end.hpp"

namespace fi::script {

namespace {

constexpr char kCtrlZ = '\x1A';

// The file read as DOS text: a Ctrl-Z is the logical end, whatever follows.
class TextReader {
 public:
  explicit TextReader(std::string_view bytes) : bytes_(bytes.substr(0, bytes.find(kCtrlZ))) {}

  [[nodiscard]] bool AtEnd() const { return pos_ >= bytes_.size(); }

  // Up to max characters, stopping before the CR; the CR stays for SkipLine.
  std::string ReadLine(std::size_t max) {
    std::string line;
    while (line.size() < max && !AtEnd() && bytes_[pos_] != '\r') line.push_back(bytes_[pos_++]);
    return line;
  }

  // Whatever is left of the line, its CR and one LF straight after it. An LF
  // anywhere else is an ordinary character and does not end the line.
  void SkipLine() {
    while (!AtEnd() && bytes_[pos_] != '\r') ++pos_;
    if (AtEnd()) return;
    ++pos_;
    if (!AtEnd() && bytes_[pos_] == '\n') ++pos_;
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

}  // namespace

Script ParseScript(std::string_view bytes) {
  TextReader reader(bytes);
  Script script;
  script.productTitle = reader.ReadLine(kTitleMax);
  reader.SkipLine();
  script.defaultDirName = reader.ReadLine(kDirNameMax);
  reader.SkipLine();
  while (!reader.AtEnd()) {
    script.lines.push_back(reader.ReadLine(kLineMax));
    reader.SkipLine();
  }
  return script;
}

std::optional<Script> LoadScript(platform::Dos& dos) {
  const auto opened = dos.Open("INSTALL.CFG", platform::OpenMode::kRead);
  if (!opened.ok()) return std::nullopt;
  const std::uint16_t handle = opened.value;

  std::string bytes;
  std::array<char, 4096> buffer{};
  for (;;) {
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
    bytes.append(buffer.data(), got.value);
    // Nothing after a Ctrl-Z is ever read, so the rest of the file need not
    // come in either.
    if (bytes.find(kCtrlZ, bytes.size() - got.value) != std::string::npos) break;
  }
  dos.Close(handle);
  return ParseScript(bytes);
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
