#pragma once
// Writes a PAK archive: local headers with member data, the central
// directory and the end record, every byte XORed with the key byte of its
// file offset (mod 32). Without a key the result is a plain ZIP.
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dates.hpp"
#include "pack/encode.hpp"
#include "pack/streams.hpp"

namespace fi::pack {

using KeyBytes = std::array<std::uint8_t, 32>;

// The installer holds both sizes as signed 32-bit numbers: a member of 2 GB
// or more would neither copy nor decode there.
inline constexpr std::uint64_t kMaxMemberSize = 0x7FFFFFFF;

// The DOS name of a host file's base name: upper-cased, and only when it is
// a valid 8.3 name that is not a device; nothing otherwise.
std::optional<std::string> DosName(std::string_view baseName);

using DosStamp = dos::Stamp;

// Local broken-down time to DOS format (dos::PackStamp).
DosStamp ToDosStamp(int year, int month, int day, int hour, int minute, int second);

struct MemberRecord {
  std::string name;
  std::uint16_t method;
  std::uint16_t flags;
  DosStamp stamp;
  std::uint32_t crc;
  std::uint32_t compressedSize;
  std::uint32_t size;
  std::uint32_t headerOffset;
};

class PakWriter {
 public:
  PakWriter(std::ostream& out, std::optional<KeyBytes> key) : out_(out), key_(key) {}

  // name must be a DOS name; throws PackError for a name given twice or
  // data that 32-bit sizes cannot hold.
  const MemberRecord& Add(const std::string& name, DosStamp stamp, std::span<const std::uint8_t> data,
                          const EncodedMember& encoded);
  // The same with the member's data coded elsewhere: record holds all but
  // the header offset, and packed delivers exactly compressedSize bytes.
  const MemberRecord& Add(MemberRecord record, std::uint64_t size, std::uint64_t compressedSize,
                          Input& packed);
  void Finish();
  const std::deque<MemberRecord>& Members() const { return members_; }

 private:
  void Write(std::span<const std::uint8_t> bytes);

  std::ostream& out_;
  std::optional<KeyBytes> key_;
  std::uint64_t offset_ = 0;
  // Whether a member of this name was added.
  [[nodiscard]] bool Taken(std::string_view name) const;
  void Remember(std::size_t member);
  void Place(std::vector<std::uint32_t>& table, std::size_t member) const;

  std::deque<MemberRecord> members_;
  // The names taken, as an open-addressed table of member numbers + 1 (0:
  // free), kept at most half full: a few bytes a member where a set of
  // names would allocate a node for each of 65,535.
  std::vector<std::uint32_t> names_;
  std::vector<std::uint8_t> scratch_;
};

std::uint32_t Crc32(std::span<const std::uint8_t> data);

}  // namespace fi::pack
