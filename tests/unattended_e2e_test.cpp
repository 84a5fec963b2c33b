// The unattended ways through the built installer, on the demo: the option
// listing (text, and JSON read back by jq), answer files against key
// scripts, bad answers before the screen, the manifest and the uninstall
// after every way an installation ends, the log, and the summary line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "support/run.hpp"
#include "support/tmux.hpp"

using namespace fi::e2e;
namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

// Installing runs start in disk1 below this folder, because DemoArgs names the second disk
// relative to the working directory.
const fs::path kDisks = FI_DEMO_DIR;
// Environment for runs that install or replay. Refused, listing and uninstalling runs are started
// without it.
const std::map<std::string, std::string> kShell = {{"COMSPEC", "/bin/sh"}};

// A: is mapped twice, first to the working directory and then to the folder next to it, so the run
// must start in disk1. C: is the test's own folder, and each run that writes needs a fresh one.
std::vector<std::string> DemoArgs(const fs::path& c) {
  return {"--drive", "A=.", "--drive", "A=../disk2", "--drive", "C=" + c.string()};
}

// The first list is taken by value, so the caller's own stays as it was. The additions go to the
// end, so With(DemoArgs(c), {"--set", "GR=hercules"}) puts the option after the drives.
std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// A headless run answered from a file, with its snapshots.
RunResult RunAnswered(const fs::path& work, const std::string& answers,
                      const std::vector<std::string>& args) {
  // The name matters: the tests of bad answers expect messages that begin with "answers.txt:1:".
  const fs::path file = work / "answers.txt";
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the installer opens the file.
  std::ofstream(file, std::ios::binary) << answers;
  const fs::path snapshots = work / "answered.snapshots";
  // Several tests call this repeatedly with one work folder. A file left by an earlier run would
  // otherwise be read as this run's screens and hide that the screen never started.
  fs::remove(snapshots);
  RunResult r = fi::e2e::Run(
      FI_INSTALLER, kDisks / "disk1",
      With({"--headless", "--answers", file.string(), "--snapshots", snapshots.string()}, args), kShell);
  // A run refused before the screen leaves no file here. The tests take empty snapshots as the
  // sign of that, so a missing file is no failure in itself.
  if (fs::exists(snapshots)) {
    auto parsed = fi::console::ReadSnapshotFile(snapshots.string());
    // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that returns
    // void.
    EXPECT_TRUE(parsed.ok()) << parsed.error;
    r.snapshots = std::move(parsed.snapshots);
  }
  return r;
}

// Trailing newlines are skipped first, then the text after the newline before them is cut out. For
// "a\nb\n" end is 2 and start is 1, so substr(2, 1) gives "b". Without an earlier newline the line
// begins at 0; empty text or newlines alone give an empty string.
std::string LastLine(const std::string& text) {
  const auto end = text.find_last_not_of('\n');
  if (end == std::string::npos) return {};
  const auto start = text.rfind('\n', end);
  return text.substr(start == std::string::npos ? 0 : start + 1,
                     end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// Every entry below a folder, hidden ones and links included, with the
// contents of the files.
std::map<std::string, std::string> Listing(const fs::path& root) {
  std::map<std::string, std::string> entries;
  // The iterator does not follow links to folders by default, so a link is one entry and nothing
  // behind it is listed.
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    // Names relative to the root let listings taken at different times be compared with ==. Times
    // and permissions are not part of them.
    const std::string name = fs::relative(it->path(), root).string();
    // Links are tested first, on their own status, because is_directory and ReadFile would follow
    // them to their target.
    if (fs::is_symlink(fs::symlink_status(it->path()))) {
      entries[name] = "-> " + fs::read_symlink(it->path()).string();
    } else {
      entries[name] = fs::is_directory(it->path()) ? "/" : ReadFile(it->path());
    }
  }
  return entries;
}

// A C: folder with what a user had there before.
fs::path UsedDriveC(const std::string& name) {
  // The drive is a subfolder, so that the answer file and the snapshots, which go into its parent,
  // never show up in a Listing of C:.
  const auto c = TempFolder(name) / "c";
  fs::create_directories(c / "SPIELE" / "ALT");
  std::ofstream(c / "AUTOEXEC.BAT", std::ios::binary) << "@ECHO OFF\r\nPATH C:\\DOS\r\n";
  std::ofstream(c / "SPIELE" / "ALT" / "ALT.EXE", std::ios::binary) << "MZ old";
  return c;
}

// The target may be a DOS path or a host folder. Only C: is mapped, and the run starts beside the
// drive, not in the folder that is to be removed.
RunResult Uninstall(const fs::path& c, const std::string& target, std::vector<std::string> more = {}) {
  return fi::e2e::Run(FI_INSTALLER, c.parent_path(),
                      With({"--uninstall", target, "--drive", "C=" + c.string()}, more));
}

// The answers use different forms on purpose: GR and MOUSE by number, SND in lower case for
// "AdLib", XMEM by the first word of "Nur Hauptspeicher". JOY is left out because its menu has no
// entries and an answer to it would be refused.
const std::string kAnswers =
    "# the demo with other choices than Return's\n"
    "GR = 2\n"
    "SND = adlib\n"
    "KEY = Deutsch\n"
    "MOUSE = 2\n"
    "XMEM = nur\n"
    "target = C:\\SPIELE\\VALDORIN\\NEBEL\n";
// The same choices by keys: EGA, AdLib, the one keyboard, no mouse, main
// memory only; the target typed into its emptied field; Return at the
// summary, at the prompt for disk 2 and at the closing message.
const std::string kSameByKeys =
    "<Down><Enter><Down><Enter><Enter><Down><Enter><Down><Down><Enter>"
    "<Tab><Tab><Tab><Space>\\SPIELE\\VALDORIN\\NEBEL<Enter><Enter><Enter><Enter>";

}  // namespace

