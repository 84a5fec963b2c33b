/*
 * Checks the plain functions behind a DOSBox run by feeding them values directly, with no DOSBox
 * started. One table pairs the text of the return file and the exit marker with the expected kind
 * and code; the other tests cover the choice of a private drive letter and the doubling of percent
 * signs.
 */
#include "host/dosbox_files.hpp"

#include <gtest/gtest.h>

namespace fi::host {
namespace {

TEST(DosBoxFiles, TheReturnCodeIsReadBackOnlyFromAWholeNumber) {
  using Kind = DosBoxReturn::Kind;
  struct Case {
    std::optional<std::string> returned;
    bool exited;
    Kind kind;
    std::uint8_t code;
  };
  const Case cases[] = {
      {"0\r\n", false, Kind::kReturned, 0},
      {"3\r\n", false, Kind::kReturned, 3},
      {"255\r\n", false, Kind::kReturned, 255},
      {"255", true, Kind::kReturned, 255},  // the line came back: EXIT was not its end
      {std::nullopt, true, Kind::kExited, 0},
      {std::nullopt, false, Kind::kLost, 0},
      // An interrupted write or a variable that was never set is no code.
      {"", false, Kind::kLost, 0},
      {"\r\n", false, Kind::kLost, 0},
      {"256\r\n", false, Kind::kLost, 0},
      {"3x\r\n", false, Kind::kLost, 0},
      {"%FI_RC%\r\n", false, Kind::kLost, 0},
  };
  for (const auto& c : cases) {
    // The code is compared for the other kinds too, so it must stay 0 when the line did not
    // return.
    const auto back = ReadDosBoxReturn(c.returned, c.exited);
    EXPECT_EQ(back.kind, c.kind) << c.returned.value_or("(none)");
    EXPECT_EQ(back.code, c.code) << c.returned.value_or("(none)");
  }
}

TEST(DosBoxFiles, TheRunsOwnDriveTakesNoLetterOfTheInstallers) {
  std::vector<DosBoxMount> mounts = {{'A', "", true, {}}, {'C', "", false, {}}};
  EXPECT_EQ(FreeDriveLetter(mounts), 'Y');
  mounts.push_back({'Y', "", false, {}});
  EXPECT_EQ(FreeDriveLetter(mounts), 'X');
  mounts.clear();
  // C: is left unmounted here and the answer is still nullopt, because the search covers D to Y
  // and never falls back to C:.
  for (char l = 'D'; l <= 'Y'; ++l) mounts.push_back({l, "", false, {}});
  EXPECT_EQ(FreeDriveLetter(mounts), std::nullopt);
}

TEST(DosBoxFiles, PercentSignsReachTheProgramAsTyped) {
  EXPECT_EQ(BatchLiteral("SETUP.EXE /P:100% %PATH%"), "SETUP.EXE /P:100%% %%PATH%%");
  EXPECT_EQ(BatchLiteral("COPY A:\\*.TXT C:\\SPIEL"), "COPY A:\\*.TXT C:\\SPIEL");
}

}  // namespace
}  // namespace fi::host
