#pragma once
// floppy-install --list-options: what an installation would offer, read
// from INSTALL.CFG with the installer's own readers and worked out with the
// path dialog's own calls, without the screen: the product, the default
// directory, the six menus with their numbered entries, and the drives and
// paths the path dialog proposes. As text for people and as JSON for scripts;
// both in UTF-8.
#include <string>
#include <vector>

#include "script/script.hpp"

namespace fi::host {
class Dos;
}

namespace fi::unattended {

struct MenuListing {
  std::string label;  // without the colon: "GR"
  std::string title;
  std::vector<std::string> entries;
  // What a script condition writes for each entry, counted from 0 ("G0" is
  // the first graphics entry, GR = 1 as an answer); empty from the
  // eleventh entry on, which no digit names.
  std::vector<std::string> conditions;
  // 0-based: where the highlight starts, 0 on the first pass; -1 for a menu
  // without entries, which is not shown.
  int defaultEntry = -1;
};

struct PathProposal {
  char drive = 'A';
  std::string path = "\\";
  char firstDrive = 'A';  // the letters the dialog takes, from here...
  char lastDrive = 'A';   // ...to here
};

// Every text is UTF-8.
struct OptionListing {
  std::string title;
  std::string defaultDirectory;
  std::vector<MenuListing> menus;  // the six, in the order they are shown
  PathProposal source;
  PathProposal target;
};

// The menus of a script whose menus are well formed (floppy-pak
// check-script finds no error in them), with the proposals given.
OptionListing ListOptions(const script::Script& script, const PathProposal& source,
                          const PathProposal& target);

// The proposals of the path dialog's first opening: the current drive and
// directory, and the target below the first VALDORIN of drive C:, searched
// as the dialog searches (on a screen nobody sees).
PathProposal ProposedSource(host::Dos& dos);
PathProposal ProposedTarget(host::Dos& dos, const script::Script& script);

// "drive C:" for one letter, "drives C: to E:" for more.
std::string DrivesText(char first, char last);

std::string ListingText(const OptionListing& listing);
std::string ListingJson(const OptionListing& listing);

}  // namespace fi::unattended