TEST(ListOptions, TheDemoAsTextAndAsJson) {
  const auto c = TempFolder("list-options") / "c";
  // The folder that exists beforehand decides the proposed target: here it is
  // C:\GAMES\VALDORIN\NEBEL, while the tests with an empty C: get C:\VALDORIN\NEBEL.
  fs::create_directories(c / "GAMES" / "VALDORIN");
  const auto text = fi::e2e::Run(FI_INSTALLER, kDisks / "disk1", With({"--list-options"}, DemoArgs(c)));
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_EQ(text.err, "");
  // The newlines in the fragments tie them to whole lines and to their neighbours, so a moved
  // default mark or an entry too many in a menu fails too.
  for (const char* line :
       {"Das Geheimnis der Nebelinsel\ndefault directory: NEBEL\n",
        "\nGR: Grafikkarte auswählen\n  * 1  G0  VGA (256 Farben)\n    2  G1  EGA (16 Farben)\n",
        "\nJOY: Joystick\n  (no entries: the menu is not shown and takes no answer)\n",
        "\nXMEM: Speicherverwaltung\n  * 1  X0  EMS-Speicher\n    2  X1  XMS-Speicher\n"
        "    3  X2  Nur Hauptspeicher\n",
        "\nabsent (no entries, so not shown): JOY\n",
        "\nsource: A:\\  (drives A: to C:)\ntarget: C:\\GAMES\\VALDORIN\\NEBEL  (drive C:)\n"}) {
    EXPECT_THAT(text.out, HasSubstr(line));
  }

  const auto work = c.parent_path();
  const auto json =
      fi::e2e::Run(FI_INSTALLER, kDisks / "disk1", With({"--list-options", "--format=json"}, DemoArgs(c)));
  ASSERT_EQ(json.exitCode, 0) << json.err;
  // The output goes through a file and not the command line, so the shell never gets to interpret
  // its quotes and backslashes.
  std::ofstream(work / "options.json", std::ios::binary) << json.out;
  // Read back by a JSON parser of its own.
  const auto jq =
      fi::e2e::Run("/bin/sh", work,
                   {"-c",
                    "jq -r '.title, .defaultDirectory, (.menus | length), "
                    "(.menus[] | \"\\(.label) \\(.shown) \\(.default) \\(.entries | length)\"), "
                    ".menus[1].entries[3].text, (.absent | join(\",\")), "
                    ".source.drive + \":\" + .source.path + \" \" + (.source.drives | join(\"\")), "
                    ".target.drive + \":\" + .target.path' options.json"});
  // A missing jq fails here, as the shell then exits with a code other than 0. The output is added
  // to the message to show what jq could not read.
  ASSERT_EQ(jq.exitCode, 0) << jq.err << json.out;
  // The length 6 counts JOY as well: a menu without entries stays in the JSON with shown false and
  // default null. Entry indexes in jq start at 0, so entries[3] of menus[1] is the fourth of SND,
  // "Kein Sound".
  EXPECT_EQ(
      jq.out,
      "Das Geheimnis der Nebelinsel\nNEBEL\n6\nGR true 1 3\nSND true 1 4\nKEY true 1 1\nJOY false null 0\n"
      "MOUSE true 1 2\nXMEM true 1 3\nKein Sound\nJOY\nA:\\ ABC\nC:\\GAMES\\VALDORIN\\NEBEL\n");
}

