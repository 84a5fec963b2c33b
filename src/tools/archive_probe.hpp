#pragma once
// What a file's first bytes say it is, for messages that tell a wrong key or
// a missing --plain from a damaged archive, and for create, which must not
// write over a file that is no archive at all.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "unpack/pak_key.hpp"

namespace fi::tools {

enum class ArchiveStart {
  kMissing,     // no such file
  kNotRegular,  // a directory, FIFO, device
  kEmpty,       // 0 bytes
  kArchive,     // a member header under the key
  kNoMembers,   // an end record under the key, nothing before it
  kPlainZip,    // an unscrambled ZIP, and the key is not the plain one
  kBuiltInKey,  // scrambled with the built-in key, which is not the key
  kOther,       // none of these: another key, or no archive
};

// Looks at the file without following anything but the path itself.
ArchiveStart ProbeArchive(const std::filesystem::path& path, const unpack::PakKey& key);
// The same for an archive already read (off a disk image): its first bytes.
ArchiveStart ProbeArchiveStart(std::span<const std::uint8_t> first, const unpack::PakKey& key);

// Whether a command that writes an archive may replace what stands at
// `path`: nothing, an empty file, or an archive under `key`, unscrambled or
// under the built-in key. Anything else is more likely a file named by
// mistake ("create -m best game/*" without the archive's name would pack
// the other files into the first one).
bool MayReplaceWithArchive(const std::filesystem::path& path, const unpack::PakKey& key);

// Why an archive whose first member header cannot be read under `key` is
// unreadable, in words for the user: "an unscrambled ZIP: read it with --plain".
std::string WhyUnreadable(ArchiveStart start, const unpack::PakKey& key);

}  // namespace fi::tools
