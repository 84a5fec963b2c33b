// Floppy images as the disks of a distribution, through the built
// installer, headless: images made by mkfs.fat and mtools, alone and mixed
// with folders, every standard size, and damaged ones.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "fat/geometry.hpp"
#include "fat/test_support.hpp"
#include "fat/volume.hpp"
#include "support/run.hpp"

using namespace fi::e2e;
namespace fs = std::filesystem;
using fi::fat::testing::MtoolsImage;

namespace {

fi::fat::testing::Bytes BytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// Contents that tell disk, file and place apart, larger than a cluster.
std::string Content(const std::string& tag, std::size_t n) {
  // Each line carries the offset at which it starts, so no two lines are alike and a lost,
  // repeated or swapped cluster changes the contents. Content("game", n) begins "game 0", "game
  // 8", "game 16", since the first two lines are 8 bytes long with their line ends.
  std::string s;
  while (s.size() < n) s += tag + " " + std::to_string(s.size()) + "\r\n";
  // The loop stops at or past n, and the cut makes the length exact, even in the middle of a line:
  // Content("klein", 3) is "kle".
  s.resize(n);
  return s;
}

// One disk of a distribution: the files DOS sees (DOS paths with "/"), and
// those it must not: a deleted file and a long name (a long-name entry on an
// image, a long host name in a folder).
struct Disk {
  // The map is sorted by path, and MakeDisk writes the files in that order, whatever the order in
  // the initialiser.
  std::map<std::string, std::string> files;
  // Only the image branch of MakeDisk uses this; empty means the disk has no deleted file.
  std::string deleted;
  std::string longName;       // as written
  // MakeDisk does not read this. Expected does, so it has to be exactly the short name that mcopy
  // makes from longName.
  std::string longNameShort;  // the 8.3 name an image gives it
};

// Makes the disk as an image (mkfs.fat + mcopy) or as a folder, and returns
// the --drive path.
fs::path MakeDisk(const fs::path& root, int n, const Disk& disk, bool image, std::uint32_t kilobytes = 1440,
                  const std::vector<std::string>& mkfsArgs = {}) {
  const auto content = [](const std::string& s) { return BytesOf(s); };
  if (image) {
    MtoolsImage img(root / ("disk" + std::to_string(n) + ".img"), kilobytes, mkfsArgs);
    std::set<std::string> dirs;
    for (const auto& [path, bytes] : disk.files) {
      // Takes each prefix that ends before a slash, parents first: "A/B/C.DAT" gives "A" and then
      // "A/B". The set keeps a folder shared by several files, such as MUSIK, from being made
      // twice.
      for (auto slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        if (dirs.insert(path.substr(0, slash)).second) img.MakeDir(path.substr(0, slash));
      }
    }
    // The file goes on before the others and is removed after them. If it were deleted earlier, a
    // later file could take over its directory entry and no trace of it would be left for DOS to
    // skip.
    if (!disk.deleted.empty()) img.Put(disk.deleted, content("gone"));
    for (const auto& [path, bytes] : disk.files) img.Put(path, content(bytes));
    if (!disk.longName.empty()) img.Put(disk.longName, content("long " + disk.longName));
    if (!disk.deleted.empty()) img.Delete(disk.deleted);
    return img.path();
  }
  auto folder = root / ("disk" + std::to_string(n));
  fs::create_directories(folder);
  for (const auto& [path, bytes] : disk.files) {
    fs::create_directories((folder / path).parent_path());
    std::ofstream(folder / path, std::ios::binary) << bytes;
  }
  // The contents differ from those on an image on purpose of the comparison being by name:
  // Expected lists no file for a folder's long name, so its mere presence in the target fails the
  // test.
  if (!disk.longName.empty()) std::ofstream(folder / disk.longName) << "long";
  return folder;
}

// The files below a host folder: relative path to contents.
std::map<std::string, std::string> FilesBelow(const fs::path& folder) {
  // Folders themselves are not recorded, so an empty folder makes no difference to a comparison.
  // The keys are relative, for example "D1/GAME.DAT".
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (e.is_regular_file()) files[fs::relative(e.path(), folder).string()] = ReadFile(e.path());
  }
  return files;
}

// Counts snapshots, not occurrences: a screen with the text on two rows counts once. The text has
// to stand on a single row, because rows are searched one at a time.
int ScreensWith(const RunResult& r, const std::string& text) {
  return static_cast<int>(std::count_if(r.snapshots.begin(), r.snapshots.end(), [&](const auto& s) {
    for (int row = 0; row < 25; ++row) {
      if (s.Text(row).find(text) != std::string::npos) return true;
    }
    return false;
  }));
}

