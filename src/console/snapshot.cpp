/*
 * Turns an 80 by 25 screen page into a text record and reads such records back for tests.
 * RenderSnapshot writes one record, and SnapshotFile numbers the records and flushes them to disk
 * as a run goes on. ParseSnapshots goes the other way: a LineReader hands out lines, ReadOne
 * consumes one record from it, and the loop stops at the first problem. Writer and parser share
 * one strict layout, so a change to either must be made in both.
 */
#include "console/snapshot.hpp"

#include <charconv>
#include <sstream>

#include "dos/cp437.hpp"
#include "dos/program_end.hpp"

namespace fi::console {

std::string ExitSnapshotLabel(int exitCode) {
  if (exitCode == kExitKeysExhausted) return std::string(kSnapshotKeysExhausted);
  return "exit " + std::to_string(exitCode);
}

// Each record is 53 lines: the header, 25 glyph rows, the attribute marker, 25 attribute rows and
// the cursor line.
std::string RenderSnapshot(const Page& page, Cursor cursor, int number, std::string_view label) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "=== snapshot " + std::to_string(number) + ": " + std::string(label) + "\n";
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kColumns; ++col) {
      out += cp437::EncodeUtf8(cp437::kGlyphs[CellChar(page[CellIndex(col, row)])]);
    }
    out += '\n';
  }
  out += "--- attributes\n";
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kColumns; ++col) {
      const std::uint8_t a = CellAttr(page[CellIndex(col, row)]);
      // High half first, the order ReadOne expects: attribute 9Eh becomes "9E", so a row takes 160
      // digits.
      out += kHex[a >> 4];
      out += kHex[a & 0x0F];
    }
    out += '\n';
  }
  out += "--- cursor " + std::to_string(cursor.column) + " " + std::to_string(cursor.row) + "\n";
  return out;
}

std::string Snapshot::Text(int row) const {
  std::string out;
  for (char32_t cp : glyphs[static_cast<std::size_t>(row)]) out += cp437::EncodeUtf8(cp);
  return out;
}

namespace {

// The screen shows the control codes as glyphs (18h as an arrow), so the way
// back goes through the whole glyph table, not only the upper half.
char GlyphByte(char32_t cp) {
  // Printable ASCII maps to itself. This also decides that a blank comes back as 20h, whichever
  // cell value it was drawn from.
  if (cp >= 0x20 && cp < 0x7F) return static_cast<char>(cp);
  for (int b = 1; b < 256; ++b) {
    if (cp437::kGlyphs[static_cast<std::size_t>(b)] == cp) return static_cast<char>(b);
  }
  return '?';
}

}  // namespace

std::string Snapshot::Cp437Text(int row) const {
  std::string out;
  for (char32_t cp : glyphs[static_cast<std::size_t>(row)]) out += GlyphByte(cp);
  return out;
}

// The number must fill the rest of the label: "exit 255" gives 255, while "exit " and "exit 3x"
// give nothing, as does "keys exhausted".
std::optional<int> Snapshot::ExitCode() const {
  if (label.rfind("exit ", 0) != 0) return std::nullopt;
  int code = 0;
  const char* first = label.data() + 5;
  const char* last = label.data() + label.size();
  auto [end, ec] = std::from_chars(first, last, code);
  if (ec != std::errc() || end != last) return std::nullopt;
  return code;
}

namespace {

// Succeeds only if the number takes up the whole of s; empty text, trailing characters and values
// too large for int fail.
bool ParseInt(std::string_view s, int& value) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return ec == std::errc() && end == s.data() + s.size();
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Hands out lines as views into the text, which must outlive them. A final newline does not yield
// an extra empty line, and number() stays at the last line returned when Next fails, so an error
// in a cut-off text names the last line there is.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}
  bool Next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    const std::size_t end = text_.find('\n', pos_);
    const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
    line = text_.substr(pos_, stop - pos_);
    pos_ = stop + 1;
    ++number_;
    return true;
  }
  [[nodiscard]] int number() const { return number_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  int number_ = 0;
};

