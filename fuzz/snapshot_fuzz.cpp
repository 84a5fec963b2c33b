// Snapshot files over arbitrary text: the reader never crashes and what it
// accepts is whole; a screen made from the input, written as a snapshot,
// reads back cell for cell; and an accepted snapshot written out again reads
// back the same.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/snapshot.hpp"
#include "dos/cp437.hpp"
#include "input_bytes.hpp"

namespace {

using fi::console::Cursor;
using fi::console::kColumns;
using fi::console::kRows;
using fi::console::Page;
using fi::console::Snapshot;
using fi::fuzz::Require;

bool Same(const Snapshot& a, const Snapshot& b) {
  return a.number == b.number && a.label == b.label && a.glyphs == b.glyphs && a.attributes == b.attributes &&
         a.cursor.column == b.cursor.column && a.cursor.row == b.cursor.row;
}

void CheckWhole(const Snapshot& snap) {
  for (int row = 0; row < kRows; ++row) {
    Require(snap.glyphs[static_cast<std::size_t>(row)].size() == static_cast<std::size_t>(kColumns));
  }
  Require(snap.label.find('\n') == std::string::npos);
}

// A snapshot read from a file holds glyphs; only one whose glyphs all come
// from the code page can be turned back into a screen.
bool ToPage(const Snapshot& snap, Page& page) {
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kColumns; ++col) {
      const char32_t glyph = snap.glyphs[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
      const auto* found = std::find(fi::cp437::kGlyphs.begin(), fi::cp437::kGlyphs.end(), glyph);
      if (found == fi::cp437::kGlyphs.end()) return false;
      const auto ch = static_cast<std::uint8_t>(found - fi::cp437::kGlyphs.begin());
      page[static_cast<std::size_t>(row * kColumns + col)] =
          fi::console::MakeCell(ch, snap.Attribute(col, row));
    }
  }
  return true;
}

void RoundTrip(const Page& page, Cursor cursor, int number, const std::string& label) {
  const auto parsed = fi::console::ParseSnapshots(fi::console::RenderSnapshot(page, cursor, number, label));
  Require(parsed.ok() && parsed.snapshots.size() == 1);
  const Snapshot& snap = parsed.snapshots[0];
  Require(snap.number == number && snap.label == label);
  Require(snap.cursor.column == cursor.column && snap.cursor.row == cursor.row);
  for (int row = 0; row < kRows; ++row) {
    const std::string text = snap.Cp437Text(row);
    Require(text.size() == static_cast<std::size_t>(kColumns));
    for (int col = 0; col < kColumns; ++col) {
      const fi::console::Cell cell = page[static_cast<std::size_t>(row * kColumns + col)];
      const std::uint8_t ch = fi::console::CellChar(cell);
      // 00h is shown as a blank and comes back as one.
      Require(static_cast<std::uint8_t>(text[static_cast<std::size_t>(col)]) == (ch == 0 ? ' ' : ch));
      Require(snap.Attribute(col, row) == fi::console::CellAttr(cell));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = fi::console::ParseSnapshots(text);
  if (parsed.ok()) {
    for (const auto& snap : parsed.snapshots) {
      CheckWhole(snap);
      Page page{};
      if (!ToPage(snap, page)) continue;
      const auto again = fi::console::ParseSnapshots(
          fi::console::RenderSnapshot(page, snap.cursor, snap.number, snap.label));
      Require(again.ok() && again.snapshots.size() == 1 && Same(again.snapshots[0], snap));
    }
  } else {
    Require(parsed.error.rfind("line ", 0) == 0);
  }

  // A screen from the input: its bytes in turn as characters and
  // attributes, repeated as needed, a cursor, a number and a label.
  if (size == 0) return 0;
  fi::fuzz::InputBytes in(data, size);
  const Cursor cursor{in.Int16(), in.Int16()};
  const int number = in.Int16();
  std::string label(in.Rest().substr(0, 40));
  label = label.substr(0, label.find('\n'));
  Page page{};
  for (std::size_t i = 0; i < page.size(); ++i) {
    page[i] = fi::console::MakeCell(data[(2 * i) % size], data[(2 * i + 1) % size]);
  }
  RoundTrip(page, cursor, number, label);
  return 0;
}
