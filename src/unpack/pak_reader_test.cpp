/*
 * Tests the archive walk end to end. A test builds a zip in memory, scrambles it and hands it to
 * WalkArchive, mostly through the fixture's Walk, which goes by way of a real file on disk. It
 * then checks the returned status, the output files and the observer's log of started and finished
 * members. Buffers, table memory, observer and in-memory outputs belong to the fixture, so they
 * carry over between walks inside one test. The last two tests read reference archives from disk
 * and are skipped when those are absent.
 */
#include "unpack/pak_reader.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "dos/test_support.hpp"
#include "unpack/host_streams.hpp"
#include "unpack/name_match.hpp"
#include "unpack/test_support.hpp"

namespace fi::unpack {
namespace {

using testing::BuildZip;
using testing::Bytes;
using testing::Member;
using testing::Scrambled;
using testing::Stored;
using testing::ToBytes;

// The log keeps the order of events as one string, so a member that was started but never finished
// shows up as a missing "done" entry. Nothing here clears it between walks.
class Recorder final : public ExtractObserver {
 public:
  void MemberStart(const LocalHeader& h) override { log += "start " + h.name + ";"; }
  void ProgressBlock() override { ++blocks; }
  void MemberDone(const LocalHeader& h) override { log += "done " + h.name + ";"; }
  std::string log;
  int blocks = 0;
};

class PakReader : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = dos::testing::MakeTempFolder("pak_"); }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Writes the scrambled archive to a real file and walks it.
  Status Walk(const Bytes& zip, OutputFiles& into, const MemberFilter& wanted = AllPlainNames) {
    const auto path = dir_ / "TEST.PAK";
    const Bytes pak = Scrambled(zip);
    // The stream is a temporary, closed at the end of this statement, so all bytes are on disk
    // before the file is opened for reading below.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(pak.data()), static_cast<std::streamsize>(pak.size()));
    auto input = HostArchiveInput::Open(path);
    EXPECT_NE(input, nullptr);
    return WalkArchive(*input, kDefaultPakKey, {in_, out_}, into, memory, observer, wanted);
  }
  // Names with a backslash folder, such as SUB\X, fail this pattern and are skipped, while
  // SUB/X.TXT passes.
  static bool AllPlainNames(const std::string& name) {
    return NameMatchesPattern("*.*", name, 'C', "\\SPIEL");
  }

  std::filesystem::path dir_;
  std::vector<std::uint8_t> inBuf_ = std::vector<std::uint8_t>(kIoBufferSize);
  std::vector<std::uint8_t> outBuf_ = std::vector<std::uint8_t>(kIoBufferSize);
  // The spans point into the two vectors, so they must stay declared after them: members are
  // initialized in declaration order.
  std::span<std::uint8_t, kIoBufferSize> in_{inBuf_.data(), kIoBufferSize};
  std::span<std::uint8_t, kIoBufferSize> out_{outBuf_.data(), kIoBufferSize};
  HeapTableMemory memory;
  Recorder observer;
  MemoryOutputFiles files;
};

Bytes Pattern(std::size_t n, unsigned seed) {
  Bytes b(n);
  // i * 7 alone would repeat every 256 bytes; i / 251 breaks that period, so a block written twice
  // or out of place is noticed. With seed 1, byte 0 is 1 and byte 256 is 2.
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i * 7 + seed + i / 251) & 0xFF);
  return b;
}