// Returns an empty string on success, otherwise the problem. It appends to the glyph rows, so snap
// must be fresh; after a failure it is partly filled. On success the reader stands just before the
// next header.
std::string ReadOne(LineReader& in, std::string_view header, Snapshot& snap) {
  constexpr std::string_view kHead = "=== snapshot ";
  if (header.rfind(kHead, 0) != 0) return "expected \"=== snapshot N: LABEL\"";
  const std::string_view rest = header.substr(kHead.size());
  // The first ": " ends the number, so a label may itself contain one.
  const std::size_t colon = rest.find(": ");
  if (colon == std::string_view::npos || !ParseInt(rest.substr(0, colon), snap.number)) {
    return "bad snapshot header";
  }
  snap.label = std::string(rest.substr(colon + 2));
  std::string_view line;
  for (int row = 0; row < kRows; ++row) {
    if (!in.Next(line)) return "the snapshot ends inside its screen rows";
    auto& glyphs = snap.glyphs[static_cast<std::size_t>(row)];
    std::size_t i = 0;
    while (i < line.size()) {
      const char32_t cp = cp437::NextCodePoint(line, i);
      if (cp == cp437::kNotUtf8) return "malformed UTF-8 in a screen row";
      glyphs += cp;
    }
    // Counts code points, not bytes: a frame glyph such as ╔ takes three bytes in UTF-8 but one
    // column.
    if (glyphs.size() != kColumns) return "a screen row does not hold 80 characters";
  }
  if (!in.Next(line) || line != "--- attributes") return "expected \"--- attributes\"";
  for (int row = 0; row < kRows; ++row) {
    if (!in.Next(line)) return "the snapshot ends inside its attribute rows";
    if (line.size() != 2 * kColumns) return "an attribute row does not hold 160 hex digits";
    for (int col = 0; col < kColumns; ++col) {
      const int hi = HexDigit(line[2 * static_cast<std::size_t>(col)]);
      const int lo = HexDigit(line[2 * static_cast<std::size_t>(col) + 1]);
      if (hi < 0 || lo < 0) return "an attribute is not two upper-case hex digits";
      snap.attributes[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] =
          static_cast<std::uint8_t>(hi * 16 + lo);
    }
  }
  constexpr std::string_view kCursor = "--- cursor ";
  if (!in.Next(line) || line.rfind(kCursor, 0) != 0) return "expected \"--- cursor COLUMN ROW\"";
  const std::string_view pos = line.substr(kCursor.size());
  const std::size_t blank = pos.find(' ');
  if (blank == std::string_view::npos || !ParseInt(pos.substr(0, blank), snap.cursor.column) ||
      !ParseInt(pos.substr(blank + 1), snap.cursor.row)) {
    return "bad cursor line";
  }
  return {};
}

}  // namespace

SnapshotParse ParseSnapshots(std::string_view text) {
  SnapshotParse result;
  LineReader in(text);
  std::string_view header;
  while (in.Next(header)) {
    // Kept before ReadOne moves the reader on, so that the error can name both the failing line
    // and the start of its record.
    const int headerLine = in.number();
    Snapshot snap;
    std::string problem = ReadOne(in, header, snap);
    if (!problem.empty()) {
      // Records read before the damaged one stay in the result next to the error.
      result.error = "line " + std::to_string(in.number()) + " (snapshot from line " +
                     std::to_string(headerLine) + "): " + problem;
      return result;
    }
    result.snapshots.push_back(std::move(snap));
  }
  return result;
}

SnapshotParse ReadSnapshotFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    SnapshotParse result;
    result.error = "cannot open " + path;
    return result;
  }
  // An empty file gives no snapshots and no error.
  std::ostringstream text;
  text << in.rdbuf();
  return ParseSnapshots(text.str());
}

bool SnapshotFile::Open(const std::string& path) {
  out_.open(path, std::ios::binary | std::ios::trunc);
  return out_.is_open();
}

void SnapshotFile::Write(const Page& page, Cursor cursor, std::string_view label) {
  // Without an open file this does nothing and uses up no number.
  if (!out_.is_open()) return;
  out_ << RenderSnapshot(page, cursor, ++count_, label);
  out_.flush();
}

}  // namespace fi::console
