#pragma once
// The image and archive formats people meet that this reader does not
// take, known by their signatures, each with what to do instead: unpack
// the archive, or convert the image to raw sectors or ImageDisk, which are
// read.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace fi::fat {

// first: the file's first bytes (up to 512); size: its length. nullopt for
// a file none of these formats claims.
std::optional<std::string> ForeignFormat(std::span<const std::uint8_t> first, std::uint64_t size);

}  // namespace fi::fat
