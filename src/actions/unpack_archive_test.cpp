/*
 * Exercises the unpacking against a DOS whose drives A: and C: are host folders: archives are
 * written with the pack library, unpacked from A:\SRC into C:\GAME, and compared as files, screen
 * cells and free DOS memory. A test that needs faults sets them before Enter, which starts the DOS
 * and allocates the buffers that Unpack then uses.
 */
#include "actions/unpack_archive.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "actions/test_support.hpp"
#include "dos/cp437.hpp"
#include "pack/encode.hpp"
#include "pack/pak_writer.hpp"
#include "ui/test_support.hpp"
#include "unpack/pak_key.hpp"

namespace fi::actions {
namespace {

using namespace fi::literals;
using testing::ActionsTest;
using testing::ReadHostFile;
using Bytes = std::vector<std::uint8_t>;

// The same seed gives the same bytes in every run. Repeated words give the packers something to
// shrink, and about one round in seven adds a random byte. The loop may overshoot by part of a
// word, which resize cuts off.
Bytes Sample(std::size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  const std::string words[] = {"Drache ", "Turm ", "Gold\r\n", "und ", "Diskette "};
  Bytes out;
  while (out.size() < size) {
    const std::string& w = words[rng() % 5];
    out.insert(out.end(), w.begin(), w.end());
    if (rng() % 7 == 0) out.push_back(static_cast<std::uint8_t>(rng()));
  }
  out.resize(size);
  return out;
}

std::string Text(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// The quotient is rounded down before 1 is added: 61,440 / 16 = 3,840 gives 3,841, 15 / 16 = 0
// gives 1 and 17 / 16 = 1 gives 2.
TEST(ParagraphsFor, OneMoreThanTheQuotient) {
  EXPECT_EQ(ParagraphsFor(61'440), 3'841);
  EXPECT_EQ(ParagraphsFor(15), 1);
  EXPECT_EQ(ParagraphsFor(17), 2);
}

struct Member {
  std::string name;
  pack::Method method;
  Bytes data;
};

class UnpackArchiveTest : public ActionsTest {
 protected:
  void SetUp() override {
    Map('A');
    Map('C');
    std::filesystem::create_directories(Folder('A') / "SRC");
    std::filesystem::create_directories(Folder('C') / "GAME");
    run.pakKey = unpack::kDefaultPakKey;
  }
  // Start comes first because the directory change and the buffers need the running DOS. The
  // context takes a plain pointer, so buffers_ keeps the object alive for the whole test.
  void Enter() {
    Start('C');
    ASSERT_EQ(dos().ChangeDirectory("\\GAME"), 0);
    run.sourceDrive = 'A';
    run.sourcePath = "\\SRC\\";
    buffers_ = std::make_unique<unpack::IoBuffers>(AllocateIoBuffers(dos(), screen));
    context().ioBuffers = buffers_.get();
  }
  void WriteArchive(const std::filesystem::path& path, const std::vector<Member>& members,
                    bool finish = true) {
    std::ofstream out(path, std::ios::binary);
    pack::PakWriter writer(out, unpack::kDefaultPakKey);
    for (const auto& m : members) {
      writer.Add(m.name, pack::ToDosStamp(1994, 3, 17, 13, 45, 30), m.data,
                 pack::EncodeMember(m.data, m.method));
    }
    if (finish) writer.Finish();
  }
  std::filesystem::path Target() { return Folder('C') / "GAME"; }
  // EndCode gives -1 when the call returns normally, otherwise the exit code the run ended with.
  int Unpack(const std::string& path, char disk = '2') {
    return EndCode([&] { UnpackArchive(context(), path, disk); });
  }

  std::unique_ptr<unpack::IoBuffers> buffers_;
};

// 70,000 and 200,000 bytes are more than one 61,440-byte buffer, so both the skipped member and
// BIG.DAT reach past a single fill. The archive is named in lower case without extension, and the
// empty member must still get its file and its panel line.
TEST_F(UnpackArchiveTest, ExtractsEveryMethodAndSkipsDirectoryNames) {
  const std::vector<Member> members = {
      {"README.TXT", pack::Method::kStore, Sample(1'000, 1)},
      {"SUB\\SKIP.TXT", pack::Method::kStore, Sample(70'000, 2)},
      {"SHRUNK.DAT", pack::Method::kShrink, Sample(9'000, 3)},
      {"REDUCED.DAT", pack::Method::kReduce3, Sample(9'000, 4)},
      {"BIG.DAT", pack::Method::kImplode8kLit, Sample(200'000, 5)},
      {"EMPTY.DAT", pack::Method::kStore, {}},
  };
  WriteArchive(Folder('A') / "SRC" / "DATEN.PAK", members);
  Enter();
  EXPECT_EQ(Unpack("A:\\SRC\\daten"), -1);
  for (const auto& m : members) {
    if (m.name.find('\\') != std::string::npos) continue;
    EXPECT_EQ(ReadHostFile(Target() / m.name), Text(m.data)) << m.name;
  }
  EXPECT_FALSE(std::filesystem::exists(Target() / "SUB"));
  EXPECT_EQ(ScreenLines(),
            (std::vector<std::string>{"Entpacke:   README.TXT CRC OK", "Entpacke:   SHRUNK.DAT CRC OK",
                                      "Entpacke:   REDUCED.DAT CRC OK", "Entpacke:   BIG.DAT CRC OK",
                                      "Entpacke:   EMPTY.DAT CRC OK"}));
  // The member's date and time are stamped on its file.
  const auto opened = dos().Open("README.TXT", host::OpenMode::kRead);
  ASSERT_TRUE(opened.ok());
  const auto stamp = dos().GetFileDateTime(opened.value);
  dos().Close(opened.value);
  const auto expected = pack::ToDosStamp(1994, 3, 17, 13, 45, 30);
  EXPECT_EQ(stamp.value, (static_cast<std::uint32_t>(expected.date) << 16) | expected.time);
  // The decoder tables went back to DOS: only the two buffers are held.
  EXPECT_EQ(QueryLargestDosBlock(dos()) + 2U * 3'842U * 16U,
            (static_cast<std::uint32_t>(host::kConventionalMemoryEnd) - dos().MemoryTop() - 1U) * 16U);
}

TEST_F(UnpackArchiveTest, PromptsForTheDiskUntilTheArchiveOpens) {
  Enter();
  backend.Add(ui::testing::Return());
  backend.Add(ui::testing::Return());
  // Keys are counted from 0: the archive is still absent after the first key, so the prompt
  // returns, and it appears just before the second, which ends the wait.
  backend.beforeKey = [&](int read) {
    if (read == 1)
      WriteArchive(Folder('A') / "SRC" / "DATEN.PAK", {{"ONE.TXT", pack::Method::kStore, Sample(10, 1)}});
  };
  EXPECT_EQ(Unpack("A:\\SRC\\DATEN", '2'), -1);
  ASSERT_EQ(backend.shownAtKey.size(), 2U);
  EXPECT_TRUE(ShownAtKey(0, "Bitte Diskette 2 in Laufwerk A: einlegen!"));
  EXPECT_TRUE(ShownAtKey(1, "Bitte Diskette 2 in Laufwerk A: einlegen!"));
  EXPECT_TRUE(std::filesystem::exists(Target() / "ONE.TXT"));
}

TEST_F(UnpackArchiveTest, FailuresEndTheRunWithTheirMessage) {
  WriteArchive(Folder('A') / "SRC" / "CUT.PAK", {{"ONE.TXT", pack::Method::kShrink, Sample(5'000, 1)}},
               false);
  WriteArchive(Folder('A') / "SRC" / "FULL.PAK", {{"FULL.TXT", pack::Method::kStore, Sample(5'000, 2)}});
  config_.faults.push_back(host::Fault{host::FaultKind::kFull, 0, "FULL.TXT", 1});
  Enter();

  backend.Add(ui::testing::Return());
  // Without its central directory the archive reads on into FFh bytes.
  EXPECT_EQ(Unpack("A:\\SRC\\CUT"), kExitError);
  EXPECT_TRUE(ShownAtKey(0, "Fehler in gepackter Datei!"));
  EXPECT_TRUE(ShownAtKey(0, "Programmabbruch!"));
  EXPECT_TRUE(ShownAtKey(0, "  ENDE  "));
  // ONE.TXT is whole although the run failed, because the damage is met only after its last byte.
  EXPECT_EQ(ReadHostFile(Target() / "ONE.TXT"), Text(Sample(5'000, 1)));

  backend.Add(ui::testing::Return());
  EXPECT_EQ(Unpack("A:\\SRC\\FULL"), kExitError);
  EXPECT_TRUE(ShownAtKey(1, "Nicht genügend Platz auf dem Ziellaufwerk!"_cp));
  EXPECT_EQ(shutdown.endedWith, kExitError);
}

TEST_F(UnpackArchiveTest, IoBuffersNeedTwoBlocksOfTheArena) {
  Start('C');
  const std::uint32_t before = QueryLargestDosBlock(dos());
  const unpack::IoBuffers buffers = AllocateIoBuffers(dos(), screen);
  // Each block takes 3,841 paragraphs and one more for its DOS header, 3,842 in all; two of them
  // are 122,944 bytes.
  EXPECT_EQ(QueryLargestDosBlock(dos()), before - 2U * 3'842U * 16U);
  EXPECT_NE(buffers.input.data(), buffers.output.data());

  // An arena too small for the second block.
  config_.pspSegment = 0x7000;
  // The DOS has to be started again for the new segment to count.
  Start('C');
  backend.Add(ui::testing::Return());
  EXPECT_EQ(EndCode([&] { AllocateIoBuffers(dos(), screen); }), kExitError);
  EXPECT_TRUE(ShownAtKey(0, "Kein Speicher für I/O Puffer!"_cp));
}

TEST_F(UnpackArchiveTest, PanelLineWithProgressField) {
  Start('C');
  console.Window(5, 4, 76, 21);
  console.TextColor(ui::kBlue);
  console.TextBackground(ui::kLightGrey);
  PanelObserver observer(console);
  unpack::LocalHeader header;
  header.name = "GAME.EXE";
  observer.MemberStart(header);
  for (int i = 0; i < 3; ++i) observer.ProgressBlock();
  const auto& page = console.video().visible();
  // The window starts at column 5, which is cell 4 of the page counted from 0. The text is 21
  // characters long, so the field covers cells 25 to 43, and cell 44 must be untouched.
  const int field = 4 + static_cast<int>(std::string("Entpacke:   GAME.EXE ").size());
  EXPECT_EQ(ui::testing::TextAt(page, 3, 4, field - 1), "Entpacke:   GAME.EXE ");
  // Attribute 71h is blue (1) on light grey (7); in the field the black background makes it 01h.
  EXPECT_EQ(ui::testing::AttrAt(page, 4, 3), 0x71);
  for (int c = field; c < field + 19; ++c) {
    EXPECT_EQ(ui::testing::AttrAt(page, c, 3), 0x01) << c;
    EXPECT_EQ(ui::testing::CellAt(page, c, 3) & 0xFF, c < field + 3 ? 0xDB : ' ') << c;
  }
  EXPECT_EQ(ui::testing::AttrAt(page, field + 19, 3), 0x07);
  observer.MemberDone(header);
  // The window is 72 columns wide and the finished text takes 27, which leaves 45 blanks over the
  // old blocks.
  EXPECT_EQ(ui::testing::TextAt(page, 3, 4, 75), "Entpacke:   GAME.EXE CRC OK" + std::string(45, ' '));
  for (int c = 4; c <= 75; ++c) EXPECT_EQ(ui::testing::AttrAt(page, c, 3), 0x71) << c;
  EXPECT_EQ(console.WhereY(), 2);
  EXPECT_EQ(console.WhereX(), 1);
}

}  // namespace
}  // namespace fi::actions