TEST(ListOptions, AMalformedScriptIsReportedAsCheckScriptWouldAndEndsWith1) {
  const auto disk = TempFolder("list-options-bad");
  // The rest of the script is filled in by OneEntryMenus, and the free memory is given as a word
  // where the free disk space above it has a number.
  WriteDosText(disk / "INSTALL.CFG", "Spiel\nSPIEL\n" + OneEntryMenus() +
                                         "DFREE:\nA 1000\n°\nMFREE:\nA zehn\n°\nDISK:\n%X A NIX\n°\n");
  const auto r = fi::e2e::Run(FI_INSTALLER, disk, {"--list-options", "--drive", "C=" + disk.string()});
  EXPECT_EQ(r.exitCode, 1);
  // Nothing may reach stdout, so that a program reading the listing never gets half of one.
  EXPECT_EQ(r.out, "");
  EXPECT_THAT(r.err, HasSubstr("INSTALL.CFG:"));
  EXPECT_THAT(r.err, HasSubstr(": error: "));
  // MatchesRegex has to match the whole line. The counts are left open, so a further warning from
  // the checker does not break the test.
  EXPECT_THAT(LastLine(r.err), ::testing::MatchesRegex("INSTALL.CFG: [0-9]+ errors?, [0-9]+ warnings?"));
  const auto none =
      fi::e2e::Run(FI_INSTALLER, disk / "..", {"--list-options", "--drive", "C=" + disk.string()});
  EXPECT_EQ(none.exitCode, 1);
  // Compared as a whole and not by a fragment: this one line is everything the run may print on
  // stderr.
  EXPECT_EQ(none.err, "floppy-install: INSTALL.CFG is not in the current directory\n");
}

TEST(Answers, GiveTheFilesAndScreensThatTheSameChoicesByKeysGive) {
  const auto work = TempFolder("answers-vs-keys");
  const auto byAnswers = work / "answers";
  const auto byKeys = work / "keys";
  fs::create_directories(byAnswers);
  fs::create_directories(byKeys);
  // Each run gets its own C: folder, so the second does not meet files of the first and the
  // results can be compared side by side.
  const auto answered = RunAnswered(work, kAnswers, DemoArgs(byAnswers));
  ASSERT_EQ(answered.exitCode, 0) << answered.err;
  const auto keyed = RunHeadless(kDisks / "disk1", kSameByKeys, DemoArgs(byKeys), kShell);
  ASSERT_EQ(keyed.exitCode, 0) << keyed.err;

  const fs::path game = fs::path("SPIELE") / "VALDORIN" / "NEBEL";
  for (const fs::path& file : {game / "CONFIG.DAT", game / "NEBEL.BAT", game.parent_path() / "NEBEL.BAT"}) {
    EXPECT_EQ(ReadFile(byAnswers / file), ReadFile(byKeys / file)) << file;
    // Two empty files would also be equal, so the comparison above needs this to mean something.
    EXPECT_FALSE(ReadFile(byAnswers / file).empty()) << file;
  }
  // Each place holds the chosen entry of one menu, counted from 0 in the order GR, SND, KEY, JOY,
  // MOUSE, XMEM, with "-" for the menu without entries. EGA is the second entry and gives 1, AdLib
  // 1, the one keyboard 0, the second mouse entry 1 and main memory only 2: "110-12".
  EXPECT_EQ(ReadFile(byAnswers / game / "CONFIG.DAT"), "110-12\r\n");
  EXPECT_EQ(ReadFile(byAnswers / game / "NEBEL.BAT"), "@ECHO OFF\r\nNEBEL.EXE /CFG\r\n");
  // The choice of sound also decides which files are copied, not only what CONFIG.DAT says.
  EXPECT_TRUE(fs::exists(byAnswers / game / "ADLIB.SND"));

  // Every dialog ran and was drawn: the same screens at the same key reads
  // (but for the host folder of C:, which the two runs do not share).
  ASSERT_EQ(answered.snapshots.size(), keyed.snapshots.size());
  // The sizes were asserted equal before this, so the index is valid in both lists. A difference
  // is reported with its snapshot and row, and the loop goes on to show the others.
  for (std::size_t i = 0; i < keyed.snapshots.size(); ++i) {
    for (int row = 0; row < 25; ++row) {
      EXPECT_EQ(answered.snapshots[i].Text(row), keyed.snapshots[i].Text(row))
          << "snapshot " << i << " row " << row;
    }
  }
  EXPECT_NE(answered.Find("Konfigurationsparameter"), nullptr);
  // The answers the manifest keeps make the same installation again.
  const auto again = work / "again";
  // The manifest is passed directly as the answer file. It carries the target too, so the files
  // land in the same DOS path below this other C: folder.
  fs::create_directories(again);
  const auto replay = fi::e2e::Run(
      FI_INSTALLER, kDisks / "disk1",
      With({"--headless", "--answers", (byAnswers / game / ".floppy-install").string()}, DemoArgs(again)),
      kShell);
  ASSERT_EQ(replay.exitCode, 0) << replay.err;
  EXPECT_EQ(ReadFile(again / game / "CONFIG.DAT"), "110-12\r\n");
}

