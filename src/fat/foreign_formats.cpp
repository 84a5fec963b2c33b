/*
 * Recognises files that are not readable disk images from their first bytes and returns a sentence
 * saying what to unpack or convert. Signatures are compared first; DMK, which has none, is judged
 * last from its header and the file's full size. nullopt means that no format here claims the
 * file.
 */
#include "fat/foreign_formats.hpp"

#include <algorithm>
#include <string_view>

namespace fi::fat {

namespace {

constexpr const char* kConvert =
    ": convert it to a raw sector image (.img) or to ImageDisk (.IMD), which are read";

// The size test keeps equal from reading past a short span. The cast matters where char is signed:
// BCh would otherwise compare as -68 against 188.
bool StartsWith(std::span<const std::uint8_t> b, std::string_view s) {
  return b.size() >= s.size() && std::equal(s.begin(), s.end(), b.begin(), [](char c, std::uint8_t v) {
           return static_cast<std::uint8_t>(c) == v;
         });
}

// DMK has no signature: a 16-byte header whose reserved bytes are zero,
// and a file of exactly its tracks.
bool LooksLikeDmk(std::span<const std::uint8_t> b, std::uint64_t size) {
  if (b.size() < 16 || (b[0] != 0x00 && b[0] != 0xFF) || b[1] == 0) return false;
  // Covers bytes 5 to 11; the end iterator is exclusive, and bytes 12 to 15 are not checked.
  if (!std::all_of(b.begin() + 5, b.begin() + 12, [](std::uint8_t v) { return v == 0; })) return false;
  // Low byte first: 00h, 19h gives 1900h = 6,400 bytes a track.
  const std::uint64_t trackLength = b[2] | (b[3] << 8);
  if (trackLength < 128 || trackLength > 0x4000) return false;
  const std::uint64_t sides = (b[4] & 0x10) != 0 ? 1 : 2;
  // With 40 tracks, two sides and 6,400 bytes a track, only a size of 16 + 512,000 = 512,016
  // matches.
  return size == 16 + b[1] * sides * trackLength;
}

}  // namespace

std::optional<std::string> ForeignFormat(std::span<const std::uint8_t> b, std::uint64_t size) {
  if (StartsWith(b, "\x1F\x8B"))
    return "a gzip-packed file, not a disk image: unpack the image from it first (gunzip)";
  if (StartsWith(b, "7z\xBC\xAF\x27\x1C"))
    return "a 7z archive, not a disk image: unpack the images from it first (7z x), or pack them as a ZIP";
  if (StartsWith(b, "Rar!\x1A\x07"))
    return "a RAR archive, not a disk image: unpack the images from it first, or pack them as a ZIP";
  // The literal is split because a hex escape takes every hex digit after it, and the 7 would be
  // read as part of \xFD.
  if (StartsWith(b,
                 "\xFD"
                 "7zXZ"))
    return "an xz-packed file, not a disk image: unpack the image from it first (unxz)";
  if (StartsWith(b, "BZh"))
    return "a bzip2-packed file, not a disk image: unpack the image from it first (bunzip2)";
  if (StartsWith(b, "HXCPICFE") || StartsWith(b, "HXCHFEV3"))
    return std::string("an HFE image of the disk's flux") + kConvert;
  if (StartsWith(b, "SCP")) return std::string("an SCP image of the disk's flux") + kConvert;
  if (StartsWith(b, "86BF")) return std::string("an 86F image of the disk's tracks") + kConvert;
  if (StartsWith(b, "KFX") || StartsWith(b, "CAPS"))
    return std::string("a flux or IPF image of the disk") + kConvert;
  if (LooksLikeDmk(b, size)) return std::string("a DMK image of the disk's tracks") + kConvert;
  return std::nullopt;
}

}  // namespace fi::fat
