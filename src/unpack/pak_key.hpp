#pragma once
// The archive key. Every byte of a PAK file at offset p is stored XORed with
// key byte (p mod 32); scrambling and unscrambling are the same operation.
// The key is a setting (--pak-key / --key); kDefaultPakKey is what a build
// uses when none is given and must match the key the archives were made with.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace fi::unpack {

inline constexpr std::size_t kPakKeySize = 32;
using PakKey = std::array<std::uint8_t, kPakKeySize>;

// The project's own constant; it stands in for no other product's key.
inline constexpr PakKey kDefaultPakKey = {
    0x46, 0x4C, 0x4F, 0x50, 0x50, 0x59, 0x2D, 0x49, 0x4E, 0x53, 0x54, 0x41, 0x4C, 0x4C, 0x20, 0x31,
    0x9E, 0x37, 0x79, 0xB9, 0x7F, 0x4A, 0x7C, 0x15, 0xF3, 0x9C, 0xC0, 0x60, 0x5C, 0xED, 0xC8, 0x34,
};

// All zeros: reading with it reads an unscrambled ZIP (floppy-pak --plain).
inline constexpr PakKey kPlainKey = {};

// 64 hex digits, either case, nothing else; nullopt for anything else.
std::optional<PakKey> ParseKeyHex(std::string_view hex);

// XORs bytes that lie at file offset `offset` onwards.
void ScrambleBytes(std::span<std::uint8_t> bytes, std::uint64_t offset, const PakKey& key);

}  // namespace fi::unpack