TEST(Answers, InARealTerminalTheInstallationRunsThroughWithoutAKey) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  const auto work = TempFolder("answers-terminal");
  const auto c = work / "c";
  fs::create_directories(c);
  std::ofstream(work / "answers.txt", std::ios::binary) << kAnswers;
  // The terminal session takes one command string, so COMSPEC is set as a prefix in it and not
  // through kShell.
  std::string command = "COMSPEC=/bin/sh " + ShellQuote(FI_INSTALLER) + " --no-delay --answers " +
                        ShellQuote((work / "answers.txt").string());
  // Each argument is quoted by itself, so a temporary path with a space or another special
  // character stays one argument.
  for (const auto& a : DemoArgs(c)) command += " " + ShellQuote(a);
  TmuxSession tmux(kDisks / "disk1", command);
  // The exit is awaited first, because the files below are complete only when the installer has
  // ended.
  EXPECT_EQ(tmux.WaitExit(), 0) << tmux.Capture();
  EXPECT_EQ(ReadFile(c / "SPIELE" / "VALDORIN" / "NEBEL" / "CONFIG.DAT"), "110-12\r\n");
  // The summary line stands in the terminal that was given back.
  EXPECT_TRUE(tmux.WaitFor("floppy-install: installed 17 files")) << tmux.Capture();
}

