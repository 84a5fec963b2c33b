/*
 * Runs the floppy-pak command line in-process through RunFloppyPak and compares exit codes, the
 * text on both output streams and the files left on disk. Archives are built in memory with
 * BuildZip, usually scrambled, and written into a temporary folder that the fixture makes for a
 * test and removes afterwards. Run empties both string streams before it calls the tool, so an
 * expectation speaks of the latest run alone, while files carry over from one run to the next
 * within a test. Listing a folder after a failure shows that neither partial output nor a
 * temporary file remains.
 */
#include "tools/pak_commands.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "dos/test_support.hpp"
#include "tools/progress_line.hpp"
#include "unpack/test_support.hpp"

namespace fi::tools {
namespace {

namespace fs = std::filesystem;
using unpack::testing::BuildZip;
using unpack::testing::Bytes;
using unpack::testing::Member;
using unpack::testing::Scrambled;
using unpack::testing::Stored;
using unpack::testing::ToBytes;

class FloppyPak : public ::testing::Test {
 protected:
  // The out folder exists before the test body starts, so tests of folder creation have to name
  // another one.
  void SetUp() override {
    dir_ = dos::testing::MakeTempFolder("floppy_pak_");
    fs::create_directories(dir_ / "out");
  }
  void TearDown() override { fs::remove_all(dir_); }
  // `terminal` takes the place of a real check on stderr. Its default of false keeps control codes
  // out of err_, which lets tests compare the whole string.
  int Run(const Args& args, bool terminal = false) {
    out_.str({});
    err_.str({});
    return RunFloppyPak(args, out_, err_, terminal);
  }
  std::string P(const std::string& name) const { return (dir_ / name).string(); }
  // The unnamed stream dies at the end of the statement, which flushes and closes the file before
  // the tool opens it. An existing file is truncated.
  static void Write(const std::string& path, const Bytes& b) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  // A file that cannot be opened reads as empty, so a match with non-empty contents also proves
  // that it exists.
  static Bytes Read(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
  }
  // The folder's names, sorted, temporary files included.
  static std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    // directory_iterator promises no order. The sort goes by byte value, capitals first, so
    // GAME.PAK stands before a.zip in the expected lists.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Without a newline find returns npos and substr yields the whole text, so an empty err_ gives
  // an empty string.
  std::string FirstErrorLine() const { return err_.str().substr(0, err_.str().find('\n')); }

