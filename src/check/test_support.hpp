#pragma once
// The script the checker's tests start from, and a fixture with its disk:
// the checker's own tests and those of the floppy-pak command share them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "check/check_script.hpp"
#include "check/script_encoding.hpp"
#include "dos/test_support.hpp"
#include "unpack/test_support.hpp"

namespace fi::check::testing {

namespace fs = std::filesystem;
using unpack::testing::Bytes;
using unpack::testing::ToBytes;

// UTF-8 with LF in, code page 437 with CR LF out, as DOS keeps the file.
inline std::string DosText(const std::string& utf8) {
  const EncodedScript encoded = EncodeScript(utf8);
  EXPECT_TRUE(encoded.errors.empty()) << encoded.errors.front().text;
  return encoded.bytes;
}

// A small script that checks clean against the disk of the fixture. The
// line numbers of the cases below refer to it.
constexpr const char* kBase =
    "Test\n"              // 1
    "TEST\n"              // 2
    "GR:\n"               // 3
    "Grafik\n"            // 4
    "VGA\n"               // 5
    "Hilfe\n"             // 6
    "~\n"                 // 7
    "EGA\n"               // 8
    "~\n"                 // 9
    "°\n"                 // 10
    "SND:\n"              // 11
    "Sound\n"             // 12
    "Keiner\n"            // 13
    "~\n"                 // 14
    "°\n"                 // 15
    "KEY:\n"              // 16
    "Tastatur\n"          // 17
    "°\n"                 // 18
    "JOY:\n"              // 19
    "Joystick\n"          // 20
    "°\n"                 // 21
    "MOUSE:\n"            // 22
    "Maus\n"              // 23
    "°\n"                 // 24
    "XMEM:\n"             // 25
    "Speicher\n"          // 26
    "°\n"                 // 27
    "DFREE:\n"            // 28
    "A 1000\n"            // 29
    "G1 500\n"            // 30
    "°\n"                 // 31
    "MFREE:\n"            // 32
    "A 400\n"             // 33
    "°\n"                 // 34
    "DISK:\n"             // 35
    "%M A SPIEL\n"        // 36
    "%W A SPIEL\n"        // 37
    "%C A 1 A.TXT\n"      // 38
    "%P A 1 DATEN\n"      // 39
    "%G G1 6\n"           // 40
    "%E A PROG.EXE /X\n"  // 41
    "°\n"                 // 42
    "BATCH:\n"            // 43
    "@ECHO OFF^M\n"       // 44
    "%%CD IN\n"           // 45
    "%%G0 PROG.EXE^M\n"   // 46
    "%%CD OUT\n"          // 47
    "°\n"                 // 48
    "END:\n"              // 49
    "Fertig.\n"           // 50
    "°\n";                // 51

inline std::string Describe(const std::vector<Finding>& findings) {
  std::string s;
  for (const auto& f : findings) s += FormatFinding("INSTALL.CFG", f) + "\n";
  return s;
}

class CheckScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = dos::testing::MakeTempFolder("check_script_");
    fs::create_directories(dir_ / "disk1");
    // Lower case on the host: DOS finds it as A.TXT all the same.
    Write(dir_ / "disk1" / "a.txt", ToBytes("text"));
    Write(dir_ / "disk1" / "DATEN.PAK", unpack::testing::Scrambled(unpack::testing::BuildZip(
                                            {unpack::testing::Stored("PROG.EXE", ToBytes("MZ program")),
                                             unpack::testing::Stored("X.DAT", ToBytes("data"))})));
    options_.disks = {dir_ / "disk1"};
  }
  void TearDown() override { fs::remove_all(dir_); }

  static void Write(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  fs::path dir_;
  CheckOptions options_;
};

}  // namespace fi::check::testing
