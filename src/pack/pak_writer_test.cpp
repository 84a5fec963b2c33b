/*
 * Checks the archive writer in two ways. The layout test writes two members to a string, undoes
 * the XOR scramble and compares header fields at fixed byte offsets, following the chain from
 * local headers to the central directory and end record. The cross-check fixture writes
 * unscrambled archives to a temporary folder and asks unzip and 7zz, when installed, to test them.
 * Sample feeds both with repeatable data. Separate tests cover the DOS name rules and the refusal
 * of duplicate names.
 */
#include "pack/pak_writer.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "dos/test_support.hpp"
#include "unpack/pak_key.hpp"

namespace fi::pack {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Little-endian read: the bytes 50h 4Bh give 0x4B50. The casts through uint8_t matter because char
// may be signed, and a byte such as FFh would otherwise spread its sign over the upper bits.
std::uint32_t U16(const std::string& s, std::size_t at) {
  return static_cast<std::uint8_t>(s[at]) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 1])) << 8);
}
// The low half comes first: 50h 4Bh 03h 04h gives 0x4B50 | 0x0403 << 16 = 0x04034B50.
std::uint32_t U32(const std::string& s, std::size_t at) { return U16(s, at) | (U16(s, at + 2) << 16); }

// The fixed seed makes the bytes the same on each run, and a shorter sample is a prefix of a
// longer one. Repeated words give the encoders matches, and about one word in nine is followed by
// a random byte that breaks them.
Bytes Sample(std::size_t size) {
  std::mt19937 rng(1);
  Bytes out;
  const std::string words[] = {"Bitte ", "Diskette ", "einlegen ", "Drache ", "Turm\r\n", "und ", "Gold "};
  while (out.size() < size) {
    const std::string& w = words[rng() % 7];
    out.insert(out.end(), w.begin(), w.end());
    if (rng() % 9 == 0) out.push_back(static_cast<std::uint8_t>(rng()));
  }
  // The loop may overshoot by part of a word and a random byte; this cuts back to the exact size.
  out.resize(size);
  return out;
}

TEST(DosNameTest, UpperCasesValidNamesAndRefusesTheRest) {
  EXPECT_EQ(DosName("readme.txt"), "README.TXT");
  EXPECT_EQ(DosName("GAME"), "GAME");
  EXPECT_EQ(DosName("a-b_c~1.{x}"), "A-B_C~1.{X}");
  // In order: no name, no base, a base over eight characters, an extension over three, a second
  // dot, an empty extension, characters outside the permitted set, then device names, which stay
  // reserved with an extension too.
  for (const char* bad : {"", ".profile", "toolongname.txt", "name.text", "two.dots.x", "trailing.",
                          "sp ace.txt", "plus+.txt", "umlaut\xC3\xA4.txt", "con", "Nul.txt", "lpt1.dat"}) {
    EXPECT_EQ(DosName(bad), std::nullopt) << bad;
  }
}