TEST_F(PakReader, MembersAcrossFillsAndSkipsWithFilePointerMoves) {
  const Bytes big = Pattern(70'000, 1);       // crosses the first fill boundary
  const Bytes skipped = Pattern(130'000, 2);  // skipped past the buffer: seek
  const Bytes small = ToBytes("hello");
  const Bytes after = Pattern(1'001, 3);  // starts at an odd offset after the seek
  const Bytes zip = BuildZip({Stored("BIG.DAT", big), Stored("SUB\\SKIP.DAT", skipped),
                              Stored("A.TXT", small), Stored("SUB\\X", small), Stored("AFTER.BIN", after)});
  HostOutputFiles host(dir_);
  ASSERT_EQ(Walk(zip, host), Status::kOk);
  auto read = [&](const char* name) {
    std::ifstream f(dir_ / name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
  };
  EXPECT_EQ(read("BIG.DAT"), big);
  EXPECT_EQ(read("A.TXT"), small);
  EXPECT_EQ(read("AFTER.BIN"), after);
  // The folder must not appear, since skipped members never reach the output files.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "SUB"));
  EXPECT_EQ(observer.log,
            "start BIG.DAT;done BIG.DAT;start A.TXT;done A.TXT;start AFTER.BIN;done AFTER.BIN;");
}

TEST_F(PakReader, ProgressBlocksFollowTheCountdown) {
  // The counts fit a step of size / 20 rounded down and one block per full step. Size 59 gives
  // step 2 and 29 blocks, 39 gives step 1 and 39 blocks, and 19 gives step 0 and no blocks at all.
  const std::pair<std::size_t, int> table[] = {{19, 0},  {20, 20}, {39, 39},
                                               {40, 20}, {59, 29}, {1'000'000, 20}};
  for (auto [size, blocks] : table) {
    // The observer outlives each walk, so the count would otherwise add up over the rows.
    observer.blocks = 0;
    ASSERT_EQ(Walk(BuildZip({Stored("P.DAT", Pattern(size, 5))}), files), Status::kOk);
    EXPECT_EQ(observer.blocks, blocks) << size;
  }
}

TEST_F(PakReader, HowArchivesEnd) {
  const Member m = Stored("A.TXT", ToBytes("abc"));
  struct Case {
    const char* what;
    Bytes zip;
    Status status;
    // Number of files created, including one left incomplete by the failure.
    std::size_t files;
    const char* reason;
  };
  Member huge = Stored("H.TXT", ToBytes("x"));
  huge.data.clear();
  const Bytes hugeZip = [&] {
    Bytes z = BuildZip({huge});
    // Bytes 18 to 21 of a local header are the compressed size, low byte first, and the first
    // header starts at offset 0. The value 80000000h turns negative in the signed 32-bit field,
    // hence kNegativeSize.
    z[18] = z[19] = z[20] = 0;
    z[21] = 0x80;  // compressed size 80000000h
    return z;
  }();
  Member longName = Stored(std::string(256, 'N'), ToBytes("x"));
  Member extra = Stored("E.TXT", ToBytes("x"));
  extra.extraLength = 256;
  // Damage in a header stops the walk before its file is created, but members already extracted
  // stay: two good members without a directory still give 2 files.
  const Case cases[] = {
      {"central directory first", BuildZip({}), Status::kOk, 0, "ok"},
      {"no central directory", BuildZip({m, m}, {}), Status::kCorrupt, 2, reason::kBadSignature},
      {"end record after the members", BuildZip({m}, {0x50, 0x4B, 0x05, 0x06, 0, 0, 0, 0}), Status::kCorrupt,
       1, reason::kBadSignature},
      {"truncated inside member data",
       [&] {
         // Without a central directory the data comes last, so cutting 100 bytes leaves 400 of the
         // 500 and the file has already been created.
         Bytes z = BuildZip({Stored("B.TXT", Bytes(500, 'b'))}, {});
         z.resize(z.size() - 100);
         return z;
       }(),
       Status::kCorrupt, 1, reason::kArchiveCutShort},
      {"a name of 256 bytes", BuildZip({longName}), Status::kCorrupt, 0, reason::kNameTooLong},
      {"an extra field of 256 bytes", BuildZip({extra}), Status::kCorrupt, 0, reason::kNameTooLong},
      {"a compressed size of 2 GB", hugeZip, Status::kCorrupt, 0, reason::kNegativeSize},
  };
  for (const auto& c : cases) {
    MemoryOutputFiles out;
    const Status status = Walk(c.zip, out);
    EXPECT_EQ(status, c.status) << c.what;
    // Six of the seven cases expect kCorrupt, so the reason text is what tells the checks apart.
    EXPECT_STREQ(status.Reason(), c.reason) << c.what;
    EXPECT_EQ(out.files().size(), c.files) << c.what;
  }
}

TEST_F(PakReader, HeaderLimits) {
  // 255 bytes is the longest name accepted; HowArchivesEnd covers 256. The filter takes every
  // name, so the member is really extracted.
  Member longName = Stored(std::string(255, 'N'), ToBytes("x"));
  EXPECT_EQ(Walk(BuildZip({longName}), files, [](const std::string&) { return true; }), Status::kOk);
}

TEST_F(PakReader, EmptyStoredMemberAndCrcCheck) {
  ASSERT_EQ(Walk(BuildZip({Stored("EMPTY.TXT", {})}), files), Status::kOk);
  ASSERT_EQ(files.files().size(), 1u);
  EXPECT_TRUE(files.files()[0].data.empty());
  // Even a member without data is created and stamped with the header's time and date.
  EXPECT_EQ(files.files()[0].time, 0x6C21);
  EXPECT_EQ(files.files()[0].date, 0x1A4F);
  Member bad = Stored("BAD.TXT", ToBytes("data"));
  // The data stays good and only the stored checksum is wrong, so the failure must come from the
  // comparison after decoding.
  bad.crc ^= 1;
  MemoryOutputFiles out;
  EXPECT_EQ(Walk(BuildZip({bad}), out), Status::kCrcMismatch);
  EXPECT_EQ(observer.log.find("done BAD.TXT"), std::string::npos);
}

TEST_F(PakReader, UnknownMethodAfterTheFileWasCreated) {
  Member deflated = Stored("D.TXT", ToBytes("zz"));
  deflated.method = 8;
  EXPECT_EQ(Walk(BuildZip({deflated}), files), Status::kUnsupported);
  // The file is created before the method is looked at, so an empty one remains and the log has a
  // start without a done.
  ASSERT_EQ(files.files().size(), 1u);
  EXPECT_TRUE(files.files()[0].data.empty());
  EXPECT_EQ(observer.log, "start D.TXT;");
}

TEST_F(PakReader, NamesLeavingTheCurrentDirectoryAreRefusedBeforeAnythingIsWritten) {
  const char* bad[] = {"../X.TXT", "..\\X.TXT", "/X.TXT", "\\X.TXT", "C:X.TXT", "A/../../X.TXT", ".."};
  for (const char* name : bad) {
    MemoryOutputFiles out;
    // The filter accepts everything, so the refusal comes from the path check and not from the
    // name pattern.
    EXPECT_EQ(Walk(BuildZip({Stored(name, ToBytes("x"))}), out, [](const std::string&) { return true; }),
              Status::kNameRefused)
        << name;
    EXPECT_TRUE(out.files().empty()) << name;
  }
  // Only a component that is exactly ".." counts, not two dots inside a longer name.
  for (const char* good : {"A..B.TXT", "SUB/X.TXT", "...X"})
    EXPECT_FALSE(LeavesCurrentDirectory(good)) << good;
  // "/" is not a directory to the name test; DOS creates through it only
  // when that folder exists.
  HostOutputFiles host(dir_);
  EXPECT_EQ(Walk(BuildZip({Stored("SUB/X.TXT", ToBytes("x"))}), host), Status::kCreateFailed);
  std::filesystem::create_directory(dir_ / "SUB");
  EXPECT_EQ(Walk(BuildZip({Stored("SUB/X.TXT", ToBytes("x"))}), host), Status::kOk);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "SUB" / "X.TXT"));
}

TEST_F(PakReader, NextHeaderIsReadFromTheEndOfTheCompressedData) {
  // A shrunk "AB" followed by padding the decoder never reads.
  Member shrunk;
  shrunk.name = "S.TXT";
  shrunk.method = 1;
  // Two 9-bit codes fill 18 bits, so 3 bytes; with the padding the member has 43. The decoder
  // stops after two output bytes, and the reader must pass over the other 40 to find T.TXT.
  shrunk.data = testing::BitWriter().Bits('A', 9).Bits('B', 9).Finish();
  shrunk.data.insert(shrunk.data.end(), 40, 0x55);
  shrunk.size = 2;
  shrunk.crc = testing::Crc(ToBytes("AB"));
  ASSERT_EQ(Walk(BuildZip({shrunk, Stored("T.TXT", ToBytes("t"))}), files), Status::kOk);
  ASSERT_EQ(files.files().size(), 2u);
  EXPECT_EQ(files.files()[0].data, ToBytes("AB"));
}

class ShortFiles final : public OutputFiles {
 public:
  class F final : public OutputFile {
   public:
    // Reports half of what it was given, as a full disk would: 2 of the 4 bytes of "full".
    std::size_t Write(std::span<const std::uint8_t> d) override { return d.size() / 2; }
    void SetDosTime(std::uint16_t, std::uint16_t) override {}
    void Close() override {}
  };
  std::unique_ptr<OutputFile> Create(const std::string&) override { return std::make_unique<F>(); }
};

class FailingSeek final : public ArchiveInput {
 public:
  explicit FailingSeek(const Bytes& b) : inner_(b) {}
  std::size_t Read(std::span<std::uint8_t> d) override { return inner_.Read(d); }
  bool Seek(std::uint64_t) override { return false; }

 private:
  MemoryArchiveInput inner_;
};

TEST_F(PakReader, FullDiskSeekFailureAndRefusedTables) {
  ShortFiles full;
  EXPECT_EQ(Walk(BuildZip({Stored("F.TXT", ToBytes("full"))}), full), Status::kWriteFailed);

  // The filter skips the first member, and its 100,000 bytes reach past the input buffer, which
  // forces the failing Seek.
  const Bytes pak = Scrambled(BuildZip({Stored("SUB\\S", Pattern(100'000, 1)), Stored("A", ToBytes("a"))}));
  FailingSeek input(pak);
  EXPECT_EQ(WalkArchive(input, kDefaultPakKey, {in_, out_}, files, memory, observer, AllPlainNames),
            Status::kSeekFailed);

  Member shrunk = Stored("S.TXT", ToBytes("x"));
  shrunk.method = 1;
  // Less than the unshrinker's tables need, so the allocation is refused.
  HeapTableMemory tight(60'000);
  const Bytes zip = Scrambled(BuildZip({shrunk}));
  MemoryArchiveInput in(zip);
  EXPECT_EQ(WalkArchive(in, kDefaultPakKey, {in_, out_}, files, tight, observer, AllPlainNames),
            Status::kNoMemory);
  // Table memory must be given back on the failure path too.
  EXPECT_EQ(tight.Held(), 0u);
}

// The reference archives, written by programs nobody on this project wrote.
class ReferenceArchives : public PakReader {
 protected:
  Bytes Load(const char* name) {
    const auto path = std::filesystem::path(FI_SHARED_DIR) / "fixtures" / "pkzip" / name;
    std::ifstream f(path, std::ios::binary);
    if (!f) return {};
    return Bytes(std::istreambuf_iterator<char>(f), {});
  }
};

TEST_F(ReferenceArchives, MultizipUpToTheDeflatedMember) {
  const Bytes zip = Load("multizip.zip");
  if (zip.empty()) GTEST_SKIP() << "reference archives not present";
  // The walk stops at 8.TXT, which is created but never finished, so it is in the list of names
  // yet has no "done" entry.
  EXPECT_EQ(Walk(zip, files), Status::kUnsupported);
  std::vector<std::string> names;
  for (const auto& f : files.files()) names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{"0.TXT", "1.TXT", "2.TXT", "3.TXT", "4.TXT", "5.TXT", "61.TXT",
                                             "62.TXT", "8.TXT"}));
  EXPECT_EQ(files.files()[0].data, ToBytes("foo"));
  EXPECT_EQ(files.files()[1].data, ToBytes("ababcbababaaaaaaa"));
  EXPECT_EQ(files.files()[6].data, Bytes(256, 0));
  EXPECT_EQ(files.files()[7].data.size(), 10'000u);
  EXPECT_EQ(observer.log.find("done 8.TXT"), std::string::npos);
  EXPECT_NE(observer.log.find("done 62.TXT"), std::string::npos);
  // One member's tables at a time, the unshrinker's the largest.
  EXPECT_LE(memory.Peak(), 73'214u);
  EXPECT_EQ(memory.Held(), 0u);
}

TEST_F(ReferenceArchives, LegacyImplodeVariants) {
  const Bytes zip = Load("legacy-implode.zip");
  if (zip.empty()) GTEST_SKIP() << "reference archives not present";
  std::vector<std::string> names;
  // This first walk only collects names: the filter notes each one and declines it.
  Walk(zip, files, [&](const std::string& n) {
    names.push_back(n);
    return false;
  });
  ASSERT_EQ(names.size(), 8u);
  for (const auto& name : names) {
    MemoryOutputFiles out;
    // Each member is extracted in a walk of its own, because a corrupt one would end the walk for
    // those after it.
    const Status st = Walk(zip, out, [&](const std::string& n) { return n == name; });
    // Setting bit 5 folds an ASCII capital to lower case: 'F' (46h) becomes 'f' (66h).
    const char letter = static_cast<char>(name[0] | 0x20);
    if (letter == 'f' || letter == 'g') {
      EXPECT_EQ(st, Status::kCorrupt) << name;
    } else {
      EXPECT_EQ(st, Status::kOk) << name;
      ASSERT_EQ(out.files().size(), 1u);
      // The members that decode share one checksum, so they must all unpack to the same contents.
      EXPECT_EQ(testing::Crc(out.files()[0].data), 0xAAB8B98Fu) << name;
    }
  }
}

}  // namespace
}  // namespace fi::unpack
