/*
 * Gathers what an installation would offer into an OptionListing and prints it as text or as JSON.
 * ProposedSource and ProposedTarget ask the DOS side for drives and paths, and ListOptions joins
 * these with the menus read from the script. Texts are turned from CP437 into UTF-8 while the
 * listing is filled, so the two printing functions work on UTF-8 alone. They read the listing
 * without changing it, and can be called in either order.
 */
#include "unattended/option_listing.hpp"

#include <algorithm>
#include <cstdio>

#include "console/console.hpp"
#include "console/headless_backend.hpp"
#include "dialogs/directory_search.hpp"
#include "dialogs/path_text.hpp"
#include "dos/cp437.hpp"
#include "dos/program_end.hpp"
#include "host/dos.hpp"
#include "host/drive_calls.hpp"
#include "script/condition.hpp"
#include "script/menu_section.hpp"
#include "script/run_state.hpp"
#include "ui/screen.hpp"

namespace fi::unattended {

namespace {

// The search draws its progress; here on a screen that shows nothing.
class NoShutdown final : public ui::Shutdown {
 public:
  // Shutdown must not return, so a search that ends the program through the screen really ends it
  // with this exit code.
  [[noreturn]] void End(int exitCode) override { EndProgram(exitCode); }
};

std::string Drive(char drive) { return std::string(1, drive) + ":"; }

std::string JsonString(const std::string& utf8) {
  std::string out = "\"";
  for (const char c : utf8) {
    // Where char is signed, such a byte would be negative and pass for a control character in the
    // comparison below.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      // Holds the six characters of an escape and the closing zero.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string JsonPath(const PathProposal& p) {
  std::string drives;
  // Lists the letters with both ends included: A to D gives four. A last letter before the first
  // gives an empty list.
  for (char d = p.firstDrive; d <= p.lastDrive; ++d)
    drives += std::string(drives.empty() ? "" : ", ") + "\"" + d + "\"";
  return "{\"drive\": \"" + std::string(1, p.drive) + "\", \"path\": " + JsonString(p.path) +
         ", \"drives\": [" + drives + "]}";
}

}  // namespace

std::string DrivesText(char first, char last) {
  return first == last ? "drive " + Drive(first) : "drives " + Drive(first) + " to " + Drive(last);
}

OptionListing ListOptions(const script::Script& script, const PathProposal& source,
                          const PathProposal& target) {
  OptionListing listing;
  listing.title = cp437::ToUtf8(script.productTitle);
  listing.defaultDirectory = cp437::ToUtf8(script.defaultDirName);
  for (const std::string_view label : script::kMenuLabels) {
    const script::MenuSection section = script::ReadMenuSection(script, label);
    MenuListing menu;
    // Cuts the colon off the label, which must not be empty: "GR:" becomes "GR".
    menu.label = std::string(label.substr(0, label.size() - 1));
    menu.title = cp437::ToUtf8(section.title);
    // The menu is not in the list yet, so the size is its own index: 0 for the first, 1 for the
    // next. The letters must therefore stand in the same order as the labels, and each pass must
    // add exactly one menu.
    const char letter = script::kConditionLetters[listing.menus.size()];
    for (int e = 0; e < section.EntryCount(); ++e) {
      // entryStart gives the line where an entry begins, and that line is its text. Lines that
      // follow it within the entry are not listed.
      menu.entries.push_back(cp437::ToUtf8(
          section.lines[static_cast<std::size_t>(section.entryStart[static_cast<std::size_t>(e)])]));
      // An empty string is stored from the eleventh entry on, so that conditions stays as long as
      // entries; the printing functions use one index for both.
      menu.conditions.push_back(e < 10 ? std::string(1, letter) + std::to_string(e) : std::string());
    }
    // The first pass starts every menu on its first entry.
    menu.defaultEntry = menu.entries.empty() ? -1 : 0;
    listing.menus.push_back(std::move(menu));
  }
  listing.source = source;
  listing.target = target;
  return listing;
}

PathProposal ProposedSource(host::Dos& dos) {
  PathProposal p;
  p.drive = static_cast<char>('A' + dos.CurrentDrive());
  p.path = cp437::ToUtf8(host::CurrentDir(dos, p.drive));
  p.firstDrive = 'A';
  // 0x40 is the character before 'A', so a count of 4 gives 'D'.
  p.lastDrive = static_cast<char>(0x40 + host::CountDrives(dos));
  return p;
}

PathProposal ProposedTarget(host::Dos& dos, const script::Script& script) {
  // The search needs a screen to draw on. Each of these objects is built on the ones before it, so
  // the order matters, also when they are destroyed in reverse.
  console::HeadlessBackend backend;
  console::Console console(backend);
  NoShutdown shutdown;
  ui::Screen screen(console, shutdown, true);
  PathProposal p;
  p.drive = 'C';
  std::string path = dialogs::FindParentDirectory(dos, screen, p.drive) + "\\" + script.defaultDirName;
  // Cut while still CP437, where one byte is one character. After the conversion the limit would
  // count UTF-8 bytes and could split a letter.
  path.resize(std::min(path.size(), dialogs::kPathMax));
  p.path = cp437::ToUtf8(path);
  p.firstDrive = 'C';
  p.lastDrive = static_cast<char>(0x40 + host::CountDrives(dos));
  return p;
}

std::string ListingText(const OptionListing& listing) {
  std::string text = listing.title + "\n" + "default directory: " + listing.defaultDirectory + "\n";
  std::string empty;
  for (const auto& menu : listing.menus) {
    text += "\n" + menu.label + ": " + menu.title + "\n";
    if (menu.entries.empty()) {
      text += "  (no entries: the menu is not shown and takes no answer)\n";
      empty += (empty.empty() ? "" : ", ") + menu.label;
    }
    for (std::size_t e = 0; e < menu.entries.size(); ++e) {
      const std::string number = std::to_string(e + 1);
      const std::string& condition = menu.conditions[e];
      // Fills numbers of one or two digits up to three columns: "1" gets two blanks, "10" gets
      // one. The min keeps the unsigned subtraction from wrapping when a number has more than
      // three digits.
      text += std::string(static_cast<int>(e) == menu.defaultEntry ? "  * " : "    ") + number +
              std::string(3 - std::min<std::size_t>(number.size(), 2), ' ') +
              (condition.empty() ? std::string("--") : condition) + "  " + menu.entries[e] + "\n";
    }
  }
  if (!empty.empty()) text += "\nabsent (no entries, so not shown): " + empty + "\n";
  text += "\nsource: " + Drive(listing.source.drive) + listing.source.path + "  (" +
          DrivesText(listing.source.firstDrive, listing.source.lastDrive) + ")\n";
  text += "target: " + Drive(listing.target.drive) + listing.target.path + "  (" +
          DrivesText(listing.target.firstDrive, listing.target.lastDrive) + ")\n";
  // The example answer is the first entry of the first menu, or VGA if there is none.
  text += "\n* marks what Return takes. Answer a menu by number or text, as in GR = 2 or GR = " +
          (listing.menus.empty() || listing.menus.front().entries.empty()
               ? std::string("VGA")
               : listing.menus.front().entries.front()) +
          ".\nThe script's conditions count the entries from 0, as in the second column: G1 is GR = 2.\n";
  return text;
}

std::string ListingJson(const OptionListing& listing) {
  std::string json = "{\n  \"title\": " + JsonString(listing.title) +
                     ",\n  \"defaultDirectory\": " + JsonString(listing.defaultDirectory) +
                     ",\n  \"menus\": [";
  std::string empty;
  for (std::size_t m = 0; m < listing.menus.size(); ++m) {
    const auto& menu = listing.menus[m];
    // The default is given as the answer number, counted from 1, so defaultEntry 0 is printed as
    // 1. A menu without entries has -1 and gets null.
    json += std::string(m == 0 ? "" : ",") + "\n    {\"label\": " + JsonString(menu.label) +
            ", \"title\": " + JsonString(menu.title) +
            ", \"shown\": " + (menu.entries.empty() ? "false" : "true") +
            ", \"default\": " + (menu.defaultEntry < 0 ? "null" : std::to_string(menu.defaultEntry + 1)) +
            ", \"entries\": [";
    for (std::size_t e = 0; e < menu.entries.size(); ++e) {
      const std::string& condition = menu.conditions[e];
      json += std::string(e == 0 ? "" : ", ") + "{\"number\": " + std::to_string(e + 1) +
              ", \"condition\": " + (condition.empty() ? std::string("null") : JsonString(condition)) +
              ", \"text\": " + JsonString(menu.entries[e]) + "}";
    }
    json += "]}";
    if (menu.entries.empty()) empty += std::string(empty.empty() ? "" : ", ") + JsonString(menu.label);
  }
  json += "\n  ],\n  \"absent\": [" + empty + "],\n  \"source\": " + JsonPath(listing.source) +
          ",\n  \"target\": " + JsonPath(listing.target) + "\n}\n";
  return json;
}

}  // namespace fi::unattended
