/*
 * Turns recorded tracks into one flat run of bytes with an unreadable flag for each sector, and
 * serves byte ranges from the result. The layout first measures the disk over all tracks, then
 * starts with every sector marked unreadable and clears the mark as good data is copied in, so
 * gaps need no handling of their own. Reads look at those same flags before they copy anything.
 * The CRC stands apart from both and keeps no state.
 */
#include "fat/sector_image.hpp"

#include <algorithm>
#include <utility>

namespace fi::fat {

LaidOut LayOutTracks(const std::vector<RecordedTrack>& tracks) {
  LaidOut out;
  const RecordedSector* first = nullptr;
  unsigned cylinders = 0;
  unsigned heads = 0;
  unsigned lowest = 255;
  unsigned highest = 0;
  for (const auto& t : tracks) {
    cylinders = std::max(cylinders, t.cylinder + 1U);
    heads = std::max(heads, t.head + 1U);
    for (const auto& s : t.sectors) {
      if (first == nullptr && !s.data.empty()) first = &s;
      lowest = std::min<unsigned>(lowest, s.number);
      highest = std::max<unsigned>(highest, s.number);
    }
  }
  if (first == nullptr) {
    out.error = "no sector with data";
    return out;
  }
  // A PC track numbers its sectors from 1; a format's extra IDs (Teledisk
  // gives sectors without an ID numbers from 100 on) lie past the run.
  if (lowest == 0) lowest = 1;
  unsigned perTrack = 0;
  for (const auto& t : tracks) {
    unsigned run = 0;
    for (const auto& s : t.sectors) {
      // The window of 64 keeps far-off IDs from stretching the track: with lowest 1, IDs 1 to 64
      // count and ID 100 does not.
      if (s.number >= lowest && s.number < lowest + 64) run = std::max(run, s.number - lowest + 1U);
    }
    perTrack = std::max(perTrack, run);
  }
  const auto size = static_cast<std::uint32_t>(first->data.size());
  // Worked out in 64 bits and checked before anything is allocated: 80 cylinders, 2 heads and 18
  // sectors give 2880 sectors, or 1474560 bytes at 512 each.
  const std::uint64_t sectors = std::uint64_t{cylinders} * heads * perTrack;
  if (perTrack == 0 || sectors * size > kMaxFloppyBytes) {
    out.error = "tracks that make no floppy (" + std::to_string(cylinders) + " cylinders, " +
                std::to_string(heads) + " heads, " + std::to_string(perTrack) + " sectors of " +
                std::to_string(size) + " bytes)";
    return out;
  }
  SectorImage image;
  image.sectorSize = size;
  image.bytes.assign(static_cast<std::size_t>(sectors * size), 0);
  image.unreadable.assign(static_cast<std::size_t>(sectors), true);
  for (const auto& t : tracks) {
    for (const auto& s : t.sectors) {
      if (s.number < lowest || s.number >= lowest + perTrack) continue;
      // With 2 heads and 9 sectors per track, cylinder 1, head 0, sector 3 gives (1 * 2 + 0) * 9 +
      // 2 = 20.
      const std::size_t index = (std::size_t{t.cylinder} * heads + t.head) * perTrack + (s.number - lowest);
      // A sector recorded twice: the first good copy counts.
      if (!image.unreadable[index]) continue;
      // The slot stays marked, so a later good copy can still fill it.
      if (s.unreadable || s.data.size() != size) continue;
      std::copy(s.data.begin(), s.data.end(),
                image.bytes.begin() + static_cast<std::ptrdiff_t>(index * size));
      image.unreadable[index] = false;
    }
  }
  out.image = std::move(image);
  return out;
}

Status SectorImageSource::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) {
  if (offset > image_.bytes.size() || out.size() > image_.bytes.size() - offset)
    return Status::kSectorNotFound;
  if (!out.empty()) {
    // Counts to the last byte, not the one after it: 512 bytes from offset 512 touch sector 1
    // alone. An empty read at offset 0 would wrap here, hence the test above.
    const std::uint64_t last = (offset + out.size() - 1) / image_.sectorSize;
    for (std::uint64_t s = offset / image_.sectorSize; s <= last; ++s) {
      if (image_.unreadable[static_cast<std::size_t>(s)]) return Status::kBadSector;
    }
  }
  std::copy_n(image_.bytes.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
  return Status::kOk;
}

std::uint16_t Crc16A097(std::span<const std::uint8_t> bytes, std::uint16_t crc) {
  for (const std::uint8_t b : bytes) {
    crc = static_cast<std::uint16_t>(crc ^ (b << 8));
    for (int i = 0; i < 8; ++i)
      crc = static_cast<std::uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0xA097 : crc << 1);
  }
  return crc;
}

}  // namespace fi::fat
