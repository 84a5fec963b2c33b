/*
 * Lays out a ZIP archive in one forward pass, never seeking back, so a member's CRC and sizes must
 * be known before its header goes out. Add checks a member, writes its header and coded bytes,
 * then keeps a record of it; Finish turns the kept records into the directory and belongs after
 * the last Add. All output goes through Write, whose running offset_ gives the header positions as
 * well as the place in the key. An exception after a header has gone out leaves a partial member
 * in the stream, so the archive cannot be continued.
 */
#include "pack/pak_writer.hpp"

#include <algorithm>
#include <array>
#include <bit>

#include "dos/names.hpp"
#include "dos/upper_case.hpp"

namespace fi::pack {

namespace {

// The archivers of the time wrote 1.0 for every method up to imploding.
constexpr std::uint16_t kVersion = 10;
constexpr std::uint32_t kArchiveAttribute = 0x20;

class Record {
 public:
  // Appends the low 16 bits, low byte first, and drops anything above them; U32 builds on this, so
  // 0x04034B50 comes out as 50 4B 03 04.
  Record& U16(std::uint32_t v) {
    bytes_.push_back(static_cast<std::uint8_t>(v & 0xFF));
    bytes_.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    return *this;
  }
  Record& U32(std::uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
  Record& Text(const std::string& s) {
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    return *this;
  }
  std::span<const std::uint8_t> Bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

std::optional<std::string> DosName(std::string_view baseName) {
  // Host names are UTF-8: a byte above 7Fh is part of a character no DOS
  // name of the archive could spell the same way.
  if (std::any_of(baseName.begin(), baseName.end(),
                  [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
    return std::nullopt;
  std::string name = dos::UpCase(baseName);
  // DOS opens a device for these whatever the extension, so the installer
  // would write the member to the printer or the console.
  if (!dos::IsValid83(name) || dos::IsDeviceName(name)) return std::nullopt;
  return name;
}

DosStamp ToDosStamp(int year, int month, int day, int hour, int minute, int second) {
  return dos::PackStamp({year, month, day, hour, minute, second});
}

std::uint32_t Crc32(std::span<const std::uint8_t> data) {
  std::uint32_t crc = 0;
  std::size_t done = 0;
  while (done < data.size()) {
    // Pieces of at most 1 GiB, each carrying on from the CRC so far: 2.5 GiB takes three rounds,
    // and empty data gives 0.
    const std::size_t chunk = std::min<std::size_t>(data.size() - done, 1U << 30);
    crc = Crc32Update(crc, data.subspan(done, chunk));
    done += chunk;
  }
  return crc;
}

void PakWriter::Write(std::span<const std::uint8_t> bytes) {
  // Checked before any output, which keeps offset_ within 32 bits and the narrowing casts of
  // offsets lossless.
  if (offset_ + bytes.size() > 0xFFFFFFFFU) throw PackError("the archive would exceed 4 GB");
  scratch_.assign(bytes.begin(), bytes.end());
  if (key_) {
    // The key position carries on from one call to the next: three bytes written at offset 30 use
    // key bytes 30, 31 and 0.
    for (std::size_t i = 0; i < scratch_.size(); ++i) scratch_[i] ^= (*key_)[(offset_ + i) % 32];
  }
  out_.write(reinterpret_cast<const char*>(scratch_.data()), static_cast<std::streamsize>(scratch_.size()));
  if (!out_) throw PackError("write error");
  offset_ += bytes.size();
}

const MemberRecord& PakWriter::Add(const std::string& name, DosStamp stamp,
                                   std::span<const std::uint8_t> data, const EncodedMember& encoded) {
  SpanInput packed(encoded.data);
  // The CRC is of the uncoded data; the three zeros are filled in by the other Add.
  return Add({name, encoded.method, encoded.flags, stamp, Crc32(data), 0, 0, 0}, data.size(),
             encoded.data.size(), packed);
}

bool PakWriter::Taken(std::string_view name) const {
  // Without a table the mask would wrap around and the probe would index an empty vector.
  if (names_.empty()) return false;
  const std::size_t mask = names_.size() - 1;
  // Masking works because the table size is a power of two, and the probe ends because free slots
  // always remain.
  for (std::size_t at = std::hash<std::string_view>{}(name)&mask; names_[at] != 0; at = (at + 1) & mask) {
    if (members_[names_[at] - 1].name == name) return true;
  }
  return false;
}

void PakWriter::Remember(std::size_t member) {
  // The new member is already counted here: the first makes a table of 64 slots, the 33rd (66 >
  // 64) one of 256.
  if (2 * members_.size() > names_.size()) {
    // Four times as many slots as members, every name placed anew.
    std::vector<std::uint32_t> grown(std::bit_ceil(std::max<std::size_t>(64, 4 * members_.size())), 0);
    for (const std::uint32_t n : names_) {
      if (n != 0) Place(grown, n - 1);
    }
    names_.swap(grown);
  }
  Place(names_, member);
}

void PakWriter::Place(std::vector<std::uint32_t>& table, std::size_t member) const {
  const std::size_t mask = table.size() - 1;
  std::size_t at = std::hash<std::string_view>{}(members_[member].name) & mask;
  while (table[at] != 0) at = (at + 1) & mask;
  table[at] = static_cast<std::uint32_t>(member + 1);
}

const MemberRecord& PakWriter::Add(MemberRecord m, std::uint64_t size, std::uint64_t compressedSize,
                                   Input& packed) {
  // Both refusals come before the first byte is written, so a rejected member leaves the archive
  // as it was.
  if (size > kMaxMemberSize || compressedSize > kMaxMemberSize) {
    throw PackError(m.name + ": too large for an archive member (2 GB or more)");
  }
  if (Taken(m.name)) throw PackError(m.name + ": given twice (DOS names are not case-sensitive)");
  m.compressedSize = static_cast<std::uint32_t>(compressedSize);
  m.size = static_cast<std::uint32_t>(size);
  m.headerOffset = static_cast<std::uint32_t>(offset_);
  Record header;
  header.U32(0x04034B50)
      .U16(kVersion)
      .U16(m.flags)
      .U16(m.method)
      .U16(m.stamp.time)
      .U16(m.stamp.date)
      .U32(m.crc)
      .U32(m.compressedSize)
      .U32(m.size)
      .U16(static_cast<std::uint32_t>(m.name.size()))
      .U16(0)
      .Text(m.name);
  Write(header.Bytes());
  std::vector<std::uint8_t> block(64 * 1024);
  std::uint64_t left = compressedSize;
  while (left > 0) {
    // Never asks for more than is left, so the data cannot outgrow the size already in the header.
    const std::size_t n = packed.Read(
        std::span(block).first(static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()))));
    if (n == 0) throw PackError(m.name + ": changed while being read");
    Write(std::span(block).first(n));
    left -= n;
  }
  // Recorded only once all its data is out, and before Remember, which reads the name from
  // members_. A deque keeps references to earlier records valid as it grows.
  members_.push_back(std::move(m));
  Remember(members_.size() - 1);
  return members_.back();
}

void PakWriter::Finish() {
  const std::uint64_t directoryOffset = offset_;
  for (const MemberRecord& m : members_) {
    Record entry;
    entry.U32(0x02014B50)
        .U16(kVersion)  // made by MS-DOS (high byte 0), format version 1.0
        .U16(kVersion)
        .U16(m.flags)
        .U16(m.method)
        .U16(m.stamp.time)
        .U16(m.stamp.date)
        .U32(m.crc)
        .U32(m.compressedSize)
        .U32(m.size)
        .U16(static_cast<std::uint32_t>(m.name.size()))
        .U16(0)
        .U16(0)
        .U16(0)
        .U16(0)
        .U32(kArchiveAttribute)
        .U32(m.headerOffset)
        .Text(m.name);
    Write(entry.Bytes());
  }
  // The end record counts members in 16 bits; 65,536 would be stored as 0.
  if (members_.size() > 0xFFFF) throw PackError("more than 65,535 members");
  const auto count = static_cast<std::uint32_t>(members_.size());
  // Built before it is written, so offset_ still marks the directory's end and the difference is
  // the directory's size alone.
  Record end;
  end.U32(0x06054B50)
      .U16(0)
      .U16(0)
      .U16(count)
      .U16(count)
      .U32(static_cast<std::uint32_t>(offset_ - directoryOffset))
      .U32(static_cast<std::uint32_t>(directoryOffset))
      .U16(0);
  Write(end.Bytes());
  // Flushing brings out errors on buffered bytes while they can still be thrown.
  out_.flush();
  if (!out_) throw PackError("write error");
}

}  // namespace fi::pack
