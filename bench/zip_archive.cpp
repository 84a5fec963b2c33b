#include "zip_archive.hpp"

#include <zlib.h>

#include <fstream>
#include <iterator>

namespace fi::bench {

namespace {

// 1 January 1994, 12:00, in DOS packing.
constexpr std::uint16_t kDosTime = 12u << 11;
constexpr std::uint16_t kDosDate = ((1994u - 1980u) << 9) | (1u << 5) | 1u;

void Put16(Bytes& out, unsigned v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
unsigned Get16(const Bytes& in, std::size_t at) { return in[at] | (in[at + 1] << 8); }
std::uint32_t Get32(const Bytes& in, std::size_t at) {
  return Get16(in, at) | (static_cast<std::uint32_t>(Get16(in, at + 2)) << 16);
}

// Version needed to extract: 1.0 for stored and shrunk data, 1.1 for the
// later methods, as the archivers of the time wrote it.
unsigned VersionNeeded(unsigned method) { return method <= 1 ? 10 : 11; }

}  // namespace

std::uint32_t Crc32(const Bytes& data) {
  return static_cast<std::uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
}

bool WriteZip(const std::filesystem::path& path, const std::vector<Member>& members) {
  if (members.size() > 0xFFFF) return false;
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  Bytes central;
  std::uint64_t offset = 0;
  for (const Member& m : members) {
    Bytes h;
    Put32(h, 0x04034B50);
    Put16(h, VersionNeeded(m.method));
    Put16(h, m.flags);
    Put16(h, m.method);
    Put16(h, kDosTime);
    Put16(h, kDosDate);
    Put32(h, m.crc32);
    Put32(h, static_cast<std::uint32_t>(m.data.size()));
    Put32(h, m.size);
    Put16(h, static_cast<unsigned>(m.name.size()));
    Put16(h, 0);
    h.insert(h.end(), m.name.begin(), m.name.end());
    f.write(reinterpret_cast<const char*>(h.data()), static_cast<std::streamsize>(h.size()));
    f.write(reinterpret_cast<const char*>(m.data.data()), static_cast<std::streamsize>(m.data.size()));

    Put32(central, 0x02014B50);
    Put16(central, 20);  // made by 2.0 on DOS
    Put16(central, VersionNeeded(m.method));
    Put16(central, m.flags);
    Put16(central, m.method);
    Put16(central, kDosTime);
    Put16(central, kDosDate);
    Put32(central, m.crc32);
    Put32(central, static_cast<std::uint32_t>(m.data.size()));
    Put32(central, m.size);
    Put16(central, static_cast<unsigned>(m.name.size()));
    Put16(central, 0);     // extra
    Put16(central, 0);     // comment
    Put16(central, 0);     // disk
    Put16(central, 0);     // internal attributes
    Put32(central, 0x20);  // archive bit
    Put32(central, static_cast<std::uint32_t>(offset));
    central.insert(central.end(), m.name.begin(), m.name.end());
    offset += h.size() + m.data.size();
  }
  Bytes end;
  Put32(end, 0x06054B50);
  Put16(end, 0);
  Put16(end, 0);
  Put16(end, static_cast<unsigned>(members.size()));
  Put16(end, static_cast<unsigned>(members.size()));
  Put32(end, static_cast<std::uint32_t>(central.size()));
  Put32(end, static_cast<std::uint32_t>(offset));
  Put16(end, 0);
  f.write(reinterpret_cast<const char*>(central.data()), static_cast<std::streamsize>(central.size()));
  f.write(reinterpret_cast<const char*>(end.data()), static_cast<std::streamsize>(end.size()));
  return static_cast<bool>(f) && offset <= 0xFFFFFFFFu;
}

std::vector<Member> ReadZip(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  const Bytes in((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<Member> members;
  std::size_t at = 0;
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
    if (data + packed > in.size()) break;
    m.name.assign(in.begin() + static_cast<std::ptrdiff_t>(at + 30),
                  in.begin() + static_cast<std::ptrdiff_t>(at + 30 + nameLength));
    m.data.assign(in.begin() + static_cast<std::ptrdiff_t>(data),
                  in.begin() + static_cast<std::ptrdiff_t>(data + packed));
    members.push_back(std::move(m));
    at = data + packed;
  }
  return members;
}

}  // namespace fi::bench
