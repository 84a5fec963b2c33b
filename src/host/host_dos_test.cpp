/*
 * Exercises HostDos from the installer's side: DOS calls go in with DOS paths, and the results are
 * checked both through DOS calls and directly on the host folders behind the drives. The fixture
 * makes a fresh temporary tree for a test and a config that maps it to A: (a set of two disks) and
 * C: (the target, current at start). A test may change the config before it constructs HostDos,
 * which takes its own copy. State such as the current directories, the disk in a drive, used-up
 * faults and open handles lives in the HostDos object, so the steps within a test often depend on
 * the ones before.
 */
#include "host/host_dos.hpp"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "dos/cp437.hpp"
#include "dos/test_support.hpp"

namespace fi::host {
namespace {
namespace fs = std::filesystem;
using namespace fi::literals;

// Zero-based drive numbers, as SelectDrive, AskForDisk and the config take them. CurrentDirectory
// and FreeSpace count differently: 0 is the current drive, 1 is A: and 3 is C:.
constexpr std::uint8_t kA = 0;
constexpr std::uint8_t kC = 2;

using dos::testing::MakeTempFolder;
using dos::testing::ReadHostFile;
using dos::testing::WriteHostFile;

// Collects names until the search returns anything but kOk. The code that ended it is dropped, so
// an empty list can mean no match as well as an error; tests that care call FindFirst themselves.
// FindNext has to get the same FindData that FindFirst filled, since it carries the search on.
std::vector<std::string> FindAll(Dos& dos, const std::string& pattern, std::uint8_t attributes) {
  std::vector<std::string> names;
  FindData data;
  for (auto e = dos.FindFirst(pattern, attributes, data); e == kOk; e = dos.FindNext(data))
    names.push_back(data.name);
  return names;
}

// Drive A: is a set of two disks, C: the target.
class HostDosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = MakeTempFolder("hostdos");
    disk1_ = root_ / "disk1";
    disk2_ = root_ / "disk2";
    target_ = root_ / "target";
    fs::create_directories(disk1_);
    fs::create_directories(disk2_);
    fs::create_directories(target_);
  }
  void TearDown() override {
    // The error_code overloads keep a failed cleanup from throwing. Owner rights are put back on
    // the root folder before the removal, which needs them to empty it.
    std::error_code ec;
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }

  HostDosConfig Config() {
    HostDosConfig config;
    // The order of the Add calls is the order of the set: disk1_ becomes medium 0 and is in the
    // drive at the start, disk2_ becomes medium 1.
    config.drives.Add(kA, disk1_);
    config.drives.Add(kA, disk2_);
    config.drives.Add(kC, target_);
    config.currentDrive = kC;
    // Replaces the copy of the host's environment, so that the results do not depend on the
    // machine the tests run on. COMSPEC names the shell that the Execute test starts.
    config.environment = {"COMSPEC=/bin/sh", "PATH=/usr/bin:/bin", "GAME=Valdorin"};
    return config;
  }

  // The other folders lie below root_, and tests put extra disks there too, so that TearDown
  // removes them along with it.
  fs::path root_, disk1_, disk2_, target_;
};

TEST_F(HostDosTest, ADriveHoldsOneDiskOfItsSetAtATime) {
  WriteHostFile(disk1_ / "install.cfg", "one");
  WriteHostFile(disk1_ / "game.dat", "game of disk 1");
  WriteHostFile(disk2_ / "game.dat", "game of disk 2");
  WriteHostFile(disk2_ / "daten2.pak", "pak2");
  HostDos dos(Config());
  // Gives the text of the file or "error n", so that one comparison covers both outcomes. The
  // handle is closed again because only fifteen can be open at once.
  auto contents = [&dos](const std::string& path) {
    const auto h = dos.Open(path, OpenMode::kRead);
    if (!h.ok()) return std::string("error ") + std::to_string(h.error);
    char buf[32] = {};
    const auto got = dos.Read(h.value, buf, sizeof buf);
    dos.Close(h.value);
    return std::string(buf, got.value);
  };

  // The first disk is in the drive: the second's files are not there.
  EXPECT_EQ(dos.InsertedMedium(kA), 0u);
  EXPECT_EQ(contents("a:\\Game.Dat"), "game of disk 1");
  EXPECT_EQ(dos.Open("A:\\DATEN2.PAK", OpenMode::kRead).error, kFileNotFound);
  // 21h is the read-only and archive bits: ordinary files are listed, directories are not.
  EXPECT_EQ(FindAll(dos, "A:\\*.*", 0x21), (std::vector<std::string>{"GAME.DAT", "INSTALL.CFG"}));

  // Asked for disk 2, the host puts it in: only its files are seen, and new
  // files go onto it.
  dos.AskForDisk(kA, '2');
  // The disk character counts from one and InsertedMedium from zero, so disk '2' is medium 1.
  EXPECT_EQ(dos.InsertedMedium(kA), 1u);
  EXPECT_EQ(contents("A:\\GAME.DAT"), "game of disk 2");
  EXPECT_EQ(FindAll(dos, "A:\\*.*", 0x21), (std::vector<std::string>{"DATEN2.PAK", "GAME.DAT"}));
  const auto h = dos.Create("A:\\NEW.TXT");
  ASSERT_TRUE(h.ok());
  EXPECT_EQ(dos.Close(h.value), kOk);
  EXPECT_TRUE(fs::exists(disk2_ / "NEW.TXT"));

  // A disk character that names no disk of the set leaves the disk in.
  for (char disk : {'3', '0', 'X', ' '}) {
    dos.AskForDisk(kA, disk);
    EXPECT_EQ(dos.InsertedMedium(kA), 1u) << disk;
  }
  dos.AskForDisk(kA, '1');
  EXPECT_EQ(contents("A:\\GAME.DAT"), "game of disk 1");
  // A set of one is the disk itself.
  dos.AskForDisk(kC, '2');
  EXPECT_EQ(dos.InsertedMedium(kC), 0u);
}

