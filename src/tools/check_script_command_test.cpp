// The check-script command over the checker: where it finds INSTALL.CFG,
// how it names the file, what its exit code says; and the demo distribution,
// whose archives the create command packs, checking clean.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "check/test_support.hpp"
#include "fat/geometry.hpp"
#include "fat/test_support.hpp"
#include "fat/volume.hpp"
#include "tools/pak_commands.hpp"

namespace fi::tools {
namespace {

namespace fs = std::filesystem;
using check::CheckScript;
using check::testing::CheckScriptTest;
using check::testing::Describe;
using check::testing::DosText;
using check::testing::kBase;
using unpack::testing::Bytes;
using unpack::testing::ToBytes;

std::string ReadFile(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The demo distribution from its sources: disks as make_demo_disks.sh
// builds them, archives packed by floppy-pak create.
TEST_F(CheckScriptTest, TheDemoDistributionIsClean) {
  const fs::path demo = fs::path(FI_SOURCE_DIR) / "examples" / "demo";
  const std::string script = DosText(ReadFile(demo / "INSTALL.CFG.txt"));
  options_.disks.clear();
  EXPECT_TRUE(CheckScript(script, options_).empty()) << Describe(CheckScript(script, options_));

  for (const char* disk : {"disk1", "disk2"}) {
    fs::create_directories(dir_ / "demo" / disk);
    for (const auto& f : fs::directory_iterator(demo / disk)) {
      // The DOS programs are assembled when the demo is built
      // (NEBEL.EXE.asm is NEBEL.EXE); the checker looks only at the names.
      fs::path name = f.path().filename();
      if (name.extension() == ".asm") name = name.stem();
      const std::string text = DosText(ReadFile(f.path()));
      Write(dir_ / "demo" / disk / name, Bytes(text.begin(), text.end()));
    }
    options_.disks.push_back(dir_ / "demo" / disk);
  }
  const std::pair<const char*, const char*> archives[] = {
      {"disk1/DATEN.PAK", "daten"}, {"disk2/GRAFIK.PAK", "grafik"}, {"disk2/MUSIK.PAK", "musik"}};
  for (const auto& [archive, folder] : archives) {
    Args args = {"create", "-q", (dir_ / "demo" / archive).string(), "-m", "shrink"};
    for (const auto& f : fs::directory_iterator(demo / "archives" / folder))
      args.push_back(f.path().string());
    std::ostringstream out, err;
    ASSERT_EQ(RunFloppyPak(args, out, err, false), 0) << err.str();
  }
  const auto findings = CheckScript(script, options_);
  EXPECT_TRUE(findings.empty()) << Describe(findings);
}

TEST_F(CheckScriptTest, ImagesAreDisksAsFoldersAre) {
  fat::testing::MtoolsImage image(dir_ / "disk1.img", 720, {});
  image.Put("a.txt", ToBytes("text"));
  image.Put("DATEN.PAK", fat::testing::ReadBytesOf(dir_ / "disk1" / "DATEN.PAK"));
  const std::string script = DosText(kBase);
  image.Put("INSTALL.CFG", Bytes(script.begin(), script.end()));
  options_.disks = {image.path()};
  EXPECT_TRUE(CheckScript(script, options_).empty()) << Describe(CheckScript(script, options_));
  std::ostringstream out, err;
  EXPECT_EQ(RunFloppyPak({"check-script", image.path().string()}, out, err, false), 0)
      << out.str() << err.str();
  // In an image the file is named after it.
  EXPECT_EQ(out.str(), image.path().string() + ":INSTALL.CFG: 0 errors, 0 warnings\n");

  // The archive's directory entry points past the disk: the image is damaged.
  Bytes bytes = image.Read();
  fat::MemoryImage source(bytes);
  const auto volume = fat::Volume::Open(source).volume;
  ASSERT_TRUE(volume);
  std::optional<fat::DirEntry> entry;
  fat::testing::FindEntry(*volume, {"DATEN.PAK"}, entry);
  ASSERT_TRUE(entry);
  bytes[entry->slotOffset + 26] = 0xF0;
  bytes[entry->slotOffset + 27] = 0x0F;
  fat::testing::WriteBytesTo(image.path(), bytes);
  const auto findings = CheckScript(script, options_);
  EXPECT_NE(Describe(findings).find("INSTALL.CFG:39:8: error: the archive \"DATEN.PAK\" (" +
                                    image.path().string() + ":DATEN.PAK) cannot be read: data error"),
            std::string::npos)
      << Describe(findings);
}

// The command: the folder of INSTALL.CFG is the first disk, findings name
// the file by the path given, and the exit code tells errors from warnings.
TEST_F(CheckScriptTest, CommandReportsAndExits) {
  const fs::path disk = dir_ / "disk1";
  // Any case on the host: DOS finds install.cfg as INSTALL.CFG.
  auto install = [&](const std::string& utf8) {
    const std::string bytes = DosText(utf8);
    Write(disk / "install.cfg", Bytes(bytes.begin(), bytes.end()));
  };
  auto run = [&](const Args& args, std::string& out) {
    std::ostringstream o, e;
    const int code = RunFloppyPak(args, o, e, false);
    out = o.str() + e.str();
    return code;
  };
  const std::string given = disk.string() + "/";
  std::string out;

  install(kBase);
  EXPECT_EQ(run({"check-script", given}, out), 0) << out;
  EXPECT_EQ(out, given + "install.cfg: 0 errors, 0 warnings\n");
  EXPECT_EQ(run({"check-script", "-q", given}, out), 0);
  EXPECT_EQ(out, "");

  std::string warned = kBase;
  warned.replace(warned.find("%%CD OUT\n"), 9, "");
  install(warned);
  EXPECT_EQ(run({"check-script", given}, out), 2) << out;
  EXPECT_EQ(out, given + "install.cfg:45:1: warning: \"%%CD IN\" without a \"%%CD OUT\" after it\n" + given +
                     "install.cfg: 0 errors, 1 warning\n");
  EXPECT_EQ(run({"check-script", "--strict", given}, out), 1) << out;
  EXPECT_EQ(out, given + "install.cfg:45:1: error: \"%%CD IN\" without a \"%%CD OUT\" after it\n" + given +
                     "install.cfg: 1 error, 0 warnings\n");

  std::string failed = warned;
  failed.replace(failed.find("%C A 1 A.TXT"), 12, "%C A 2 B.TXT");
  install(failed);
  EXPECT_EQ(run({"check-script", given}, out), 1) << out;
  EXPECT_NE(out.find(given + "install.cfg:38:8: error: no file matching \"B.TXT\""), std::string::npos)
      << out;
  // A further disk holds it; the first disk given again is disk 2 of the
  // set, as the installer's drive would hold it.
  fs::create_directories(dir_ / "disk2");
  Write(dir_ / "disk2" / "B.TXT", ToBytes("b"));
  EXPECT_EQ(run({"check-script", given, "--disk", (dir_ / "disk2").string()}, out), 2) << out;
  EXPECT_EQ(out.find("B.TXT"), std::string::npos) << out;
  EXPECT_EQ(run({"check-script", given, "--disk", given, "--disk", (dir_ / "disk2").string()}, out), 1)
      << out;
  EXPECT_NE(out.find(given + "install.cfg: error: disk 2 (" + given + ") is disk 1 again"), std::string::npos)
      << out;
  EXPECT_NE(out.find("\"B.TXT\" is on disk 3"), std::string::npos) << out;

  EXPECT_EQ(run({"check-script", (dir_ / "disk2").string()}, out), 1);  // no INSTALL.CFG there
  EXPECT_NE(out.find("no INSTALL.CFG"), std::string::npos) << out;
  EXPECT_EQ(run({"check-script", given, "--disk", (dir_ / "nowhere").string()}, out), 1);
  EXPECT_NE(out.find("nowhere: no such folder or file"), std::string::npos) << out;
  EXPECT_EQ(run({"check-script", "--strict", "--help"}, out), 0);
  EXPECT_NE(out.find("--strict"), std::string::npos) << out;
  EXPECT_NE(out.find("warnings are errors"), std::string::npos) << out;
  EXPECT_NE(out.find("    2  check-script: warnings only"), std::string::npos) << out;
  // Each command's help names the exit codes it can end with.
  EXPECT_EQ(run({"create", "--help"}, out), 0);
  EXPECT_NE(out.find("    1  a damaged archive or a failed operation\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("check-script"), std::string::npos) << out;
}

}  // namespace
}  // namespace fi::tools
