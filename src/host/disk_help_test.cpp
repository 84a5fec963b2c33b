/*
 * Checks the help sentences word for word, first by calling the functions on sets of temporary
 * folders, then through HostDos as an installer would drive it. Each folder holds one file the
 * others lack, so the order of the folders in a set decides which sentence is due. Changing the
 * wording in disk_help.cpp means changing the expected texts here.
 */
#include "host/disk_help.hpp"

#include <gtest/gtest.h>

#include "dos/test_support.hpp"
#include "host/host_dos.hpp"
#include "host/media.hpp"

namespace fi::host {
namespace {
namespace fs = std::filesystem;
using dos::testing::WriteHostFile;

// Disk folders d1, d2, d3 as a distribution has them: INSTALL.CFG on the
// first, GRAFIK.PAK on the second, MUSIK.SND on the third.
class DiskHelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dos::testing::MakeTempFolder("diskhelp");
    WriteHostFile(root_ / "d1" / "INSTALL.CFG", "1");
    WriteHostFile(root_ / "d2" / "GRAFIK.PAK", "2");
    WriteHostFile(root_ / "d3" / "MUSIK.SND", "3");
  }
  // The bare folder name is passed as the label, not the path opened, so the expected texts can
  // say "d1" without knowing the temporary root. It also means a folder given twice is recognised
  // by its equal labels.
  DriveSet Set(const std::vector<std::string>& disks) {
    DriveSet set;
    for (const auto& d : disks) set.Add(OpenMedium(root_ / d), d);
    return set;
  }
  fs::path root_;
};

TEST_F(DiskHelpTest, NamesTheDiskInTheDriveAndTheDisksThatHoldTheName) {
  struct Case {
    std::vector<std::string> set;
    char asked;
    std::string pattern;
    std::string help;  // empty: the disk put in holds it
  };
  const Case cases[] = {
      {{"d1", "d2", "d3"}, '2', "GRAFIK.PAK", ""},
      {{"d1", "d3", "d2"},
       '2',
       "GRAFIK.PAK",
       "disk 2 of 3 (d3) is in drive A:; GRAFIK.PAK is on disk 3 (d2): the set is in the wrong order?"},
      {{"d1", "d3", "d2"},
       '3',
       "*.SND",
       "disk 3 of 3 (d2) is in drive A:; *.SND is on disk 2 (d3): the set is in the wrong order?"},
      {{"d1", "d3"},
       '2',
       "GRAFIK.PAK",
       "disk 2 of 2 (d3) is in drive A:; GRAFIK.PAK is on no disk of the set: a disk is missing? (give every "
       "disk with --drive A=PATH, in the order of the disks)"},
      {{"d1", "d1", "d3"},
       '2',
       "GRAFIK.PAK",
       "disk 2 of 3 (d1) is in drive A:; GRAFIK.PAK is on no disk of the set: d1 is given twice, a disk is "
       "missing?"},
      {{"d1"},
       '2',
       "GRAFIK.PAK",
       "disk 1 of 1 (d1) is in drive A: (the installer asks for disk 2 of a set of 1); GRAFIK.PAK is on no "
       "disk "
       "of the set: a disk is missing? (give every disk with --drive A=PATH, in the order of the disks)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.help);
    DriveSet set = Set(c.set);
    // The disk has to be put in before the help is asked for, since PromptHelp describes the
    // inserted one. Asking for '3' puts in the third disk; asking for '2' of a set of one leaves
    // disk 1 in, as the last case expects.
    set.AskedFor(c.asked);
    EXPECT_EQ(PromptHelp(set, 0, c.asked, {{}, c.pattern}), c.help);
  }
}

TEST_F(DiskHelpTest, TheFirstDiskMustHoldTheScript) {
  EXPECT_EQ(
      WrongFirstDisk(Set({"d2", "d1", "d3"}), 0, {{}, "INSTALL.CFG"}),
      "the first disk of drive A: (d2) has no INSTALL.CFG, disk 2 (d1) has it: give d1 first (the first "
      "--drive A= is the disk in the drive at start-up)");
  // The first disk already holds the script, so there is nothing to say.
  EXPECT_FALSE(WrongFirstDisk(Set({"d1", "d2"}), 0, {{}, "INSTALL.CFG"}));
  EXPECT_FALSE(WrongFirstDisk(Set({"d2", "d3"}), 0, {{}, "INSTALL.CFG"}));  // on none: the installer says so
}

TEST_F(DiskHelpTest, TheHostKnowsAtEachPromptAndTheHostKeyPutsTheNextDiskIn) {
  HostDosConfig config;
  for (const char* d : {"d1", "d3", "d2"}) config.drives.Add(0, root_ / d);
  HostDos dos(config);
  std::vector<std::string> told;
  dos.SetDiskHelpTell([&](const std::string& help) { told.push_back(help); });
  // The installer's loop: look, ask for the disk, look again.
  EXPECT_EQ(dos.Open("A:\\GRAFIK.PAK", OpenMode::kRead).error, kFileNotFound);
  // Disk 2 of this set is d3, which has no GRAFIK.PAK, so the look after the prompt fails just
  // like the one before it.
  dos.AskForDisk(0, '2');
  EXPECT_EQ(dos.Open("A:\\GRAFIK.PAK", OpenMode::kRead).error, kFileNotFound);
  dos.AskForDisk(0, '2');
  // Two prompts were made, and one message is expected for each.
  ASSERT_EQ(told.size(), 2U);
  EXPECT_EQ(dos.DiskPromptHelp(),
            "disk 2 of 3 (d3) is in drive A:; GRAFIK.PAK is on disk 3 (d2): the set is in the wrong order?");
  // At the box the user presses F12: disk 3 goes in, and the next look
  // finds the name.
  EXPECT_EQ(dos.InsertNextDisk(), "disk 3 of 3 (d2) is in drive A: now");
  const auto found = dos.Open("A:\\GRAFIK.PAK", OpenMode::kRead);
  ASSERT_TRUE(found.ok());
  dos.Close(found.value);
  // With the name found on the inserted disk, the earlier help must be gone.
  EXPECT_EQ(dos.DiskPromptHelp(), "");
  // After the third and last disk the key wraps round to the first.
  EXPECT_EQ(dos.InsertNextDisk(), "disk 1 of 3 (d1) is in drive A: now");
}

}  // namespace
}  // namespace fi::host
