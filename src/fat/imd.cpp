/*
 * Parses an ImageDisk file in a single forward pass and hands the tracks it finds to LayOutTracks,
 * which makes the disk. A bounds-checked cursor supplies the bytes, and each read that comes up
 * short ends the parse with a damaged-image error naming the track. Since the format stores no
 * offsets, every field has to be consumed in file order, even where its contents are not used, or
 * the next one is read from the wrong place.
 */
#include "fat/imd.hpp"

#include <algorithm>
#include <vector>

namespace fi::fat {

namespace {

constexpr std::uint8_t kCommentEnd = 0x1A;
constexpr std::uint8_t kHasCylinderMap = 0x80;
constexpr std::uint8_t kHasHeadMap = 0x40;
constexpr std::uint8_t kSizeTable = 0xFF;
constexpr std::uint8_t kLastRecordType = 0x08;

// Keeps at_ at or below the input's size. Take moves it only on success, but SkipTo does not
// check, so its caller must pass a position inside the input or exactly at its end.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> in) : in_(in) {}
  [[nodiscard]] bool done() const { return at_ >= in_.size(); }
  bool Take(std::size_t n, std::span<const std::uint8_t>& out) {
    // Subtracting rather than adding n to at_ cannot wrap, as long as at_ is within the input.
    if (in_.size() - at_ < n) return false;
    out = in_.subspan(at_, n);
    at_ += n;
    return true;
  }
  bool Byte(std::uint8_t& b) {
    std::span<const std::uint8_t> one;
    if (!Take(1, one)) return false;
    b = one[0];
    return true;
  }
  void SkipTo(std::size_t at) { at_ = at; }
  [[nodiscard]] std::size_t at() const { return at_; }

 private:
  std::span<const std::uint8_t> in_;
  std::size_t at_ = 0;
};

LaidOut Damaged(const std::string& why) {
  LaidOut out;
  out.error = "a damaged ImageDisk image: " + why;
  return out;
}

}  // namespace

bool LooksLikeImd(std::span<const std::uint8_t> first) {
  return first.size() >= 4 && first[0] == 'I' && first[1] == 'M' && first[2] == 'D' && first[3] == ' ';
}

LaidOut ReadImd(std::span<const std::uint8_t> file) {
  if (!LooksLikeImd(file)) return Damaged("no \"IMD\" header");
  const auto end = std::find(file.begin(), file.end(), kCommentEnd);
  if (end == file.end()) return Damaged("the comment has no end (1Ah)");
  Reader in(file);
  // If 1Ah is the file's last byte, this lands exactly on the end and the loop below runs zero
  // times.
  in.SkipTo(static_cast<std::size_t>(end - file.begin()) + 1);
  std::vector<RecordedTrack> tracks;
  while (!in.done()) {
    const std::string where = "track " + std::to_string(tracks.size());
    std::span<const std::uint8_t> head;
    if (!in.Take(5, head)) return Damaged(where + " is cut off");
    const std::uint8_t mode = head[0];
    const std::uint8_t count = head[3];
    const std::uint8_t sizeCode = head[4];
    if (mode > 5) return Damaged(where + " has mode " + std::to_string(mode));
    if ((head[2] & 0x3F) > 1) return Damaged(where + " is on head " + std::to_string(head[2] & 0x3F));
    if (sizeCode > 6 && sizeCode != kSizeTable)
      return Damaged(where + " has size code " + std::to_string(sizeCode));
    RecordedTrack track;
    track.cylinder = head[1];
    track.head = head[2] & 0x3F;
    std::span<const std::uint8_t> numbers;
    std::span<const std::uint8_t> unused;
    if (!in.Take(count, numbers)) return Damaged(where + " is cut off in its sector map");
    // The optional maps are read only to move past them: first cylinders, then heads, one byte per
    // sector each.
    if ((head[2] & kHasCylinderMap) != 0 && !in.Take(count, unused)) return Damaged(where + " is cut off");
    if ((head[2] & kHasHeadMap) != 0 && !in.Take(count, unused)) return Damaged(where + " is cut off");
    // Size code 2 gives 128 << 2 = 512 bytes and code 6 gives 8192. For FFh the mask keeps the
    // shift at 7, and the table then overwrites every entry.
    std::vector<std::uint32_t> sizes(count, 128U << (sizeCode & 7));
    if (sizeCode == kSizeTable) {
      std::span<const std::uint8_t> table;
      if (!in.Take(std::size_t{count} * 2, table)) return Damaged(where + " is cut off in its size table");
      for (std::size_t i = 0; i < count; ++i) {
        // Low byte first: 00h 02h is 512.
        sizes[i] = static_cast<std::uint32_t>(table[2 * i] | (table[2 * i + 1] << 8));
        if (sizes[i] == 0 || sizes[i] > 8192)
          return Damaged(where + " has a sector of " + std::to_string(sizes[i]) + " bytes");
      }
    }
    for (std::size_t i = 0; i < count; ++i) {
      RecordedSector sector;
      sector.number = numbers[i];
      std::uint8_t type = 0;
      if (!in.Byte(type)) return Damaged(where + " is cut off in its sectors");
      if (type > kLastRecordType)
        return Damaged(where + " has a sector record of type " + std::to_string(type));
      // Type 0 has no bytes after it, so nothing more may be read for this sector.
      if (type == 0) {
        sector.unreadable = true;
      } else {
        // 1 plain, 2 one fill byte; 3/4 the same with a deleted-data mark;
        // 5/6 with a data error; 7/8 both.
        const bool filled = (type % 2) == 0;
        // Data read with an error is still kept beside the flag. A deleted-data mark is not passed
        // on: types 3 and 4 come out like 1 and 2.
        sector.unreadable = type >= 5;
        if (filled) {
          std::uint8_t fill = 0;
          if (!in.Byte(fill)) return Damaged(where + " is cut off in its sectors");
          sector.data.assign(sizes[i], fill);
        } else {
          std::span<const std::uint8_t> data;
          if (!in.Take(sizes[i], data)) return Damaged(where + " is cut off in its sectors");
          sector.data.assign(data.begin(), data.end());
        }
      }
      track.sectors.push_back(std::move(sector));
    }
    tracks.push_back(std::move(track));
    // Bounds the work a long file can cause; 512 tracks still pass.
    if (tracks.size() > 512) return Damaged("more tracks than any floppy has");
  }
  auto laid = LayOutTracks(tracks);
  if (!laid.image) laid.error = "an ImageDisk image with " + laid.error;
  return laid;
}

}  // namespace fi::fat
