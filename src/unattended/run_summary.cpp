/*
 * Turns the outcome of a run into one English line. SummaryLine picks the opening words by exit
 * code and leaves an error to FailureReason, which matches the German box text against two tables
 * here. To that come what was written, where, and the notes on programs. Box texts arrive in code
 * page 437 and are converted to UTF-8 before they are compared, because the tables are UTF-8.
 * Nothing is kept between calls.
 */
#include "unattended/run_summary.hpp"

#include <string_view>

#include "dos/cp437.hpp"
#include "dos/program_end.hpp"

namespace fi::unattended {

namespace {

struct Translation {
  std::string_view german;  // the beginning of the box's first line, UTF-8
  std::string_view english;
};

// Every box after which the installer ends with exit code 1, by its first
// line. Those that name a file or directory keep the name.
const Translation kTranslations[] = {
    {"Kann Datei INSTALL.CFG nicht finden", "INSTALL.CFG is not in the current directory"},
    {"Fehlerhafte Installationsdatei", "the install script INSTALL.CFG is malformed"},
    {"Nicht genügend Platz auf dem Ziellaufwerk!", "the target drive is full"},
    {"Es ist ein Fehler aufgetreten", "a program the installation ran ended with an error"},
    {"Fehler in gepackter Datei!", "an archive is damaged"},
    {"Nicht genügent Speicher um Datei zu entpacken!", "too little memory to unpack a file"},
    {"Datei Fehler", "a file of an archive could not be created"},
    {"Lesefehler in gepackter Datei!", "an archive could not be read"},
    {"Kann gepackte Datei nicht öffnen!", "an archive could not be opened"},
    {"Kein Speicher für I/O Puffer!", "too little memory for the I/O buffers"},
    {"HINWEIS:", "too little memory, and going on in spite of it was declined"},
    {"Fataler Fehler bitte Rechner neu booten!", "a fatal disk error"},
    {"Kann Platte nicht beschreiben!", "a disk could not be written"},
    {"Lesefehler der Quelldiskette!", "a source disk could not be read"},
    {"Unbekannter Fehler", "an unknown disk error"},
};

// "Kann Datei X nicht lesen!" and its kin.
struct Named {
  // A box matches when its first line begins with before and ends with after; what lies between
  // replaces the % in english.
  std::string_view before, after, english;
};
const Named kNamed[] = {
    {"Kann Datei ", " nicht lesen!", "the file % could not be read"},
    {"Kann Datei ", " nicht schreiben!", "the file % could not be written"},
    {"Kann Verzeichnis ", " nicht erzeugen!", "the directory % could not be made"},
};

std::string Count(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

// Only the text up to the first '|' is matched; without a bar, find gives npos and substr takes
// the whole text. The fixed beginnings are tried first, then the patterns with a name, and last
// the box is quoted.
std::string FailureReason(const std::string& boxText) {
  const std::string text = cp437::ToUtf8(boxText);
  const std::string_view first = std::string_view(text).substr(0, text.find('|'));
  for (const auto& t : kTranslations) {
    if (first.starts_with(t.german)) return std::string(t.english);
  }
  for (const auto& n : kNamed) {
    // The size test keeps before and after from overlapping and asks for a name of at least one
    // byte. "Kann Datei NEBEL.EXE nicht lesen!" has 33 bytes: 11 before, 13 after, which leaves
    // the 9 of NEBEL.EXE.
    if (first.starts_with(n.before) && first.ends_with(n.after) &&
        first.size() > n.before.size() + n.after.size()) {
      const std::string name(first.substr(n.before.size(), first.size() - n.before.size() - n.after.size()));
      std::string english(n.english);
      // Each english text in kNamed needs its %, or find gives npos and replace throws. It is
      // searched before the name goes in, so a % in the name does no harm.
      return english.replace(english.find('%'), 1, name);
    }
  }
  // A box this table does not know: its own words, as the screen showed them.
  std::string shown = text;
  // The search goes on from the replaced place; " / " holds no bar, so the loop ends.
  for (auto bar = shown.find('|'); bar != std::string::npos; bar = shown.find('|', bar))
    shown.replace(bar, 1, " / ");
  return "\"" + shown + "\"";
}

std::string SummaryLine(const RunOutcome& o) {
  std::string line;
  switch (o.exitCode) {
    case kExitInstalled:
      line = "installed";
      break;
    case kExitCancelled:
      line = "cancelled";
      break;
    case kExitKeysExhausted:
      line = o.answered ? "stopped: the answers do not get past the screen shown last"
                        : "stopped: the key script ran out";
      break;
    case kExitCtrlBreak:
      line = "interrupted by Ctrl-Break";
      break;
    default:
      line = "failed: " + FailureReason(o.lastMessage);
      break;
  }
  // A program that was ended is what its error box was about; one that was
  // not started is said beside how the run ended.
  std::vector<std::string> notes = o.programNotes;
  // Both conditions are needed: without a note the table's general wording stays. The note taken
  // as the reason is removed from the list, so it is not told twice.
  if (o.exitCode == kExitError && !notes.empty() &&
      cp437::ToUtf8(o.lastMessage).starts_with("Es ist ein Fehler aufgetreten")) {
    line = "failed: " + notes.back();
    notes.pop_back();
  }
  std::string told;
  for (const auto& note : notes) told += "; " + note;
  // Stays empty when the installation had not begun or made no file; both endings below depend on
  // that.
  const std::string written = o.installing && o.files > 0 ? Count(o.files, "file", "files") + " (" +
                                                                Count(o.bytes, "byte", "bytes") + ")"
                                                          : std::string();
  // An installation without files reads "installed nothing in" and the folder. The start command
  // is told only here, after the notes.
  if (o.exitCode == kExitInstalled)
    return line + " " + (written.empty() ? "nothing" : written) + " in " + o.target.string() + told +
           (o.startCommand.empty() ? "" : "; play it with " + o.startCommand);
  if (written.empty()) return line + "; nothing was written" + told;
  line += "; " + written + " written in " + o.target.string();
  return line + told;
}

}  // namespace fi::unattended
