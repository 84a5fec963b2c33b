/*
 * Reads a Teledisk image by walking its bytes once from front to back and handing the tracks it
 * collects to LayOutTracks. If the body is packed it is unpacked whole beforehand, so the walk is
 * the same for both kinds. Each part is taken through one reader whose position moves on only when
 * enough bytes are left. Damage to the structure ends the read with an error text, while a sector
 * whose data fails its CRC is kept and marked unreadable.
 */
#include "fat/td0.hpp"

#include <vector>

#include "fat/lzhuf.hpp"

namespace fi::fat {

namespace {

constexpr std::size_t kHeaderBytes = 12;
constexpr std::uint8_t kHasComment = 0x80;
constexpr std::uint8_t kLastTrack = 0xFF;
// Sector flags.
constexpr std::uint8_t kReadWithCrcError = 0x02;
constexpr std::uint8_t kSkippedAsUnallocated = 0x10;
constexpr std::uint8_t kNoData = 0x20;
// Teledisk wrote the sectors that DOS had not allocated as this, without
// reading them.
constexpr std::uint8_t kUnallocatedFill = 0xF6;
// What the packed part of a floppy's image may come to: the sectors and
// their headers, with room to spare.
constexpr std::size_t kMaxUnpacked = 8U << 20;
// Teledisk's own version numbers are tens: 21 is 2.1. Before 2.0 its
// packing was another one (LZW).
constexpr std::uint8_t kFirstLzhufVersion = 20;

// Hands out views into the input, not copies, so the bytes behind it must outlive every part
// taken.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> in) : in_(in) {}
  bool Take(std::size_t n, std::span<const std::uint8_t>& out) {
    // The position never passes the end, so the subtraction cannot wrap. A failed take changes
    // neither the position nor the caller's span.
    if (in_.size() - at_ < n) return false;
    out = in_.subspan(at_, n);
    at_ += n;
    return true;
  }

 private:
  std::span<const std::uint8_t> in_;
  std::size_t at_ = 0;
};

LaidOut Damaged(const std::string& why) {
  LaidOut out;
  out.error = "a damaged Teledisk image: " + why;
  return out;
}

// A sector's data as the encoding gives it; false when it does not come
// out at the sector's size.
bool DecodeSector(std::uint8_t encoding, std::span<const std::uint8_t> block, std::size_t size,
                  std::vector<std::uint8_t>& out) {
  // The caller passes the same buffer for one sector after another, so what the last one left must
  // go first.
  out.clear();
  std::size_t at = 0;
  switch (encoding) {
    case 0:
      out.assign(block.begin(), block.end());
      break;
    case 1:  // count, then a two-byte pattern repeated count times
      while (out.size() < size) {
        // The bytes 00 01 F6 F6 mean count 256 and so fill a 512-byte sector. A count of 0 adds
        // nothing but still uses up four bytes, so the loop ends when the block does.
        if (block.size() - at < 4) return false;
        const std::size_t count = Le16(block, at);
        // A count that is too large may run one pair past the size, which makes the comparison at
        // the end fail. For 512 bytes, a count of 300 stops at 514.
        for (std::size_t i = 0; i < count && out.size() < size + 2; ++i) {
          out.push_back(block[at + 2]);
          out.push_back(block[at + 3]);
        }
        at += 4;
      }
      break;
    case 2:  // 0, n, n bytes; or l, r: a block of 2l bytes repeated r times
      while (out.size() < size) {
        // Each round uses up at least these two bytes, so entries that add no output cannot keep
        // the loop going for ever.
        if (block.size() - at < 2) return false;
        const std::uint8_t kind = block[at];
        const std::uint8_t n = block[at + 1];
        at += 2;
        if (kind == 0) {
          if (block.size() - at < n) return false;
          out.insert(out.end(), block.begin() + static_cast<std::ptrdiff_t>(at),
                     block.begin() + static_cast<std::ptrdiff_t>(at + n));
          at += n;
        } else {
          // The bytes 01 03 AA BB give a length of 2 and the pair AA BB three times, six bytes in
          // all.
          const std::size_t length = std::size_t{kind} * 2;
          if (block.size() - at < length) return false;
          for (std::size_t r = 0; r < n && out.size() < size; ++r)
            out.insert(out.end(), block.begin() + static_cast<std::ptrdiff_t>(at),
                       block.begin() + static_cast<std::ptrdiff_t>(at + length));
          at += length;
        }
      }
      break;
    default:
      return false;
  }
  // The raw encoding copies its block without looking at the size, so this is where a short or
  // long one is turned down.
  return out.size() == size;
}

}  // namespace

bool LooksLikeTd0(std::span<const std::uint8_t> first) {
  // Two letters alone could begin many files, so the header's CRC over its first 10 bytes must
  // match as well. The length test comes first because the rest reads up to byte 11.
  return first.size() >= kHeaderBytes &&
         ((first[0] == 'T' && first[1] == 'D') || (first[0] == 't' && first[1] == 'd')) &&
         Crc16A097(first.first(10)) == Le16(first, 10);
}