TEST(Answers, SetWinsOverTheFileAndTheRestTakeTheirDefaults) {
  const auto work = TempFolder("answers-set");
  const auto c = work / "c";
  fs::create_directories(c);
  // GR is answered twice, with 2 in the file and hercules by --set, while SND is only in the file.
  // The result shows both that --set wins and that the rest of the file still counts.
  const auto r = RunAnswered(work, "SND = 4\nGR = 2\n", With(DemoArgs(c), {"--set", "GR=hercules"}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Hercules, no sound, the rest as Return takes them, in the proposed target.
  EXPECT_EQ(ReadFile(c / "VALDORIN" / "NEBEL" / "CONFIG.DAT"), "230-00\r\n");
}

TEST(Answers, EachBadAnswerIsRefusedBeforeTheScreenNamingTheChoices) {
  const auto work = TempFolder("answers-bad");
  const auto c = work / "c";
  fs::create_directories(c);
  struct Case {
    // The content of the answer file, one wrong line each, so that a message can only come from
    // that line.
    std::string answers;
    // Fragments that must all appear on stderr; the order among them is not checked.
    std::vector<std::string> says;
  };
  // The cases cover an unknown key, a value outside the menu by text and by number, a menu that is
  // not shown, and paths. NEBELINSEL has ten letters where a DOS name holds eight, D: is a drive
  // that DemoArgs does not map, and A:\DISKETTE is a folder that is not there.
  const Case cases[] = {
      {"SOUND = 1\n",
       {"answers.txt:1: \"SOUND\" names no question; the keys are GR, SND, KEY, JOY, MOUSE, XMEM, "
        "source, target, confirm-low-memory"}},
      {"GR = SVGA\n",
       {"answers.txt:1: GR = SVGA matches no entry of the menu \"Grafikkarte auswählen\"; the "
        "choices are:\n  1  VGA (256 Farben)\n  2  EGA (16 Farben)\n  3  Hercules (monochrom)\n"}},
      {"XMEM = 4\n", {"XMEM = 4 matches no entry", "  3  Nur Hauptspeicher\n"}},
      {"JOY = 1\n", {"the menu \"Joystick\" has no entries, so it is not shown and takes no answer"}},
      {"target = C:\\SPIELE\\NEBELINSEL\n", {"target = C:\\SPIELE\\NEBELINSEL: the path dialog refuses it"}},
      {"target = D:\\NEBEL\n", {"the path dialog offers the target drive C:"}},
      {"source = A:\\DISKETTE\n", {"the source directory does not exist"}},
      {"MOUSE 2\n", {"answers.txt:1: \"MOUSE 2\" is no KEY = VALUE line"}},
      {"confirm-low-memory = vielleicht\n",
       {"the choices are yes (JA: go on with too little memory) and no (NEIN)"}},
  };
  // All cases share one C: folder. That works only because each of them must leave it empty, which
  // the last check in the loop confirms.
  for (const auto& c2 : cases) {
    SCOPED_TRACE(c2.answers);
    const auto r = RunAnswered(work, c2.answers, DemoArgs(c));
    // 64 is the customary code for a usage error, kept apart from 1, with which a failed
    // installation ends.
    EXPECT_EQ(r.exitCode, 64);
    for (const auto& text : c2.says) EXPECT_THAT(r.err, HasSubstr(text));
    EXPECT_TRUE(r.snapshots.empty()) << "the screen started";
    EXPECT_TRUE(fs::is_empty(c));
  }
  const auto set =
      fi::e2e::Run(FI_INSTALLER, kDisks / "disk1", With({"--headless", "--set", "GR"}, DemoArgs(c)));
  // An answer given by --set has no file and no line number, so the message names the option in
  // their place.
  EXPECT_EQ(set.exitCode, 64);
  EXPECT_THAT(set.err, HasSubstr("--set: \"GR\" is no KEY = VALUE line"));
}

TEST(Answers, EveryMistakeOfTheFileAndTheSetsIsToldInOneRun) {
  const auto work = TempFolder("answers-all-errors");
  const auto c = work / "c";
  fs::create_directories(c);
  // The file begins with a UTF-8 byte order mark, and the message must still know the first key as
  // GR and leave the remark after # out of the value. The escape \xBF ends before the G because G
  // is no hexadecimal digit; a letter from A to F there would be taken into it.
  const auto r = RunAnswered(work, "\xEF\xBB\xBFGR = 9  # no such card\nSOUND = 1\nMOUSE = keine\n",
                             With(DemoArgs(c), {"--set", "XMEM=4"}));
  EXPECT_EQ(r.exitCode, 64);
  // Three mistakes from two sources in one run: the reader may not stop at the first bad line, nor
  // leave --set unchecked because the file was wrong.
  for (const char* text :
       {"answers.txt:1: GR = 9 matches no entry", "answers.txt:2: \"SOUND\" names no question",
        "--set: XMEM = 4 matches no entry"}) {
    EXPECT_THAT(r.err, HasSubstr(text));
  }
  EXPECT_TRUE(r.snapshots.empty()) << "the screen started";
}

TEST(Answers, DefaultsAndAnEmptyAnswerFileTakeWhatReturnTakes) {
  const auto work = TempFolder("answers-defaults");
  for (const std::vector<std::string>& way :
       {std::vector<std::string>{"--defaults"}, {"--answers", "/dev/null"}}) {
    SCOPED_TRACE(way.front());
    // The option without its two dashes names the folder, "defaults" and "answers", so the second
    // run does not install over the first.
    const auto c = work / way.front().substr(2);
    fs::create_directories(c);
    const auto r =
        fi::e2e::Run(FI_INSTALLER, kDisks / "disk1", With(With({"--headless"}, way), DemoArgs(c)), kShell);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Every shown menu took its first entry, which gives 0 in each place, and JOY keeps its "-".
    EXPECT_EQ(ReadFile(c / "VALDORIN" / "NEBEL" / "CONFIG.DAT"), "000-00\r\n");
  }
}

TEST(Answers, SavedFromARunByKeysTheyMakeTheSameInstallation) {
  const auto work = TempFolder("answers-saved");
  const auto byKeys = work / "keys";
  const auto again = work / "again";
  fs::create_directories(byKeys);
  fs::create_directories(again);
  const auto saved = work / "nebel.answers";
  const auto keyed = RunHeadless(kDisks / "disk1", kSameByKeys,
                                 With(DemoArgs(byKeys), {"--save-answers", saved.string()}), kShell);
  ASSERT_EQ(keyed.exitCode, 0) << keyed.err;
  // The answers are saved by the text of the entry and not by its number, though the choices were
  // made with the arrow keys.
  EXPECT_THAT(ReadFile(saved), HasSubstr("GR = EGA (16 Farben)\nSND = AdLib\n"));
  EXPECT_THAT(ReadFile(saved), HasSubstr("target = C:\\SPIELE\\VALDORIN\\NEBEL\n"));
  // RunAnswered writes the saved text to its own answers.txt, so the saved file itself stays
  // untouched for the check further down.
  const auto replay = RunAnswered(work, ReadFile(saved), DemoArgs(again));
  ASSERT_EQ(replay.exitCode, 0) << replay.err;
  const fs::path game = fs::path("SPIELE") / "VALDORIN" / "NEBEL";
  EXPECT_EQ(ReadFile(again / game / "CONFIG.DAT"), ReadFile(byKeys / game / "CONFIG.DAT"));

  // A run cancelled in the first menu keeps the file of the earlier one.
  const auto before = ReadFile(saved);
  // Escape, Left and Return confirm the cancelling in the first menu. The run names the same file
  // for its answers, which must neither be emptied nor replaced when the run ends early.
  const auto cancelled = RunHeadless(kDisks / "disk1", "<Esc><Left><Enter>",
                                     With(DemoArgs(again), {"--save-answers", saved.string()}), kShell);
  EXPECT_EQ(cancelled.exitCode, 2);
  EXPECT_EQ(ReadFile(saved), before);
  EXPECT_THAT(cancelled.err, HasSubstr("note: no answers were saved in " + saved.string() +
                                       ": the run ended before the choices were confirmed"));
  // A folder cannot take them: refused before the screen.
  const auto folder =
      fi::e2e::Run(FI_INSTALLER, kDisks / "disk1",
                   With({"--headless", "--defaults", "--save-answers", "."}, DemoArgs(again)));
  // The dot is the working directory, disk1, so it exists and is a folder. --defaults answers all
  // questions, which leaves the bad path as the only reason to refuse.
  EXPECT_EQ(folder.exitCode, 64);
  EXPECT_THAT(folder.err, HasSubstr("--save-answers .: is a directory"));
}

TEST(Uninstall, AfterAFullInstallationDriveCIsAsItWas) {
  const auto c = UsedDriveC("uninstall-full");
  const auto before = Listing(c);
  const auto r = RunAnswered(c.parent_path(), "", DemoArgs(c));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Without a change here the comparison at the end would pass even if nothing had been installed
  // or removed.
  ASSERT_NE(Listing(c), before);
  // The dry run tells and touches nothing.
  const auto installed = Listing(c);
  const auto dry = Uninstall(c, "C:\\VALDORIN\\NEBEL", {"--dry-run"});
  EXPECT_EQ(dry.exitCode, 0) << dry.err;
  EXPECT_THAT(dry.out, HasSubstr("would remove C:\\VALDORIN\\NEBEL\\SETUP.LOG\n"));
  // The three directories are VALDORIN, NEBEL in it and SPIELST in that. The user's SPIELE was
  // there before and is not counted.
  EXPECT_EQ(LastLine(dry.out),
            "floppy-install: would remove 17 files and 3 directories of C:\\VALDORIN\\NEBEL");
  EXPECT_EQ(Listing(c), installed);
  // By the host folder this time.
  const auto done = Uninstall(c, (c / "VALDORIN" / "NEBEL").string());
  EXPECT_EQ(done.exitCode, 0) << done.err;
  EXPECT_EQ(LastLine(done.out), "floppy-install: removed 17 files and 3 directories of C:\\VALDORIN\\NEBEL");
  // Equality covers the manifest as well: it must go with the last files, or NEBEL and VALDORIN
  // could not be removed.
  EXPECT_EQ(Listing(c), before);
}

TEST(Uninstall, AfterAnEndInTheMiddleOfCopyingDriveCIsAsItWas) {
  struct Case {
    // Also the name of the temporary folder, so each case has its own drive.
    const char* name;
    std::string keys;
    std::vector<std::string> more;
    int exitCode;
    // Only the beginning of the line, because what follows contains the host path of the temporary
    // folder.
    std::string summary;
  };
  const Case cases[] = {
      // Everything of disk 1 is in; Ctrl-C at the prompt for disk 2.
      {"uninstall-ctrl-c",
       "<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Ctrl-C>",
       {},
       255,
       "floppy-install: interrupted by Ctrl-Break; 5 files (2523 bytes) written in "},
      // A read fault on the second disk's first archive, and ENDE (the box's default) to it.
      {"uninstall-ende",
       "<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>",
       {"--fault", "11:GRAFIK.PAK"},
       1,
       "floppy-install: failed: a source disk could not be read; 5 files (2523 bytes) written in "},
      // The disk is full half-way through a member of the first archive.
      {"uninstall-full-disk",
       "<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>",
       {"--fault", "full:KAPITEL2.TXT"},
       1,
       "floppy-install: failed: the target drive is full; "},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const auto c = UsedDriveC(k.name);
    const auto before = Listing(c);
    // The exit is asserted, not just expected: if the run ended in another way, the uninstall
    // after it would test a different state.
    const auto r = RunHeadless(kDisks / "disk1", k.keys, With(DemoArgs(c), k.more), kShell);
    ASSERT_EQ(r.exitCode, k.exitCode) << r.err;
    EXPECT_THAT(LastLine(r.err), ::testing::StartsWith(k.summary));
    ASSERT_NE(Listing(c), before);
    // The run was cut short, so this works only if the manifest already names what had been
    // written by then, an incomplete file on the full disk included.
    const auto done = Uninstall(c, "C:\\VALDORIN\\NEBEL");
    EXPECT_EQ(done.exitCode, 0) << done.out << done.err;
    // The user's AUTOEXEC.BAT and SPIELE must be there with the same contents, and no folder of
    // the broken installation may be left.
    EXPECT_EQ(Listing(c), before);
  }
}

TEST(Uninstall, AFileTheUserChangedIsKeptAndReported) {
  const auto c = UsedDriveC("uninstall-changed");
  ASSERT_EQ(RunAnswered(c.parent_path(), "", DemoArgs(c)).exitCode, 0);
  const auto game = c / "VALDORIN" / "NEBEL";
  // Opened to append, so the installed lines stay and only the added one makes the file differ
  // from what was installed.
  std::ofstream(game / "NEBEL.BAT", std::ios::binary | std::ios::app) << "REM mine\r\n";
  const auto r = Uninstall(c, "C:\\VALDORIN\\NEBEL");
  // The uninstall removed what it could, but an entry that was kept makes it end with 1 and not 0.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_THAT(r.out,
              HasSubstr("kept         C:\\VALDORIN\\NEBEL\\NEBEL.BAT: changed since the installation\n"));
  // The three entries are the changed file and the two folders above it, NEBEL and VALDORIN, which
  // cannot go while it is in them.
  EXPECT_THAT(LastLine(r.out), HasSubstr("kept 3 entries (listed above)"));
  EXPECT_THAT(ReadFile(game / "NEBEL.BAT"), HasSubstr("REM mine"));
  // One changed file does not stop the others from being removed.
  EXPECT_FALSE(fs::exists(game / "NEBEL.EXE"));
  // The manifest now names what was kept; once the user's file is gone,
  // the next uninstall takes the rest.
  fs::remove(game / "NEBEL.BAT");
  const auto again = Uninstall(c, "C:\\VALDORIN\\NEBEL");
  // The manifest still names NEBEL.BAT, which the user has deleted by now. A listed file that is
  // already gone is no error.
  EXPECT_EQ(again.exitCode, 0) << again.out;
  EXPECT_FALSE(fs::exists(c / "VALDORIN"));
}

TEST(Uninstall, AManifestEditedToNameAPathOutsideTheDriveIsRefused) {
  const auto c = UsedDriveC("uninstall-edited");
  // Beside C: and not below it, so that a Listing of the drive does not cover it.
  const auto outside = c.parent_path() / "outside";
  fs::create_directories(outside);
  std::ofstream(outside / "SECRET.TXT", std::ios::binary) << "secret";
  ASSERT_EQ(RunAnswered(c.parent_path(), "", DemoArgs(c)).exitCode, 0);
  const auto manifestFile = c / "VALDORIN" / "NEBEL" / ".floppy-install";
  const std::string manifest = ReadFile(manifestFile);
  // An entry holds a DOS path and a host path, and each edit puts a different one of them wrong.
  // In the first the DOS path climbs out by "..", in the second it looks ordinary and only the
  // host path leads outside. Checking one of the two would let the other edit through.
  const std::string edits[] = {
      "file\tC:\\..\\OUTSIDE\\SECRET.TXT\t" + (c / ".." / "outside" / "SECRET.TXT").string() +
          "\t6\t00000000\tnew\n",
      "file\tC:\\AUTOEXEC.BAT\t" + (outside / "SECRET.TXT").string() + "\t6\t00000000\tnew\n",
  };
  for (const auto& edit : edits) {
    SCOPED_TRACE(edit);
    // Written anew from the original text each time, so the second edit is tested without the
    // first.
    std::ofstream(manifestFile, std::ios::binary) << manifest << edit;
    // Taken after the edit, so the changed manifest is part of what must stay the same.
    const auto installed = Listing(c);
    const auto r = Uninstall(c, "C:\\VALDORIN\\NEBEL");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err,
                HasSubstr("floppy-install: --uninstall: the manifest of C:\\VALDORIN\\NEBEL is refused, "
                          "and nothing was removed: "));
    // The bad entry stands last, after all the genuine ones. The whole manifest must therefore be
    // checked before the first file is removed.
    EXPECT_EQ(Listing(c), installed);
    EXPECT_EQ(ReadFile(outside / "SECRET.TXT"), "secret");
  }
  // A target on no drive is a usage error (started in C:, A: is not mapped).
  const auto nowhere =
      fi::e2e::Run(FI_INSTALLER, c, {"--uninstall", outside.string(), "--drive", "C=" + c.string()});
  // 64 and not 1: here the command line is wrong, while the refused manifests above were found
  // through a valid target.
  EXPECT_EQ(nowhere.exitCode, 64);
  EXPECT_THAT(nowhere.err, HasSubstr("is on no drive"));
}

