/*
 * Checks the answer code in both directions: text to lines with ParseAnswerText and ParseSetWord,
 * lines to choices with ResolveAnswers, and a run's choices back to text with AnswerLinesOf and
 * AnswerFileText. The fixtures are a small script and a made-up set of drives, so no test depends
 * on the disk of the machine. Resolve() joins parsing and checking for cases whose text is well
 * formed; cases with bad form call the parser directly. Messages are compared too, since they must
 * name the place of the mistake and the choices left.
 */
#include "unattended/answers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dos/cp437.hpp"
#include "script/test_support.hpp"

namespace fi::unattended {
namespace {

using script::testing::MakeScript;
using script::testing::Section;
using ::testing::HasSubstr;

// Each part is a list of script lines, and MakeScript gets them as one flat list in the order
// given. A section written by hand, such as DFREE:, is a part like the others.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> lines;
  for (const auto& part : parts) lines.insert(lines.end(), part.begin(), part.end());
  return lines;
}

// The demo's menus in short, with a twin ("EGA" and "EGA Plus") and an
// empty JOY:.
script::Script TestScript() {
  return MakeScript(Join({
      Section("GR:", "Grafikkarte auswählen", {"VGA (256 Farben)", "~", "EGA", "~", "EGA Plus", "~"}),
      Section("SND:", "Soundkarte", {"Sound Blaster", "~", "AdLib", "~", "Kein Sound", "~"}),
      Section("KEY:", "Tastatur", {"Deutsch", "~"}),
      Section("JOY:", "Joystick", {}),
      Section("MOUSE:", "Maus", {"Maus", "~", "Keine Maus", "~"}),
      Section("XMEM:", "Speicher", {"Über EMS", "~", "Nur Hauptspeicher", "~"}),
      {"DFREE:", "A 1000", "G1 5000", "°"},
  }));
}

// Drives A: to E:, of which only A: has directories: the root and \DISK1. The check gets the path
// without its drive and compares it exactly, so a source path has to arrive in capitals. The
// default of 1,000,000 free bytes is far above the 6000 that DFREE: can ask here, so room matters
// only in tests that pass their own number.
DriveFacts Facts(std::int64_t free = 1'000'000) {
  DriveFacts facts;
  facts.lastDrive = 'E';
  facts.directoryExists = [](char drive, const std::string& path) {
    return drive == 'A' && (path == "\\" || path == "\\DISK1");
  };
  // Captured by value, because the function is called after Facts() has returned and its parameter
  // is gone.
  facts.freeBytes = [free](char) { return free; };
  return facts;
}

// For text of good form only: a parse error fails the test here, so what the caller sees in errors
// comes from ResolveAnswers alone. It is an EXPECT because an ASSERT cannot stand in a function
// that returns a value.
ResolvedAnswers Resolve(const std::string& text, const DriveFacts& facts = Facts()) {
  const AnswerText parsed = ParseAnswerText(text, "a.txt");
  EXPECT_THAT(parsed.errors, ::testing::IsEmpty());
  return ResolveAnswers(parsed.lines, TestScript(), facts);
}

// In the order the message lists them, which the comparison of whole messages depends on.
const std::string kKeys = "GR, SND, KEY, JOY, MOUSE, XMEM, source, target, confirm-low-memory";

// "KEY=VALUE" for each good line, then the errors.
std::vector<std::string> Read(const AnswerText& text) {
  std::vector<std::string> read;
  for (const auto& line : text.lines) read.push_back(line.key + "=" + line.value + " @" + line.origin);
  read.insert(read.end(), text.errors.begin(), text.errors.end());
  return read;
}

// Each case compares everything the parser returned, so an extra line or error fails as well. Keys
// are expected in their one spelling, whatever the file used: "snd" reads as SND and "Target" as
// target. Line numbers count blank and comment lines, which is why the first answer of the first
// case is at a.txt:3.
TEST(AnswerTextTest, TheFormOfAnAnswerFile) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> read;
  };
  const Case cases[] = {
      {"keys in any case, blanks around both sides, CR LF and comment lines",
       "# the demo\n\n  GR = 2  \r\nsnd=AdLib\r\nTarget = c:\\spiele\\nebel\n  # indented comment\n",
       {"GR=2 @a.txt:3", "SND=AdLib @a.txt:4", "target=c:\\spiele\\nebel @a.txt:5"}},
      {"a byte-order mark is dropped", "\xEF\xBB\xBFGR = 2\n", {"GR=2 @a.txt:1"}},
      {"a \"#\" after a blank begins a comment",
       "GR = 2  # EGA\nSND = 1\t# tab\n",
       {"GR=2 @a.txt:1", "SND=1 @a.txt:2"}},
      {"a \"#\" inside a word is the character", "GR = EGA#2\n", {"GR=EGA#2 @a.txt:1"}},
      {"\\# is the character after a blank too", "GR = Karte \\# 2 # comment\n", {"GR=Karte # 2 @a.txt:1"}},
      {"DOS paths as they are, and \\\\ as one backslash (manifests of before)",
       "target = C:\\SPIELE\\NEBEL\nsource = A:\\\\DISK1\n",
       {"target=C:\\SPIELE\\NEBEL @a.txt:1", "source=A:\\DISK1 @a.txt:2"}},
      {"a value that is all comment",
       "GR = # EGA\n",
       {"a.txt:1: GR has no value (a \"#\" after a blank begins a comment; write \\# for the character)"}},
      {"UTF-16 is refused whole", "\xFF\xFEG", {"a.txt: the file is UTF-16; save it as UTF-8"}},
      {"every bad line is told, the good ones kept",
       "GR 2\n\nSOUND = 1\nGR = 1\ngr = 2\nMOUSE =\nXMEM = 3\n",
       {"GR=1 @a.txt:4", "XMEM=3 @a.txt:7", "a.txt:1: \"GR 2\" is no KEY = VALUE line",
        "a.txt:3: \"SOUND\" names no question; the keys are " + kKeys,
        "a.txt:5: GR is answered already at a.txt:4", "a.txt:6: MOUSE has no value"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Read(ParseAnswerText(c.text, "a.txt")), c.read);
  }
  // --set takes its value as the shell gave it.
  EXPECT_EQ(Read(ParseSetWord("GR=EGA # 2")), std::vector<std::string>{"GR=EGA # 2 @--set"});
  // A --set word has no line number, so its origin stands alone in front of the message.
  EXPECT_EQ(Read(ParseSetWord("XMEM")), std::vector<std::string>{"--set: \"XMEM\" is no KEY = VALUE line"});
}