TEST_F(HostDosTest, NoDiskInsertsTheNextDiskOfTheSetOnRetry) {
  auto config = Config();
  const auto disk3 = root_ / "disk3";
  // The folder disk3 is not made beforehand; it comes into being with its file, before HostDos
  // first looks at it.
  WriteHostFile(disk3 / "DREI.DAT", "3");
  config.drives.Add(kA, disk3);
  HostDos dos(config);
  dos.AskForDisk(kA, '2');
  fs::remove_all(disk2_);  // the disk in the drive disappears

  std::vector<std::size_t> inDrive;
  dos.SetCriticalErrorHandler([&](const CriticalError& e) {
    EXPECT_EQ(e.code, 2);
    // The swap comes after the handler's answer, so the handler still sees the disk that failed:
    // medium 1 here, while medium 2 is in the drive once Open returns.
    inDrive.push_back(dos.InsertedMedium(kA));
    return CriticalAnswer::kRetry;
  });
  // Disk 3 comes next and has the file.
  EXPECT_TRUE(dos.Open("A:\\DREI.DAT", OpenMode::kRead).ok());
  EXPECT_EQ(inDrive, std::vector<std::size_t>{1});
  EXPECT_EQ(dos.InsertedMedium(kA), 2u);

  // After the last disk the first comes again.
  fs::remove_all(disk3);
  inDrive.clear();
  FindData data;
  // Medium 2 is gone, the handler answers retry, and the set wraps round to medium 0. That is
  // disk1_, an empty folder, so the search itself works and ends with no more files instead of a
  // drive error.
  EXPECT_EQ(dos.FindFirst("A:\\*.*", 0x21, data), kNoMoreFiles);
  EXPECT_EQ(inDrive, std::vector<std::size_t>{2});
  EXPECT_EQ(dos.InsertedMedium(kA), 0u);
}

TEST_F(HostDosTest, OnlyValid83HostNamesAreVisible) {
  WriteHostFile(target_ / "readme.txt", "r");
  WriteHostFile(target_ / "longfilename.txt", "l");
  WriteHostFile(target_ / ".hidden", "h");
  // The host name is UTF-8, while names that pass through HostDos are in DOS's code page 437;
  // hence the _cp literals in the expectations below.
  WriteHostFile(target_ / "müll.dat", "m");
  fs::create_directories(target_ / ".git");
  HostDos dos(Config());

  // 16h asks for hidden, system and directory entries as well. The dot names are therefore missing
  // because they are no 8.3 names, not because the search left their attributes out.
  EXPECT_EQ(FindAll(dos, "C:\\*.*", 0x16), (std::vector<std::string>{"MÜLL.DAT"_cp, "README.TXT"}));
  EXPECT_TRUE(dos.Open("C:\\README.TXT", OpenMode::kRead).ok());
  EXPECT_TRUE(dos.Open("c:\\Müll.Dat"_cp, OpenMode::kRead).ok());
  EXPECT_EQ(dos.Open("C:\\LONGFILENAME.TXT", OpenMode::kRead).error,
            kFileNotFound);  // looked up as LONGFILE.TXT
  EXPECT_EQ(dos.ChangeDirectory("\\.GIT"), kPathNotFound);
  EXPECT_EQ(dos.DeleteFile(".hidden"), kPathNotFound);
  // The error code alone would not show that the host file was left alone, so the file itself is
  // looked up.
  EXPECT_TRUE(fs::exists(target_ / ".hidden"));
}

