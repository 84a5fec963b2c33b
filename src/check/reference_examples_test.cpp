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
    disk_ = dos::testing::MakeTempFolder("reference_examples");
    // The disk the reference describes for its examples.
    Write("SPIEL.EXE", ToBytes("MZ Spiel"));
    Write("LIESMICH.TXT", ToBytes("Lies mich"));
    Write("DATEN.PAK", unpack::testing::Scrambled(unpack::testing::BuildZip(
                           {Stored("SPIEL.DAT", ToBytes("Daten")), Stored("INTRO.PIC", ToBytes("Bild"))})));
    Write("BILDER.PAK", unpack::testing::Scrambled(
                            unpack::testing::BuildZip({Stored("BILDER/TITEL.PIC", ToBytes("Titel"))})));
    Write("ALT.PAK",
          unpack::testing::Scrambled(unpack::testing::BuildZip({Stored("GRAFIK\\ALT.PIC", ToBytes("Alt"))})));
  }
  void TearDown() override { fs::remove_all(disk_); }

  void Write(const std::string& name, const Bytes& bytes) const {
    std::ofstream(disk_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  fs::path disk_;
};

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

  CheckOptions options;
  options.disks = {disk_};
  for (const Example& example : examples) {
    SCOPED_TRACE("docs/install-cfg.md:" + std::to_string(example.line));
    std::string script = example.script;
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
