#pragma once
// ImageDisk (.IMD) images: an ASCII header ("IMD 1.18: date time"), a
// comment ended by 1Ah, then each track as its mode, cylinder, head,
// sector count and size, the sector numbering map (and the optional
// cylinder and head maps the head byte's bits 7 and 6 announce, and a table
// of sizes for size code FFh), and one data record per sector: 00h none,
// 01h..08h the data plain or as one fill byte, with a deleted-data mark,
// with a data error, or both. The format has no checksums of its own; the
// sectors the drive could not read are marked, and those are unreadable
// here.
#include <cstdint>
#include <span>
#include <string>

#include "fat/sector_image.hpp"

namespace fi::fat {

bool LooksLikeImd(std::span<const std::uint8_t> first);

// The disk of an IMD file, or why it is none ("a damaged ImageDisk image:
// ...").
LaidOut ReadImd(std::span<const std::uint8_t> file);

}  // namespace fi::fat
