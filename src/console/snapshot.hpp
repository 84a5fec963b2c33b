#pragma once
// Snapshots of the screen, the record a test reads instead of a terminal.
//
//   === snapshot N: key | exit CODE | keys exhausted
//   25 rows of 80 glyphs, code page 437 as UTF-8, 00h as a blank
//   --- attributes
//   25 rows of 80 attribute bytes, two upper-case hex digits each
//   --- cursor COLUMN ROW            (0-based)
#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"

namespace fi::console {

inline constexpr std::string_view kSnapshotKey = "key";
inline constexpr std::string_view kSnapshotKeysExhausted = "keys exhausted";
// "exit CODE"; a run that used up its key script is labelled "keys exhausted".
std::string ExitSnapshotLabel(int exitCode);

std::string RenderSnapshot(const Page& page, Cursor cursor, int number, std::string_view label);

struct Snapshot {
  int number = 0;
  std::string label;
  std::array<std::u32string, kRows> glyphs;  // 80 code points per row
  std::array<std::array<std::uint8_t, kColumns>, kRows> attributes{};
  Cursor cursor;

  // Row r as UTF-8, all 80 glyphs, trailing blanks included.
  [[nodiscard]] std::string Text(int row) const;
  // Row r back in code page 437 (a 00h cell reads as a blank).
  [[nodiscard]] std::string Cp437Text(int row) const;
  [[nodiscard]] std::uint8_t Attribute(int column, int row) const {
    return attributes[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
  }
  // The exit code of an "exit CODE" snapshot.
  [[nodiscard]] std::optional<int> ExitCode() const;
};

struct SnapshotParse {
  std::vector<Snapshot> snapshots;
  std::string error;  // empty when the whole text was read; else names the line
  [[nodiscard]] bool ok() const { return error.empty(); }
};

SnapshotParse ParseSnapshots(std::string_view text);
SnapshotParse ReadSnapshotFile(const std::string& path);

// The --snapshots file: numbered snapshots appended and flushed one by one,
// so a run that dies still leaves everything up to its last key.
class SnapshotFile {
 public:
  bool Open(const std::string& path);
  [[nodiscard]] bool IsOpen() const { return out_.is_open(); }
  void Write(const Page& page, Cursor cursor, std::string_view label);

 private:
  std::ofstream out_;
  int count_ = 0;
};

}  // namespace fi::console
