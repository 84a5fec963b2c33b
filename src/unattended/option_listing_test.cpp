/*
 * Checks the listing in both its forms, and the path proposals against real folders. Listing
 * builds one small script with fixed proposals, which the text test compares as a whole and the
 * JSON test in pieces. A third test takes a menu past its tenth entry. The last runs a HostDos
 * over a temporary folder tree and makes sure that asking for the proposals leaves the current
 * drive and directory as they were.
 */
#include "unattended/option_listing.hpp"

#include <gtest/gtest.h>

#include "dos/test_support.hpp"
#include "host/host_dos.hpp"
#include "script/test_support.hpp"

namespace fi::unattended {
namespace {

using script::testing::MakeScript;
using script::testing::Section;

// A "~" line closes an entry, so "help" belongs to VGA and must not show up in the listing. The
// quotes in EGA "16" are there for the JSON escapes, and two menus are left empty to get the lines
// for absent ones.
OptionListing Listing() {
  std::vector<std::string> lines;
  for (const auto& section : {
           Section("GR:", "Grafik wählen", {"VGA", "help", "~", "EGA \"16\"", "~"}),
           Section("SND:", "Sound", {"Kein Ton", "~"}),
           Section("KEY:", "Tastatur", {"Deutsch", "~"}),
           Section("JOY:", "Joystick", {}),
           Section("MOUSE:", "Maus", {"Maus", "~"}),
           Section("XMEM:", "Speicher", {}),
       }) {
    lines.insert(lines.end(), section.begin(), section.end());
  }
  const PathProposal source{'A', "\\DISK1", 'A', 'D'};
  const PathProposal target{'C', "\\VALDORIN\\SPIEL", 'C', 'D'};
  return ListOptions(MakeScript(lines, "Die Nebelinsel, Teil 1", "SPIEL"), source, target);
}

TEST(OptionListingTest, TextForPeople) {
  EXPECT_EQ(ListingText(Listing()),
            "Die Nebelinsel, Teil 1\n"
            "default directory: SPIEL\n"
            "\nGR: Grafik wählen\n  * 1  G0  VGA\n    2  G1  EGA \"16\"\n"
            "\nSND: Sound\n  * 1  S0  Kein Ton\n"
            "\nKEY: Tastatur\n  * 1  K0  Deutsch\n"
            "\nJOY: Joystick\n  (no entries: the menu is not shown and takes no answer)\n"
            "\nMOUSE: Maus\n  * 1  M0  Maus\n"
            "\nXMEM: Speicher\n  (no entries: the menu is not shown and takes no answer)\n"
            "\nabsent (no entries, so not shown): JOY, XMEM\n"
            "\nsource: A:\\DISK1  (drives A: to D:)\n"
            "target: C:\\VALDORIN\\SPIEL  (drives C: to D:)\n"
            "\n* marks what Return takes. Answer a menu by number or text, as in GR = 2 or GR = VGA.\n"
            "The script's conditions count the entries from 0, as in the second column: G1 is GR = 2.\n");
}

TEST(OptionListingTest, JsonForScripts) {
  const std::string json = ListingJson(Listing());
  EXPECT_EQ(json.substr(0, json.find("\"menus\"")),
            "{\n  \"title\": \"Die Nebelinsel, Teil 1\",\n  \"defaultDirectory\": \"SPIEL\",\n  ");
  // Covers a whole menu object, so the order of its fields and the blanks between them are fixed
  // as well.
  EXPECT_NE(
      json.find(
          "{\"label\": \"GR\", \"title\": \"Grafik wählen\", \"shown\": true, \"default\": 1, \"entries\": "
          "[{\"number\": 1, \"condition\": \"G0\", \"text\": \"VGA\"}, {\"number\": 2, \"condition\": "
          "\"G1\", "
          "\"text\": \"EGA \\\"16\\\"\"}]}"),
      std::string::npos);
  EXPECT_NE(json.find("{\"label\": \"JOY\", \"title\": \"Joystick\", \"shown\": false, \"default\": null, "
                      "\"entries\": []}"),
            std::string::npos);
  EXPECT_NE(json.find("\"absent\": [\"JOY\", \"XMEM\"]"), std::string::npos);
  EXPECT_NE(
      json.find("\"target\": {\"drive\": \"C\", \"path\": \"\\\\VALDORIN\\\\SPIEL\", \"drives\": [\"C\", "
                "\"D\"]}"),
      std::string::npos);
}

// Conditions have one digit per entry: the eleventh entry and those after
// it have none, in either form.
TEST(OptionListingTest, EntriesNoConditionNames) {
  std::vector<std::string> body;
  // Adds two lines for each entry, its text and the closing "~", which makes eleven entries.
  for (int e = 1; e <= 11; ++e) body.insert(body.end(), {"E" + std::to_string(e), "~"});
  const auto listing = ListOptions(MakeScript(Section("SND:", "Sound", body), "T", "T"), {}, {});
  const std::string text = ListingText(listing);
  // E10 is the last with a digit, S9, because conditions count from 0; E11 shows "--". Neither
  // line has the star, and the one blank after the number keeps the columns in line.
  EXPECT_NE(text.find("    10 S9  E10\n    11 --  E11\n"), std::string::npos) << text;
  EXPECT_NE(ListingJson(listing).find("{\"number\": 11, \"condition\": null, \"text\": \"E11\"}"),
            std::string::npos);
}

TEST(OptionListingTest, ProposalsAreThePathDialogs) {
  namespace fs = std::filesystem;
  const auto root = dos::testing::MakeTempFolder("listing");
  fs::create_directories(root / "A" / "DISK1");
  // VALDORIN lies one level down, so the target is found only if the search goes below the root.
  fs::create_directories(root / "C" / "SPIELE" / "VALDORIN");
  fs::create_directories(root / "D");
  host::HostDosConfig config;
  // The letters become drive numbers from 0: A is 0, C is 2 and D is 3. B: is left out on purpose
  // for the check of lastDrive.
  for (const char* d : {"A", "C", "D"}) config.drives.Add(static_cast<std::uint8_t>(d[0] - 'A'), root / d);
  config.currentDirectories[0] = {"DISK1"};
  host::HostDos dos(std::move(config));
  const auto source = ProposedSource(dos);
  EXPECT_EQ(source.drive, 'A');
  EXPECT_EQ(source.path, "\\DISK1");
  // Three drives exist, yet the last letter is D: the count reaches up to the highest drive and
  // includes the gap at B:.
  EXPECT_EQ(source.lastDrive, 'D');
  const auto target = ProposedTarget(dos, MakeScript({}, "T", "NEBEL"));
  // The parent that was found, with the script's default directory added below it.
  EXPECT_EQ(target.path, "\\SPIELE\\VALDORIN\\NEBEL");
  EXPECT_EQ(target.firstDrive, 'C');
  // Looking changed nothing: A: is current, in its directory.
  EXPECT_EQ(dos.CurrentDrive(), 0);
  // This call counts drives from 1, so 1 is A:, while CurrentDrive above gives 0 for the same
  // drive.
  EXPECT_EQ(dos.CurrentDirectory(1).value, "DISK1");
  // Reached even when a check above fails, since EXPECT lets the test go on.
  fs::remove_all(root);
}

}  // namespace
}  // namespace fi::unattended
