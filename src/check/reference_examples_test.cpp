// The examples of docs/install-cfg.md, run through check-script as the text
// says: every ```install-cfg block is a script, and the ```check-script block
// right after it, if there is one, is exactly what check-script reports about
// it; an example without one is clean. The examples are taken from the
// document itself, so the reference and the checker cannot drift apart.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "check/check_script.hpp"
#include "check/script_encoding.hpp"
#include "dos/test_support.hpp"
#include "fat/test_support.hpp"
#include "unpack/test_support.hpp"

namespace fi::check {
namespace {

namespace fs = std::filesystem;
using unpack::testing::Bytes;
using unpack::testing::Stored;
using unpack::testing::ToBytes;

struct Example {
  std::size_t line = 0;  // of the markdown, where the block opens
  std::set<std::string> attributes;
  std::string script;  // UTF-8, LF line ends, as the author writes it
  std::optional<std::string> expected;
};

std::vector<Example> ExamplesOf(const std::string& markdown) {
  std::vector<Example> examples;
  std::istringstream in(markdown);
  std::string line;
  std::size_t number = 0;
  bool afterExample = false;
  while (std::getline(in, line)) {
    ++number;
    if (!line.starts_with("```")) {
      // Prose between an example and its findings leaves it clean.
      if (!line.empty()) afterExample = false;
      continue;
    }
    std::istringstream info(line.substr(3));
    std::string kind;
    info >> kind;
    std::string body;
    while (std::getline(in, line) && line != "```") {
      ++number;
      body += line + "\n";
    }
    ++number;
    if (kind == "install-cfg") {
      Example example;
      example.line = number;
      for (std::string word; info >> word;) example.attributes.insert(word);
      example.script = body;
      examples.push_back(example);
      afterExample = true;
    } else if (kind == "check-script") {
      EXPECT_TRUE(afterExample) << "docs/install-cfg.md:" << number
                                << ": findings without an example before them";
      if (afterExample) examples.back().expected = body;
      afterExample = false;
    } else {
      afterExample = false;
    }
  }
  return examples;
}

bool HasLine(const std::string& text, const std::string& wanted) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line == wanted) return true;
  }
  return false;
}

// The section under `label` in `script`, label and terminator included.
std::string SectionOf(const std::string& script, const std::string& label) {
  const std::string terminator = "\n°\n";
  const std::size_t at = script.find("\n" + label + "\n");
  const std::size_t end = script.find(terminator, at + 1) + terminator.size();
  return script.substr(at + 1, end - (at + 1));
}

constexpr const char* kRequiredLabels[] = {
    "GR:", "SND:", "KEY:", "JOY:", "MOUSE:", "XMEM:", "DFREE:", "MFREE:", "DISK:"};

class ReferenceExamples : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dos::testing::MakeTempFolder("reference_examples");
    // The disks the reference describes for its examples, named as it
    // names them: the checks run in their folder.
    fs::create_directories(root_ / "disk1");
    Write("disk1/SPIEL.EXE", ToBytes("MZ Spiel"));
    Write("disk1/LIESMICH.TXT", ToBytes("Lies mich"));
    Write("disk1/DATEN.PAK",
          unpack::testing::Scrambled(unpack::testing::BuildZip(
              {Stored("SPIEL.DAT", ToBytes("Daten")), Stored("INTRO.PIC", ToBytes("Bild"))})));
    Write("disk1/BILDER.PAK", unpack::testing::Scrambled(
                                  unpack::testing::BuildZip({Stored("BILDER/TITEL.PIC", ToBytes("Titel"))})));
    Write("disk1/ALT.PAK",
          unpack::testing::Scrambled(unpack::testing::BuildZip({Stored("GRAFIK\\ALT.PIC", ToBytes("Alt"))})));
    fs::create_directories(root_ / "disk2");
    Write("disk2/MUSIK.DAT", ToBytes("Musik"));
    fat::testing::MtoolsImage image(root_ / "disk3.img", 720, {});
    image.Put("STIMMEN.DAT", ToBytes("Stimmen"));
    image.Put("VERSTECK.DAT", ToBytes("Versteckt"));
    const auto hidden =
        fat::testing::RunTool("mattrib", {"-i", image.path().string(), "+h", "::VERSTECK.DAT"});
    ASSERT_EQ(hidden.exitCode, 0) << hidden.out;
    before_ = fs::current_path();
    fs::current_path(root_);
  }
  void TearDown() override {
    fs::current_path(before_);
    fs::remove_all(root_);
  }

  void Write(const std::string& name, const Bytes& bytes) const {
    std::ofstream(root_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  fs::path root_;
  fs::path before_;
};

// The value of an example's attribute "NAME=VALUE", or nothing.
std::optional<std::string> Attribute(const Example& example, const std::string& name) {
  for (const std::string& a : example.attributes) {
    if (a.starts_with(name + "=")) return a.substr(name.size() + 1);
  }
  return std::nullopt;
}

TEST_F(ReferenceExamples, EachSaysWhatCheckScriptFinds) {
  const fs::path doc = fs::path(FI_SOURCE_DIR) / "docs" / "install-cfg.md";
  std::ifstream in(doc);
  ASSERT_TRUE(in) << doc;
  const std::vector<Example> examples = ExamplesOf(std::string(std::istreambuf_iterator<char>(in), {}));
  ASSERT_GE(examples.size(), 10u);

  // The first example is the smallest whole script; the others hold what
  // they are about, and the sections they leave out are taken from it,
  // after their own lines, so the line numbers they show stay true.
  const std::string& smallest = examples.front().script;
  for (const char* label : kRequiredLabels) ASSERT_TRUE(HasLine(smallest, label)) << label;

  for (const Example& example : examples) {
    SCOPED_TRACE("docs/install-cfg.md:" + std::to_string(example.line));
    // "disks=1,1,2": the set as given to check-script, by the numbers of
    // the disks above.
    CheckOptions options;
    const std::vector<fs::path> disks = {"disk1", "disk2", "disk3.img"};
    if (const auto given = Attribute(example, "disks")) {
      for (const char c : *given)
        if (c >= '1' && c <= '3') options.disks.push_back(disks[static_cast<std::size_t>(c - '1')]);
    } else {
      options.disks = disks;
    }
    std::string script = example.script;
    // "notes=600x100": that many lines of that length after the header,
    // which the page leaves out.
    if (const auto notes = Attribute(example, "notes")) {
      const std::size_t count = std::stoul(*notes);
      const std::size_t length = std::stoul(notes->substr(notes->find('x') + 1));
      std::string lines;
      for (std::size_t n = 0; n < count; ++n) lines += std::string(length, 'n') + "\n";
      const std::size_t header = script.find('\n', script.find('\n') + 1) + 1;
      script.insert(header, lines);
    }
    if (example.attributes.count("whole") == 0) {
      for (const char* label : kRequiredLabels) {
        // "without=DISK:" shows what a missing or misspelt section does.
        if (!HasLine(script, label) && example.attributes.count(std::string("without=") + label) == 0)
          script += SectionOf(smallest, label);
      }
    }
    std::string bytes = script;
    if (example.attributes.count("utf8") == 0) {
      const EncodedScript encoded = EncodeScript(script);
      ASSERT_TRUE(encoded.errors.empty()) << encoded.errors.front().text;
      bytes = encoded.bytes;
    }
    std::string found;
    for (const Finding& f : CheckScript(bytes, options)) found += FormatFinding("INSTALL.CFG", f) + "\n";
    EXPECT_EQ(found, example.expected.value_or("")) << "the script as checked:\n" << script;
  }
}

}  // namespace
}  // namespace fi::check