TEST_F(HostDosTest, DeviceNamesNameNoFile) {
  // A host file under a device's name is not there for DOS, and no service
  // makes, opens or deletes one: DOS would have reached the device.
  WriteHostFile(target_ / "nul.txt", "n");
  WriteHostFile(target_ / "GAME.DAT", "g");
  fs::create_directories(target_ / "con");
  HostDos dos(Config());
  EXPECT_EQ(FindAll(dos, "C:\\*.*", 0x16), std::vector<std::string>{"GAME.DAT"});
  EXPECT_EQ(FindAll(dos, "C:\\NUL.TXT", 0x16), std::vector<std::string>{});
  // The list mixes plain names, extensions, lower case and full paths, since a device is
  // recognised by its base name in any directory.
  for (const char* device : {"C:\\NUL.TXT", "CON", "prn", "AUX.DAT", "CLOCK$", "COM4", "LPT1.X"}) {
    SCOPED_TRACE(device);
    EXPECT_EQ(dos.Open(device, OpenMode::kRead).error, kAccessDenied);
    EXPECT_EQ(dos.Create(device, 0).error, kAccessDenied);
    EXPECT_EQ(dos.DeleteFile(device), kAccessDenied);
    EXPECT_EQ(dos.MakeDirectory(device), kAccessDenied);
    // For CON this holds although a host folder "con" exists: a device name cannot be entered as a
    // directory. As a leading component of a path, below, it fails in the same way.
    EXPECT_EQ(dos.ChangeDirectory(device), kPathNotFound);
  }
  EXPECT_EQ(dos.Create("CON\\X.TXT", 0).error, kPathNotFound);
  EXPECT_EQ(ReadHostFile(target_ / "nul.txt"), "n");
  // The three entries are nul.txt, GAME.DAT and con, so the refused calls of the loop left nothing
  // behind. The count must come before COM5.DAT is made, which would be a fourth.
  EXPECT_EQ(std::distance(fs::directory_iterator(target_), fs::directory_iterator()), 3);
  // COM5 was a file to DOS.
  EXPECT_TRUE(dos.Create("COM5.DAT", 0).ok());
}

TEST_F(HostDosTest, CurrentDirectoryPerDrive) {
  fs::create_directories(target_ / "games" / "old");
  fs::create_directories(disk1_ / "setup");
  HostDos dos(Config());

  EXPECT_EQ(dos.ChangeDirectory("games\\Old"), kOk);
  // The directory comes back in upper case, without drive letter or leading backslash, whatever
  // the spelling in the call or on the host.
  EXPECT_EQ(dos.CurrentDirectory(0).value, "GAMES\\OLD");
  EXPECT_EQ(dos.ChangeDirectory("A:SETUP"), kOk);  // another drive's directory, current drive unchanged
  EXPECT_EQ(dos.CurrentDrive(), kC);
  EXPECT_EQ(dos.CurrentDirectory(1).value, "SETUP");
  EXPECT_EQ(dos.CurrentDirectory(3).value, "GAMES\\OLD");
  EXPECT_EQ(dos.CurrentDirectory(4).error, kInvalidDrive);

  // The current directory is two levels deep, so the third ".." would go above the root. The whole
  // change is refused and the directory stays as it was; exactly two, below, reach the root, which
  // reads as an empty string.
  EXPECT_EQ(dos.ChangeDirectory("..\\..\\..\\.."), kPathNotFound);  // no parent of the root
  EXPECT_EQ(dos.CurrentDirectory(3).value, "GAMES\\OLD");
  EXPECT_EQ(dos.ChangeDirectory("..\\.."), kOk);
  EXPECT_EQ(dos.CurrentDirectory(3).value, "");
  EXPECT_EQ(dos.ChangeDirectory("\\NOWHERE"), kPathNotFound);
  EXPECT_EQ(dos.ChangeDirectory("Q:\\"), kPathNotFound);

  dos.SelectDrive(kA);
  EXPECT_EQ(dos.CurrentDrive(), kA);
  // SelectDrive counts from zero, so 3 is D:, whereas CurrentDirectory(3) above meant C:. An
  // unmapped drive is ignored without an error, so the caller has to read CurrentDrive back.
  dos.SelectDrive(3);  // D: does not exist
  EXPECT_EQ(dos.CurrentDrive(), kA);

  // Relative names are found in the drive's current directory.
  WriteHostFile(disk1_ / "setup" / "x.bat", "bat");
  // The name has no drive and no directory: it is found on A:, now the current drive, in SETUP,
  // which A: kept from the change made while C: was current.
  EXPECT_TRUE(dos.Open("X.BAT", OpenMode::kRead).ok());
}