// diskLines has to be empty or end in a newline, because the "°" that closes the DISK section
// follows it directly. Empty gives a script with nothing to copy.
std::string Script(const std::string& diskLines) {
  return "Diskettenprobe\nPROBE\n" + OneEntryMenus() + "DFREE:\nA 0\n°\nMFREE:\nA 0\n°\nDISK:\n" + diskLines +
         "°\n";
}

// The tests with a single disk use Returns(3); the one with three disks uses Returns(6), one more
// for each of its three disk changes.
std::string Returns(int n) {
  std::string keys;
  for (int i = 0; i < n; ++i) keys += "<Enter>";
  return keys;
}

// Three disks, each with a COMMON.TXT of its own. Each disk is asked for by
// a file only it has, as a distribution does it: the installer asks for a
// disk only when the name is not on the one in the drive.
std::vector<Disk> ThreeDisks() {
  // COMMON.TXT differs in length as well as in text from disk to disk (700, 900 and 100 bytes), so
  // a copy taken from the wrong disk cannot pass for the right one.
  Disk d1;
  d1.files = {{"COMMON.TXT", Content("disk 1 common", 700)},
              {"GAME.DAT", Content("disk 1 game", 70000)},
              {"DATEN/LEVEL.DAT", Content("disk 1 level", 3000)}};
  d1.deleted = "ALT.DAT";
  d1.longName = "Lies mich zuerst.txt";
  d1.longNameShort = "LIESMI~1.TXT";
  Disk d2;
  d2.files = {{"COMMON.TXT", Content("disk 2 common", 900)},
              {"EINS.DAT", Content("disk 2 eins", 5000)},
              {"ZWEI.DAT", Content("disk 2 zwei", 10)},
              {"MUSIK/THEMA.MUS", Content("disk 2 thema", 1500)},
              {"MUSIK/STURM.MUS", Content("disk 2 sturm", 2500)}};
  d2.deleted = "DREI.DAT";
  d2.longName = "Lange Datei.dat";
  d2.longNameShort = "LANGED~1.DAT";
  Disk d3;
  d3.files = {{"COMMON.TXT", Content("disk 3 common", 100)}, {"DRITTE.DAT", Content("disk 3", 20000)}};
  d3.longName = "Noch ein langer Name.dat";
  d3.longNameShort = "NOCHEI~1.DAT";
  return {d1, d2, d3};
}

// The first file named after each change of disk is one that only the new disk has: EINS.DAT,
// DRITTE.DAT, then GAME.DAT again. If COMMON.TXT came first, it would be found on the disk still
// in the drive and no change would be asked for. Some files are covered twice, by name and by
// pattern, and still have to end up once with the right contents.
const char* kThreeDiskLines =
    "%M A D1\n%W A D1\n%C A 1 GAME.DAT\n%C A 1 COMMON.TXT\n%C A 1 DATEN\\LEVEL.DAT\n%C A 1 *.TXT\n%W A ..\n"
    "%M A D2\n%W A D2\n%C A 2 EINS.DAT\n%C A 2 *.*\n%C A 2 MUSIK\\*.MUS\n%W A ..\n"
    "%M A D3\n%W A D3\n%C A 3 DRITTE.DAT\n%C A 3 COMMON.TXT\n%C A 3 *.*\n%W A ..\n"
    "%M A BACK\n%W A BACK\n%C A 1 GAME.DAT\n";

// What the script must leave: each folder holds exactly the files of the
// disk it named, as DOS saw that disk.
std::map<std::string, std::string> Expected(const std::vector<Disk>& disks, const std::vector<bool>& images) {
  std::map<std::string, std::string> e;
  // Gives the files that a pattern picks from the root of one disk. Dropping the star turns
  // "*.TXT" into the ending ".TXT", while "*.*" takes everything. In the keys, + binds tighter
  // than +=, so they read dir, slash, name: "D1/COMMON.TXT".
  const auto root = [](const Disk& d, const std::string& dir, bool image, const std::string& pattern) {
    std::map<std::string, std::string> out;
    for (const auto& [path, bytes] : d.files) {
      // A pattern without a folder does not reach into subfolders, so DATEN/LEVEL.DAT and the
      // MUSIK files are added by hand below.
      if (path.find('/') != std::string::npos) continue;
      if (pattern == "*.*" || path.ends_with(pattern.substr(1))) out[dir + "/" += path] = bytes;
    }
    // Only an image stores a short name beside the long one. With disk 1 as an image, "*.TXT" also
    // brings D1/LIESMI~1.TXT; with disk 1 as a folder, nothing is expected for the long name.
    if (image && (pattern == "*.*" || d.longNameShort.ends_with(pattern.substr(1)))) {
      out[dir + "/" += d.longNameShort] = "long " + d.longName;
    }
    return out;
  };
  // The pattern is "*.TXT" and not "*.*" because the script copies no more than that from the root
  // of disk 1 by pattern. The INSTALL.CFG that the test adds to this disk therefore stays out of
  // the result.
  e.merge(root(disks[0], "D1", images[0], "*.TXT"));
  e["D1/GAME.DAT"] = disks[0].files.at("GAME.DAT");
  // The subfolder of the source is not carried over: DATEN/LEVEL.DAT lands directly in D1.
  e["D1/LEVEL.DAT"] = disks[0].files.at("DATEN/LEVEL.DAT");
  e.merge(root(disks[1], "D2", images[1], "*.*"));
  e["D2/THEMA.MUS"] = disks[1].files.at("MUSIK/THEMA.MUS");
  e["D2/STURM.MUS"] = disks[1].files.at("MUSIK/STURM.MUS");
  e.merge(root(disks[2], "D3", images[2], "*.*"));
  e["BACK/GAME.DAT"] = disks[0].files.at("GAME.DAT");
  return e;
}

}  // namespace