LaidOut ReadTd0(std::span<const std::uint8_t> file) {
  if (file.size() < kHeaderBytes ||
      !((file[0] == 'T' && file[1] == 'D') || (file[0] == 't' && file[1] == 'd')))
    return Damaged("no \"TD\" header");
  if (Crc16A097(file.first(10)) != Le16(file, 10)) return Damaged("the CRC of its header does not match");
  const bool packed = file[0] == 't';
  // Checked before unpacking, since LzhufDecode would be given data in another coding. A version
  // byte of 15 is shown as 1.5.
  if (packed && file[4] < kFirstLzhufVersion) {
    LaidOut out;
    out.error = "a Teledisk image packed by Teledisk " + std::to_string(file[4] / 10) + "." +
                std::to_string(file[4] % 10) +
                ", whose packing is not read: unpack it with that version (no \"advanced compression\") or "
                "convert it to a raw image (.img) or to ImageDisk (.IMD)";
    return out;
  }
  std::vector<std::uint8_t> unpacked;
  std::span<const std::uint8_t> body = file.subspan(kHeaderBytes);
  if (packed) {
    auto decoded = LzhufDecode(body, kMaxUnpacked);
    if (decoded.status != LzhufStatus::kOk) return Damaged("it unpacks to more than any floppy holds");
    unpacked = std::move(decoded.bytes);
    // From here on the parts point into the unpacked bytes, which therefore live until the
    // function returns.
    body = unpacked;
  }
  Reader in(body);
  std::span<const std::uint8_t> part;
  if ((file[7] & kHasComment) != 0) {
    if (!in.Take(10, part)) return Damaged("its comment is cut off");
    const std::uint16_t crc = Le16(part, 0);
    std::span<const std::uint8_t> text;
    if (!in.Take(Le16(part, 2), text)) return Damaged("its comment is cut off");
    // The CRC covers the eight header bytes after the CRC field and then the text. The result of
    // the first run is the starting value of the second, as if both were one piece.
    if (Crc16A097(text, Crc16A097(part.subspan(2))) != crc)
      return Damaged("the CRC of its comment does not match");
  }
  std::vector<RecordedTrack> tracks;
  std::vector<std::uint8_t> data;
  for (;;) {
    // Error texts number tracks by their order in the file, from 0, not by cylinder and head.
    const std::string where = "track " + std::to_string(tracks.size());
    // The end mark stands where a track's sector count would be, so this byte is taken alone and
    // the other three of the header only when a track follows.
    if (!in.Take(1, part)) return Damaged(where + " is cut off (no end mark)");
    const std::uint8_t count = part[0];
    if (count == kLastTrack) break;
    std::span<const std::uint8_t> rest;
    if (!in.Take(3, rest)) return Damaged(where + " is cut off");
    const std::uint8_t header[3] = {count, rest[0], rest[1]};
    if ((Crc16A097(header) & 0xFF) != rest[2])
      return Damaged("the CRC of the header of " + where + " does not match");
    RecordedTrack track;
    track.cylinder = rest[0];
    track.head = rest[1] & 1;
    for (std::size_t i = 0; i < count; ++i) {
      std::span<const std::uint8_t> sh;
      if (!in.Take(6, sh)) return Damaged(where + " is cut off in its sectors");
      RecordedSector sector;
      sector.number = sh[2];
      const std::uint8_t flags = sh[4];
      // Size code 2 gives 128 << 2 = 512 bytes, and 6, the largest let through, gives 8192. The
      // mask keeps the shift in range for a code that the next line then refuses.
      const std::size_t size = std::size_t{128} << (sh[3] & 7);
      if (sh[3] > 6) return Damaged(where + " has a sector of size code " + std::to_string(sh[3]));
      if ((flags & (kSkippedAsUnallocated | kNoData)) != 0) {
        // Skipped as unallocated: nothing DOS keeps is there. No data: the
        // drive found the sector's ID and no data after it.
        if ((flags & kNoData) != 0) {
          sector.unreadable = true;
        } else {
          sector.data.assign(size, kUnallocatedFill);
        }
        track.sectors.push_back(std::move(sector));
        continue;
      }
      std::span<const std::uint8_t> dh;
      if (!in.Take(2, dh)) return Damaged(where + " is cut off in its sectors");
      const std::uint16_t blockSize = Le16(dh, 0);
      std::span<const std::uint8_t> block;
      // The block size includes the encoding byte. A block of 0 bytes would have none, and
      // block[0] is read just below.
      if (blockSize == 0 || !in.Take(blockSize, block)) return Damaged(where + " is cut off in its sectors");
      if (!DecodeSector(block[0], block.subspan(1), size, data))
        return Damaged("a sector of " + where + " does not decode to its size");
      // The CRC is that of the decoded bytes, not of the block as stored. The data is kept even
      // when it is bad: LayOutTracks does not copy it, but may still take the disk's sector size
      // from it.
      sector.unreadable = (flags & kReadWithCrcError) != 0 || (Crc16A097(data) & 0xFF) != sh[5];
      sector.data = data;
      track.sectors.push_back(std::move(sector));
    }
    tracks.push_back(std::move(track));
    // A track without sectors takes only four bytes, so the input's length alone would allow a
    // very long list.
    if (tracks.size() > 512) return Damaged("more tracks than any floppy has");
  }
  auto laid = LayOutTracks(tracks);
  if (!laid.image) laid.error = "a Teledisk image with " + laid.error;
  return laid;
}

}  // namespace fi::fat