TEST_F(HostDosTest, FindWithDirectoryAndFileMasks) {
  fs::create_directories(target_ / "spiele" / "valdorin");
  fs::create_directories(target_ / "dos");
  WriteHostFile(target_ / "autoexec.bat", "a");
  WriteHostFile(target_ / "config.sys", "c");
  WriteHostFile(target_ / "spiele" / "game.exe", "g");
  // The DOS read-only attribute is taken from the host's write permission; with the write bits
  // gone, CONFIG.SYS is expected to show it further down.
  fs::permissions(target_ / "config.sys",
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  HostDos dos(Config());

  // 10h adds directories to the ordinary files instead of selecting them alone. The root has no
  // "." and "..", while a subdirectory, below, lists them first.
  EXPECT_EQ(FindAll(dos, "C:\\*.*", 0x10),
            (std::vector<std::string>{"AUTOEXEC.BAT", "CONFIG.SYS", "DOS", "SPIELE"}));
  EXPECT_EQ(FindAll(dos, "C:\\*.*", 0x21), (std::vector<std::string>{"AUTOEXEC.BAT", "CONFIG.SYS"}));
  EXPECT_EQ(FindAll(dos, "C:\\SPIELE\\*.*", 0x10),
            (std::vector<std::string>{".", "..", "GAME.EXE", "VALDORIN"}));
  EXPECT_EQ(FindAll(dos, "C:\\SPIELE\\*.*", 0x21), (std::vector<std::string>{"GAME.EXE"}));
  // A mask without an extension matches only names without one: DOS and SPIELE, but not
  // AUTOEXEC.BAT.
  EXPECT_EQ(FindAll(dos, "C:\\*", 0x10), (std::vector<std::string>{"DOS", "SPIELE"}));

  FindData data;
  ASSERT_EQ(dos.FindFirst("C:\\CONFIG.SYS", 0x21, data), kOk);
  EXPECT_EQ(data.attribute, kAttrReadOnly | kAttrArchive);
  EXPECT_EQ(data.size, 1u);
  EXPECT_EQ(dos.FindNext(data), kNoMoreFiles);
  ASSERT_EQ(dos.FindFirst("C:\\SPIELE", 0x10, data), kOk);
  EXPECT_EQ(data.attribute, kAttrDirectory);

  // A directory that exists but holds no match gives no more files; a directory that is missing,
  // in the next call, gives path not found.
  EXPECT_EQ(dos.FindFirst("C:\\*.PAK", 0x21, data), kNoMoreFiles);
  EXPECT_EQ(dos.FindFirst("C:\\NODIR\\*.*", 0x21, data), kPathNotFound);
  EXPECT_NE(dos.FindFirst("Q:\\*.*", 0x10, data), kOk);  // a drive that does not exist has nothing
}

TEST_F(HostDosTest, FileOperations) {
  HostDos dos(Config());
  auto h = dos.Create("C:\\Daten.Dat");
  ASSERT_TRUE(h.ok());
  // Handles 0 to 4 belong to the standard devices, so the first file gets 5 or more.
  EXPECT_GE(h.value, 5);
  EXPECT_EQ(dos.Write(h.value, "hello world", 11).value, 11u);
  // The file holds 11 bytes. Writing "W" at 6 makes it "hello World"; two before the end is
  // position 9, and the empty write there cuts it to "hello Wor", the nine bytes read back below.
  EXPECT_EQ(dos.Seek(h.value, 6, SeekOrigin::kStart).value, 6u);
  EXPECT_EQ(dos.Write(h.value, "W", 1).value, 1u);
  EXPECT_EQ(dos.Seek(h.value, -2, SeekOrigin::kEnd).value, 9u);
  EXPECT_EQ(dos.Write(h.value, "", 0).value, 0u);  // writing nothing cuts the file here
  EXPECT_EQ(dos.Close(h.value), kOk);
  EXPECT_EQ(dos.Close(h.value), kInvalidHandle);
  EXPECT_EQ(ReadHostFile(target_ / "Daten.Dat"), "hello Wor");  // named as the installer spelled it

  h = dos.Open("DATEN.DAT", OpenMode::kRead);
  ASSERT_TRUE(h.ok());
  char buf[32];
  EXPECT_EQ(dos.Write(h.value, "x", 1).error, kAccessDenied);
  EXPECT_EQ(dos.Read(h.value, buf, sizeof buf).value, 9u);
  // Reading at the end of the file is no error: the call succeeds with a count of 0.
  EXPECT_EQ(dos.Read(h.value, buf, sizeof buf).value, 0u);
  EXPECT_EQ(dos.Close(h.value), kOk);

  // Create replaces an existing file, whatever its case on the host.
  h = dos.Create("daten.dat");
  ASSERT_TRUE(h.ok());
  EXPECT_EQ(dos.Close(h.value), kOk);
  // The existing host file is emptied and keeps its old spelling; a second file beside it that
  // differs only in case would make the DOS name ambiguous.
  EXPECT_EQ(ReadHostFile(target_ / "Daten.Dat"), "");
  EXPECT_FALSE(fs::exists(target_ / "daten.dat"));

  // A read-only file can be created and written through its handle, but is
  // not opened for writing, replaced or deleted afterwards.
  h = dos.Create("RO.TXT", kAttrReadOnly);
  ASSERT_TRUE(h.ok());
  EXPECT_EQ(dos.Write(h.value, "ro", 2).value, 2u);
  EXPECT_EQ(dos.Close(h.value), kOk);
  EXPECT_EQ(dos.Open("RO.TXT", OpenMode::kReadWrite).error, kAccessDenied);
  EXPECT_EQ(dos.Create("RO.TXT").error, kAccessDenied);
  EXPECT_EQ(dos.DeleteFile("RO.TXT"), kAccessDenied);

  EXPECT_EQ(dos.Open("MISSING.TXT", OpenMode::kRead).error, kFileNotFound);
  EXPECT_EQ(dos.Open("\\NODIR\\X.TXT", OpenMode::kRead).error, kPathNotFound);
  EXPECT_EQ(dos.Create("\\NODIR\\X.TXT").error, kPathNotFound);
  EXPECT_EQ(dos.Create("BAD*.TXT").error, kPathNotFound);
  EXPECT_EQ(dos.Read(99, buf, 1).error, kInvalidHandle);

  EXPECT_EQ(dos.DeleteFile("DATEN.DAT"), kOk);
  EXPECT_FALSE(fs::exists(target_ / "Daten.Dat"));
  EXPECT_EQ(dos.DeleteFile("DATEN.DAT"), kFileNotFound);

  // DOS's handle table runs out after fifteen open files.
  std::vector<std::uint16_t> handles;
  // Twenty table entries less the five for devices leave fifteen. This works out only if the
  // handles opened earlier in the test have all been closed.
  for (int i = 0; i < 15; ++i) {
    auto f = dos.Create("F" + std::to_string(i) + ".TMP");
    ASSERT_TRUE(f.ok()) << i;
    handles.push_back(f.value);
  }
  EXPECT_EQ(dos.Create("ONEMORE.TMP").error, kTooManyOpenFiles);
  for (auto f : handles) EXPECT_EQ(dos.Close(f), kOk);
}

TEST_F(HostDosTest, MakeAndChangeDirectory) {
  WriteHostFile(target_ / "file.txt", "f");
  HostDos dos(Config());
  EXPECT_EQ(dos.MakeDirectory("C:\\Spiele"), kOk);
  EXPECT_TRUE(fs::is_directory(target_ / "Spiele"));
  EXPECT_EQ(dos.MakeDirectory("\\SPIELE"), kAccessDenied);  // exists already
  EXPECT_EQ(dos.MakeDirectory("\\FILE.TXT"), kAccessDenied);
  EXPECT_EQ(dos.MakeDirectory("\\NO\\DEEPER"), kPathNotFound);
  EXPECT_EQ(dos.MakeDirectory("C:\\"), kAccessDenied);
  EXPECT_EQ(dos.ChangeDirectory("SPIELE"), kOk);
  EXPECT_EQ(dos.MakeDirectory("Valdorin"), kOk);
  EXPECT_TRUE(fs::is_directory(target_ / "Spiele" / "Valdorin"));
  EXPECT_EQ(dos.ChangeDirectory("VALDORIN"), kOk);
  // DOS sees the names in upper case, while on the host the folders keep the spelling they were
  // made with.
  EXPECT_EQ(dos.CurrentDirectory(3).value, "SPIELE\\VALDORIN");
  EXPECT_EQ(dos.ChangeDirectory("\\FILE.TXT"), kPathNotFound);
  // ".." at the root is path not found, as in DOS, and leads nowhere.
  EXPECT_EQ(dos.MakeDirectory("\\..\\..\\ESCAPED"), kPathNotFound);
  EXPECT_EQ(dos.ChangeDirectory("\\.."), kPathNotFound);
  // The current directory is SPIELE\VALDORIN, so the third ".." is the one that would leave the
  // drive.
  EXPECT_EQ(dos.Create("..\\..\\..\\X.BAT").error, kPathNotFound);
  // Two wrong outcomes are ruled out: stopping at the root would have made the folder in target_,
  // and climbing out on the host could have made it in root_.
  EXPECT_FALSE(fs::exists(target_ / "ESCAPED"));
  EXPECT_FALSE(fs::exists(root_ / "ESCAPED"));
}

TEST_F(HostDosTest, FileDateAndTimeRoundTrip) {
  HostDos dos(Config());
  auto h = dos.Create("STAMP.DAT");
  ASSERT_TRUE(h.ok());
  // 1994-07-15 13:45:58
  const std::uint16_t date = ((1994 - 1980) << 9) | (7 << 5) | 15;
  const std::uint16_t time = (13 << 11) | (45 << 5) | (58 / 2);
  EXPECT_EQ(dos.SetFileDateTime(h.value, time, date), kOk);
  EXPECT_EQ(dos.Write(h.value, "data", 4).value, 4u);  // a later write does not move the stamp
  EXPECT_EQ(dos.GetFileDateTime(h.value).value, std::uint32_t{date} << 16 | time);
  EXPECT_EQ(dos.Close(h.value), kOk);

  // Opened afresh, so that the stamp has to come from the host file and not from what the first
  // handle remembered.
  h = dos.Open("STAMP.DAT", OpenMode::kRead);
  ASSERT_TRUE(h.ok());
  EXPECT_EQ(dos.GetFileDateTime(h.value).value, std::uint32_t{date} << 16 | time);
  EXPECT_EQ(dos.Close(h.value), kOk);
  FindData data;
  ASSERT_EQ(dos.FindFirst("STAMP.DAT", 0x21, data), kOk);
  EXPECT_EQ(data.date, date);
  EXPECT_EQ(data.time, time);

  // Host times before 1980 show as the first DOS day.
  EXPECT_EQ(dos::PackDosDateTime(0), (std::uint32_t{(1 << 5) | 1} << 16));
}

TEST(HostDosFigures, FreeSpaceIsClampedToWhatDosReports) {
  struct Case {
    std::uint64_t bytes;
    std::uint32_t expected;
  };
  // 1000 bytes hold one whole sector. 10,000,000 bytes are 19,531 sectors, which fit in 16 bits at
  // one sector per cluster. At the upper limit there are 4,194,303 sectors: 32 per cluster would
  // still give 131,071 clusters, so it takes 64, that is 32,768 bytes, and 65,535 clusters.
  // Anything larger is cut to the same figures.
  const Case cases[] = {
      {0, 0},
      {1000, 512},
      {10'000'000, 10'000'000 / 512 * 512},
      {2'147'483'647, 65535u * 32768},
      {5'000'000'000'000, 65535u * 32768},  // a large disk is not full
  };
  for (const auto& c : cases) {
    const auto free = DiskFreeFromBytes(c.bytes);
    EXPECT_TRUE(free.valid);
    EXPECT_LE(free.freeClusters, 0xFFFFu);
    // Multiplied in 64 bits, so that a product beyond the 32-bit limit would show up here instead
    // of wrapping round.
    const std::uint64_t product =
        std::uint64_t{free.sectorsPerCluster} * free.freeClusters * free.bytesPerSector;
    EXPECT_LE(product, 2'147'483'647u) << c.bytes;
    EXPECT_EQ(product, c.expected) << c.bytes;
  }
}

TEST_F(HostDosTest, FreeSpaceOfDrives) {
  HostDos dos(Config());
  // One-based again: 3 is C:, 0 is the current drive and 4 is D:, which is not mapped.
  EXPECT_TRUE(dos.FreeSpace(3).valid);
  EXPECT_TRUE(dos.FreeSpace(0).valid);
  EXPECT_FALSE(dos.FreeSpace(4).valid);
}

TEST_F(HostDosTest, MemoryFiguresAndArena) {
  auto config = Config();
  config.pspSegment = 0x1200;
  config.programParagraphs = 0x1600;
  HostDos dos(config);
  EXPECT_EQ(dos.PspSegment(), 0x1200);
  // The top is the program segment plus what the program keeps: 1200h + 1600h = 2800h.
  EXPECT_EQ(dos.MemoryTop(), 0x2800);
  // No block of FFFFh paragraphs can exist below A000h, so the request fails, and the result
  // carries the largest free size in value next to the error.
  const auto largest = dos.AllocateMemory(0xFFFF);
  EXPECT_EQ(largest.error, kInsufficientMemory);
  // One paragraph goes to the block's own header: 7800h less one is 30,719. With 3,841 paragraphs
  // allocated and a second header, 26,877 remain. After the free, the full figure must return,
  // which shows that neighbouring free blocks are joined again.
  EXPECT_EQ(largest.value, 0xA000 - 0x2800 - 1);
  const auto block = dos.AllocateMemory(3841);
  ASSERT_TRUE(block.ok());
  ASSERT_NE(dos.MemoryAt(block.value), nullptr);
  EXPECT_EQ(dos.AllocateMemory(0xFFFF).value, largest.value - 3841 - 1);
  EXPECT_EQ(dos.FreeMemory(block.value), kOk);
  EXPECT_EQ(dos.AllocateMemory(0xFFFF).value, largest.value);

  // A program segment high up leaves no memory at all.
  config.pspSegment = 0x9000;
  HostDos tight(config);
  // 9000h + 1600h would be A600h, so the top is held at A000h, the end of conventional memory.
  EXPECT_EQ(tight.MemoryTop(), 0xA000);
  EXPECT_EQ(tight.AllocateMemory(1).error, kInsufficientMemory);
}

TEST_F(HostDosTest, Environment) {
  HostDos dos(Config());
  EXPECT_EQ(dos.Environment("COMSPEC"), "/bin/sh");
  EXPECT_EQ(dos.Environment("GAME"), "Valdorin");
  // A name has to match up to the "=", so the beginning of GAME finds nothing.
  EXPECT_EQ(dos.Environment("GAM"), "");
  EXPECT_EQ(dos.Environment("UNSET"), "");
  EXPECT_FALSE(HostDosConfig{}.environment.empty());  // a copy of the host's by default
}

TEST_F(HostDosTest, ExecuteRunsInTheCurrentDirectory) {
  if (!fs::exists("/bin/sh")) GTEST_SKIP() << "no /bin/sh";
  fs::create_directories(target_ / "spiele");
  HostDos dos(Config());
  ASSERT_EQ(dos.ChangeDirectory("SPIELE"), kOk);
  int released = 0;
  int reclaimed = 0;
  dos.SetTerminalHandover({[&] { ++released; },
                           [&] {
                             // Runs before the count goes up, so it checks strict pairs: at the
                             // first return one handover has been made and none taken back.
                             EXPECT_EQ(reclaimed, released - 1);
                             ++reclaimed;
                           }});

  // The output file has no path, so finding it in "spiele" proves that the program ran in DOS's
  // current directory. $GAME comes from the config's environment, and the exit status 3 becomes
  // the exit word.
  ASSERT_EQ(dos.Execute("/bin/sh", "/C echo $GAME > out.txt; exit 3"), kOk);
  EXPECT_EQ(dos.ExitWord(), 3);
  EXPECT_EQ(ReadHostFile(target_ / "spiele" / "out.txt"), "Valdorin\n");

  ASSERT_EQ(dos.Execute("/bin/sh", "/c true"), kOk);
  EXPECT_EQ(dos.ExitWord(), 0);
  // The shell kills itself. Execute still reports kOk, because the program was started; that it
  // was ended by a signal shows only in the exit word.
  ASSERT_EQ(dos.Execute("/bin/sh", "/C kill -9 $$"), kOk);
  EXPECT_NE(dos.ExitWord(), 0);

  // A program on a drive, its tail split at blanks.
  WriteHostFile(target_ / "spiele" / "setup.sh", "#!/bin/sh\necho \"$#:$1:$2\" > args.txt\nexit 1\n");
  fs::permissions(target_ / "spiele" / "setup.sh", fs::perms::owner_exec, fs::perm_options::add);
  // The two blanks count as one separator: the script gets two arguments, not three with an empty
  // one between.
  ASSERT_EQ(dos.Execute("C:\\SPIELE\\SETUP.SH", "one  two"), kOk);
  EXPECT_EQ(dos.ExitWord(), 1);
  EXPECT_EQ(ReadHostFile(target_ / "spiele" / "args.txt"), "2:one:two\n");

  EXPECT_EQ(dos.Execute("C:\\SPIELE\\NONE.EXE", ""), kFileNotFound);
  // A program is never started through a link: links are not there for DOS.
  fs::create_symlink(target_ / "spiele" / "setup.sh", target_ / "spiele" / "link.sh");
  EXPECT_EQ(dos.Execute("C:\\SPIELE\\LINK.SH", ""), kFileNotFound);
  // The terminal went to each program that was started, and came back.
  EXPECT_EQ(released, 4);
  EXPECT_EQ(reclaimed, 4);
  // "-c" only for a POSIX shell; any other COMSPEC gets "/C" as DOS passed it.
  WriteHostFile(root_ / "tools" / "notash", "#!/bin/sh\necho \"$1\" > comspec.txt\n");
  fs::permissions(root_ / "tools" / "notash", fs::perms::owner_all);
  auto config = Config();
  config.environment = {"COMSPEC=" + (root_ / "tools" / "notash").string()};
  HostDos other(config);
  // A new HostDos starts in the directories of its config, here the root; the change made in dos
  // does not carry over.
  ASSERT_EQ(other.ChangeDirectory("SPIELE"), kOk);
  ASSERT_EQ(other.Execute((root_ / "tools" / "notash").string(), "/C echo hallo"), kOk);
  EXPECT_EQ(ReadHostFile(target_ / "spiele" / "comspec.txt"), "/C\n");
  WriteHostFile(target_ / "spiele" / "plain.txt", "not a program");
  // The file exists in the current directory of dos but has no execute permission, so the failure
  // is not one of looking it up. The exact error code is left open.
  EXPECT_NE(dos.Execute("PLAIN.TXT", ""), kOk);
}

TEST_F(HostDosTest, CriticalErrorsAreRetriedWhileTheHandlerSaysSo) {
  auto config = Config();
  // Code 11 for names matching *.PAK, two times. Open fails twice, the handler answers retry
  // twice, and the third attempt goes through, so two errors are seen. Without a count, as in the
  // next spec, the fault strikes once.
  config.faults = {*ParseFaultSpec("11:*.PAK:2")};
  WriteHostFile(disk1_ / "daten.pak", "pak");
  HostDos dos(config);

  std::vector<CriticalError> seen;
  dos.SetCriticalErrorHandler([&seen](const CriticalError& e) {
    seen.push_back(e);
    return CriticalAnswer::kRetry;
  });
  const auto h = dos.Open("A:\\DATEN.PAK", OpenMode::kRead);
  ASSERT_TRUE(h.ok());
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].code, 11);
  EXPECT_EQ(seen[0].drive, kA);
  EXPECT_FALSE(seen[0].notDiskError);
  char buf[4];
  EXPECT_EQ(dos.Read(h.value, buf, sizeof buf).value, 3u);  // used up: no more errors
  EXPECT_EQ(seen.size(), 2u);

  // The handler that lets it fail: an ordinary error code.
  config.faults = {*ParseFaultSpec("4:DATEN.PAK")};
  HostDos failing(config);
  int calls = 0;
  failing.SetCriticalErrorHandler([&calls](const CriticalError&) {
    ++calls;
    return CriticalAnswer::kFail;
  });
  // When the handler gives up, the critical code is turned into a DOS error code for the caller.
  // The fault is used up by that, so the same Open works the next time.
  EXPECT_EQ(failing.Open("A:\\DATEN.PAK", OpenMode::kRead).error, DosErrorOfCriticalCode(4));
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(failing.Open("A:\\DATEN.PAK", OpenMode::kRead).ok());

  // The second kind.
  config.faults = {*ParseFaultSpec("other:*.*")};
  HostDos other(config);
  std::optional<CriticalError> second;
  other.SetCriticalErrorHandler([&second](const CriticalError& e) {
    second = e;
    return CriticalAnswer::kRetry;
  });
  EXPECT_TRUE(other.Create("C:\\NEW.DAT").ok());
  // Create succeeded, so without this check a fault that never struck would go unnoticed; it also
  // guards the dereferences that follow.
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->notDiskError);
  EXPECT_EQ(second->ax, 0x8000);
  EXPECT_EQ(second->di, 0);
}