TEST(Images, AThreeDiskDistributionFromImagesAndFromFoldersMixedIn) {
  // The disks are put in as 1, 2, 3, 1, so these three mixtures cover every kind of change: image
  // to image, folder to image and image to folder, and, in the second one on the way from disk 3
  // back to 1, folder to folder.
  const std::vector<std::vector<bool>> kinds = {
      {true, true, true}, {false, true, false}, {true, false, true}};
  for (const auto& images : kinds) {
    const std::string name =
        std::string("images-") + (images[0] ? "i" : "f") + (images[1] ? "i" : "f") + (images[2] ? "i" : "f");
    SCOPED_TRACE(name);
    const auto root = TempFolder(name);
    auto disks = ThreeDisks();
    WriteDosText(root / "script", Script(kThreeDiskLines));
    // Has to happen before MakeDisk runs, as the script is read from disk 1 itself.
    disks[0].files["INSTALL.CFG"] = ReadFile(root / "script");
    const auto c = root / "c";
    fs::create_directories(c);
    std::vector<std::string> args;
    for (std::size_t n = 0; n < 3; ++n) {
      const auto disk = MakeDisk(root, static_cast<int>(n) + 1, disks[n], images[n]);
      // A: is given three times, and the order of the arguments is the order of the disk numbers
      // in the script.
      args.insert(args.end(), {"--drive", "A=" + disk.string()});
    }
    args.insert(args.end(), {"--drive", "C=" + c.string()});
    const auto r = RunHeadless(root, kToInstallation + Returns(6), args, {{"COMSPEC", "/bin/sh"}});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.Last().Text(12);
    // The installer asked for each change of disk once: 2, 3 and 1 again.
    EXPECT_EQ(ScreensWith(r, "Bitte Diskette 2 in Laufwerk A: einlegen!"), 1);
    EXPECT_EQ(ScreensWith(r, "Bitte Diskette 3 in Laufwerk A: einlegen!"), 1);
    EXPECT_EQ(ScreensWith(r, "Bitte Diskette 1 in Laufwerk A: einlegen!"), 1);
    auto installed = FilesBelow(c / "VALDORIN" / "PROBE");
    for (const char* written : {"NEBEL.BAT", "PROBE.BAT", "CONFIG.DAT"}) installed.erase(written);
    // Keeps only what lies in a subfolder, that is in D1, D2, D3 or BACK, as Expected has no keys
    // without a folder.
    std::erase_if(installed, [](const auto& kv) { return kv.first.find('/') == std::string::npos; });
    // Comparing whole maps catches extra files as well as missing or altered ones, so a deleted
    // file or a host's long name that slipped through would fail here.
    EXPECT_EQ(installed, Expected(disks, images));
  }
}

namespace {

fs::path InstallTarget(const fs::path& c) { return c / "VALDORIN" / "PROBE"; }

}  // namespace

