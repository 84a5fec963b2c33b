/*
 * Passes already coded members to and from a ZIP file without touching their data. Writing hands
 * each member to the packer's writer together with the sizes and checksum it carries; reading
 * parses the bytes itself, stepping from one local header to the next. Nothing here compresses
 * data or compares checksums, so a member's fields must already agree with its data.
 */
#include "zip_archive.hpp"

#include <zlib.h>

#include <fstream>
#include <iterator>
#include <optional>

#include "pack/pak_writer.hpp"
#include "pack/streams.hpp"

namespace fi::bench {

namespace {

// 1 January 1994, 12:00.
constexpr fi::pack::DosStamp kStamp{12u << 11, ((1994u - 1980u) << 9) | (1u << 5) | 1u};

// Little-endian and unchecked: the caller makes sure that at + 1 is inside the buffer.
unsigned Get16(const Bytes& in, std::size_t at) { return in[at] | (in[at + 1] << 8); }
// The bytes 50 4B 03 04 give 0x4B50 and 0x0403, joined to 0x04034B50.
std::uint32_t Get32(const Bytes& in, std::size_t at) {
  return Get16(in, at) | (static_cast<std::uint32_t>(Get16(in, at + 2)) << 16);
}

}  // namespace

std::uint32_t Crc32(const Bytes& data) {
  return static_cast<std::uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
}

// The container is the packer's own, without a key: what makes these
// archives unlike ours is the coded data, not the headers around it.
bool WriteZip(const std::filesystem::path& path, const std::vector<Member>& members) {
  // The end record counts entries in 16 bits; refusing before the open leaves an existing file as
  // it was.
  if (members.size() > 0xFFFF) return false;
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  try {
    fi::pack::PakWriter writer(f, std::nullopt);
    for (const Member& m : members) {
      fi::pack::SpanInput packed(m.data);
      writer.Add({m.name, m.method, m.flags, kStamp, m.crc32, 0, 0, 0}, m.size, m.data.size(), packed);
    }
    writer.Finish();
  } catch (const fi::pack::PackError&) {
    return false;
  }
  return static_cast<bool>(f);
}

std::vector<Member> ReadZip(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  const Bytes in((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<Member> members;
  std::size_t at = 0;
  // The length test comes first, so the fixed fields read below, up to at + 29, are inside the
  // buffer.
  while (at + 30 <= in.size() && Get32(in, at) == 0x04034B50) {
    Member m;
    m.flags = static_cast<std::uint16_t>(Get16(in, at + 6));
    m.method = static_cast<std::uint16_t>(Get16(in, at + 8));
    m.crc32 = Get32(in, at + 14);
    const std::uint32_t packed = Get32(in, at + 18);
    m.size = Get32(in, at + 22);
    const unsigned nameLength = Get16(in, at + 26);
    const unsigned extraLength = Get16(in, at + 28);
    const std::size_t data = at + 30 + nameLength + extraLength;
    // A member cut short ends the reading; those before it are kept.
    if (data + packed > in.size()) break;
    m.name.assign(in.begin() + static_cast<std::ptrdiff_t>(at + 30),
                  in.begin() + static_cast<std::ptrdiff_t>(at + 30 + nameLength));
    m.data.assign(in.begin() + static_cast<std::ptrdiff_t>(data),
                  in.begin() + static_cast<std::ptrdiff_t>(data + packed));
    members.push_back(std::move(m));
    // From 0, a 5-byte name, no extra field and 100 packed bytes lead to 135.
    at = data + packed;
  }
  return members;
}

}  // namespace fi::bench
