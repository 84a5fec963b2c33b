/*
 * Runs create through RunFloppyPak, as a command line would, and checks the exit code, the bytes
 * of the archive and the printed lines. Each test works in a temporary folder of its own, filled
 * by Put and removed at the end. The two output streams gather text over all runs of one test, so
 * a test that compares one run's output has to clear them first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "dos/test_support.hpp"
#include "tools/pak_commands.hpp"
#include "unpack/pak_key.hpp"

namespace fi::tools {
namespace {

namespace fs = std::filesystem;

class CreateCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = dos::testing::MakeTempFolder("create"); }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Put(const std::string& name, const std::string& content) {
    std::ofstream(dir_ / name, std::ios::binary) << content;
    return (dir_ / name).string();
  }
  int Run(Args args) {
    args.insert(args.begin(), "create");
    return RunFloppyPak(args, out_, err_, false);
  }
  // A file that cannot be opened reads as an empty string, so the first test asserts the size
  // before it takes substrings.
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path dir_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(CreateCommandTest, ScramblesWithTheDefaultKeyAndStoresTheDosName) {
  const std::string file = Put("readme.txt", std::string(2000, 'x') + "Ende");
  ASSERT_EQ(Run({(dir_ / "DATEN.PAK").string(), file}), 0) << err_.str();
  std::string pak = Read("DATEN.PAK");
  ASSERT_GT(pak.size(), 40U);
  // The 32-byte key repeats from the start of the file, headers included: byte 33 is XORed with
  // key byte 1. Applying it again restores the ZIP.
  for (std::size_t i = 0; i < pak.size(); ++i)
    pak[i] = static_cast<char>(pak[i] ^ unpack::kDefaultPakKey[i % 32]);
  EXPECT_EQ(pak.substr(0, 4), "PK\x03\x04");
  // A ZIP local header has 30 fixed bytes; the member's name follows them.
  EXPECT_EQ(pak.substr(30, 10), "README.TXT");
  EXPECT_NE(pak[8], 0);  // the text compresses, so best did not store it
}

TEST_F(CreateCommandTest, PlainWritesAnUnscrambledZip) {
  const std::string file = Put("a.bin", "abc");
  ASSERT_EQ(Run({"-q", "--plain", "-m", "store", (dir_ / "x.zip").string(), file}), 0) << err_.str();
  EXPECT_TRUE(out_.str().empty());
  const std::string zip = Read("x.zip");
  EXPECT_EQ(zip.substr(0, 4), "PK\x03\x04");
  // Stored data follows the name directly: 5 bytes of name and 3 of content.
  EXPECT_EQ(zip.substr(30, 8), "A.BINabc");
}

TEST_F(CreateCommandTest, UsageErrorsExitWith64) {
  const std::string file = Put("a.txt", "abc");
  const std::string archive = (dir_ / "x.pak").string();
  for (const Args& args :
       {Args{}, Args{archive}, Args{"-m", "deflate", archive, file}, Args{"-m"},
        Args{"--key", "12", archive, file}, Args{"--bogus", archive, file},
        Args{"--plain", "--key", std::string(64, '0'), archive, file}, Args{"-j", "0", archive, file},
        Args{"-j", "many", archive, file}, Args{"-j", "1000", archive, file}, Args{"-j"}}) {
    EXPECT_EQ(Run(args), 64);
  }
  EXPECT_FALSE(fs::exists(archive));
}

// Members packed on many threads come out as on one: the same bytes, the
// member lines in the order the files were given.
TEST_F(CreateCommandTest, ThreadsChangeNothingInTheArchiveOrTheLines) {
  std::vector<std::string> files;
  for (int i = 0; i < 6; ++i) {
    std::string text;
    // The first file has 18,000 lines and the last 3,000, so on several threads later members can
    // be ready before earlier ones.
    for (int j = 0; j < 3000 * (6 - i); ++j) text += "Zeile " + std::to_string(j % (50 + i)) + "\r\n";
    files.push_back(Put("teil" + std::to_string(i) + ".txt", text));
  }
  std::string lines;
  std::string archive;
  for (const char* threads : {"1", "8"}) {
    // Leaves only the second run's lines to compare with the first's.
    out_.str("");
    Args args = {"-j", threads, "-m", "best", (dir_ / "x.pak").string()};
    args.insert(args.end(), files.begin(), files.end());
    ASSERT_EQ(Run(args), 0) << err_.str();
    if (archive.empty()) {
      archive = Read("x.pak");
      lines = out_.str();
      continue;
    }
    EXPECT_EQ(Read("x.pak"), archive);
    EXPECT_EQ(out_.str(), lines);
  }
  EXPECT_LT(lines.find("TEIL0.TXT"), lines.find("TEIL5.TXT"));
}

TEST_F(CreateCommandTest, RefusesNamesThatAreNotDos83AndWritesNothing) {
  const std::string good = Put("good.txt", "abc");
  const std::string archive = (dir_ / "x.pak").string();
  // One name for each rule: a stem over 8 characters, an extension over 3, a device name.
  for (const char* bad : {"verylongname.txt", "x.text", "con.txt"}) {
    const std::string file = Put(bad, "abc");
    EXPECT_EQ(Run({archive, good, file}), 1) << bad;
    EXPECT_NE(err_.str().find("8.3"), std::string::npos) << err_.str();
  }
  EXPECT_EQ(Run({archive, good, (dir_ / "missing.txt").string()}), 1);
  EXPECT_EQ(Run({archive, good, good}), 1);  // the same DOS name twice
  EXPECT_FALSE(fs::exists(archive));
  // The four are good.txt and the three badly named files.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 4);  // no temporary left
}

}  // namespace
}  // namespace fi::tools