TEST_F(HostDosTest, MissingFolderIsADriveWithoutADisk) {
  auto config = Config();
  const auto floppy = root_ / "floppy";
  // The folder is mapped but not made, which is how a drive without a disk looks to HostDos.
  config.drives.Add(1, floppy);
  HostDos dos(config);

  // No handler yet: the operation fails with "not ready".
  EXPECT_EQ(dos.Open("B:\\INSTALL.CFG", OpenMode::kRead).error, kDriveNotReady);

  int calls = 0;
  const auto previous = dos.SetCriticalErrorHandler([&](const CriticalError& e) {
    EXPECT_EQ(e.code, 2);
    EXPECT_EQ(e.drive, 1);
    // The user puts the disk in after the second box.
    if (++calls == 2) WriteHostFile(floppy / "INSTALL.CFG", "cfg");
    return CriticalAnswer::kRetry;
  });
  // Setting a handler returns the one it replaces; nothing was installed before, so it is empty.
  EXPECT_FALSE(previous);
  EXPECT_TRUE(dos.Open("B:\\INSTALL.CFG", OpenMode::kRead).ok());
  EXPECT_EQ(calls, 2);

  // Selecting it is no disk access; a drive that is not mapped is no drive.
  fs::remove_all(floppy);
  calls = 0;
  dos.SetCriticalErrorHandler([&calls](const CriticalError&) {
    ++calls;
    return CriticalAnswer::kFail;
  });
  dos.SelectDrive(1);
  EXPECT_EQ(dos.CurrentDrive(), 1);
  EXPECT_EQ(calls, 0);
  FindData data;
  EXPECT_EQ(dos.FindFirst("*.*", 0x10, data), kDriveNotReady);
  // FreeSpace counts from one, so 2 is B:. It has no error code to give and reports the failure as
  // an invalid figure.
  EXPECT_FALSE(dos.FreeSpace(2).valid);
  EXPECT_EQ(dos.ChangeDirectory("\\"), kDriveNotReady);
  // FindFirst, FreeSpace and ChangeDirectory each went to the disk and asked the handler once;
  // even changing to the root needs a disk in the drive.
  EXPECT_EQ(calls, 3);
}

