/*
 * Installs through HostDos into a temporary folder while a ManifestRecorder writes the manifest,
 * then uninstalls through a FolderMedium on the same folder and looks at the host's files. Each
 * test gets a new tree from SetUp, with files that were there before and a folder outside the
 * drive. Where a test asks for the old state, it compares a Listing taken before with one taken
 * after.
 */
#include "unattended/uninstall.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "dos/test_support.hpp"
#include "host/folder_medium.hpp"
#include "host/host_dos.hpp"
#include "unattended/manifest_recorder.hpp"

namespace fi::unattended {
namespace {

namespace fs = std::filesystem;
using dos::testing::ReadHostFile;
using dos::testing::WriteHostFile;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Every entry below a folder, links and hidden files included, with the
// contents of the files: what "as it was" is compared by.
std::map<std::string, std::string> Listing(const fs::path& root) {
  // Maps each relative path to "/" for a directory, "-> " and the target for a link, or the
  // contents of a file, so two equal maps mean equal trees.
  std::map<std::string, std::string> entries;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const auto& path = it->path();
    const std::string name = fs::relative(path, root).string();
    // Has to be asked before is_directory, which follows a link and would report a linked folder
    // as a directory.
    if (fs::is_symlink(fs::symlink_status(path))) {
      entries[name] = "-> " + fs::read_symlink(path).string();
      it.disable_recursion_pending();
    } else if (fs::is_directory(path)) {
      entries[name] = "/";
    } else {
      entries[name] = ReadHostFile(path);
    }
  }
  return entries;
}

class UninstallTest : public ::testing::Test {
 protected:
  // Drive 2 is C:, in the folder C; "outside" lies beside it, so DOS paths on C: do not lead
  // there. AUTOEXEC.BAT and ALT.TXT stand for what the user had before.
  void SetUp() override {
    root_ = dos::testing::MakeTempFolder("uninstall");
    c_ = root_ / "C";
    fs::create_directories(c_ / "SPIELE");
    WriteHostFile(c_ / "AUTOEXEC.BAT", "@ECHO OFF\r\n");
    WriteHostFile(c_ / "SPIELE" / "ALT.TXT", "old game\r\n");
    WriteHostFile(root_ / "outside" / "DATEN.DAT", "data");
    host::HostDosConfig config;
    config.drives.Add(2, c_);
    config.currentDrive = 2;
    config.environment = {"COMSPEC=/bin/sh"};
    dos_ = std::make_unique<host::HostDos>(std::move(config));
    recorder_ = std::make_unique<ManifestRecorder>(*dos_);
  }
  void TearDown() override {
    // The recorder was built on *dos_, so it is released first.
    recorder_.reset();
    dos_.reset();
    fs::remove_all(root_);
  }