TEST(AnswerTextTest, AnAnswerLineReadsBackAsItsValue) {
  for (const std::string value : {"EGA # 2", "#1", "C:\\SPIELE\\NEBEL", "A\\\\B", "A\\#", "C:\\"}) {
    SCOPED_TRACE(value);
    const AnswerText read = ParseAnswerText(AnswerLineText("GR", value) + "\n", "a.txt");
    // Stops here on any other count, since the next line reads the first element.
    ASSERT_EQ(read.lines.size(), 1u) << ::testing::PrintToString(read.errors);
    EXPECT_EQ(read.lines[0].value, value);
  }
  // A single backslash that reads back as itself is not doubled, so paths stay as a user would
  // type them.
  EXPECT_EQ(AnswerLineText("target", "C:\\SPIELE"), "target = C:\\SPIELE");
}

// Numbers count from 1 in the text and from 0 in the result, so "3" gives 2. The index into entry
// follows the order GR, SND, KEY, JOY, MOUSE, XMEM: entry[5] is XMEM.
TEST(ResolveAnswersTest, EntriesByNumberTextAndPrefix) {
  struct Case {
    std::string value;
    int entry;  // 0-based
  };
  const Case cases[] = {
      {"1", 0},     {"3", 2},   {"vga (256 farben)", 0},
      {"VGA", 0},   {"ega", 1},  // the whole text wins over "EGA Plus", which begins with it
      {"ega p", 2}, {"v", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const auto resolved = Resolve("GR = " + c.value);
    EXPECT_THAT(resolved.errors, ::testing::IsEmpty());
    EXPECT_EQ(resolved.answers.entry[0], c.entry);
  }
  // Case is folded as DOS folds it, umlauts included.
  EXPECT_EQ(Resolve("XMEM = über").answers.entry[5], 0);
  // "kein" begins only the third sound entry, so it gives 2. The target comes out in capitals,
  // with the drive split off and the path keeping its leading backslash.
  const auto all = Resolve(
      "SND = kein\nMOUSE = 2\nsource = A:\\DISK1\ntarget = d:\\spiele\\nebel.1\n"
      "confirm-low-memory = YES\n");
  EXPECT_THAT(all.errors, ::testing::IsEmpty());
  EXPECT_TRUE(all.answers.active);
  EXPECT_EQ(all.answers.entry[1], 2);
  EXPECT_EQ(all.answers.entry[4], 1);
  EXPECT_FALSE(all.answers.entry[0].has_value());  // not answered: the menu takes its default
  EXPECT_EQ(all.answers.source, (script::DrivePath{'A', "\\DISK1"}));
  EXPECT_EQ(all.answers.target, (script::DrivePath{'D', "\\SPIELE\\NEBEL.1"}));
  EXPECT_EQ(all.answers.confirmLowMemory, true);
}

// Each text holds one mistake and must give exactly one message. "SND = e" fails because no sound
// entry begins with e, "GR = e" because two entries do and neither is the whole text. NEBELINSEL
// has ten letters where a DOS name takes eight.
TEST(ResolveAnswersTest, BadAnswersNameTheChoices) {
  struct Case {
    std::string text;
    std::vector<std::string> parts;  // of the one message
  };
  const Case cases[] = {
      {"GR = SVGA",
       {"a.txt:1: GR = SVGA matches no entry of the menu \"Grafikkarte auswählen\"; the choices "
        "are:\n  1  VGA (256 Farben)\n  2  EGA\n  3  EGA Plus"}},
      {"GR = 4", {"GR = 4 matches no entry", "3  EGA Plus"}},
      {"GR = 0", {"GR = 0 matches no entry"}},
      {"SND = e", {"SND = e matches no entry"}},
      {"GR = e", {"GR = e matches more than one entry", "2  EGA\n  3  EGA Plus"}},
      {"JOY = 1", {"the menu \"Joystick\" has no entries, so it is not shown and takes no answer"}},
      {"target = \\SPIELE",
       {"target = \\SPIELE: a path with its drive is wanted, such as C:\\VALDORIN\\SPIEL"}},
      {"target = A:\\SPIELE", {"the path dialog offers the target drives C: to E:"}},
      {"source = F:\\", {"the path dialog offers the source drives A: to E:"}},
      {"target = C:\\SPIELE\\MEIN SPIEL", {"takes only the letters A to Z, the digits, - . _ and \\"}},
      {"target = C:\\SPIELE\\NEBELINSEL", {"the path dialog refuses it: a path from the root"}},
      {"target = C:\\SPIELE\\", {"the path dialog refuses it: a path from the root"}},
      {"target = C:\\A..B", {"the path dialog refuses it"}},
      {"source = A:\\DISK2",
       {"source = A:\\DISK2: the path dialog refuses it: the source directory does not exist"}},
      {"confirm-low-memory = maybe",
       {"the choices are yes (JA: go on with too little memory) and no (NEIN)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto resolved = Resolve(c.text);
    // An ASSERT, because the parts are looked for in errors[0], which must exist.
    ASSERT_EQ(resolved.errors.size(), 1u);
    for (const auto& part : c.parts) EXPECT_THAT(resolved.errors[0], HasSubstr(part));
  }
  // Every bad line is reported, not only the first.
  EXPECT_EQ(Resolve("GR = 9\nSND = 9\n").errors.size(), 2u);
  // A dialog with one target drive offers that drive, not a range of one.
  DriveFacts onlyC = Facts();
  // Lowered from E: to C:, the first drive a target may have, so the range shrinks to one.
  onlyC.lastDrive = 'C';
  EXPECT_THAT(Resolve("target = D:\\SPIELE", onlyC).errors,
              ::testing::ElementsAre(::testing::EndsWith("the path dialog offers the target drive C:")));
}

// The bound is strict: with 1000 bytes asked, 1000 free are refused and 1001 are enough. G1 counts
// from 0, so it belongs to GR = 2, and the need becomes 1000 + 5000 = 6000: 5999 is refused, 6001
// accepted.
TEST(ResolveAnswersTest, TheTargetNeedsMoreRoomThanTheChoicesAsk) {
  // DFREE: asks 1000 always and 5000 more for the second graphics entry.
  EXPECT_THAT(Resolve("target = C:\\X", Facts(1001)).errors, ::testing::IsEmpty());
  EXPECT_THAT(Resolve("target = C:\\X", Facts(1000)).errors,
              ::testing::ElementsAre(HasSubstr(
                  "target = C:\\X: the path dialog refuses it: drive C: has 1000 bytes free, and the chosen "
                  "options need more than 1000")));
  EXPECT_EQ(Resolve("GR = 2\ntarget = C:\\X", Facts(5999)).errors.size(), 1u);
  EXPECT_THAT(Resolve("GR = 2\ntarget = C:\\X", Facts(6001)).errors, ::testing::IsEmpty());
  // Without a target answer the dialog's own proposal is checked by the dialog.
  EXPECT_THAT(Resolve("GR = 2", Facts(0)).errors, ::testing::IsEmpty());
}

// The position in the list alone decides, so the --set line has to be appended after those of the
// file. Here gr=3 replaces GR = 1 and gives entry 2, while SND keeps the file's answer.
TEST(ResolveAnswersTest, SetWinsOverTheFile) {
  auto lines = ParseAnswerText("GR = 1\nSND = 1\n", "a.txt").lines;
  lines.push_back(ParseSetWord("gr=3").lines.at(0));
  const auto resolved = ResolveAnswers(lines, TestScript(), Facts());
  EXPECT_THAT(resolved.errors, ::testing::IsEmpty());
  EXPECT_EQ(resolved.answers.entry[0], 2);
  EXPECT_EQ(resolved.answers.entry[1], 0);
  // The line that lost is not checked: it is not an answer any more.
  lines = ParseAnswerText("GR = 9\n", "a.txt").lines;
  lines.push_back(ParseSetWord("GR=1").lines.at(0));
  EXPECT_THAT(ResolveAnswers(lines, TestScript(), Facts()).errors, ::testing::IsEmpty());
}

// Goes the full round: run to lines, lines to file text, text to answers. -1 marks the menu
// without entries, JOY:, which gets no line, as an answer to it would be refused on replay. EGA is
// written by its text although "EGA Plus" begins with it, since a whole text wins.
TEST(AnswerLinesOfTest, ReplayMakesTheSameChoices) {
  script::RunState run;
  run.script = TestScript();
  run.selection = {1, 2, 0, -1, 1, 0};
  run.sourceDrive = 'A';
  run.sourcePath = "\\DISK1\\";  // as the installation leaves it
  run.targetDrive = 'D';
  run.targetPath = "\\SPIELE\\NEBEL";
  const auto lines = AnswerLinesOf(run);
  EXPECT_THAT(lines,
              ::testing::ElementsAre("GR = EGA", "SND = Kein Sound", "KEY = Deutsch", "MOUSE = Keine Maus",
                                     "XMEM = Über EMS", "source = A:\\DISK1", "target = D:\\SPIELE\\NEBEL"));
  // --save-answers writes them as an answer file.
  const std::string text = AnswerFileText(run);
  // The title is held in code page 437 and the answer file is UTF-8, hence the conversion.
  EXPECT_THAT(text, ::testing::StartsWith("# " + cp437::ToUtf8(run.script.productTitle) + ": "));
  const auto replayed = Resolve(text);
  ASSERT_THAT(replayed.errors, ::testing::IsEmpty());
  // Skips JOY, whose -1 stands for no choice and has no answer to compare with.
  for (std::size_t kind = 0; kind < 6; ++kind) {
    if (run.selection[kind] >= 0) {
      EXPECT_EQ(replayed.answers.entry[kind], run.selection[kind]) << kind;
    }
  }
  EXPECT_EQ(replayed.answers.source, (script::DrivePath{'A', "\\DISK1"}));
  EXPECT_EQ(replayed.answers.target, (script::DrivePath{'D', "\\SPIELE\\NEBEL"}));

  // Two entries of one text are told apart by number.
  run.script = MakeScript(Join({Section("GR:", "G", {"Gleich", "~", "Gleich", "~"})}));
  // Index 1 is the second "Gleich", so the line must say 2; the text would match both entries.
  run.selection = {1, -1, -1, -1, -1, -1};
  EXPECT_EQ(AnswerLinesOf(run).front(), "GR = 2");
}

}  // namespace
}  // namespace fi::unattended
