#include "driver/command_line.hpp"

#include <gtest/gtest.h>

using fi::driver::ParseCommandLine;

TEST(CommandLine, OptionsAndDosWords) {
  const auto r = ParseCommandLine({"--drive", "A=disk1", "--drive=a=disk2", "x", "--headless", "--keys",
                                   "<Enter>", "--psp-segment", "0x1200", "--fault", "0:*.DAT:2", "/V"});
  ASSERT_EQ(r.error, "");
  const auto& o = r.options;
  ASSERT_EQ(o.drives.size(), 2u);
  EXPECT_EQ(o.drives[0], (std::pair<char, std::string>{'A', "disk1"}));
  EXPECT_EQ(o.drives[1], (std::pair<char, std::string>{'A', "disk2"}));
  EXPECT_TRUE(o.headless);
  EXPECT_TRUE(o.noDelay);  // headless implies it
  EXPECT_EQ(o.keyScripts, std::vector<std::string>{"<Enter>"});
  EXPECT_EQ(o.pspSegment, 0x1200);
  EXPECT_EQ(o.faults, std::vector<std::string>{"0:*.DAT:2"});
  EXPECT_EQ(o.dosWords, (std::vector<std::string>{"x", "/V"}));
}

TEST(CommandLine, RefusesBadInput) {
  struct Case {
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {{"--drive"}},
      {{"--drive", "AA"}},
      {{"--drive", "1=x"}},
      {{"--psp-segment", "70000"}},
      {{"--psp-segment", "0x"}},
      {{"--psp-segment", "12a"}},
      {{"--bogus"}},
      {{"--headless"}},
      {{"--no-delay=1"}},
      {{"--snapshots"}},
  };
  for (const auto& c : cases) {
    EXPECT_NE(ParseCommandLine(c.args).error, "") << c.args[0] << (c.args.size() > 1 ? " " + c.args[1] : "");
  }
}

TEST(CommandLine, DecimalSegment) {
  EXPECT_EQ(ParseCommandLine({"--psp-segment=4608"}).options.pspSegment, 4608);
}
