// Drives and their disks through the built installer: a drive holds one disk
// of its set at a time and the host puts in the disk the installer asks for;
// a --drive that names no folder and no disk image is refused before any
// screen.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "dos/program_end.hpp"
#include "support/run.hpp"

using namespace fi::e2e;
namespace fs = std::filesystem;

namespace {

void Put(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

}  // namespace

TEST(DiskSets, EachLineReadsTheDiskTheInstallerAskedFor) {
  const auto root = TempFolder("disk-sets");
  const fs::path disks[] = {root / "disk1", root / "disk2", root / "disk3"};
  // A file of the same name on every disk, one of its own on each, and on
  // the second and third a sound file that a wildcard must find on the
  // second only.
  for (int i = 0; i < 3; ++i) Put(disks[i] / "GAME.DAT", "Spiel von Diskette " + std::to_string(i + 1));
  Put(disks[0] / "EINS.DAT", "1");
  Put(disks[1] / "ZWEI.DAT", "2");
  Put(disks[1] / "A.SND", "a");
  Put(disks[2] / "DREI.DAT", "3");
  Put(disks[2] / "B.SND", "b");
  const std::string disk =
      "%M A D1\n%W A D1\n%C A 1 GAME.DAT\n%W A ..\n"
      "%C A 2 ZWEI.DAT\n%M A D2\n%W A D2\n%C A 2 GAME.DAT\n%C A 2 *.SND\n%W A ..\n"
      "%C A 3 DREI.DAT\n%M A D3\n%W A D3\n%C A 3 GAME.DAT\n%W A ..\n"
      "%C A 1 EINS.DAT\n";
  WriteDosText(disks[0] / "INSTALL.CFG", "Diskettensatz\nSATZ\n" + OneEntryMenus() +
                                             "DFREE:\nA 0\n°\nMFREE:\nA 0\n°\nDISK:\n" + disk + "°\n");
  const auto c = root / "c";
  fs::create_directories(c);
  const auto r = RunHeadless(
      disks[0], kToInstallation + "<Enter><Enter><Enter>",
      {"--drive", "A=.", "--drive", "A=../disk2", "--drive", "A=../disk3", "--drive", "C=" + c.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto game = c / "VALDORIN" / "SATZ";
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ReadFile(game / ("D" + std::to_string(i + 1)) / "GAME.DAT"),
              "Spiel von Diskette " + std::to_string(i + 1));
  }
  EXPECT_TRUE(fs::exists(game / "D2" / "A.SND"));
  EXPECT_FALSE(fs::exists(game / "D2" / "B.SND"));  // disk 3's, not in the drive then
  for (const char* name : {"ZWEI.DAT", "DREI.DAT", "EINS.DAT"}) EXPECT_TRUE(fs::exists(game / name)) << name;
  // One prompt per change of disk, none where the disk in the drive has the
  // file.
  for (const char* n : {"1", "2", "3"}) {
    EXPECT_EQ(r.KeyReadsShowing(std::string("Bitte Diskette ") + n + " in Laufwerk A: einlegen!"), 1) << n;
  }
}

TEST(DiskSets, ADriveThatIsNoFolderAndNoImageIsRefusedBeforeAnyScreen) {
  const auto root = TempFolder("disk-sets-startup");
  WriteDosText(root / "INSTALL.CFG", "Probe\nPROBE\n" + OneEntryMenus());
  fs::create_directories(root / "c");
  Put(root / "readme.txt", "kein Abbild");
  Put(root / "packed.img", std::string("PK\x03\x04", 4) + std::string(2000, '\0'));
  ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0644), 0);
  struct Case {
    const char* drive;
    const char* why;  // in the message, after the path
  };
  const Case cases[] = {
      {"A=missing", "no such folder or file"},
      {"A=readme.txt", "not a floppy disk image"},
      {"A=packed.img", "a damaged ZIP"},
      {"B=fifo", "neither a folder, a file nor a floppy drive"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.drive);
    const auto snapshots = root / "snapshots.txt";
    fs::remove(snapshots);
    const auto r = fi::e2e::Run(FI_INSTALLER, root,
                                {"--headless", "--keys", "<Enter>", "--snapshots", snapshots.string(),
                                 "--drive", "C=" + (root / "c").string(), "--drive", c.drive});
    EXPECT_EQ(r.exitCode, fi::kExitUsage);
    const std::string name = std::string(c.drive).substr(2);
    EXPECT_NE(r.err.find("--drive " + std::string(1, c.drive[0]) + "=" + (root / name).string() + ": "),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("expected a folder, a floppy disk image, a ZIP of images or a floppy drive"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(snapshots) && fs::file_size(snapshots) > 0);  // no screen at all
  }
}
