/*
 * Checks the host command line from its argument words to the parsed options, the exact error
 * texts, the DOS words and the help. The tests call the public functions directly and need no
 * terminal or installer. Only the key file test touches the file system, with a temporary folder
 * of its own and two system devices.
 */
#include "driver/command_line.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "dos/test_support.hpp"

namespace fi::driver {
namespace {

using Words = std::vector<std::string>;

// Mixes options, operands and "--" in one call. Options are still recognised after the operand
// "x", and both ways of giving a value, "--drive V" and "--drive=V", are covered.
TEST(CommandLine, OptionsAndDosWords) {
  const auto r =
      ParseCommandLine({"--drive", "A=disk1", "--drive=a=disk2", "x", "--headless", "-h", "--keys", "<Enter>",
                        "--psp-segment", "0x1200", "--fault", "0:*.DAT:2", "/V", "--", "--no-delay"});
  // Stops the test on an error, since the options may then be only partly filled.
  ASSERT_EQ(r.error, "");
  const auto& o = r.options;
  ASSERT_EQ(o.drives.size(), 2u);
  // Drive A is number 0, and the small letter of the second option means the same drive. Both
  // entries stay in the list, in the order given.
  EXPECT_EQ(o.drives[0].drive, 0);
  EXPECT_EQ(o.drives[0].medium.filename(), "disk1");
  EXPECT_EQ(o.drives[1].drive, 0);
  EXPECT_EQ(o.drives[1].medium.filename(), "disk2");
  EXPECT_TRUE(o.headless);
  EXPECT_TRUE(o.noDelay);  // headless implies it
  // Compares an optional with a number: had the option not been stored, the empty optional would
  // be unequal to it.
  EXPECT_EQ(o.pspSegment, 0x1200);
  ASSERT_EQ(o.faults.size(), 1u);
  EXPECT_EQ(o.faults[0].name, "*.DAT");
  // The installer has no short options: "-h" is a DOS word, and so is
  // everything after "--".
  EXPECT_EQ(o.dosWords, (Words{"x", "-h", "/V", "--no-delay"}));
}

// Interleaves the two options so that keeping them in separate lists would show as a wrong order.
TEST(CommandLine, KeyScriptsInTheOrderGiven) {
  const auto r = ParseCommandLine(
      {"--keys-file", "one.keys", "--keys=<Esc>", "--keys-file=two.keys", "--keys", "<Enter>"});
  ASSERT_EQ(r.error, "");
  std::string order;
  for (const KeyScriptSource& k : r.options.keyScripts) order += (k.fromFile ? "file:" : "") + k.text + " ";
  EXPECT_EQ(order, "file:one.keys <Esc> file:two.keys <Enter> ");
}

// The texts are compared whole, so a changed message in the option table or in Conflicts needs the
// same change here.
TEST(CommandLine, RefusesBadInputSayingWhy) {
  struct Case {
    Words args;
    std::string error;
  };
  // Three sources of errors are covered: splitting the words ("unknown option --bogus"), a row's
  // own check of its value ("--psp-segment needs a number"), and the combinations, which are
  // looked at only when both others passed. Values sit at the edges where it matters: 86401 is one
  // second above the limit.
  const Case cases[] = {
      {{"--drive"}, "--drive needs L=MEDIUM"},
      {{"--drive", "AA"}, "--drive needs L=MEDIUM, for example --drive A=disk1 (got 'AA')"},
      {{"--drive", "1=x"}, "--drive needs L=MEDIUM, for example --drive A=disk1 (got '1=x')"},
      {{"--psp-segment", "70000"}, "--psp-segment needs a number from 0 to 65535 (decimal or 0x hex)"},
      {{"--psp-segment", "0x"}, "--psp-segment needs a number from 0 to 65535 (decimal or 0x hex)"},
      {{"--psp-segment=12a"}, "--psp-segment needs a number from 0 to 65535 (decimal or 0x hex)"},
      {{"--pak-key=12"}, "--pak-key needs exactly 64 hex digits"},
      {{"--fault", "13:X"}, "--fault needs CODE:NAME[:COUNT], other:NAME[:COUNT] or full:NAME (got '13:X')"},
      {{"--bogus"}, "unknown option --bogus"},
      {{"--headless"},
       "--headless needs the dialogs answered: by a key script (--keys or --keys-file), by name (--answers "
       "or --set), or with every default (--defaults)"},
      {{"--format", "yaml", "--list-options"}, "--format is text or json (got 'yaml')"},
      {{"--format=json"}, "--format goes with --list-options"},
      {{"--dry-run"}, "--dry-run goes with --uninstall"},
      {{"--uninstall="}, "--uninstall needs the target: a host folder or a DOS path"},
      {{"--list-options", "--uninstall", "x"}, "--list-options and --uninstall do not go together"},
      {{"--list-options", "--set", "GR=1"}, "--list-options installs nothing: --set does not go with it"},
      {{"--uninstall", "x", "--log", "l"}, "--uninstall installs nothing: --log does not go with it"},
      {{"--answers", "a", "--keys", "<Enter>"},
       "--answers, --set and --defaults take the place of the keys: they do not go with --keys or "
       "--keys-file"},
      {{"--defaults", "--keys-file", "k"},
       "--answers, --set and --defaults take the place of the keys: they do not go with --keys or "
       "--keys-file"},
      {{"--uninstall", "x", "--save-answers", "a"},
       "--uninstall installs nothing: --save-answers does not go with it"},
      {{"--save-answers="}, "--save-answers needs a file name"},
      {{"--answers="}, "--answers needs a file name"},
      {{"--no-delay=1"}, "--no-delay takes no value"},
      {{"--snapshots"}, "--snapshots needs FILE"},
      {{"--keys-file="}, "--keys-file needs a file name"},
      {{"--program-timeout", "-1"}, "--program-timeout needs a number of seconds from 0 to 86400 (got '-1')"},
      {{"--program-timeout=86401"},
       "--program-timeout needs a number of seconds from 0 to 86400 (got '86401')"},
      {{"--program-timeout=10s"}, "--program-timeout needs a number of seconds from 0 to 86400 (got '10s')"},
      {{"--dosbox="}, "--dosbox needs the path of the emulator"},
      {{"--start", "x", "--uninstall", "y"}, "--start and --uninstall do not go together"},
      {{"--start", "x", "--keys", "<Enter>"}, "--start installs nothing: --keys does not go with it"},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseCommandLine(c.args).error, c.error) << c.args[0];
  // Answers need no key script, headless or not.
  const auto answered =
      ParseCommandLine({"--headless", "--answers", "a.txt", "--set", "GR=2", "--set=SND=1"});
  // --headless is accepted because an answer file or a --set counts as answering the dialogs. The
  // file a.txt need not exist, since parsing does not open it.
  EXPECT_EQ(answered.error, "");
  EXPECT_EQ(answered.options.sets, (Words{"GR=2", "SND=1"}));
  EXPECT_TRUE(ParseCommandLine({"--headless", "--defaults"}).options.defaults);
  // --drive is not among the options that --uninstall refuses: the target is a DOS path, and the
  // drive option says which host folder C is.
  EXPECT_EQ(ParseCommandLine({"--uninstall", "C:\\SPIEL", "--dry-run", "--drive", "C=c"}).error, "");
  EXPECT_TRUE(ParseCommandLine({"--list-options", "--format", "json"}).options.json);
  // --start --headless plays unseen, with no key script.
  const auto start = ParseCommandLine({"--start", "C:\\SPIEL", "--headless", "--program-timeout", "0"});
  EXPECT_EQ(start.error, "");
  // Zero must arrive as zero, since the option's help gives it the meaning "never", and must not
  // be replaced by the default of 600.
  EXPECT_EQ(start.options.programTimeout, std::chrono::seconds(0));
  EXPECT_EQ(ParseCommandLine({}).options.programTimeout, std::chrono::seconds(600));
}

// Covers words that vanish, words that are trimmed and words that split. The "ä" is there for its
// bytes above 0x7F, which must not be taken for control characters.
TEST(CommandLine, EmptyAndBlankWordsAreNoDosWords) {
  struct Case {
    Words host;
    Words dos;
  };
  const Case cases[] = {
      {{""}, {}},
      {{"   ", "\t", "\r\n"}, {}},
      {{" x "}, {"x"}},
      {{"a b", "c\td"}, {"a", "b", "c", "d"}},
      {{"/?", "ä"}, {"/?", "ä"}},
  };
  // Prints the number of host words on failure, because blanks and control characters would be
  // hard to read in a message.
  for (const auto& c : cases) EXPECT_EQ(DosWords(c.host), c.dos) << c.host.size();
  // The same through the whole parser: an empty word is an operand there, not an error, and yields
  // no DOS word.
  EXPECT_TRUE(ParseCommandLine({"", " "}).options.dosWords.empty());
}

// Two outcomes are told apart: a text, which may be empty, and nullopt with a reason in the second
// argument.
TEST(CommandLine, KeyFilesMustBeReadableRegularFiles) {
  const auto dir = dos::testing::MakeTempFolder("key_files");
  std::filesystem::create_directories(dir / "folder");
  std::ofstream(dir / "keys.txt") << "<Enter>\nJ";
  // Nobody opens this FIFO for writing, so a blocking open would hang the test here instead of
  // failing it.
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink(dir / "keys.txt", dir / "link");

  std::string why;
  EXPECT_EQ(ReadKeyScriptFile((dir / "keys.txt").string(), why), "<Enter>\nJ");
  EXPECT_EQ(ReadKeyScriptFile((dir / "link").string(), why), "<Enter>\nJ");
  // The null device is an empty file: "--answers /dev/null" answers nothing.
  EXPECT_EQ(ReadKeyScriptFile("/dev/null", why), "");
  struct Case {
    std::string path;
    std::string why;
  };
  // /dev/zero is a character device like /dev/null but has another device number, so it must be
  // refused and not be read without end. The reason for the missing file is the system's own text
  // from strerror.
  const Case refused[] = {
      {(dir / "folder").string(), "is a directory, not a file"},
      {(dir / "fifo").string(), "is a FIFO, not a regular file"},
      {"/dev/zero", "is a device or socket, not a regular file"},
      {(dir / "missing").string(), "No such file or directory"},
  };
  for (const auto& c : refused) {
    // Empties the text so that the reason of the case before cannot stand in for one that was not
    // set.
    why.clear();
    EXPECT_EQ(ReadKeyScriptFile(c.path, why), std::nullopt) << c.path;
    EXPECT_EQ(why, c.why) << c.path;
  }
  std::filesystem::remove_all(dir);
}

TEST(CommandLine, HelpListsEveryOptionAndExitCode) {
  const std::string help = UsageText();
  // The blank before 64 checks the alignment of the codes to three columns; 255 fills them.
  for (const char* text : {"--drive L=MEDIUM", "--keys-file FILE", "--fault SPEC", "--version",
                           " 64  bad host command line", "255  Ctrl-Break"}) {
    EXPECT_NE(help.find(text), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace fi::driver