TEST(Images, EveryStandardSizeInstalls) {
  const auto root = TempFolder("images-sizes");
  WriteDosText(root / "script", Script("%C A 1 DATEN\\SPIEL.DAT\n%C A 1 KLEIN.TXT\n"));
  const std::string script = ReadFile(root / "script");
  struct Case {
    std::uint32_t kilobytes;
    std::vector<std::string> args;
    bool noBootSector;  // as a DOS 1 disk, known by its size alone
  };
  std::vector<Case> cases;
  for (const auto& f : fi::fat::testing::MkfsFormats()) cases.push_back({f.kilobytes, f.args, false});
  cases.push_back({360, {}, true});
  cases.push_back({1440, {}, true});
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.kilobytes) + (c.noBootSector ? " without boot sector" : ""));
    const auto dir = root / std::to_string(c.kilobytes);
    fs::create_directories(dir / "c");
    Disk d;
    d.files = {{"INSTALL.CFG", script},
               {"DATEN/SPIEL.DAT", Content("spiel", 40000)},
               {"KLEIN.TXT", Content("klein", 3)}};
    const auto image = MakeDisk(dir, 1, d, true, c.kilobytes, c.args);
    if (c.noBootSector) {
      auto bytes = fi::fat::testing::ReadBytesOf(image);
      // Clears the first sector, which holds the format's parameters. The FATs, the root directory
      // and the data stay as they were written, so the files come out right only if the layout
      // derived from the size matches the real one.
      std::fill(bytes.begin(), bytes.begin() + 512, 0);
      fi::fat::testing::WriteBytesTo(image, bytes);
    }
    const auto r = RunHeadless(dir, kToInstallation + Returns(3),
                               {"--drive", "A=" + image.string(), "--drive", "C=" + (dir / "c").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // EXPECT instead of ASSERT, so that a failure with one size does not keep the remaining sizes
    // from running.
    EXPECT_EQ(ReadFile(InstallTarget(dir / "c") / "SPIEL.DAT"), d.files["DATEN/SPIEL.DAT"]);
    EXPECT_EQ(ReadFile(InstallTarget(dir / "c") / "KLEIN.TXT"), d.files["KLEIN.TXT"]);
  }
}

