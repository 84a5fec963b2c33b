/*
 * Checks that a host folder served as a DOS disk shows and changes only what DOS may reach, using
 * real files in temporary folders. The fixture builds a disk folder beside an outside folder;
 * tests that work on a medium directly call Present on it before anything else. They act through
 * the medium and then look at the host with std::filesystem, or change the host and look through
 * the medium, so the two views must agree. Sharing is tested through HostDos instead, because the
 * open handles are compared there.
 */
#include "host/folder_medium.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>

#include "dos/test_support.hpp"
#include "host/host_dos.hpp"

namespace fi::host {
namespace {
namespace fs = std::filesystem;

using dos::testing::MakeTempFolder;
using dos::testing::ReadHostFile;
using dos::testing::WriteHostFile;

// Keeps the order in which List gives the entries, so a comparison with a vector checks the
// sorting too. The status of the listing is dropped: a failure shows up only as names that do not
// match.
std::vector<std::string> Names(Medium& medium, const MediumPath& directory) {
  std::vector<std::string> names;
  for (const auto& e : medium.List(directory).value) names.push_back(e.name);
  return names;
}

// A disk folder beside an outside folder, and in the disk every kind of host
// entry that must not be there for DOS.
class FolderMediumTest : public ::testing::Test {
 protected:
  // Nothing else creates the disk and outside folders, so the WriteHostFile calls, which make
  // missing parent folders, have to come before the links, the FIFO and the socket are placed
  // there.
  void SetUp() override {
    root_ = MakeTempFolder("medium");
    disk_ = root_ / "disk";
    outside_ = root_ / "outside";
    WriteHostFile(disk_ / "GAME.DAT", "game");
    WriteHostFile(disk_ / "sub" / "INNER.TXT", "inner");
    WriteHostFile(outside_ / "SECRET.TXT", "secret");
    fs::create_symlink(outside_, disk_ / "LINK");
    fs::create_symlink(outside_ / "SECRET.TXT", disk_ / "PASSWD.TXT");
    fs::create_symlink(root_ / "nowhere", disk_ / "DANGLE.TXT");
    fs::create_symlink("/dev/zero", disk_ / "ZERO.DAT");
    ASSERT_EQ(::mkfifo((disk_ / "FIFO.DAT").c_str(), 0644), 0);
    socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const auto path = (disk_ / "SOCK.DAT").string();
    // A socket path must fit into sun_path together with its closing NUL, which the zeroed address
    // supplies. Under a long temporary path the socket is left out; the checks for SOCK.DAT still
    // hold, as a missing name and an invisible one give the same error.
    if (path.size() < sizeof address.sun_path) {
      path.copy(address.sun_path, path.size());
      ASSERT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
  }
  void TearDown() override {
    ::close(socket_);
    // With the error code a failed cleanup does not throw out of TearDown. Removing the tree
    // deletes the links themselves and does not follow them.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // Every regular file outside the disk with its contents, and every entry.
  std::string OutsideState() {
    std::string state;
    for (const auto& e : fs::recursive_directory_iterator(outside_)) {
      state += e.path().string() + (e.is_regular_file() ? "=" + ReadHostFile(e.path()) : "") + "\n";
    }
    return state;
  }

  fs::path root_, disk_, outside_;
  // Stays open until TearDown, which closes it before the folder goes.
  int socket_ = -1;
};

TEST_F(FolderMediumTest, OnlyRegularFilesAndDirectoriesAreThere) {
  FolderMedium medium(disk_);
  ASSERT_TRUE(medium.Present().ok());
  // The host's "sub" appears as "SUB": names are listed in upper case, whatever their host
  // spelling.
  EXPECT_EQ(Names(medium, {}), (std::vector<std::string>{"GAME.DAT", "SUB"}));
  const char* invisible[] = {"LINK", "PASSWD.TXT", "DANGLE.TXT", "ZERO.DAT", "FIFO.DAT", "SOCK.DAT"};
  for (const char* name : invisible) {
    EXPECT_EQ(medium.Stat({name}).status.error, kFileNotFound) << name;
    // A FIFO opened for reading would block: it is never opened at all.
    EXPECT_EQ(medium.Open({name}, OpenMode::kRead).status.error, kFileNotFound) << name;
    // A delete that reached the entry would remove the link itself, so it must fail like any
    // missing file.
    EXPECT_EQ(medium.Delete({name}).error, kFileNotFound) << name;
  }
  // As a directory on the way the link gives "path not found", where the same link as the last
  // part of a path gave "file not found".
  EXPECT_EQ(medium.List({"LINK"}).status.error, kPathNotFound);
  EXPECT_EQ(medium.Open({"LINK", "SECRET.TXT"}, OpenMode::kRead).status.error, kPathNotFound);
  // The lower-case spelling finds INNER.TXT, whose content "inner" is 5 bytes long.
  EXPECT_EQ(medium.Stat({"sub", "inner.txt"}).value.size, 5u);
}

TEST_F(FolderMediumTest, NothingIsWrittenOrMadeThroughALink) {
  // Taken before the medium exists, so that anything written through a link shows as a difference
  // at the end.
  const auto before = OutsideState();
  FolderMedium medium(disk_);
  ASSERT_TRUE(medium.Present().ok());
  // Where a link stands the name is taken by something DOS cannot see:
  // creating refuses, and neither the link nor its target changes.
  for (const char* name : {"PASSWD.TXT", "DANGLE.TXT", "ZERO.DAT", "FIFO.DAT"}) {
    EXPECT_EQ(medium.Create({name}, 0).status.error, kAccessDenied) << name;
  }
  EXPECT_EQ(medium.MakeDirectory({"LINK"}).error, kAccessDenied);
  // Here the link is the parent and not the name to be made, so the path already fails and no
  // access error arises.
  EXPECT_EQ(medium.Create({"LINK", "Y.TXT"}, 0).status.error, kPathNotFound);
  EXPECT_EQ(medium.MakeDirectory({"LINK", "X"}).error, kPathNotFound);
  EXPECT_EQ(medium.Delete({"LINK", "SECRET.TXT"}).error, kPathNotFound);
  EXPECT_EQ(OutsideState(), before);
  // An open with O_CREAT that followed DANGLE.TXT would have made this file, although the outside
  // folder would look unchanged.
  EXPECT_FALSE(fs::exists(root_ / "nowhere"));
  EXPECT_TRUE(fs::is_symlink(disk_ / "PASSWD.TXT"));
}

TEST_F(FolderMediumTest, TheFolderMayBeALinkResolvedOnce) {
  fs::create_symlink(disk_, root_ / "disk-link");
  FolderMedium medium(root_ / "disk-link");
  ASSERT_TRUE(medium.Present().ok());
  // Both sides are compared in canonical form, since the temporary folder may itself lie behind a
  // link.
  EXPECT_EQ(medium.folder(), fs::canonical(disk_));
  EXPECT_EQ(Names(medium, {}), (std::vector<std::string>{"GAME.DAT", "SUB"}));
  // Pointing the link elsewhere later changes nothing: it was followed once.
  fs::remove(root_ / "disk-link");
  fs::create_symlink(outside_, root_ / "disk-link");
  // Had the link been followed again, the listing would now show SECRET.TXT from the outside
  // folder.
  EXPECT_EQ(Names(medium, {}), (std::vector<std::string>{"GAME.DAT", "SUB"}));
}

TEST_F(FolderMediumTest, TheListingFollowsChangesFromBothSides) {
  FolderMedium medium(disk_);
  ASSERT_TRUE(medium.Present().ok());
  // This first listing gives the medium something to keep, so the following steps test that the
  // kept listing is updated and not merely read late.
  EXPECT_EQ(Names(medium, {"SUB"}), std::vector<std::string>{"INNER.TXT"});
  // The medium's own changes are in the kept listing at once.
  ASSERT_TRUE(medium.Create({"SUB", "New.Txt"}, 0).ok());
  ASSERT_TRUE(medium.MakeDirectory({"SUB", "DEEPER"}).ok());
  EXPECT_EQ(Names(medium, {"SUB"}), (std::vector<std::string>{"DEEPER", "INNER.TXT", "NEW.TXT"}));
  // DOS sees NEW.TXT, but the host file keeps the spelling given to Create, and the parent "SUB"
  // is mapped to the existing folder "sub" instead of a second one.
  EXPECT_TRUE(fs::exists(disk_ / "sub" / "New.Txt"));
  ASSERT_TRUE(medium.Delete({"sub", "INNER.TXT"}).ok());
  EXPECT_EQ(Names(medium, {"SUB"}), (std::vector<std::string>{"DEEPER", "NEW.TXT"}));
  // A change from outside: the user at the disk, as after a disk prompt.
  WriteHostFile(disk_ / "sub" / "later.txt", "l");
  // Tells the medium that its kept listings may be out of date, as HostDos::Execute does after a
  // program has run.
  medium.DiskChanged();
  EXPECT_EQ(Names(medium, {"SUB"}), (std::vector<std::string>{"DEEPER", "LATER.TXT", "NEW.TXT"}));
  // Another folder at the path is another disk.
  fs::rename(disk_, root_ / "old");
  WriteHostFile(disk_ / "OTHER.DAT", "o");
  // DiskChanged is not called here: Present itself has to notice that the path now leads to a
  // different folder and drop what it kept of the old one.
  ASSERT_TRUE(medium.Present().ok());
  EXPECT_EQ(Names(medium, {}), std::vector<std::string>{"OTHER.DAT"});
  fs::remove_all(disk_);
  // A vanished folder is a critical condition, not a plain DOS error, so HostDos can ask its
  // handler for a retry.
  EXPECT_EQ(medium.Present().critical, kCriticalNotReady);
}

TEST_F(FolderMediumTest, OfCaseTwinsEveryServiceTouchesTheFirstInByteOrder) {
  // "Twin.Txt" < "twin.txt" in byte order; the link "TWIN.TXT" is not there
  // for DOS and so no twin.
  WriteHostFile(disk_ / "twin.txt", "second");
  // 'T' is 0x54 and 't' is 0x74, so this file comes first although it is written second: neither
  // the age nor the order of creation decides.
  WriteHostFile(disk_ / "Twin.Txt", "first!");
  fs::create_symlink(outside_ / "SECRET.TXT", disk_ / "TWIN.TXT");
  FolderMedium medium(disk_);
  ASSERT_TRUE(medium.Present().ok());
  // Reads at most 64 bytes through the medium and cuts the text to the count read, so the NULs of
  // the buffer do not enter the comparison. The contents tell which twin was reached.
  auto contents = [&](const MediumPath& path) {
    auto file = medium.Open(path, OpenMode::kRead);
    if (!file.ok()) return std::string("(not there)");
    std::string text(64, '\0');
    const auto got =
        file.value->ReadAt(0, std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
    text.resize(got.value);
    return text;
  };

  // The twins share one DOS name and therefore appear as one entry.
  EXPECT_EQ(Names(medium, {}), (std::vector<std::string>{"GAME.DAT", "SUB", "TWIN.TXT"}));
  EXPECT_EQ(medium.Stat({"twin.txt"}).value.size, 6u);
  EXPECT_EQ(contents({"TWIN.TXT"}), "first!");
  {
    // The block ends the life of the created file before the host reads it. Create empties the
    // first twin in place: "first!" becomes "new", not "newst!", and no third file appears.
    auto created = medium.Create({"TWIN.TXT"}, 0);
    ASSERT_TRUE(created.ok());
    const std::string text = "new";
    created.value->WriteAt(0, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }
  EXPECT_EQ(ReadHostFile(disk_ / "Twin.Txt"), "new");
  EXPECT_EQ(ReadHostFile(disk_ / "twin.txt"), "second");
  // A delete takes the first; the name then means the next, at once and
  // after the listing is read again alike.
  ASSERT_TRUE(medium.Delete({"TWIN.TXT"}).ok());
  EXPECT_FALSE(fs::exists(disk_ / "Twin.Txt"));
  EXPECT_EQ(contents({"TWIN.TXT"}), "second");
  // The answer must not depend on whether the listing was updated by the delete or read anew from
  // the host.
  medium.DiskChanged();
  EXPECT_EQ(contents({"TWIN.TXT"}), "second");
  ASSERT_TRUE(medium.Delete({"TWIN.TXT"}).ok());
  EXPECT_EQ(Names(medium, {}), (std::vector<std::string>{"GAME.DAT", "SUB"}));
  // Both twins are gone and only the link of exactly this name is left, which still counts as no
  // file.
  EXPECT_EQ(medium.Delete({"TWIN.TXT"}).error, kFileNotFound);
  EXPECT_TRUE(fs::is_symlink(disk_ / "TWIN.TXT"));
  EXPECT_EQ(ReadHostFile(outside_ / "SECRET.TXT"), "secret");
}

TEST_F(FolderMediumTest, CreatingAFileThatIsOpenIsASharingViolation) {
  HostDosConfig config;
  // Drive 0 is A: and drive 2 is C:, whose root lies inside A:'s folder. INNER.TXT thus has two
  // DOS paths, and only the identity of the file can show that they meet.
  config.drives.Add(0, disk_);
  config.drives.Add(2, disk_ / "sub");
  config.environment = {};
  HostDos dos(config);
  const auto source = dos.Open("A:\\GAME.DAT", OpenMode::kRead);
  ASSERT_TRUE(source.ok());
  // The same file by its own name, and by another drive over the same folder.
  EXPECT_EQ(dos.Create("A:\\game.dat").error, kSharingViolation);
  const auto inner = dos.Open("C:\\INNER.TXT", OpenMode::kRead);
  ASSERT_TRUE(inner.ok());
  EXPECT_EQ(dos.Create("A:\\SUB\\INNER.TXT").error, kSharingViolation);
  // The refusal has to come before the medium's Create, which would already have emptied the file.
  EXPECT_EQ(ReadHostFile(disk_ / "GAME.DAT"), "game");
  EXPECT_EQ(ReadHostFile(disk_ / "sub" / "INNER.TXT"), "inner");
  // Once its only handle is closed, the same Create is allowed.
  dos.Close(source.value);
  const auto again = dos.Create("A:\\GAME.DAT");
  EXPECT_TRUE(again.ok());
  dos.Close(again.value);
  dos.Close(inner.value);
}

TEST_F(FolderMediumTest, AStagedFileTakesItsPlaceWholeAndNeverWhereALinkStands) {
  const auto before = OutsideState();
  FolderMedium medium(disk_);
  ASSERT_TRUE(medium.Present().ok());
  using Standing = FolderMedium::Standing;
  // One path with what PlaceOf must answer: the name on the host, the error, and what stands there
  // now.
  struct Case {
    MediumPath path;
    std::string hostName;
    std::uint16_t error;
    Standing standing;
  };
  // A listed entry gives its host spelling, so "SUB" turns into "sub"; an absent name keeps the
  // spelling asked for. A link or a FIFO is not listed, yet the look at the host finds it and
  // calls it kOther. With a bad parent the place stays empty.
  const Case places[] = {
      {{"sub", "inner.txt"}, "INNER.TXT", kOk, Standing::kFile},
      {{"Neu.Txt"}, "Neu.Txt", kOk, Standing::kNothing},
      {{"SUB"}, "sub", kOk, Standing::kDirectory},
      {{"PASSWD.TXT"}, "PASSWD.TXT", kOk, Standing::kOther},
      {{"FIFO.DAT"}, "FIFO.DAT", kOk, Standing::kOther},
      {{"LINK", "SECRET.TXT"}, "", kPathNotFound, Standing::kNothing},
      {{"NIRGENDS", "X.TXT"}, "", kPathNotFound, Standing::kNothing},
  };
  for (const auto& c : places) {
    SCOPED_TRACE(c.path.back());
    const auto place = medium.PlaceOf(c.path);
    EXPECT_EQ(place.status.error, c.error);
    EXPECT_EQ(place.value.hostName, c.hostName);
    EXPECT_EQ(place.value.standing, c.standing);
  }

  const std::vector<std::uint8_t> bytes = {'n', 'e', 'u'};
  {
    auto staged = medium.Stage({"SUB", "INNER.TXT"});
    ASSERT_TRUE(staged.ok());
    ASSERT_TRUE(staged.value->Write(bytes));
    // Until it is committed the old file stands; dropped, nothing is left.
  }
  EXPECT_EQ(ReadHostFile(disk_ / "sub" / "INNER.TXT"), "inner");
  EXPECT_EQ(Names(medium, {"SUB"}), std::vector<std::string>{"INNER.TXT"});
  // Counted on the host, because a leftover temporary name begins with "." and would not show in
  // the medium's listing.
  EXPECT_EQ(std::distance(fs::directory_iterator(disk_ / "sub"), fs::directory_iterator()), 1);

  auto staged = medium.Stage({"SUB", "INNER.TXT"});
  ASSERT_TRUE(staged.ok());
  ASSERT_TRUE(staged.value->Write(bytes));
  // The time comes first, then the date. In DOS packing 0x6C21 is 13:33:02; seconds are kept in
  // steps of two, so an even value comes back unchanged.
  staged.value->SetDateTime(0x6C21, 0x1A4F);
  EXPECT_EQ(ReadHostFile(disk_ / "sub" / "INNER.TXT"), "inner");
  ASSERT_TRUE(staged.value->Commit().ok());
  EXPECT_EQ(ReadHostFile(disk_ / "sub" / "INNER.TXT"), "neu");
  const auto entry = medium.Stat({"SUB", "INNER.TXT"});
  EXPECT_EQ(std::vector<int>({entry.value.date, entry.value.time}), std::vector<int>({0x1A4F, 0x6C21}));
  auto fresh = medium.Stage({"SUB", "Neu.Txt"});
  ASSERT_TRUE(fresh.ok() && fresh.value->Write(bytes) && fresh.value->Commit().ok());
  EXPECT_EQ(Names(medium, {"SUB"}), (std::vector<std::string>{"INNER.TXT", "NEU.TXT"}));
  // Two entries, the replaced file and the new one: both temporary names have turned into the
  // final names.
  EXPECT_EQ(std::distance(fs::directory_iterator(disk_ / "sub"), fs::directory_iterator()), 2);

  // Where a link or a FIFO stands, nothing is replaced or written through.
  for (const char* name : {"PASSWD.TXT", "FIFO.DAT"}) {
    // Staging succeeds even here, since the temporary file has a name of its own. Commit is what
    // refuses, and the destructor then removes the temporary file.
    auto over = medium.Stage({name});
    ASSERT_TRUE(over.ok()) << name;
    ASSERT_TRUE(over.value->Write(bytes));
    EXPECT_EQ(over.value->Commit().error, kAccessDenied) << name;
  }
  EXPECT_EQ(medium.Stage({"LINK", "Y.TXT"}).status.error, kPathNotFound);
  EXPECT_TRUE(fs::is_symlink(disk_ / "PASSWD.TXT"));
  EXPECT_TRUE(fs::is_fifo(disk_ / "FIFO.DAT"));
  EXPECT_EQ(OutsideState(), before);
  // The failed commits worked in the disk's root, so this is where a temporary file would have
  // been left.
  for (const auto& e : fs::directory_iterator(disk_)) {
    EXPECT_FALSE(e.path().filename().string().starts_with(".")) << e.path();
  }
}

TEST(FolderMediumHostFilesTest, BesideDosFilesNeverThroughALink) {
  const fs::path root = MakeTempFolder("medium");
  const fs::path outside = MakeTempFolder("medium");
  fs::create_directories(root / "Spiel" / "LEER");
  WriteHostFile(outside / "secret", "outside");
  FolderMedium medium(root);
  ASSERT_TRUE(medium.Present().ok());
  // The existing folder gets its host spelling "Spiel", while the file that is not there keeps the
  // spelling asked for.
  EXPECT_EQ(medium.HostPath({"SPIEL", "NEU.TXT"}), fs::weakly_canonical(root) / "Spiel" / "NEU.TXT");

  // Replaced at once; a link left where the temporary file goes is removed, not written through.
  fs::create_symlink(outside / "secret", root / "Spiel" / ".list.new");
  ASSERT_TRUE(medium.ReplaceHostFile({"SPIEL"}, ".list", "one").ok());
  EXPECT_EQ(ReadHostFile(outside / "secret"), "outside");
  ASSERT_TRUE(medium.ReplaceHostFile({"SPIEL"}, ".list", "two").ok());
  EXPECT_EQ(medium.ReadHostFile({"SPIEL"}, ".list", 100).value, "two");
  // The limit is a refusal and not a cut: "two" has 3 bytes, more than the 2 allowed, so no part
  // of it comes back.
  EXPECT_EQ(medium.ReadHostFile({"SPIEL"}, ".list", 2).status.error, kAccessDenied);
  EXPECT_FALSE(fs::exists(root / "Spiel" / ".list.new"));
  // A link in the file's place is no file of the medium's.
  fs::create_symlink(outside / "secret", root / "Spiel" / ".link");
  EXPECT_FALSE(medium.ReadHostFile({"SPIEL"}, ".link", 100).ok());
  EXPECT_FALSE(medium.RemoveHostFile({"SPIEL"}, ".link").ok());
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(root / "Spiel" / ".link")));

  // HostNames sees what DOS does not; a directory goes only when empty.
  auto names = medium.HostNames({"SPIEL"}).value;
  // Sorted here so that the test does not depend on the order in which HostNames reports.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".link", ".list", "LEER"}));
  // The folder still holds names that DOS cannot see, and these count as content too.
  EXPECT_EQ(medium.RemoveDirectory({"SPIEL"}).error, kAccessDenied);
  EXPECT_TRUE(medium.RemoveDirectory({"SPIEL", "LEER"}).ok());
  EXPECT_FALSE(fs::exists(root / "Spiel" / "LEER"));
  // An empty path means the root of the disk, which is not removed.
  EXPECT_EQ(medium.RemoveDirectory({}).error, kAccessDenied);
  fs::remove_all(root);
  fs::remove_all(outside);
}

}  // namespace
}  // namespace fi::host