TEST_F(HostDosTest, PerUserDriveMadeOnFirstUse) {
  auto config = Config();
  const auto userC = root_ / "share" / "floppy-install" / "C";
  // Assigned instead of added, since Add would append a second disk to the set of C:. The flag
  // marks a folder that is made when it is first needed; constructing HostDos must not make it
  // yet.
  config.drives.drives[kC] = DriveMedia{{userC}, true};
  HostDos dos(config);
  EXPECT_FALSE(fs::exists(userC));
  EXPECT_EQ(dos.MakeDirectory("C:\\SPIELE"), kOk);
  EXPECT_TRUE(fs::is_directory(userC / "SPIELE"));
}

TEST_F(HostDosTest, FullDiskShortensWrites) {
  auto config = Config();
  config.faults = {*ParseFaultSpec("full:*.DAT")};
  HostDos dos(config);
  auto h = dos.Create("BIG.DAT");
  ASSERT_TRUE(h.ok());
  const std::string data(1000, 'x');
  const auto written = dos.Write(h.value, data.data(), 1000);
  EXPECT_TRUE(written.ok());
  // A full disk is no error in DOS: the write succeeds with a smaller count, and the caller has to
  // compare it with what it asked for. The host file must hold exactly the bytes that were
  // reported.
  EXPECT_LT(written.value, 1000u);
  EXPECT_EQ(dos.Close(h.value), kOk);
  EXPECT_EQ(fs::file_size(target_ / "BIG.DAT"), written.value);

  h = dos.Create("OTHER.TXT");
  ASSERT_TRUE(h.ok());
  // The name does not match *.DAT, so the whole block is written although the fault is still
  // configured.
  EXPECT_EQ(dos.Write(h.value, data.data(), 1000).value, 1000u);
  EXPECT_EQ(dos.Close(h.value), kOk);
}

