#pragma once
// A disk as the sectors a drive reads from it, for the image formats that
// record tracks rather than a plain run of sectors (ImageDisk, Teledisk):
// the tracks laid out as a raw image holds them, cylinder by cylinder, head
// by head, sector by sector, with the sectors that could not be read when
// the disk was imaged (or that the image does not hold) marked, so that
// reading one is the read error the real disk gave.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fat/volume.hpp"

namespace fi::fat {

// The sectors of one track as an image format records them.
struct RecordedSector {
  std::uint8_t number = 0;  // the sector's ID, 1-based on a PC disk
  std::vector<std::uint8_t> data;
  bool unreadable = false;  // no data, or data read with an error
};
struct RecordedTrack {
  std::uint8_t cylinder = 0;
  std::uint8_t head = 0;
  std::vector<RecordedSector> sectors;
};

struct SectorImage {
  std::vector<std::uint8_t> bytes;
  std::uint32_t sectorSize = 512;
  std::vector<bool> unreadable;  // one per sector
};

// The most a floppy holds, with room for extra tracks: a track layout past
// it is no floppy.
inline constexpr std::uint64_t kMaxFloppyBytes = 4U << 20;

// Lays the tracks out: heads and sectors per track are the most any track
// has, the sector size that of the first sector. A sector missing from a
// track, a track missing from the disk, and a sector of another size are
// unreadable; a sector whose number lies outside the track's run (a
// format's extra IDs) is left out. Error text when the tracks make no disk.
struct LaidOut {
  std::optional<SectorImage> image;
  std::string error;
};
LaidOut LayOutTracks(const std::vector<RecordedTrack>& tracks);

// The image as the FAT reader's source: a read that touches an unreadable
// sector is a bad sector.
class SectorImageSource final : public ImageSource {
 public:
  explicit SectorImageSource(SectorImage image) : image_(std::move(image)) {}
  [[nodiscard]] std::uint64_t Size() const override { return image_.bytes.size(); }
  Status ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override;
  [[nodiscard]] const SectorImage& image() const { return image_; }

 private:
  SectorImage image_;
};

// CRC-16 with the polynomial A097h, preset 0, highest bit first: the check
// of Teledisk's headers and sectors.
std::uint16_t Crc16A097(std::span<const std::uint8_t> bytes, std::uint16_t crc = 0);

}  // namespace fi::fat