  fs::path dir_;
  std::ostringstream out_, err_;
};

// Changes the recorded CRC but not the data, so the member is still read to its full length and
// fails at the comparison.
Member WithCrc(Member m, std::uint32_t crc) {
  m.crc = crc;
  return m;
}

TEST_F(FloppyPak, ScrambleListTestExtractRoundTrip) {
  const Bytes zip = BuildZip({Stored("A.TXT", ToBytes("alpha")), Stored("SUB\\B.TXT", ToBytes("beta")),
                              Stored("C.DAT", Bytes(100'000, 0x5A))});
  Write(P("plain.zip"), zip);
  ASSERT_EQ(Run({"scramble", P("plain.zip"), P("GAME.PAK")}), 0) << err_.str();
  // The round trip below would pass even if both commands merely copied their input; this
  // comparison rules that out.
  EXPECT_EQ(Read(P("GAME.PAK")), Scrambled(zip));
  ASSERT_EQ(Run({"unscramble", P("GAME.PAK"), P("back.zip")}), 0) << err_.str();
  EXPECT_EQ(Read(P("back.zip")), zip);
  EXPECT_EQ(Run({"list", "--plain", P("plain.zip")}), 0) << err_.str();

  EXPECT_EQ(Run({"test", P("GAME.PAK")}), 0) << err_.str();
  // SUB\B.TXT counts among the three members here, although extract skips it below: testing has no
  // rule against folders.
  EXPECT_EQ(out_.str(),
            "A.TXT  CRC OK\nSUB\\B.TXT  CRC OK\nC.DAT  CRC OK\nNo errors detected in 3 members of " +
                P("GAME.PAK") + "\n");
  // -q stands before the command and -d after the archive, so options are accepted on either side
  // of the operands. A quiet success prints nothing.
  EXPECT_EQ(Run({"-q", "extract", P("GAME.PAK"), "-d", P("out")}), 0) << err_.str();
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(Read(dir_ / "out" / "A.TXT"), ToBytes("alpha"));
  EXPECT_EQ(Read(dir_ / "out" / "C.DAT").size(), 100'000u);
  EXPECT_EQ(Names(dir_ / "out"), (std::vector<std::string>{"A.TXT", "C.DAT"}));  // no folder, no temporary
}

TEST_F(FloppyPak, ListShowsSizesRatioDateCrcAndTotals) {
  Member imploded;  // list reads headers only: the data need not decode
  imploded.name = "B.DAT";
  imploded.method = 6;
  imploded.flags = 6;
  imploded.data = Bytes(40, 0xAA);
  imploded.size = 100;
  imploded.crc = 0x0BADCAFE;
  Write(P("GAME.PAK"), Scrambled(BuildZip({Stored("A.TXT", ToBytes("alpha")), imploded})));
  ASSERT_EQ(Run({"list", P("GAME.PAK")}), 0) << err_.str();
  // The ratio is the share saved: 40 of 100 bytes gives 60%. The total comes from the summed
  // sizes, 45 of 105, which saves 57.1% and shows as 57%; it is not the mean of 0% and 60%.
  EXPECT_EQ(out_.str(),
            "    Length  Method                Size  Ratio  Date        Time   CRC-32    Name\n"
            "    ------  ------                ----  -----  ----        ----   ------    ----\n"
            "         5  store                    5     0%  1993-02-15  13:33  D0E0396A  A.TXT\n"
            "       100  implode-8k-lit          40    60%  1993-02-15  13:33  0BADCAFE  B.DAT\n"
            "    ------                        ----  -----                               ----\n"
            "       105                          45    57%                               2 members\n");
  ASSERT_EQ(Run({"list", "-v", P("GAME.PAK")}), 0);
  // Byte 40 is where B.DAT's local header starts: A.TXT takes 30 bytes of header, 5 of name and 5
  // of data.
  EXPECT_NE(out_.str().find("\n            8 KB window, literal tree, matches from 3 bytes; flags 0006, "
                            "version 1.0, at byte 40\n"),
            std::string::npos)
      << out_.str();
}

TEST_F(FloppyPak, TestChecksEveryMemberAndCountsTheDamaged) {
  const Bytes big(200'000, 0x33);
  // Shrunk data that ends inside its first 9-bit code: the code after it is
  // read from the filler and names a code never defined.
  Member cut;
  cut.name = "E.TXT";
  cut.method = 1;
  cut.data = {0x41};
  cut.size = 10;
  // The intact D.TXT stands behind two damaged members, which proves that the run goes on after a
  // failure.
  Write(P("GAME.PAK"),
        Scrambled(BuildZip({Stored("A.TXT", ToBytes("alpha")), WithCrc(Stored("B.TXT", big), 1),
                            WithCrc(Stored("C.TXT", ToBytes("gamma")), 2), Stored("D.TXT", ToBytes("delta")),
                            cut})));
  EXPECT_EQ(Run({"test", P("GAME.PAK")}), 1);
  EXPECT_EQ(out_.str(),
            "A.TXT  CRC OK\nD.TXT  CRC OK\nErrors in " + P("GAME.PAK") + ": 3 of 5 members damaged\n");
  EXPECT_EQ(err_.str(), "floppy-pak: " + P("GAME.PAK") + ": B.TXT: damaged: CRC-32 mismatch\n" +
                            "floppy-pak: " + P("GAME.PAK") + ": C.TXT: damaged: CRC-32 mismatch\n" +
                            "floppy-pak: " + P("GAME.PAK") +
                            ": E.TXT: damaged: code refers to an undefined code\n");
  // Quiet drops the line for each good member but keeps the summary when something is damaged.
  EXPECT_EQ(Run({"test", "-q", P("GAME.PAK")}), 1);
  EXPECT_EQ(out_.str(), "Errors in " + P("GAME.PAK") + ": 3 of 5 members damaged\n");
}

TEST_F(FloppyPak, MessagesTellAWrongKeyFromDamage) {
  const Bytes zip = BuildZip({Stored("A.TXT", ToBytes("alpha")), Stored("B.TXT", Bytes(1000, 'b'))});
  Write(P("plain.zip"), zip);
  Write(P("GAME.PAK"), Scrambled(zip));
  Bytes cut = Scrambled(zip);
  // B.TXT's header starts at 40 and its data at 75, so a cut at 100 leaves 25 of its 1000 bytes.
  // The expected message names 75 + 1000 = 1075 as the end.
  cut.resize(100);
  Write(P("CUT.PAK"), cut);
  Write(P("NOTES.TXT"), ToBytes("just some text"));
  Write(P("EMPTY.PAK"), {});
  Bytes lost = zip;
  lost.resize(zip.size() - 4);  // no central directory
  Write(P("LOST.PAK"), Scrambled(lost));
  // A key of full length that differs from the built-in one, so the run fails on the mismatch and
  // not on the option itself.
  const std::string other(64, '7');
  struct Case {
    Args args;
    std::string message;
  };
  // Where the archive is readable another way, the message names that way; NOTES.TXT fits neither,
  // so its message leaves both causes open. CUT.PAK goes through test and list alike, because the
  // end of a member's data follows from its header without unpacking.
  const Case cases[] = {
      {{"test", P("plain.zip")}, P("plain.zip") + ": an unscrambled ZIP: read it with --plain"},
      {{"list", "--plain", P("GAME.PAK")},
       P("GAME.PAK") + ": scrambled with the built-in key: leave out --plain"},
      {{"test", "--key", other, P("GAME.PAK")},
       P("GAME.PAK") + ": scrambled with the built-in key, not with the --key given"},
      {{"test", P("NOTES.TXT")},
       P("NOTES.TXT") + ": not a PAK archive: scrambled with another key (--key), or no archive"},
      {{"list", P("EMPTY.PAK")}, P("EMPTY.PAK") + ": an empty file, no archive"},
      {{"test", P("CUT.PAK")},
       P("CUT.PAK") + ": B.TXT: truncated: its data ends at byte 1075, the file at byte 100"},
      {{"list", P("CUT.PAK")},
       P("CUT.PAK") + ": B.TXT: truncated: its data ends at byte 1075, the file at byte 100"},
      {{"test", P("LOST.PAK")},
       P("LOST.PAK") + ": the archive ends (after B.TXT) without its central directory: truncated"},
      {{"test", P("MISSING.PAK")}, P("MISSING.PAK") + ": No such file or directory"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.args), 1) << c.message;
    // Compares the first line alone, so a command may print more after it.
    EXPECT_EQ(FirstErrorLine(), "floppy-pak: " + c.message);
  }
}

TEST_F(FloppyPak, ExtractPicksMembersByDosWildcardsIntoAFolderItMakes) {
  Write(P("GAME.PAK"),
        Scrambled(BuildZip({Stored("A.TXT", ToBytes("a")), Stored("B.TXT", ToBytes("b")),
                            Stored("C.DAT", ToBytes("c")), Stored("SUB\\D.TXT", ToBytes("d"))})));
  const fs::path target = dir_ / "new" / "folder";
  // Neither `new` nor `new/folder` exists yet, and the lower-case patterns must match upper-case
  // names. SUB\D.TXT fits neither pattern but is still reported as skipped; it stays out of the
  // count and leaves the exit code at 0.
  ASSERT_EQ(Run({"extract", "-d", target.string(), P("GAME.PAK"), "a.*", "*.dat"}), 0) << err_.str();
  EXPECT_EQ(Names(target), (std::vector<std::string>{"A.TXT", "C.DAT"}));
  EXPECT_EQ(out_.str(),
            "A.TXT  extracted, CRC OK\nC.DAT  extracted, CRC OK\n"
            "SUB\\D.TXT  skipped: in a folder, which the installer never extracts\n"
            "Extracted 2 members into " +
                target.string() + "\n");
  // A pattern without a match makes the exit code 1, yet B.TXT, which the other pattern names, is
  // still extracted.
  EXPECT_EQ(Run({"extract", "-d", P("more"), P("GAME.PAK"), "B.TXT", "X*.*"}), 1);
  EXPECT_EQ(err_.str(), "floppy-pak: " + P("GAME.PAK") + ": no member matches X*.*\n");
  EXPECT_EQ(Names(P("more")), std::vector<std::string>{"B.TXT"});
}

TEST_F(FloppyPak, ExtractOverwritesOnlyWhenTold) {
  Write(P("GAME.PAK"),
        Scrambled(BuildZip({Stored("A.TXT", ToBytes("new a")), Stored("B.TXT", ToBytes("new b")),
                            Stored("SUB/C.TXT", ToBytes("new c"))})));
  Write(P("out/A.TXT"), ToBytes("old a"));
  // Sub/c.txt differs from the member SUB/C.TXT in case alone, so it has to count as the same
  // file.
  fs::create_directory(P("out/Sub"));
  Write(P("out/Sub/c.txt"), ToBytes("old c"));
  // Conflicts are gathered before anything is written: both are named in one run, and B.TXT, which
  // has none, is not extracted either.
  EXPECT_EQ(Run({"extract", "-d", P("out"), P("GAME.PAK")}), 1);
  EXPECT_EQ(err_.str(),
            "floppy-pak: " + P("out/A.TXT") + " exists\nfloppy-pak: " + P("out/Sub/c.txt") +
                " exists\nfloppy-pak: nothing extracted: -o overwrites existing files, -n skips them\n");
  EXPECT_EQ(Names(P("out")), (std::vector<std::string>{"A.TXT", "Sub"}));
  EXPECT_EQ(Read(P("out/A.TXT")), ToBytes("old a"));

  // Skipping on request is no failure, so the exit code is 0 and B.TXT now comes out.
  EXPECT_EQ(Run({"extract", "-n", "-d", P("out"), P("GAME.PAK")}), 0) << err_.str();
  EXPECT_NE(out_.str().find("A.TXT  skipped: exists\n"), std::string::npos);
  EXPECT_NE(out_.str().find("SUB/C.TXT  skipped: exists\n"), std::string::npos);
  EXPECT_EQ(Read(P("out/A.TXT")), ToBytes("old a"));
  EXPECT_EQ(Read(P("out/B.TXT")), ToBytes("new b"));

  EXPECT_EQ(Run({"extract", "-o", "-d", P("out"), P("GAME.PAK")}), 0) << err_.str();
  EXPECT_EQ(Read(P("out/A.TXT")), ToBytes("new a"));
  // The line gives the host's spelling beside the member's, since the existing file keeps its
  // name.
  EXPECT_NE(out_.str().find("SUB/C.TXT  extracted as Sub/c.txt, CRC OK\n"), std::string::npos) << out_.str();
  EXPECT_EQ(Read(P("out/Sub/c.txt")), ToBytes("new c"));
  // A second file C.TXT or a leftover temporary would show up as an extra name.
  EXPECT_EQ(Names(P("out/Sub")), std::vector<std::string>{"c.txt"});
}

// DOS knows no case: b.txt is B.TXT's file, as the installer would see it.
// What DOS cannot see (a link, a FIFO) is never written over or through.
TEST_F(FloppyPak, ExtractMeetsHostNamesAsDosSeesThem) {
  Write(P("GAME.PAK"), Scrambled(BuildZip({Stored("B.TXT", ToBytes("new b")), Stored("L.TXT", ToBytes("l")),
                                           Stored("F.TXT", ToBytes("f"))})));
  Write(P("out/b.txt"), ToBytes("old b"));
  // The link's target lies outside the output folder and would change if anything were written
  // through the link.
  Write(P("elsewhere.txt"), ToBytes("not to be touched"));
  fs::create_symlink(P("elsewhere.txt"), P("out/L.TXT"));
  ASSERT_EQ(mkfifo(P("out/F.TXT").c_str(), 0600), 0);
  EXPECT_EQ(Run({"extract", "-d", P("out"), P("GAME.PAK")}), 1);
  EXPECT_EQ(err_.str(),
            "floppy-pak: " + P("out/b.txt") + " exists\nfloppy-pak: " + P("out/L.TXT") +
                " exists\nfloppy-pak: " + P("out/F.TXT") +
                " exists\nfloppy-pak: nothing extracted: -o overwrites existing files, -n skips them\n");
  // -o lets the regular file b.txt be replaced, while the link and the FIFO each fail on their own
  // and bring the exit code to 1.
  EXPECT_EQ(Run({"extract", "-o", "-d", P("out"), P("GAME.PAK")}), 1);
  EXPECT_EQ(err_.str(), "floppy-pak: " + P("GAME.PAK") +
                            ": L.TXT: cannot be created: L.TXT is not a regular " +
                            "file and is not replaced; not extracted\nfloppy-pak: " + P("GAME.PAK") +
                            ": F.TXT: cannot be created: F.TXT is not a regular file and is not replaced; " +
                            "not extracted\n");
  // b.txt keeps its lower-case name, and no B.TXT appears beside it.
  EXPECT_EQ(Names(P("out")), (std::vector<std::string>{"F.TXT", "L.TXT", "b.txt"}));
  EXPECT_EQ(Read(P("out/b.txt")), ToBytes("new b"));
  EXPECT_EQ(Read(P("elsewhere.txt")), ToBytes("not to be touched"));
  EXPECT_TRUE(fs::is_symlink(P("out/L.TXT")));
  EXPECT_TRUE(fs::is_fifo(P("out/F.TXT")));
  // Stamped with the member's DOS date and time, 15 February 1993, 13:33:02.
  struct stat st {};
  ASSERT_EQ(stat(P("out/b.txt").c_str(), &st), 0);
  std::tm local{};
  // A DOS stamp carries no time zone, so it is compared as local time. The seconds are left out.
  localtime_r(&st.st_mtime, &local);
  EXPECT_EQ(
      std::vector<int>({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min}),
      std::vector<int>({1993, 2, 15, 13, 33}));
}

TEST_F(FloppyPak, AFailedMemberLeavesNoFileAndAnOverwrittenOneIntact) {
  // Larger than the output buffer, so part of it reaches the disk before
  // the CRC is compared.
  const Bytes big(200'000, 0x44);
  Write(P("GAME.PAK"),
        Scrambled(BuildZip({WithCrc(Stored("BIG.DAT", big), 1), Stored("OK.TXT", ToBytes("ok")),
                            WithCrc(Stored("SMALL.DAT", ToBytes("s")), 1)})));
  EXPECT_EQ(Run({"extract", "-d", P("out"), P("GAME.PAK")}), 1);
  // The endings differ because part of BIG.DAT had already reached a file that had to be removed,
  // while the single byte of SMALL.DAT had not left the buffer.
  EXPECT_EQ(err_.str(), "floppy-pak: " + P("GAME.PAK") +
                            ": BIG.DAT: damaged: CRC-32 mismatch; the incomplete file was removed\n" +
                            "floppy-pak: " + P("GAME.PAK") +
                            ": SMALL.DAT: damaged: CRC-32 mismatch; not extracted\n");
  EXPECT_EQ(Names(P("out")), std::vector<std::string>{"OK.TXT"});

  // OK.TXT is still there from the first run, so this run needs -o for it too. The old BIG.DAT can
  // survive only if the new bytes go somewhere else until the CRC has matched.
  Write(P("out/BIG.DAT"), ToBytes("the old one"));
  EXPECT_EQ(Run({"extract", "-o", "-d", P("out"), P("GAME.PAK")}), 1);
  EXPECT_EQ(Read(P("out/BIG.DAT")), ToBytes("the old one"));
  EXPECT_EQ(Names(P("out")), (std::vector<std::string>{"BIG.DAT", "OK.TXT"}));
}

// The three ways the tool used to lose data: each ends with the file intact.
TEST_F(FloppyPak, NoDataIsLostToOperandsInTheWrongOrderOrInPlace) {
  fs::create_directories(dir_ / "game");
  const Bytes exe(50'000, 0x4D);
  Write(P("game/GAME.EXE"), exe);
  Write(P("game/DATA.DAT"), ToBytes("data"));
  // The archive's name forgotten: the first file would become the archive.
  EXPECT_EQ(Run({"create", "-q", "-m", "best", P("game/GAME.EXE"), P("game/DATA.DAT")}), 1);
  EXPECT_EQ(FirstErrorLine(),
            "floppy-pak create: " + P("game/GAME.EXE") +
                " exists and is not an archive (under this key): not overwritten. The archive "
                "comes first: floppy-pak create ARCHIVE FILE...");
  EXPECT_EQ(Read(P("game/GAME.EXE")), exe);
  EXPECT_EQ(Names(P("game")), (std::vector<std::string>{"DATA.DAT", "GAME.EXE"}));

  // In place: the input is read whole before the output replaces it.
  const Bytes zip = BuildZip({Stored("A.TXT", ToBytes("alpha"))});
  Write(P("a.zip"), zip);
  // a.zip turns from ZIP to PAK and back under one name: the commands go by the content, not the
  // extension.
  EXPECT_EQ(Run({"scramble", P("a.zip"), P("a.zip")}), 0) << err_.str();
  EXPECT_EQ(Read(P("a.zip")), Scrambled(zip));
  EXPECT_EQ(Run({"unscramble", P("a.zip"), P("a.zip")}), 0) << err_.str();
  EXPECT_EQ(Read(P("a.zip")), zip);

  // Operands the wrong way round.
  Write(P("GAME.PAK"), Scrambled(zip));
  // a.zip is an archive and could be replaced, so it is the check of the input that stops this
  // run.
  EXPECT_EQ(Run({"scramble", P("GAME.PAK"), P("a.zip")}), 1);
  EXPECT_EQ(FirstErrorLine(), "floppy-pak: " + P("GAME.PAK") +
                                  ": already scrambled with this key (unscramble makes a ZIP of it)");
  // Here the input is a proper PAK, and the refusal comes from the check of the output instead.
  EXPECT_EQ(Run({"unscramble", P("GAME.PAK"), P("game/GAME.EXE")}), 1);
  EXPECT_EQ(FirstErrorLine(), "floppy-pak: " + P("game/GAME.EXE") +
                                  ": exists and is not an archive: not overwritten (the order is IN OUT)");
  EXPECT_EQ(Read(P("a.zip")), zip);
  EXPECT_EQ(Read(P("game/GAME.EXE")), exe);
  // A temporary file left by a refused or in-place run would appear in this list.
  EXPECT_EQ(Names(dir_), (std::vector<std::string>{"GAME.PAK", "a.zip", "game", "out"}));
}

TEST_F(FloppyPak, ReferenceArchivesReportDamageWithExitCode1) {
  const fs::path shared = fs::path(FI_SHARED_DIR) / "fixtures" / "pkzip";
  if (!fs::exists(shared / "multizip.zip")) GTEST_SKIP() << "reference archives not present";
  // The reference files are plain ZIPs; scrambling them first lets the later commands run without
  // --plain.
  ASSERT_EQ(Run({"scramble", (shared / "multizip.zip").string(), P("MULTI.PAK")}), 0);
  EXPECT_EQ(Run({"list", P("MULTI.PAK")}), 0);
  EXPECT_NE(out_.str().find("implode-8k-lit"), std::string::npos);
  // One member with an unsupported method makes the exit code 1, but 62.TXT still comes out at its
  // full 10,000 bytes.
  EXPECT_EQ(Run({"extract", P("MULTI.PAK"), "-d", (dir_ / "out").string()}), 1);
  EXPECT_NE(err_.str().find("8.TXT: compression method 8, which the installer does not read; not extracted"),
            std::string::npos)
      << err_.str();
  EXPECT_EQ(Read(dir_ / "out" / "62.TXT").size(), 10'000u);
  ASSERT_EQ(Run({"scramble", (shared / "legacy-implode.zip").string(), P("LEGACY.PAK")}), 0);
  EXPECT_EQ(Run({"test", P("LEGACY.PAK")}), 1);
  EXPECT_NE(err_.str().find("damaged"), std::string::npos);
}

TEST_F(FloppyPak, ProgressOnlyOnATerminalAndClearedBeforeEachLine) {
  Write(P("GAME.PAK"),
        Scrambled(BuildZip({Stored("A.TXT", Bytes(5000, 'a')), Stored("B.TXT", ToBytes("b"))})));
  ASSERT_EQ(Run({"test", P("GAME.PAK")}, true), 0);
  const std::string err = err_.str();
  EXPECT_NE(err.find("\r\x1b[Ktesting A.TXT [####"), std::string::npos) << err;
  // The last thing written is an erase, so no progress text stays on the screen.
  EXPECT_TRUE(err.ends_with("\r\x1b[K")) << err;
  // -q wins over the terminal: not even an erase sequence is written.
  ASSERT_EQ(Run({"test", "-q", P("GAME.PAK")}, true), 0);
  EXPECT_EQ(err_.str(), "");
  ASSERT_EQ(Run({"test", P("GAME.PAK")}, false), 0);
  EXPECT_EQ(err_.str(), "");

  std::ostringstream line;
  {
    // The inner block ends this object's life before the string is compared, so the destructor's
    // final erase is part of the expected text.
    ProgressLine progress(line, true);
    progress.Show("one");
    progress.Show("one");  // unchanged: not written again
    progress.Show(std::string(100, 'x'));
  }
  // Two distinct texts and the destructor make three erases; the 100 x's are cut to 79.
  EXPECT_EQ(line.str(), "\r\x1b[Kone\r\x1b[K" + std::string(79, 'x') + "\r\x1b[K");
}

}  // namespace
}  // namespace fi::tools