TEST(Summary, OneLineForEveryWayARunEnds) {
  struct Case {
    const char* name;
    std::string keys;
    int exitCode;
    std::string summary;  // the line begins so
  };
  const Case cases[] = {
      {"summary-installed", "<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>", 0,
       "floppy-install: installed 17 files ("},
      // Escape in the first menu, JA.
      {"summary-cancelled", "<Esc><Left><Enter>", 2, "floppy-install: cancelled; nothing was written"},
      // The disk prompt for disk 2 while disk 1 stays in: a read fault given up.
      {"summary-failed", "<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>", 1,
       "floppy-install: failed: a source disk could not be read; 5 files (2523 bytes) written in "},
      {"summary-ctrl-c", "<Enter><Ctrl-C>", 255,
       "floppy-install: interrupted by Ctrl-Break; nothing was written"},
      {"summary-keys", "<Enter>", 3, "floppy-install: stopped: the key script ran out; nothing was written"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const auto c = TempFolder(k.name) / "c";
    fs::create_directories(c);
    std::vector<std::string> args = DemoArgs(c);
    // The fault is added by the name of the case, as the table has no column for arguments.
    // Without it the eight Returns would be one fewer than the nine of the completed installation.
    if (std::string(k.name) == "summary-failed") args = With(args, {"--fault", "11:GRAFIK.PAK"});
    const auto r = RunHeadless(kDisks / "disk1", k.keys, args, kShell);
    EXPECT_EQ(r.exitCode, k.exitCode) << r.err;
    // One line, the last on stderr, when the screen is gone.
    EXPECT_THAT(LastLine(r.err), ::testing::StartsWith(k.summary)) << r.err;
    // weakly_canonical also takes a path that does not exist, which is so in the cases where
    // nothing was written. It resolves links in the temporary path, as the installer prints the
    // resolved one.
    const std::string target = fs::weakly_canonical(c / "VALDORIN" / "NEBEL").string();
    // Only the failed case is held to the full path here; the cancelled and interrupted ones wrote
    // nothing and have no folder to name.
    if (k.exitCode == 1) {
      EXPECT_THAT(LastLine(r.err), ::testing::EndsWith(" in " + target));
    }
    // A completed installation names the command that plays it.
    if (k.exitCode == 0) {
      EXPECT_THAT(
          LastLine(r.err),
          ::testing::EndsWith(" in " + target + "; play it with floppy-install --start '" + target + "'"));
    }
  }
}

TEST(Log, EveryStepWithTheHostPathAsItRuns) {
  const auto work = TempFolder("install-log");
  const auto c = work / "c";
  fs::create_directories(c);
  // The log lies outside the drive, so it is not among the files the installation writes there.
  const auto log = work / "install.log";
  const auto r = RunAnswered(work, "", With(DemoArgs(c), {"--log", log.string()}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The log holds resolved host paths, so the expected ones are built from the resolved folder and
  // not from c as it was passed.
  const std::string host = fs::weakly_canonical(c).string();
  const std::string text = ReadFile(log);
  // Each part joins a step's line with the indented lines below it, so a host path logged under
  // the wrong step fails. Where a part ends at the comma, the size is left open.
  for (const std::string& part : {
           "Erzeuge Verzeichnis VALDORIN\n    made " + host + "/VALDORIN\n",
           "Wechsle ins Verzeichnis SPIELST\nKopiere:    LIESMICH.TXT\n    written " + host +
               "/VALDORIN/NEBEL/SPIELST/LIESMICH.TXT, ",
           "Entpacke:   KAPITEL1.TXT CRC OK\n    written " + host +
               "/VALDORIN/NEBEL/KAPITEL1.TXT, 453 bytes\n",
           std::string("Lösche:     ENTPACK.TMP\n    deleted ") + host + "/VALDORIN/NEBEL/ENTPACK.TMP\n",
           "Aufruf von EINRICHT.BAT\n    written " + host +
               "/VALDORIN/NEBEL/KLANG.CFG, 25 bytes\n    written " + host + "/VALDORIN/NEBEL/SETUP.LOG, ",
           // Both start files are closed at the end of the line, the parent's first.
           "Erzeuge Batch Datei\n    written " + host + "/VALDORIN/NEBEL.BAT, 74 bytes\n    written " + host +
               "/VALDORIN/NEBEL/NEBEL.BAT, 57 bytes\nSchreibe Konfigurationsparameter\n",
       }) {
    EXPECT_THAT(text, HasSubstr(part));
  }
}
