#include "host/program_kinds.hpp"

#include <gtest/gtest.h>

#include <string>

namespace fi::host {
namespace {

std::span<const std::uint8_t> Head(const std::string& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

TEST(ProgramKinds, TheContentsFirstThenTheExtension) {
  struct Case {
    const char* name;
    std::string head;
    ProgramKind kind;
  };
  const Case cases[] = {
      {"SETUP.EXE", "MZ\x90\x01", ProgramKind::kDos},
      {"SETUP.EXE", "ZM\x90\x01", ProgramKind::kDos},
      {"GAME.DAT", "MZ\x90\x01", ProgramKind::kDos},  // DOS goes by the signature
      {"SETUP.COM", "\xB8\x01\x4C\xCD", ProgramKind::kDos},
      {"install.bat", "@ECH", ProgramKind::kDos},
      {"EMPTY.COM", "", ProgramKind::kDos},
      // Host programs whatever they are called: the tests and authors who
      // script with sh rely on it.
      {"SETUP.BAT", "#!/b", ProgramKind::kHost},
      {"SETUP.EXE",
       std::string("\x7F"
                   "ELF",
                   4),
       ProgramKind::kHost},
      {"RUN.SH", "#!", ProgramKind::kHost},
      // An .EXE without its header is nothing DOSBox is asked to run.
      {"SETUP.EXE", "text", ProgramKind::kUnknown},
      {"README", "text", ProgramKind::kUnknown},
      {"A.COM.TXT", "text", ProgramKind::kUnknown},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KindOfProgramFile(c.name, Head(c.head)), c.kind) << c.name << " " << c.head;
  }
}

TEST(ProgramKinds, ComspecNamesADosInterpreterOrAHostShell) {
  for (const char* dos : {"", "COMMAND.COM", "C:\\DOS\\COMMAND.COM", "c:\\4dos\\4dos.exe", "Z:\\COMMAND.COM"})
    EXPECT_TRUE(ComspecIsDos(dos)) << dos;
  for (const char* host : {"/bin/sh", "/usr/bin/bash", "/opt/COMMAND.COM.d/sh", "cmd"})
    EXPECT_FALSE(ComspecIsDos(host)) << host;
}

}  // namespace
}  // namespace fi::host
