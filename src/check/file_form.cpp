/*
 * Judges the raw bytes of a script before its sections matter, and reports into a shared
 * FindingList. ReadableText settles the form: it returns bytes in code page 437 with CR LF,
 * converting only where the whole text is UTF-8 or has bare LF line ends. The two checks then work
 * on a CheckedScript: CheckHeap replays the load against the heap limit, and CheckFileText splits
 * the bytes into lines itself, because the loaded script no longer shows what was cut or skipped.
 * Mistakes of form and size go through Lead, the others are ordinary findings.
 */
#include "check/file_form.hpp"

#include <algorithm>

#include "check/script_encoding.hpp"
#include "check/shown_text.hpp"
#include "dos/cp437.hpp"
#include "dos/names.hpp"

namespace fi::check {

namespace {

constexpr char kCtrlZ = '\x1A';
using Severity = Finding::Severity;

}  // namespace

std::string ReadableText(std::string_view bytes, FindingList& findings) {
  // Without the min, a file with no Ctrl-Z would pass npos to the second substr, which throws;
  // with it the tail is simply empty.
  const std::size_t ctrlZ = std::min(bytes.find(kCtrlZ), bytes.size());
  const std::string_view text = bytes.substr(0, ctrlZ);
  const std::string_view tail = bytes.substr(ctrlZ);
  const bool utf8 = IsUtf8Text(text);
  // A single CR makes this false, so a file that mixes CR LF with bare LF is not converted here;
  // CheckFileText warns about its stray line feeds instead.
  const bool lfOnly = text.find('\r') == std::string_view::npos && text.find('\n') != std::string_view::npos;
  if (!utf8 && !lfOnly) return std::string(bytes);

  // Where it shows: the first character beyond ASCII, or the first LF.
  std::size_t line = 1;
  std::size_t column = 1;
  for (std::size_t i = 0; i < text.size();) {
    if (utf8 ? static_cast<unsigned char>(text[i]) >= 0x80 : text[i] == '\n') break;
    if (text[i] == '\n') {
      ++line;
      column = 1;
      ++i;
      continue;
    }
    cp437::NextCodePoint(text, i);
    ++column;
  }
  const std::string convert = "; floppy-pak encode-script converts it. The rest is checked as converted";
  const std::string oneLine = "takes the whole file for one line, the title, and finds no sections";
  if (utf8 && lfOnly) {
    findings.Lead(
        Finding{Severity::kError, line, column,
                "the file is UTF-8 with LF line ends, and the installer reads code page 437 with CR LF: it " +
                    oneLine + convert});
  } else if (utf8) {
    // Needs no bounds check: IsUtf8Text is true only if some byte is 80h or above.
    std::size_t at = 0;
    while (static_cast<unsigned char>(text[at]) < 0x80) ++at;
    std::size_t end = at;
    cp437::NextCodePoint(text, end);
    const std::string character(text.substr(at, end - at));
    // Quote reads the UTF-8 bytes as code page 437, which gives what the installer would show: "ä"
    // is C3h A4h and comes out as "├ñ".
    findings.Lead(Finding{Severity::kError, line, column,
                          "the file is UTF-8; the installer reads code page 437, where \"" + character +
                              "\" shows as " + Quote(character) + " and no \"°\" line ends a section" +
                              convert});
  } else {
    findings.Lead(Finding{Severity::kError, line, column,
                          "the lines end with LF alone, and DOS ends a line at CR (CR LF): the installer " +
                              oneLine + convert});
  }

  // Only LF-only text gets here, so there is no CR that this could double. The tail goes back
  // untouched, Ctrl-Z first, so CheckFileText can still report what follows it.
  if (!utf8) {
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return crlf + std::string(tail);
  }
  // Characters without a code page 437 form are reported and dropped, so later findings on such a
  // line, which count the converted bytes, have smaller columns than the UTF-8 file.
  const EncodedScript encoded = EncodeScript(text);
  for (const TextNote& e : encoded.errors) findings.Error(e.line, e.column, e.text);
  return encoded.bytes + std::string(tail);
}

// Feeds the bytes to a ScriptReader with the installer's heap size and takes a failed Finish as
// the heap running out. The reader then stands at the line that did not fit, with heapLeft as it
// was before that line.
void CheckHeap(const CheckedScript& checked, FindingList& findings) {
  script::ScriptReader reader(script::kHeapSize);
  reader.Feed(checked.bytes);
  if (reader.Finish()) return;
  const std::size_t line = reader.lineNumber();
  const std::size_t used = script::kHeapSize - reader.heapLeft();
  // Lines before kFirstScriptLine are not counted, so this is both the number of script lines that
  // fitted and the index of the one that did not.
  const std::size_t index = line - kFirstScriptLine;
  const std::size_t cost = checked.Lines()[index].size() + script::kLineNodeBytes;
  findings.Lead(Finding{
      Finding::Severity::kError, line, 1,
      "the script lines fill the installer's heap of " + std::to_string(script::kHeapSize) +
          " bytes (each line takes its length and " + std::to_string(script::kLineNodeBytes) + "): the " +
          std::to_string(index) + " lines before this one take " + std::to_string(used) +
          ", and this one's " + std::to_string(cost) + " do not fit in the " +
          std::to_string(reader.heapLeft()) + " left, so the installer ends with run-time error " +
          std::to_string(script::kHeapOverflowError) +
          " before it shows anything; shorten the script (lines outside the sections take the heap too). The "
          "rest is checked as if it fitted"});
}

void CheckFileText(const CheckedScript& checked, FindingList& findings) {
  const std::string_view bytes = checked.bytes;
  const script::Script& script = checked.script;
  const std::size_t ctrlZ = bytes.find(kCtrlZ);
  const std::string_view text = bytes.substr(0, ctrlZ);
  std::vector<std::string_view> raw;
  bool lastEnded = true;
  // A line ends at CR, and an LF right after it is swallowed, so an LF still inside a piece had no
  // CR before it. lastEnded turns false only when a last piece without CR was pushed.
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t cr = text.find('\r', pos);
    if (cr == std::string_view::npos) {
      raw.push_back(text.substr(pos));
      lastEnded = false;
      break;
    }
    raw.push_back(text.substr(pos, cr - pos));
    pos = cr + 1;
    if (pos < text.size() && text[pos] == '\n') ++pos;
  }