  // A failed ASSERT_TRUE leaves only this helper; the test that called it goes on, already marked
  // as failed.
  void Write(const std::string& dosPath, const std::string& bytes) {
    const auto created = dos_->Create(dosPath);
    ASSERT_TRUE(created.ok()) << dosPath;
    dos_->Write(created.value, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    dos_->Close(created.value);
  }

  // An installation into C:\SPIELE\VALDORIN\NEBEL: directories, files, a
  // file written twice, one deleted again, one in the parent, and one a
  // program makes.
  void Install() {
    // The recording has to begin before the first directory is made, or that directory would be in
    // no record.
    recorder_->Begin(2, {"SPIELE", "VALDORIN", "NEBEL"}, {"GR = 1"});
    ASSERT_EQ(dos_->MakeDirectory("C:\\SPIELE\\VALDORIN"), host::kOk);
    ASSERT_EQ(dos_->MakeDirectory("C:\\SPIELE\\VALDORIN\\NEBEL"), host::kOk);
    ASSERT_EQ(dos_->MakeDirectory("C:\\SPIELE\\VALDORIN\\NEBEL\\SUB"), host::kOk);
    Write("C:\\SPIELE\\VALDORIN\\NEBEL\\NEBEL.EXE", "MZ program");
    Write("C:\\SPIELE\\VALDORIN\\NEBEL\\SUB\\DATEN.DAT", "data");
    Write("C:\\SPIELE\\VALDORIN\\NEBEL\\CONFIG.DAT", "first");
    Write("C:\\SPIELE\\VALDORIN\\NEBEL\\CONFIG.DAT", "000000\r\n");
    Write("C:\\SPIELE\\VALDORIN\\NEBEL\\TEMP.TMP", "scratch");
    ASSERT_EQ(dos_->DeleteFile("C:\\SPIELE\\VALDORIN\\NEBEL\\TEMP.TMP"), host::kOk);
    Write("C:\\SPIELE\\VALDORIN\\NEBEL.BAT", "CD NEBEL\r\n");
    ASSERT_EQ(dos_->ChangeDirectory("C:\\SPIELE\\VALDORIN\\NEBEL"), host::kOk);
    // The shell works on the host directly and not through DOS calls, so SAVES and LOG.TXT show
    // that the recorder also finds what a program leaves behind.
    ASSERT_EQ(dos_->Execute("/bin/sh", "/C mkdir SAVES && echo done > SAVES/LOG.TXT"), host::kOk);
  }

  Manifest OnDisk() { return OnDiskIn({"SPIELE", "VALDORIN", "NEBEL"}); }
  // Reads the manifest as a host file, since DOS does not show it. EXPECT is used because ASSERT
  // cannot stand in a function that returns a value.
  Manifest OnDiskIn(const std::vector<std::string>& directory) {
    fs::path folder = c_;
    for (const auto& d : directory) folder /= d;
    const std::string text = ReadHostFile(folder / ".floppy-install");
    const auto parsed = ParseManifest(text);
    EXPECT_EQ(parsed.error, "") << text;
    return parsed.manifest;
  }

  // The manifest is read from the disk at each call, so a second uninstall works from what the
  // first one left there.
  UninstallReport Uninstall(bool dryRun = false) {
    host::FolderMedium drive(c_);
    EXPECT_TRUE(drive.Present().ok());
    return unattended::Uninstall(drive, OnDisk(), dryRun);
  }

  fs::path root_, c_;
  std::unique_ptr<host::HostDos> dos_;
  std::unique_ptr<ManifestRecorder> recorder_;
};

TEST_F(UninstallTest, TheManifestFollowsWhatTheInstallationMakes) {
  Install();
  const Manifest m = OnDisk();
  EXPECT_EQ(m.driveFolders.at(2), fs::weakly_canonical(c_).string());
  EXPECT_EQ(m.answers, std::vector<std::string>{"GR = 1"});
  std::vector<std::string> records;
  for (const auto& r : m.records) {
    records.push_back(DosPathText(r.drive, r.components) + (r.kind == ManifestRecord::Kind::kFile
                                                                ? " " + std::to_string(r.size)
                                                                : std::string(" dir")));
  }
  // CONFIG.DAT appears once, with the 8 bytes of its second writing; TEMP.TMP, deleted again, does
  // not appear; what the shell made comes last.
  EXPECT_THAT(
      records,
      ElementsAre("C:\\SPIELE\\VALDORIN dir", "C:\\SPIELE\\VALDORIN\\NEBEL dir",
                  "C:\\SPIELE\\VALDORIN\\NEBEL\\SUB dir", "C:\\SPIELE\\VALDORIN\\NEBEL\\NEBEL.EXE 10",
                  "C:\\SPIELE\\VALDORIN\\NEBEL\\SUB\\DATEN.DAT 4",
                  "C:\\SPIELE\\VALDORIN\\NEBEL\\CONFIG.DAT 8", "C:\\SPIELE\\VALDORIN\\NEBEL.BAT 10",
                  "C:\\SPIELE\\VALDORIN\\NEBEL\\SAVES dir", "C:\\SPIELE\\VALDORIN\\NEBEL\\SAVES\\LOG.TXT 5"));
  EXPECT_FALSE(m.records[5].replaced);       // written twice, but new to the disk
  EXPECT_EQ(m.records[3].crc, 0x9945E522u);  // zlib.crc32(b"MZ program")
  EXPECT_EQ(ManifestProblem(m), "");
  // The steps were appended; at the end it is written anew, as it reads.
  const fs::path file = c_ / "SPIELE" / "VALDORIN" / "NEBEL" / ".floppy-install";
  // The line comes from the deletion of TEMP.TMP. Finish drops such steps: the file then equals
  // the text made from the parsed records.
  EXPECT_NE(ReadHostFile(file).find("\ngone\t"), std::string::npos);
  recorder_->Finish();
  EXPECT_EQ(ReadHostFile(file), ManifestText(m));
  EXPECT_EQ(recorder_->Files(), 5u);
  // 10 + 4 + 8 + 10 + 5 bytes for NEBEL.EXE, DATEN.DAT, CONFIG.DAT, NEBEL.BAT and LOG.TXT.
  EXPECT_EQ(recorder_->Bytes(), 37u);
  EXPECT_EQ(recorder_->TargetFolder(), fs::weakly_canonical(c_) / "SPIELE" / "VALDORIN" / "NEBEL");
  // DOS does not see the manifest.
  host::FindData found;
  EXPECT_EQ(dos_->FindFirst("C:\\SPIELE\\VALDORIN\\NEBEL\\*.*", 0, found), host::kOk);
  // Starts with kOk so that the entry from FindFirst is checked before FindNext is called.
  for (std::uint16_t e = host::kOk; e == host::kOk; e = dos_->FindNext(found)) EXPECT_NE(found.name[0], '.');
}

TEST_F(UninstallTest, AfterAnInstallationTheDriveIsAsItWas) {
  const auto before = Listing(c_);
  Install();
  const auto dry = Uninstall(true);
  // After the dry run the installation must still be there.
  EXPECT_NE(Listing(c_), before);
  EXPECT_FALSE(dry.kept);
  EXPECT_THAT(dry.lines, Contains("would remove C:\\SPIELE\\VALDORIN\\NEBEL\\NEBEL.EXE"));
  // The four directories are VALDORIN, NEBEL, SUB and SAVES. SPIELE was there before, so it is in
  // no record and stays.
  EXPECT_EQ(dry.summary, "would remove 5 files and 4 directories of C:\\SPIELE\\VALDORIN\\NEBEL");

  const auto report = Uninstall();
  EXPECT_FALSE(report.kept);
  EXPECT_EQ(report.summary, "removed 5 files and 4 directories of C:\\SPIELE\\VALDORIN\\NEBEL");
  EXPECT_THAT(report.lines, Contains("removed      C:\\SPIELE\\VALDORIN\\NEBEL\\SAVES\\"));
  EXPECT_EQ(Listing(c_), before);
}

// The first run keeps a changed file and a directory with a foreign one; the second, after both
// files are deleted by hand, takes the remainder.
TEST_F(UninstallTest, ChangedFilesAndForeignOnesAreKeptAndTheNextRunTakesTheRest) {
  const auto before = Listing(c_);
  Install();
  const fs::path game = c_ / "SPIELE" / "VALDORIN" / "NEBEL";
  WriteHostFile(game / "CONFIG.DAT", "120000\r\n");  // the same size, another CRC
  // The manifest does not name this file, so it gets no line of its own; it shows only as the
  // reason why SUB is kept.
  WriteHostFile(game / "SUB" / "SPIEL1.SAV", "mine");
  const auto report = Uninstall();
  EXPECT_TRUE(report.kept);
  EXPECT_THAT(report.lines,
              Contains("kept         C:\\SPIELE\\VALDORIN\\NEBEL\\CONFIG.DAT: changed since the "
                       "installation"));
  EXPECT_THAT(report.lines, Contains(HasSubstr("kept         C:\\SPIELE\\VALDORIN\\NEBEL\\SUB\\: holds")));
  EXPECT_THAT(report.summary, HasSubstr("kept 4 entries"));  // CONFIG.DAT, SUB and the two around them
  EXPECT_EQ(ReadHostFile(game / "SUB" / "SPIEL1.SAV"), "mine");
  EXPECT_FALSE(fs::exists(game / "NEBEL.EXE"));
  // The manifest names what is left.
  const Manifest rest = OnDisk();
  // VALDORIN, NEBEL, SUB and CONFIG.DAT: the rewritten manifest has a record for each kept entry
  // and none for the removed ones.
  EXPECT_EQ(rest.records.size(), 4u);

  fs::remove(game / "CONFIG.DAT");
  fs::remove(game / "SUB" / "SPIEL1.SAV");
  const auto again = Uninstall();
  // CONFIG.DAT now counts as gone, not kept, so the manifest goes as well and the directories are
  // empty when their turn comes.
  EXPECT_FALSE(again.kept) << again.summary;
  EXPECT_EQ(Listing(c_), before);
}

TEST_F(UninstallTest, NothingIsFollowedOutOfTheDrive) {
  const auto outside = Listing(root_ / "outside");
  Install();
  const fs::path game = c_ / "SPIELE" / "VALDORIN" / "NEBEL";
  // SUB becomes a link to a folder outside that holds a DATEN.DAT of the
  // very size and contents the manifest names.
  fs::remove_all(game / "SUB");
  // If the link were followed, SUB\DATEN.DAT would match in size and CRC, and the file outside
  // would be deleted.
  fs::create_directory_symlink(root_ / "outside", game / "SUB");
  // And NEBEL.EXE a link to a file outside.
  fs::remove(game / "NEBEL.EXE");
  fs::create_symlink(root_ / "outside" / "DATEN.DAT", game / "NEBEL.EXE");
  const auto report = Uninstall();
  EXPECT_THAT(report.lines,
              Contains("gone         C:\\SPIELE\\VALDORIN\\NEBEL\\SUB\\DATEN.DAT: not there any more"));
  EXPECT_THAT(report.lines,
              Contains("gone         C:\\SPIELE\\VALDORIN\\NEBEL\\NEBEL.EXE: not there any more"));
  EXPECT_TRUE(report.kept);  // the links keep NEBEL and above
  // The folder outside is unchanged, and the link itself is left standing too.
  EXPECT_EQ(Listing(root_ / "outside"), outside);
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(game / "SUB")));
}

// The target here is SPIELE, which existed already, so the manifest holds one file and no
// directory. The fixture's own Uninstall reads the manifest in NEBEL, hence the direct call.
TEST_F(UninstallTest, AFileTheInstallationReplacedGoesWithIt) {
  recorder_->Begin(2, {"SPIELE"}, {});
  Write("C:\\SPIELE\\ALT.TXT", "new game\r\n");
  EXPECT_TRUE(OnDiskIn({"SPIELE"}).records.at(0).replaced);
  host::FolderMedium drive(c_);
  ASSERT_TRUE(drive.Present().ok());
  const auto report = unattended::Uninstall(drive, OnDiskIn({"SPIELE"}), false);
  EXPECT_THAT(report.lines,
              ElementsAre("removed      C:\\SPIELE\\ALT.TXT: it had replaced a file of the same "
                          "name, which does not come back"));
  // No file was kept, so the manifest is removed even though its directory stays.
  EXPECT_FALSE(fs::exists(c_ / "SPIELE" / ".floppy-install"));
  EXPECT_TRUE(fs::is_directory(c_ / "SPIELE"));  // not made by the installation
}

}  // namespace
}  // namespace fi::unattended