TEST_F(HostDosTest, ReadOnlyFileSystemIsWriteProtection) {
  // A read-only bind mount needs privileges the test may not have.
  const auto ro = root_ / "ro";
  fs::create_directories(ro);
  if (::mount(target_.c_str(), ro.c_str(), nullptr, MS_BIND, nullptr) != 0)
    GTEST_SKIP() << "cannot bind-mount";
  // Linux does not apply the read-only flag while making a bind mount, so a second call sets it.
  // If that fails, the bind is undone before the skip; otherwise TearDown would delete through a
  // folder that is still mounted.
  if (::mount(nullptr, ro.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
    ::umount(ro.c_str());
    GTEST_SKIP() << "cannot remount read-only";
  }
  auto config = Config();
  config.drives.drives[kC].media = {ro};
  {
    // The inner block ends the life of dos before the unmount, so that no file it might hold open
    // keeps the mount busy.
    HostDos dos(config);
    std::vector<std::uint8_t> codes;
    dos.SetCriticalErrorHandler([&codes](const CriticalError& e) {
      codes.push_back(e.code);
      // The code is stored first, so the size is 1 at the first call, which retries, and 2 at the
      // second, which gives up. That leaves two entries of code 0 and the error for write
      // protection.
      return codes.size() < 2 ? CriticalAnswer::kRetry : CriticalAnswer::kFail;
    });
    EXPECT_EQ(dos.Create("C:\\X.DAT").error, kWriteProtected);
    EXPECT_EQ(codes, (std::vector<std::uint8_t>{0, 0}));
  }
  ::umount(ro.c_str());
}

}  // namespace
}  // namespace fi::host