  if (ctrlZ != std::string_view::npos) {
    const std::string_view rest = bytes.substr(ctrlZ + 1);
    // Line ends and further Ctrl-Zs after the first one are padding and give no warning.
    if (rest.find_first_not_of("\r\n\x1A") != std::string_view::npos) {
      const std::size_t line = raw.size() + (lastEnded ? 1 : 0);
      findings.Warning(line, lastEnded ? 1 : raw.back().size() + 1,
                       "a Ctrl-Z (1Ah) ends the file here for DOS; the " + std::to_string(rest.size()) +
                           " bytes after it are never read");
    }
  }

  for (std::size_t i = 0; i < raw.size(); ++i) {
    // Only the first stray LF of a line is reported.
    if (const auto lf = raw[i].find('\n'); lf != std::string_view::npos) {
      findings.Warning(i + 1, lf + 1,
                       "a line feed without a carriage return before it does not end a line; it stays in the "
                       "line as a character");
    }
  }
  if (!raw.empty()) {
    const std::string_view title = raw[0];
    if (title.size() > script::kTitleMax) {
      findings.Warning(1, script::kTitleMax + 1,
                       "the title has " + std::to_string(title.size()) + " characters; only the first " +
                           std::to_string(script::kTitleMax) + " are read");
    }
    // A separate, later limit: this is about the title as loaded, after any cut to kTitleMax.
    if (script.productTitle.size() > script::kTitleFrameMax) {
      findings.Warning(1, script::kTitleFrameMax + 1,
                       "the title of " + std::to_string(script.productTitle.size()) +
                           " characters does not fit the main window's frame, which shows " +
                           std::to_string(script::kTitleFrameMax) + " of it after a blank; the rest is cut");
    }
    // The index comes from productTitle but is used on the raw line, which holds only while
    // productTitle is an unshifted prefix of that line.
    if (const auto c = FirstControlByte(script.productTitle)) {
      findings.Warning(1, *c + 1, "in the title, " + ShownControlText(static_cast<unsigned char>(title[*c])));
    }
  }
  if (raw.size() > 1 && raw[1].size() > script::kDirNameMax) {
    findings.Warning(2, script::kDirNameMax + 1,
                     "the directory name has " + std::to_string(raw[1].size()) +
                         " characters; only the first " + std::to_string(script::kDirNameMax) +
                         " are read, " + Quote(script.defaultDirName));
  }
  // Tests the name as loaded, after the cut, so an overlong name can bring both warnings.
  if (!dos::IsValid83(script.defaultDirName)) {
    findings.Warning(
        2, 1,
        "the directory name " + Quote(script.defaultDirName) +
            " is not a valid DOS name (8.3, no wildcards or blanks); the default target directory and "
            "the start batch file are named after it");
  }
  // Starts at the third line because the title and the directory name have limits of their own.
  // The column is that of the first character lost.
  for (std::size_t i = 2; i < raw.size(); ++i) {
    if (raw[i].size() > script::kLineMax) {
      findings.Warning(i + 1, script::kLineMax + 1,
                       "the line has " + std::to_string(raw[i].size()) + " characters; only the first " +
                           std::to_string(script::kLineMax) + " are read");
    }
  }
}

}  // namespace fi::check
