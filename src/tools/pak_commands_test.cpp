#include "tools/pak_commands.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "unpack/test_support.hpp"

namespace fi::tools {
namespace {

namespace fs = std::filesystem;
using unpack::testing::Bytes;

class FloppyPak : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("floppy_pak_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "out");
  }
  void TearDown() override { fs::remove_all(dir_); }
  int Run(const Args& args) {
    out_.str({});
    err_.str({});
    return RunFloppyPak(args, out_, err_, false);
  }
  std::string P(const char* name) const { return (dir_ / name).string(); }
  static void Write(const std::string& path, const Bytes& b) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  static Bytes Read(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
  }
  fs::path dir_;
  std::ostringstream out_, err_;
};

TEST_F(FloppyPak, ScrambleListTestExtractRoundTrip) {
  const Bytes zip =
      unpack::testing::BuildZip({unpack::testing::Stored("A.TXT", unpack::testing::ToBytes("alpha")),
                                 unpack::testing::Stored("SUB\\B.TXT", unpack::testing::ToBytes("beta")),
                                 unpack::testing::Stored("C.DAT", Bytes(100'000, 0x5A))});
  Write(P("plain.zip"), zip);
  ASSERT_EQ(Run({"scramble", P("plain.zip"), P("GAME.PAK")}), 0);
  EXPECT_NE(Read(P("GAME.PAK")), zip);
  ASSERT_EQ(Run({"unscramble", P("GAME.PAK"), P("back.zip")}), 0);
  EXPECT_EQ(Read(P("back.zip")), zip);

  ASSERT_EQ(Run({"list", P("GAME.PAK")}), 0) << err_.str();
  EXPECT_NE(out_.str().find("A.TXT"), std::string::npos);
  EXPECT_NE(out_.str().find("SUB\\B.TXT"), std::string::npos);
  EXPECT_NE(out_.str().find("store"), std::string::npos);
  EXPECT_EQ(Run({"list", "--plain", P("plain.zip")}), 0);

  EXPECT_EQ(Run({"test", P("GAME.PAK")}), 0) << err_.str();
  EXPECT_TRUE(fs::is_empty(dir_ / "out"));
  EXPECT_EQ(Run({"-q", "extract", P("GAME.PAK"), "-d", (dir_ / "out").string()}), 0) << err_.str();
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(Read(dir_ / "out" / "A.TXT"), unpack::testing::ToBytes("alpha"));
  EXPECT_EQ(Read(dir_ / "out" / "C.DAT").size(), 100'000u);
  EXPECT_FALSE(fs::exists(dir_ / "out" / "SUB"));  // skipped, as the installer does

  // Another key reads garbage: no local header where one must be.
  EXPECT_EQ(Run({"test", "--key", std::string(64, '0'), P("GAME.PAK")}), 1);
}

TEST_F(FloppyPak, ReferenceArchivesReportDamageWithExitCode1) {
  const fs::path shared = fs::path(FI_SHARED_DIR) / "fixtures" / "pkzip";
  if (!fs::exists(shared / "multizip.zip")) GTEST_SKIP() << "reference archives not present";
  ASSERT_EQ(Run({"scramble", (shared / "multizip.zip").string(), P("MULTI.PAK")}), 0);
  EXPECT_EQ(Run({"list", P("MULTI.PAK")}), 0);
  EXPECT_NE(out_.str().find("implode-8k-lit"), std::string::npos);
  EXPECT_EQ(Run({"extract", P("MULTI.PAK"), "-d", (dir_ / "out").string()}), 1);
  EXPECT_NE(err_.str().find("8.TXT: unsupported"), std::string::npos) << err_.str();
  EXPECT_EQ(Read(dir_ / "out" / "62.TXT").size(), 10'000u);
  ASSERT_EQ(Run({"scramble", (shared / "legacy-implode.zip").string(), P("LEGACY.PAK")}), 0);
  EXPECT_EQ(Run({"test", P("LEGACY.PAK")}), 1);
  EXPECT_NE(err_.str().find("damaged"), std::string::npos);
}

TEST_F(FloppyPak, UsageErrorsGive64) {
  const Args cases[] = {{},
                        {"frobnicate"},
                        {"list"},
                        {"list", "a", "b"},
                        {"scramble", "only-one"},
                        {"test", "--key", "12", "x"},
                        {"test", "--key"},
                        {"list", "--bogus", "x"}};
  for (const auto& args : cases) EXPECT_EQ(Run(args), 64) << (args.empty() ? "" : args[0]);
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_EQ(Run({"--version"}), 0);
  EXPECT_EQ(Run({"test", P("MISSING.PAK")}), 1);
}

}  // namespace
}  // namespace fi::tools