// A 1.44 MB disk: INSTALL.CFG, SUB\IN.DAT, GAME.DAT over several clusters
// and an archive, in that order on the disk, then damaged one way per case.
TEST(Images, ADamagedImageEndsWithTheDiskErrorBoxAndExitCode1) {
  using fi::fat::testing::Bytes;
  const auto root = TempFolder("images-damaged");
  // A cluster of a 1.44 MB disk is one sector of 512 bytes, so 5000 bytes take 10 clusters. The
  // cases below count on this when they change the first cluster's number plus 2 or plus 3.
  const std::string game = Content("game", 5000);
  // Stored, so the archive takes several clusters.
  const std::string data = Content("data", 3000);
  std::ofstream(root / "DATA.TXT", std::ios::binary) << data;
  const auto pak = fi::e2e::Run(
      FI_PAK, root,
      {"create", "-q", "-m", "store", (root / "DATA.PAK").string(), (root / "DATA.TXT").string()});
  ASSERT_EQ(pak.exitCode, 0) << pak.err;

  struct Case {
    const char* what;
    // Empty marks the case in which the installer fails on INSTALL.CFG and never reaches its
    // menus.
    std::string diskLines;
    std::function<void(Bytes&, const fi::fat::Layout&, const std::function<fi::fat::DirEntry(std::string)>&)>
        damage;
    std::string keys;  // after the screens before the installation
  };
  using fi::fat::testing::SetFat12;
  // FAT stores 16-bit values low byte first: 0xFF0 becomes F0 0F.
  const auto put16 = [](Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  const std::vector<Case> cases = {
      {"a file's chain loops", "%C A 1 GAME.DAT\n",
       [](Bytes& b, const auto& l, const auto& entry) {
         const auto f = entry("GAME.DAT").firstCluster;
         // The file was written to a fresh disk, so its clusters follow one another. The chain
         // becomes f, f+1, f+2, f+3, f+1 and so on without ever meeting an end mark.
         SetFat12(b, l, f + 3, f + 1);
       },
       "<Enter>"},
      {"a file's chain leaves the disk", "%C A 1 GAME.DAT\n",
       [](Bytes& b, const auto& l, const auto& entry) {
         // Clusters are numbered from 2, so the last valid number is clusterCount + 1. With 2847
         // clusters this writes 2852, which is past the last one, 2848, but still below the values
         // FAT12 reserves for bad clusters and end marks.
         SetFat12(b, l, entry("GAME.DAT").firstCluster, l.clusterCount + 5);
       },
       "<Enter>"},
      {"the image ends inside a file", "%C A 1 GAME.DAT\n",
       [](Bytes& b, const auto& l, const auto& entry) {
         // Leaves two whole clusters, 1024 of the 5000 bytes. The FAT and the directory are
         // intact, so the fault shows only when the third cluster is read.
         b.resize(l.ClusterOffset(entry("GAME.DAT").firstCluster + 2));
       },
       "<Enter>"},
      {"a folder's cluster number is out of range", "%C A 1 SUB\\IN.DAT\n",
       [&](Bytes& b, const auto&, const auto& entry) { put16(b, entry("SUB").slotOffset + 26, 0xFF0); },
       "<Enter>"},
      {"WEITER tries again, then ENDE", "%C A 1 GAME.DAT\n",
       [](Bytes& b, const auto& l, const auto& entry) { SetFat12(b, l, entry("GAME.DAT").firstCluster, 0); },
       "<Right><Enter><Enter>"},
      {"an archive's chain loops while it is unpacked", "%P A 1 DATA\n",
       [](Bytes& b, const auto& l, const auto& entry) {
         const auto f = entry("DATA.PAK").firstCluster;
         // The chain goes f, f+1, f, f+1. The stored archive is longer than 3000 bytes and needs
         // at least six clusters, so reading it has to follow the loop.
         SetFat12(b, l, f + 1, f);
       },
       "<Enter>"},
      {"INSTALL.CFG's chain ends early", "",
       [](Bytes& b, const auto& l, const auto& entry) {
         // 0xFFF is an end mark: the chain gives 512 bytes, while the directory entry still states
         // the full size of more than 2000. The padding added to the script below guarantees that
         // there is a second cluster to lose.
         SetFat12(b, l, entry("INSTALL.CFG").firstCluster, 0xFFF);
       },
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The index comes from the address of c inside the vector, so the loop variable has to remain
    // a reference.
    const auto dir = root / std::to_string(&c - cases.data());
    fs::create_directories(dir / "c");
    WriteDosText(dir / "script", Script(c.diskLines) + std::string(2000, ' '));  // over several clusters
    MtoolsImage image(dir / "disk1.img", 1440, {});
    // INSTALL.CFG goes on first so that it lies before the point where the truncation case cuts
    // the image; otherwise that case would fail on the script instead of on GAME.DAT.
    image.Put("INSTALL.CFG", BytesOf(ReadFile(dir / "script")));
    image.MakeDir("SUB");
    image.Put("SUB/IN.DAT", BytesOf(data));
    image.Put("GAME.DAT", BytesOf(game));
    image.Put("DATA.PAK", fi::fat::testing::ReadBytesOf(root / "DATA.PAK"));
    Bytes bytes = image.Read();
    const auto layout = *fi::fat::LayoutOf(fi::fat::StandardFormatOfKilobytes(1440)->bpb);
    fi::fat::MemoryImage source(bytes);
    const auto volume = fi::fat::Volume::Open(source).volume;
    ASSERT_TRUE(volume);
    const auto entry = [&](const std::string& name) {
      std::optional<fi::fat::DirEntry> e;
      fi::fat::testing::FindEntry(*volume, {name}, e);
      // A missing name ends the test here, before a damage function can write to a place that does
      // not belong to the file.
      if (!e) throw std::runtime_error("no " + name);
      return *e;
    };
    c.damage(bytes, layout, entry);
    fi::fat::testing::WriteBytesTo(image.path(), bytes);

    // Without disk lines, the single <Enter> appended below is the only key, and it has to answer
    // the error box.
    const std::string keys = (c.diskLines.empty() ? "" : kToInstallation) + c.keys;
    const auto r =
        RunHeadless(dir, keys + "<Enter>",
                    {"--drive", "A=" + image.path().string(), "--drive", "C=" + (dir / "c").string()});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    // Every key read while the box is up: once with ENDE at once; with
    // WEITER the key that moves to it, the retry's box, and ENDE there.
    EXPECT_EQ(ScreensWith(r, "Lesefehler der Quelldiskette!"), c.keys.starts_with("<Right>") ? 3 : 1);
    const auto* box = r.Find("Lesefehler der Quelldiskette!");
    ASSERT_NE(box, nullptr) << r.Last().Text(12);
    // Both labels have to stand on the same row of the box's screen.
    bool buttons = false;
    for (int row = 0; row < 25; ++row)
      buttons = buttons || (RowHas(*box, row, "ENDE") && RowHas(*box, row, "WEITER"));
    EXPECT_TRUE(buttons);
    // The last screen is the blank one of the orderly end.
    EXPECT_EQ(r.Last().Text(12).find_first_not_of(' '), std::string::npos);
  }
}

namespace {

// A disk folder as an author has it, with an archive and a hidden host file.
fs::path AuthorsFolder(const fs::path& root) {
  // The lower-case host names are deliberate: the script asks for DATEN\LEVEL.DAT. LEER.TXT is the
  // empty file, and THEMA.MUS has a single byte.
  auto src = root / "src";
  fs::create_directories(src / "daten" / "musik");
  WriteDosText(src / "INSTALL.CFG",
               Script("%C A 1 GAME.DAT\n%C A 1 DATEN\\LEVEL.DAT\n%C A 1 DATEN\\MUSIK\\*.*\n%P A 1 DATA\n"));
  std::ofstream(src / "GAME.DAT", std::ios::binary) << Content("game", 70000);
  std::ofstream(src / "daten" / "level.dat", std::ios::binary) << Content("level", 3000);
  std::ofstream(src / "daten" / "musik" / "THEMA.MUS", std::ios::binary) << Content("thema", 1);
  std::ofstream(src / "LEER.TXT", std::ios::binary) << "";
  std::ofstream(src / ".hidden", std::ios::binary) << "host only";
  // Written beside src and not into it, so the file can reach an installation only through the
  // archive.
  std::ofstream(root / "INNEN.TXT", std::ios::binary) << Content("innen", 9000);
  const auto pak = fi::e2e::Run(FI_PAK, root,
                                {"create", "-q", (src / "DATA.PAK").string(), (root / "INNEN.TXT").string()});
  // ASSERT can be used only in functions that return void, so this is an EXPECT and the folder is
  // returned even on failure.
  EXPECT_EQ(pak.exitCode, 0) << pak.err;
  return src;
}

}  // namespace

TEST(Images, FloppyPakImageWritesADiskThatFsckMtoolsAndTheInstallerTake) {
  const auto root = TempFolder("images-floppy-pak-image");
  const auto src = AuthorsFolder(root);
  const auto image = root / "disk1.img";
  const auto made = fi::e2e::Run(FI_PAK, root, {"image", src.string(), image.string(), "--size", "720"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  // Compares the output up to its first comma only; the text after it is left open.
  EXPECT_EQ(made.out.substr(0, made.out.find(',')), image.string() + ": 720 KB disk");
  EXPECT_EQ(fs::file_size(image), 737280U);

  // With -n, fsck.fat only checks and writes nothing, so the image stays unchanged for the steps
  // that follow.
  const auto fsck = fi::fat::testing::RunTool("fsck.fat", {"-n", image.string()});
  EXPECT_EQ(fsck.exitCode, 0) << fsck.out;
  // mdir lists exactly the folder's files, DOS names upper-cased, and mcopy
  // gives each back byte for byte.
  const auto mdir = fi::fat::testing::RunTool("mdir", {"-/", "-b", "-i", image.string(), "::"});
  ASSERT_EQ(mdir.exitCode, 0) << mdir.out;
  std::set<std::string> listed;
  std::stringstream lines(mdir.out);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && !line.ends_with("/")) listed.insert(line);
  }
  std::set<std::string> expected;
  for (const auto& [path, bytes] : FilesBelow(src)) {
    // The hidden host file must not be on the disk. As it is missing from the expected set, the
    // comparison with mdir's list fails if it was copied.
    if (path.starts_with(".")) continue;
    std::string dos = path;
    // The unsigned char parameter matters, as toupper is undefined for negative values.
    std::transform(dos.begin(), dos.end(), dos.begin(), [](unsigned char ch) { return std::toupper(ch); });
    expected.insert("::/" + dos);
    const auto copy = root / "mcopied";
    // Removes the copy of the previous round, so that each comparison sees a fresh file and mcopy
    // has nothing to ask about overwriting.
    fs::remove(copy);
    const auto r = fi::fat::testing::RunTool("mcopy", {"-i", image.string(), "::/" + dos, copy.string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(ReadFile(copy), bytes) << path;
  }
  EXPECT_EQ(listed, expected) << mdir.out;

  fs::create_directories(root / "c");
  const auto r = RunHeadless(root, kToInstallation + Returns(3),
                             {"--drive", "A=" + image.string(), "--drive", "C=" + (root / "c").string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto target = InstallTarget(root / "c");
  EXPECT_EQ(ReadFile(target / "GAME.DAT"), ReadFile(src / "GAME.DAT"));
  EXPECT_EQ(ReadFile(target / "LEVEL.DAT"), ReadFile(src / "daten" / "level.dat"));
  EXPECT_EQ(ReadFile(target / "THEMA.MUS"), ReadFile(src / "daten" / "musik" / "THEMA.MUS"));
  EXPECT_EQ(ReadFile(target / "INNEN.TXT"), ReadFile(root / "INNEN.TXT"));

  // The same folder gives the same image.
  const auto again = fi::e2e::Run(
      FI_PAK, root, {"image", "-q", src.string(), (root / "again.img").string(), "--size", "720"});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(again.out, "");
  // Byte for byte equality means that nothing that changes from run to run, such as the time of
  // the call, may go into the image.
  EXPECT_EQ(ReadFile(root / "again.img"), ReadFile(image));
}

TEST(Images, FloppyPakImageRefusesWhatIsNoDosDiskAndWritesNothing) {
  const auto root = TempFolder("images-floppy-pak-refused");
  struct Case {
    const char* what;
    std::function<void(const fs::path& src)> make;
    std::vector<std::string> extra;
    int exitCode;
    std::string message;
    // The default serves the cases that write to a new file; the two that need a special output
    // path name their own.
    std::string out = "out.img";
  };
  // BIG.DAT with its 170000 bytes is larger than the whole 160 KB disk of 163840. An unsuitable
  // folder or output file ends with exit code 1, a wrong option value with 64.
  const std::vector<Case> cases = {
      {"a symbolic link",
       [](const fs::path& s) { fs::create_symlink("/etc/passwd", s / "PASSWD"); },
       {},
       1,
       "a symbolic link"},
      {"a long name",
       [](const fs::path& s) { std::ofstream(s / "Langer Name.txt") << "x"; },
       {},
       1,
       "no 8.3 name"},
      {"a device name",
       [](const fs::path& s) { std::ofstream(s / "nul.txt") << "x"; },
       {},
       1,
       "the name of a DOS device"},
      {"two names that are one to DOS",
       [](const fs::path& s) {
         // Needs a host file system that tells upper from lower case; elsewhere both lines would
         // write the same file.
         std::ofstream(s / "a.txt") << "x";
         std::ofstream(s / "A.TXT") << "y";
       },
       {},
       1,
       "the same DOS name as"},
      {"a FIFO",
       [](const fs::path& s) { ASSERT_EQ(mkfifo((s / "FIFO").c_str(), 0600), 0); },
       {},
       1,
       "neither a file nor a folder"},
      {"more than the disk holds",
       [](const fs::path& s) { std::ofstream(s / "BIG.DAT") << std::string(170000, 'x'); },
       {"--size", "160"},
       1,
       "does not fit on a 160 KB disk"},
      {"more root entries than a DMF disk has",
       [](const fs::path& s) {
         // These 17 files already exceed the 16 root entries, and GUT.TXT makes 18. They are a
         // byte each, so space on the disk is not what runs out.
         for (int i = 0; i < 17; ++i) std::ofstream(s / ("F" + std::to_string(i))) << "x";
       },
       {"--size", "1680"},
       1,
       "room for 16"},
      {"an output file that is no image",
       [](const fs::path& s) { std::ofstream(s.parent_path() / "keep.txt") << "precious"; },
       {},
       1,
       "exists and is not a disk image",
       "keep.txt"},
      {"the image inside the folder",
       [](const fs::path&) {},
       {},
       1,
       "lies inside the disk folder",
       "src/out.img"},
      {"no standard size",
       [](const fs::path&) {},
       {"--size", "1000"},
       64,
       "--size: '1000' is no floppy format"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto dir = root / std::to_string(&c - cases.data());
    fs::create_directories(dir / "src");
    // One valid file in every case, so the refusal comes from what the case adds and not from an
    // empty folder.
    std::ofstream(dir / "src" / "GUT.TXT") << "gut";
    c.make(dir / "src");
    // A missing output file counts as "". The check after the run therefore covers both a file
    // that must not appear and keep.txt, which must keep its contents.
    const std::string before = fs::exists(dir / c.out) ? ReadFile(dir / c.out) : "";
    std::vector<std::string> args = {"image", "src", c.out};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const auto r = fi::e2e::Run(FI_PAK, dir, args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(fs::exists(dir / c.out) ? ReadFile(dir / c.out) : "", before);
    for (const auto& e : fs::directory_iterator(dir)) {
      EXPECT_FALSE(e.path().filename().string().starts_with(".floppy-pak")) << "left behind: " << e.path();
    }
  }
}

TEST(Images, FloppyPakReadsArchivesInsideAnImage) {
  const auto root = TempFolder("images-floppy-pak-disk");
  const auto src = AuthorsFolder(root);
  MtoolsImage image(root / "disk.img", 1440, {});
  image.MakeDir("SUB");
  image.Put("SUB/DATA.PAK", fi::fat::testing::ReadBytesOf(src / "DATA.PAK"));
  const std::string disk = image.path().string();
  const auto list = fi::e2e::Run(FI_PAK, root, {"list", "--disk", disk, "SUB\\DATA.PAK"});
  EXPECT_EQ(list.exitCode, 0) << list.err;
  EXPECT_NE(list.out.find("INNEN.TXT"), std::string::npos) << list.out;
  // The same archive as above, in lower case and with a forward slash: both spellings have to find
  // it.
  const auto test = fi::e2e::Run(FI_PAK, root, {"test", "--disk", disk, "sub/data.pak"});
  EXPECT_EQ(test.exitCode, 0) << test.err;
  const auto extract =
      fi::e2e::Run(FI_PAK, root, {"extract", "-q", "--disk", disk, "SUB\\DATA.PAK", "-d", "x"});
  ASSERT_EQ(extract.exitCode, 0) << extract.err;
  EXPECT_EQ(ReadFile(root / "x" / "INNEN.TXT"), ReadFile(root / "INNEN.TXT"));

  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"test", "--disk", disk, "SUB\\NOPE.PAK"}, "disk.img:SUB\\NOPE.PAK: no such file"},
      {{"test", "--disk", disk, "--disk", disk, "SUB\\DATA.PAK"}, "read from one --disk, not 2"},
      {{"test", "--disk", (root / "INNEN.TXT").string(), "DATA.PAK"}, "not a floppy disk image"},
      {{"test", "--disk", disk, "C:\\DATA.PAK"}, "no DOS path of a file on the disk"},
  };
  for (const auto& c : cases) {
    const auto r = fi::e2e::Run(FI_PAK, root, c.args);
    EXPECT_EQ(r.exitCode, 1) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // The image cut off inside the archive, which lies in the cluster after
  // SUB's: a disk error, not a damaged archive.
  auto bytes = image.Read();
  const auto layout = *fi::fat::LayoutOf(fi::fat::StandardFormatOfKilobytes(1440)->bpb);
  // SUB holds cluster 2, the first one of the data area, and the archive starts in cluster 3. That
  // is sector 34, at byte 17408, so the image ends at 17508 and even the archive's first sector is
  // incomplete.
  bytes.resize(layout.ClusterOffset(3) + 100);
  fi::fat::testing::WriteBytesTo(image.path(), bytes);
  const auto cut = fi::e2e::Run(FI_PAK, root, {"test", "--disk", disk, "SUB\\DATA.PAK"});
  EXPECT_EQ(cut.exitCode, 1);
  EXPECT_NE(cut.err.find("sector not found"), std::string::npos) << cut.err;
}

TEST(Images, FloppyPakListsADiskAsDosShowsItAndCopiesFilesOffIt) {
  const auto root = TempFolder("images-floppy-pak-files");
  MtoolsImage image(root / "disk.img", 720, {});
  image.MakeDir("SUB");
  image.Put("SUB/LEVEL.DAT", BytesOf(Content("level", 3000)));
  image.Put("README.TXT", BytesOf(Content("readme", 500)));
  image.Put("Lies mich.txt", BytesOf(Content("lies", 20)));
  const std::string disk = image.path().string();
  const auto flat = fi::e2e::Run(FI_PAK, root, {"list", disk});
  ASSERT_EQ(flat.exitCode, 0) << flat.err;
  EXPECT_NE(flat.out.find("README   TXT        500"), std::string::npos) << flat.out;
  EXPECT_NE(flat.out.find("SUB          <DIR>"), std::string::npos) << flat.out;
  EXPECT_NE(flat.out.find("LIESMI~1 TXT"), std::string::npos) << flat.out;
  // Without -r the list names the folder SUB but not what is in it.
  EXPECT_EQ(flat.out.find("LEVEL"), std::string::npos) << flat.out;
  const auto deep = fi::e2e::Run(FI_PAK, root, {"list", "-r", disk});
  ASSERT_EQ(deep.exitCode, 0) << deep.err;
  EXPECT_NE(deep.out.find("Directory of " + disk + ":\\SUB"), std::string::npos) << deep.out;
  EXPECT_NE(deep.out.find("LEVEL    DAT       3000"), std::string::npos) << deep.out;

  const auto copy =
      fi::e2e::Run(FI_PAK, root, {"extract", "-q", "--disk", disk, "SUB\\LEVEL.DAT", "*.TXT", "-d", "out"});
  ASSERT_EQ(copy.exitCode, 0) << copy.err;
  EXPECT_EQ(ReadFile(root / "out" / "LEVEL.DAT"), Content("level", 3000));
  EXPECT_EQ(ReadFile(root / "out" / "README.TXT"), Content("readme", 500));
  EXPECT_EQ(ReadFile(root / "out" / "LIESMI~1.TXT"), Content("lies", 20));
  // What is there already is kept unless -o says otherwise.
  const auto again = fi::e2e::Run(FI_PAK, root, {"extract", "--disk", disk, "README.TXT", "-d", "out"});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_NE(again.err.find("exists"), std::string::npos) << again.err;
  const auto missing = fi::e2e::Run(FI_PAK, root, {"extract", "--disk", disk, "NOPE.TXT", "-d", "out"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("NOPE.TXT: no such file"), std::string::npos) << missing.err;
}
