/*
 * Classifies a file by its first four bytes, compared with two ZIP signatures as they stand and
 * unscrambled under one or two keys. The path probe settles what the file system can tell and
 * passes the bytes it read to the span probe, which tries the signatures in a fixed order. The
 * last two functions turn that outcome into permission to overwrite and into words for the user.
 */
#include "tools/archive_probe.hpp"

#include <algorithm>
#include <array>
#include <fstream>
#include <system_error>

namespace fi::tools {

namespace {

using Signature = std::array<std::uint8_t, 4>;

constexpr Signature kLocalHeader = {0x50, 0x4B, 0x03, 0x04};
constexpr Signature kEndRecord = {0x50, 0x4B, 0x05, 0x06};

// Works on its own copy, so the caller's four bytes stay as read and can be tried again under
// another key.
Signature Under(Signature bytes, const unpack::PakKey& key) {
  unpack::ScrambleBytes(bytes, 0, key);
  return bytes;
}

}  // namespace

ArchiveStart ProbeArchive(const std::filesystem::path& path, const unpack::PakKey& key) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (!std::filesystem::exists(status)) return ArchiveStart::kMissing;
  if (!std::filesystem::is_regular_file(status)) return ArchiveStart::kNotRegular;
  std::ifstream in(path, std::ios::binary);
  Signature first{};
  in.read(reinterpret_cast<char*>(first.data()), first.size());
  // gcount() is the number of bytes really read. A 3-byte file passes a span of 3 and comes out as
  // kOther, without its zero padding being compared.
  return ProbeArchiveStart(std::span(first).first(static_cast<std::size_t>(in.gcount())), key);
}

ArchiveStart ProbeArchiveStart(std::span<const std::uint8_t> bytes, const unpack::PakKey& key) {
  if (bytes.empty()) return ArchiveStart::kEmpty;
  if (bytes.size() < 4) return ArchiveStart::kOther;
  Signature first{};
  std::copy_n(bytes.begin(), first.size(), first.begin());
  // The given key is tried first, so a file that fits it is not put down to another key.
  if (Under(first, key) == kLocalHeader) return ArchiveStart::kArchive;
  if (Under(first, key) == kEndRecord) return ArchiveStart::kNoMembers;
  if (key != unpack::kPlainKey && first == kLocalHeader) return ArchiveStart::kPlainZip;
  if (key != unpack::kDefaultPakKey && Under(first, unpack::kDefaultPakKey) == kLocalHeader) {
    return ArchiveStart::kBuiltInKey;
  }
  return ArchiveStart::kOther;
}

bool MayReplaceWithArchive(const std::filesystem::path& path, const unpack::PakKey& key) {
  switch (ProbeArchive(path, key)) {
    case ArchiveStart::kMissing:
    case ArchiveStart::kEmpty:
    case ArchiveStart::kArchive:
    case ArchiveStart::kNoMembers:
    case ArchiveStart::kPlainZip:
    case ArchiveStart::kBuiltInKey:
      return true;
    case ArchiveStart::kNotRegular:
    case ArchiveStart::kOther:
      break;
  }
  // Unscrambled with the plain key: an empty ZIP.
  return key != unpack::kPlainKey && ProbeArchive(path, unpack::kPlainKey) == ArchiveStart::kNoMembers;
}

std::string WhyUnreadable(ArchiveStart start, const unpack::PakKey& key) {
  const bool plain = key == unpack::kPlainKey;
  switch (start) {
    case ArchiveStart::kMissing:
      return "no such file";
    case ArchiveStart::kNotRegular:
      return "not a regular file";
    case ArchiveStart::kEmpty:
      return "an empty file, no archive";
    case ArchiveStart::kArchive:
      return "the first member header is damaged";
    case ArchiveStart::kNoMembers:
      return "an archive without members (the installer takes it for a damaged one)";
    case ArchiveStart::kPlainZip:
      return "an unscrambled ZIP: read it with --plain";
    case ArchiveStart::kBuiltInKey:
      return plain ? "scrambled with the built-in key: leave out --plain"
                   : "scrambled with the built-in key, not with the --key given";
    case ArchiveStart::kOther:
      break;
  }
  return plain ? "not a ZIP archive" : "not a PAK archive: scrambled with another key (--key), or no archive";
}

}  // namespace fi::tools