// The layout of local header, central directory and end record, read back
// after unscrambling with the key by file offset.
TEST(PakWriterTest, WritesScrambledHeadersDirectoryAndEndRecord) {
  const Bytes data = Sample(5'000);
  const EncodedMember member = EncodeMember(data, Method::kImplode8kLit);
  const DosStamp stamp = ToDosStamp(1993, 11, 2, 9, 30, 10);
  std::ostringstream out;
  PakWriter writer(out, unpack::kDefaultPakKey);
  writer.Add("SPIEL.DAT", stamp, data, member);
  writer.Add("LEER.TXT", stamp, {}, EncodeMember({}, Method::kShrink));
  writer.Finish();

  std::string s = out.str();
  // XOR is its own inverse, so applying the 32-byte key again by offset restores the plain
  // archive.
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>(s[i] ^ unpack::kDefaultPakKey[i % 32]);
  ASSERT_GT(s.size(), 30U);
  EXPECT_EQ(U32(s, 0), 0x04034B50U);
  EXPECT_EQ(U16(s, 4), 10U);
  EXPECT_EQ(U16(s, 6), 6U);  // 8 KB window, literal tree
  EXPECT_EQ(U16(s, 8), 6U);
  EXPECT_EQ(U16(s, 10), stamp.time);
  EXPECT_EQ(U16(s, 12), stamp.date);
  EXPECT_EQ(U32(s, 14), Crc32(data));
  EXPECT_EQ(U32(s, 18), member.data.size());
  EXPECT_EQ(U32(s, 22), data.size());
  EXPECT_EQ(U16(s, 26), 9U);
  EXPECT_EQ(U16(s, 28), 0U);
  EXPECT_EQ(s.substr(30, 9), "SPIEL.DAT");
  EXPECT_EQ(s.substr(39, member.data.size()), std::string(member.data.begin(), member.data.end()));

  // The fixed part of a local header is 30 bytes; with a 9-byte name and no extra field the data
  // starts at 39.
  const std::size_t second = 39 + member.data.size();
  EXPECT_EQ(U32(s, second), 0x04034B50U);
  EXPECT_EQ(U16(s, second + 8), 0U);  // an empty file is stored whatever was asked
  EXPECT_EQ(U32(s, second + 14), 0U);
  EXPECT_EQ(U32(s, second + 18), 0U);

  // Without an archive comment the end record is exactly 22 bytes, so it can be found from the
  // back.
  const std::size_t end = s.size() - 22;
  EXPECT_EQ(U32(s, end), 0x06054B50U);
  EXPECT_EQ(U16(s, end + 8), 2U);
  EXPECT_EQ(U16(s, end + 10), 2U);
  const std::size_t directory = U32(s, end + 16);
  // The second member adds a 30-byte header and the 8 bytes of "LEER.TXT", but no data.
  EXPECT_EQ(directory, second + 30 + 8);
  EXPECT_EQ(U32(s, end + 12), end - directory);
  EXPECT_EQ(U32(s, directory), 0x02014B50U);
  EXPECT_EQ(U32(s, directory + 42), 0U);  // local header offset of the first member
  EXPECT_EQ(s.substr(directory + 46, 9), "SPIEL.DAT");
  // A central directory entry has 46 fixed bytes before its name; no extra field or comment
  // follows here.
  const std::size_t nextEntry = directory + 46 + 9;
  EXPECT_EQ(U32(s, nextEntry + 42), second);
}

TEST(PakWriterTest, RefusesANameGivenTwice) {
  std::ostringstream out;
  PakWriter writer(out, std::nullopt);
  const Bytes data = {1, 2, 3};
  writer.Add("A.TXT", {}, data, EncodeMember(data, Method::kStore));
  EXPECT_THROW(writer.Add("A.TXT", {}, data, EncodeMember(data, Method::kStore)), PackError);
  // Among thousands, across every growth of the table of names: each name
  // taken is refused again, and every other one is not.
  for (int i = 0; i < 3000; ++i) {
    writer.Add("F" + std::to_string(i) + ".DAT", {}, data, EncodeMember(data, Method::kStore));
    // The remainder lies in 0 to i, so it names a member already added: i = 10 gives 70 % 11 = 4.
    const int again = i * 7 % (i + 1);
    EXPECT_THROW(
        writer.Add("F" + std::to_string(again) + ".DAT", {}, data, EncodeMember(data, Method::kStore)),
        PackError)
        << again;
  }
  // A.TXT plus the 3000 numbered names; the refused calls must leave no member behind.
  EXPECT_EQ(writer.Members().size(), 3001u);
}

// Independent decoders of this machine: Info-ZIP unzip for imploded members,
// 7-Zip for shrunk and imploded ones.
class CrossCheckTest : public ::testing::Test {
 protected:
  static bool Have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
  }

  // Writes three members per method without a key, so that outside tools can read the file. The
  // running number is added to the size, giving lengths 1, 3001, 60002, 4 and so on. The stream is
  // closed on return, before a tool opens the path.
  std::filesystem::path Archive(std::initializer_list<Method> methods) {
    dir_ = dos::testing::MakeTempFolder("pack");
    std::filesystem::path path = dir_ / "test.zip";
    std::ofstream out(path, std::ios::binary);
    PakWriter writer(out, std::nullopt);
    int n = 0;
    for (const Method m : methods) {
      for (const std::size_t size : {std::size_t{1}, std::size_t{3'000}, std::size_t{60'000}}) {
        const Bytes data = Sample(size + static_cast<std::size_t>(n));
        writer.Add("M" + std::to_string(n++) + ".DAT", ToDosStamp(1994, 1, 1, 0, 0, 0), data,
                   EncodeMember(data, m));
      }
    }
    writer.Finish();
    return path;
  }

  void TearDown() override {
    // A skipped test never made a folder, and dir_ is still empty then.
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  std::filesystem::path dir_;
};

TEST_F(CrossCheckTest, UnzipAcceptsImplodedMembers) {
  if (!Have("unzip")) GTEST_SKIP() << "unzip not installed";
  const auto path =
      Archive({Method::kImplode4k, Method::kImplode8k, Method::kImplode4kLit, Method::kImplode8kLit});
  EXPECT_EQ(std::system(("unzip -tqq '" + path.string() + "' >/dev/null 2>&1").c_str()), 0);
}

TEST_F(CrossCheckTest, SevenZipAcceptsShrunkAndImplodedMembers) {
  if (!Have("7zz")) GTEST_SKIP() << "7zz not installed";
  const auto path = Archive({Method::kShrink, Method::kImplode4k, Method::kImplode8k, Method::kImplode4kLit,
                             Method::kImplode8kLit});
  EXPECT_EQ(std::system(("7zz t '" + path.string() + "' >/dev/null 2>&1").c_str()), 0);
}

}  // namespace
}  // namespace fi::pack
