// Archives of every method unpacked by the built installer from the second
// disk of a set, in a real terminal: the disk prompt stays until the disk is
// there, and every file arrives byte for byte.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/run.hpp"
#include "support/tmux.hpp"

using namespace fi::e2e;
namespace fs = std::filesystem;

TEST(Archives, EveryMethodFromTheSecondDiskAfterTheDiskPrompt) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  const char* methods[] = {"store",   "shrink",     "reduce1",    "reduce2",        "reduce3",
                           "reduce4", "implode-4k", "implode-8k", "implode-4k-lit", "implode-8k-lit"};
  const auto root = TempFolder("archives-every-method");
  const auto disk1 = root / "disk1";
  const auto disk2 = root / "disk2";
  const auto later = root / "later";  // disk 2's contents until it is "inserted"
  for (const auto& d : {disk1, disk2, later, root / "c", root / "src"}) fs::create_directories(d);

  std::string script = "Methodenprobe\nPROBE\n";
  script += OneEntryMenus();
  script += "DFREE:\nA 0\n°\nMFREE:\nA 0\n°\nDISK:\n";
  std::vector<std::pair<std::string, std::string>> files;  // name, contents
  for (int i = 0; i < 10; ++i) {
    // Text with repeats, a table and some noise, so every method has work.
    std::string content;
    for (int line = 0; line < 400 + 97 * i; ++line) {
      content += "Zeile " + std::to_string(line % 37) + " Methode " + methods[i] + " ";
      content += static_cast<char>('A' + (line * 7 + i) % 26);
      content += "\r\n";
    }
    for (int b = 0; b < 300; ++b) content += static_cast<char>((b * b + i) & 0xFF);
    const std::string name = "DATEI" + std::to_string(i) + ".DAT";
    std::ofstream(root / "src" / name, std::ios::binary) << content;
    files.emplace_back(name, content);
    const std::string archive = "M" + std::to_string(i) + ".PAK";
    const auto r = fi::e2e::Run(
        FI_PAK, root,
        {"create", "-q", (later / archive).string(), "-m", methods[i], (root / "src" / name).string()});
    ASSERT_EQ(r.exitCode, 0) << methods[i] << r.err;
    script += "%P A 2 M" + std::to_string(i) + "\n";
  }
  script += "°\n";
  WriteDosText(disk1 / "INSTALL.CFG", script);

  TmuxSession tmux(disk1,
                   ShellQuote(FI_INSTALLER) + " --no-delay --drive A=. --drive A=../disk2 --drive C=../c");
  ASSERT_TRUE(tmux.WaitFor("F1 Hilfe")) << tmux.Capture();
  for (int i = 0; i < 8; ++i) tmux.Send("Enter");
  ASSERT_TRUE(tmux.WaitFor("Bitte Diskette 2 in Laufwerk A: einlegen!")) << tmux.Capture();
  tmux.Send("Enter");  // still no disk: the prompt comes back
  ASSERT_TRUE(tmux.WaitFor("Bitte Diskette 2 in Laufwerk A: einlegen!")) << tmux.Capture();
  for (const auto& e : fs::directory_iterator(later)) fs::copy_file(e.path(), disk2 / e.path().filename());
  tmux.Send("Enter");
  EXPECT_EQ(tmux.WaitExit(), 0) << tmux.Capture();
  for (const auto& [name, content] : files) {
    EXPECT_EQ(ReadFile(root / "c" / "VALDORIN" / "PROBE" / name), content) << name;
  }
}
