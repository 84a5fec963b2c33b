/*
 * Reads a ZIP in memory-sized steps: the end record leads to the central directory, whose entries
 * are unpacked one at a time and tried as floppy images. Limits on size and the encryption flag
 * are checked before a member is unpacked. Failures travel as text, and ReadFrom decides whether
 * one refuses the whole ZIP or only passes a member over. The images found are sorted by name at
 * the end, and they hold unpacked bytes of their own, so the ZIP need not stay open.
 */
#include "host/zip_set.hpp"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <optional>

#include "dos/cp437.hpp"
#include "fat/imd.hpp"
#include "fat/recognise.hpp"
#include "fat/sector_image.hpp"
#include "fat/td0.hpp"
#include "host/image_file.hpp"
#include "unpack/crc32.hpp"
#include "unpack/decoders.hpp"
#include "unpack/host_streams.hpp"
#include "unpack/packed_source.hpp"

namespace fi::host {

namespace {

constexpr std::uint32_t kEndRecord = 0x06054B50;
constexpr std::uint32_t kCentralHeader = 0x02014B50;
constexpr std::uint32_t kLocalHeader = 0x04034B50;
constexpr std::size_t kEndRecordBytes = 22;
constexpr std::size_t kCentralHeaderBytes = 46;
constexpr std::size_t kLocalHeaderBytes = 30;
// A set is a handful of disks; a directory of more entries than this, or
// larger than this, is no set.
constexpr std::size_t kMaxEntries = 4096;
constexpr std::size_t kMaxDirectoryBytes = 1U << 20;
// What a packed floppy may take: more than its own size when it does not
// pack.
constexpr std::uint64_t kMaxPackedBytes = 2 * fat::kMaxFloppyBytes;
constexpr std::uint16_t kEncrypted = 0x0001;

// Filled from the central directory alone; the local header is consulted only to find where the
// data starts.
struct Entry {
  std::string name;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint32_t packed = 0;
  std::uint32_t size = 0;
  std::uint32_t localOffset = 0;
};

// Neither reader checks bounds: the caller must have made sure that the bytes from at onwards
// exist.
std::uint16_t Le16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
// Low half first: the bytes 50 4B 05 06 give 06054B50h, the end record's signature.
std::uint32_t Le32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(Le16(b, at)) | (static_cast<std::uint32_t>(Le16(b, at + 2)) << 16);
}

bool Read(fat::ImageSource& in, std::uint64_t at, std::size_t n, std::vector<std::uint8_t>& out) {
  // The buffer is sized before the range is checked, so callers limit n beforehand.
  out.resize(n);
  // Subtracting from the size, rather than adding at and n, keeps the test free of overflow.
  if (at > in.Size() || n > in.Size() - at) return false;
  return in.ReadAt(at, out) == fat::Status::kOk;
}

// The names of the disks' files that people give images.
bool NamedAsImage(std::string_view name) {
  // The last dot of the whole path is taken; if it belongs to a folder, the extension contains a
  // slash and matches nothing in the list.
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string ext(name.substr(dot + 1));
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static constexpr std::string_view kImages[] = {"img", "ima", "vfd", "flp", "dsk", "imd", "td0"};
  return std::find(std::begin(kImages), std::end(kImages), ext) != std::end(kImages);
}

std::string MethodName(std::uint16_t method) {
  switch (method) {
    case 9:
      return "deflate64";
    case 12:
      return "bzip2";
    case 14:
      return "LZMA";
    case 93:
      return "zstd";
    case 95:
      return "xz";
    default:
      return "method " + std::to_string(method);
  }
}

// The entries of the central directory; error text when there is none.
std::optional<std::vector<Entry>> Directory(fat::ImageSource& in, std::string& error) {
  const std::uint64_t size = in.Size();
  // The end record may be followed by a comment whose length is a 16-bit field, so it starts
  // within the last 65535 + 22 bytes.
  const std::size_t tail = static_cast<std::size_t>(std::min<std::uint64_t>(size, 65535 + kEndRecordBytes));
  std::vector<std::uint8_t> bytes;
  if (tail < kEndRecordBytes || !Read(in, size - tail, tail, bytes)) {
    error = "a damaged ZIP: no end record";
    return std::nullopt;
  }
  std::optional<std::size_t> end;
  // Searches backwards from the last place where a whole record fits. The decrement happens in the
  // test, so the body still sees offset 0, and each hit has its 22 bytes.
  for (std::size_t at = tail - kEndRecordBytes + 1; at-- > 0;) {
    if (Le32(bytes, at) == kEndRecord) {
      end = at;
      break;
    }
  }
  if (!end) {
    error = "a damaged ZIP: no end record";
    return std::nullopt;
  }
  const std::span<const std::uint8_t> record = std::span(bytes).subspan(*end);
  const std::uint16_t count = Le16(record, 10);
  const std::uint32_t directorySize = Le32(record, 12);
  const std::uint32_t directoryAt = Le32(record, 16);
  // Nonzero disk numbers mean a split archive; the all-ones values are ZIP64's sign that the real
  // figure is kept elsewhere.
  if (Le16(record, 4) != 0 || Le16(record, 6) != 0 || count == 0xFFFF || directoryAt == 0xFFFFFFFF) {
    error = "a ZIP split over several files or in the ZIP64 form, which no set of floppies needs";
    return std::nullopt;
  }
  if (count > kMaxEntries || directorySize > kMaxDirectoryBytes) {
    error = "a ZIP of " + std::to_string(count) + " entries, more than a set of floppies";
    return std::nullopt;
  }
  std::vector<std::uint8_t> dir;
  if (!Read(in, directoryAt, directorySize, dir)) {
    error = "a damaged ZIP: its directory lies past the end of the file";
    return std::nullopt;
  }
  std::vector<Entry> entries;
  std::size_t at = 0;
  for (std::uint16_t i = 0; i < count; ++i) {
    // at never passes the end of dir, because each skip is checked before it is added; the
    // subtraction therefore cannot wrap.
    if (dir.size() - at < kCentralHeaderBytes || Le32(dir, at) != kCentralHeader) {
      error = "a damaged ZIP: its directory is cut off";
      return std::nullopt;
    }
    const std::span<const std::uint8_t> h = std::span(dir).subspan(at);
    const std::size_t nameLength = Le16(h, 28);
    // A header is followed by its name, extra field and comment, all of variable length; the next
    // header begins after the three.
    const std::size_t skip = kCentralHeaderBytes + nameLength + Le16(h, 30) + Le16(h, 32);
    if (dir.size() - at < skip) {
      error = "a damaged ZIP: its directory is cut off";
      return std::nullopt;
    }
    Entry e;
    e.flags = Le16(h, 8);
    e.method = Le16(h, 10);
    e.crc = Le32(h, 16);
    e.packed = Le32(h, 20);
    e.size = Le32(h, 24);
    e.localOffset = Le32(h, 42);
    e.name.assign(reinterpret_cast<const char*>(h.data() + kCentralHeaderBytes), nameLength);
    entries.push_back(std::move(e));
    at += skip;
  }
  return entries;
}

// The member's bytes, unpacked and checked; error text when they cannot be
// had.
std::optional<std::vector<std::uint8_t>> Unpack(fat::ImageSource& in, const Entry& e, std::string& error) {
  std::vector<std::uint8_t> local;
  if (!Read(in, e.localOffset, kLocalHeaderBytes, local) || Le32(local, 0) != kLocalHeader) {
    error = "a damaged ZIP: the header of " + e.name + " is not where its directory says";
    return std::nullopt;
  }
  // The name and extra lengths are read again from the local header, since its extra field may
  // differ in length from the directory's. With a 9-byte name and no extra field, the data starts
  // 39 bytes after the header.
  const std::uint64_t dataAt =
      std::uint64_t{e.localOffset} + kLocalHeaderBytes + Le16(local, 26) + Le16(local, 28);
  std::vector<std::uint8_t> packed;
  if (!Read(in, dataAt, e.packed, packed)) {
    error = "a damaged ZIP: " + e.name + " is cut off";
    return std::nullopt;
  }
  std::vector<std::uint8_t> out;
  switch (e.method) {
    case 0:
      out = std::move(packed);
      break;
    case 8: {
      // The caller has already limited both sizes to floppy scale, which bounds this allocation
      // and lets the casts to uInt below keep their values.
      out.resize(e.size);
      z_stream z{};
      // Negative window bits select raw deflate: ZIP members carry no zlib header or checksum.
      if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
        error = "zlib could not be started";
        return std::nullopt;
      }
      z.next_in = packed.data();
      z.avail_in = static_cast<uInt>(packed.size());
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      // All input and the whole output buffer are present, so one call must reach the end of the
      // stream. A stream that would yield more than the stated size runs out of room and does not
      // return Z_STREAM_END.
      const int result = inflate(&z, Z_FINISH);
      const auto produced = out.size() - z.avail_out;
      inflateEnd(&z);
      if (result != Z_STREAM_END || produced != e.size) {
        error = "a damaged ZIP: " + e.name + " does not inflate to its size";
        return std::nullopt;
      }
      break;
    }
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6: {
      unpack::MemoryFeed feed(packed);
      unpack::PackedSource source(feed);
      unpack::MemoryOutputFiles files;
      auto file = files.Create(e.name);
      std::vector<std::uint8_t> buffer(unpack::kIoBufferSize);
      unpack::OutputSink sink(buffer, *file, e.size);
      unpack::HeapTableMemory memory;
      unpack::Status status;
      if (e.method == 1) {
        status = unpack::Unshrink(source, sink, memory);
      } else if (e.method == 6) {
        // The member's flags are handed on because for imploded data they tell the window size and
        // the number of trees.
        status = unpack::Explode(e.flags, source, sink, memory);
      } else {
        // Methods 2 to 5 are reduce with factors 1 to 4, hence the subtraction.
        status = unpack::Unreduce(e.method - 1U, source, sink, memory);
      }
      // The sink works through a buffer, so it is flushed before the count is judged and the
      // file's data is moved out.
      if (status == unpack::Status::kOk && !sink.Flush()) status = unpack::Status::kWriteFailed;
      if (status != unpack::Status::kOk || sink.Count() != e.size) {
        error = "a damaged ZIP: " + e.name + " cannot be unpacked (" + status.Reason() + ")";
        return std::nullopt;
      }
      out = std::move(files.files().front().data);
      break;
    }
    default:
      error = "a ZIP whose " + e.name + " is packed with " + MethodName(e.method) +
              ", which is not read here: pack it again with deflate (zip -Z deflate)";
      return std::nullopt;
  }
  // The size test matters for stored members, whose packed bytes were taken over without a check
  // against the stated size.
  if (out.size() != e.size || unpack::Crc32(0, out.data(), out.size()) != e.crc) {
    error = "a damaged ZIP: the CRC-32 of " + e.name + " does not match";
    return std::nullopt;
  }
  return out;
}

// The disk of a member's bytes, or nullptr with the reason it is none.
std::shared_ptr<fat::ImageSource> DiskOf(std::vector<std::uint8_t> bytes, std::string& why) {
  // ImageDisk and Teledisk files are containers that must be decoded into sectors; other bytes are
  // taken as raw sectors and have to pass recognition below.
  if (fat::LooksLikeImd(bytes) || fat::LooksLikeTd0(bytes)) {
    auto laid = fat::LooksLikeImd(bytes) ? fat::ReadImd(bytes) : fat::ReadTd0(bytes);
    if (!laid.image) {
      why = laid.error;
      return nullptr;
    }
    return std::make_shared<fat::SectorImageSource>(std::move(*laid.image));
  }
  fat::SectorImage image;
  // One flag per 512-byte sector, rounded up, so 1000 bytes get two. This has to precede the move
  // on the next line, which gives bytes away.
  image.unreadable.assign((bytes.size() + 511) / 512, false);
  image.bytes = std::move(bytes);
  auto source = std::make_shared<fat::SectorImageSource>(std::move(image));
  const auto recognised = fat::Recognise(*source);
  if (!recognised.layout) {
    why = recognised.text;
    return nullptr;
  }
  return source;
}

// Starts from a fresh set, so images gathered before the failure are dropped along with it.
ZipSet Refused(std::string error) {
  ZipSet set;
  set.error = std::move(error);
  return set;
}

// A set is taken whole or not at all: the first member that is damaged, or
// named as an image and no image, refuses the ZIP.
ZipSet ReadFrom(fat::ImageSource& in) {
  ZipSet set;
  const auto entries = Directory(in, set.error);
  if (!entries) return set;
  for (const auto& e : *entries) {
    // A trailing slash marks a folder entry, which has no contents to try.
    if (e.name.ends_with('/')) continue;
    const bool named = NamedAsImage(e.name);
    const std::string shown = cp437::ToUtf8(e.name);
    // A member too large for a floppy is none, unless it says it is one.
    if (e.size > fat::kMaxFloppyBytes || e.packed > kMaxPackedBytes) {
      if (named)
        return Refused("a ZIP whose " + shown + " (" + std::to_string(e.size) +
                       " bytes) is larger than any floppy");
      continue;
    }
    if ((e.flags & kEncrypted) != 0) {
      if (named) return Refused("a ZIP whose " + shown + " is encrypted: unpack it with its password first");
      continue;
    }
    std::string error;
    auto bytes = Unpack(in, e, error);
    if (!bytes) {
      // A method above 8 is one Unpack does not decode, so its failure says nothing about damage,
      // and a member not named as an image may be passed over. At 8 or below the failure refuses
      // the set, whatever the member is called.
      if (named || e.method <= 8) return Refused(error);
      continue;
    }
    std::string why;
    auto disk = DiskOf(std::move(*bytes), why);
    if (!disk) {
      if (named) {
        std::string refusal = "a ZIP whose ";
        refusal += shown;
        refusal += " is ";
        refusal += why;
        return Refused(std::move(refusal));
      }
      continue;
    }
    set.images.push_back({e.name, std::move(disk)});
  }
  if (set.images.empty()) {
    set.error = "a ZIP that holds no floppy disk image";
    return set;
  }
  // Being stable, the sort leaves members of identical name in directory order.
  std::stable_sort(set.images.begin(), set.images.end(),
                   [](const ZipImage& a, const ZipImage& b) { return NaturalLess(a.name, b.name); });
  return set;
}

}  // namespace

// Accepts a local header at the start, or an end record, which is how a ZIP without members
// begins. The latter passes here and is refused later for holding no image.
bool LooksLikeZip(std::span<const std::uint8_t> first) {
  return first.size() >= 4 && first[0] == 'P' && first[1] == 'K' &&
         ((first[2] == 3 && first[3] == 4) || (first[2] == 5 && first[3] == 6));
}

// Walks both names together, comparing digit runs as numbers and other characters one by one
// without regard to case.
bool NaturalLess(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  while (i < a.size() && j < b.size()) {
    if (digit(a[i]) && digit(b[j])) {
      while (i < a.size() && a[i] == '0') ++i;
      while (j < b.size() && b[j] == '0') ++j;
      // With leading zeros skipped, the longer run is the larger number, and runs of equal length
      // compare as text. No run is converted to an integer, so none can overflow. For "disk9" and
      // "disk10" the lengths 1 and 2 decide.
      std::size_t ei = i;
      std::size_t ej = j;
      while (ei < a.size() && digit(a[ei])) ++ei;
      while (ej < b.size() && digit(b[ej])) ++ej;
      if (ei - i != ej - j) return ei - i < ej - j;
      const int c = a.substr(i, ei - i).compare(b.substr(j, ej - j));
      if (c != 0) return c < 0;
      i = ei;
      j = ej;
      continue;
    }
    const auto ca = std::tolower(static_cast<unsigned char>(a[i]));
    const auto cb = std::tolower(static_cast<unsigned char>(b[j]));
    if (ca != cb) return ca < cb;
    ++i;
    ++j;
  }
  // At least one name is used up here, so the one with nothing left sorts first: "disk" before
  // "disk2".
  if ((a.size() - i) != (b.size() - j)) return a.size() - i < b.size() - j;
  // Names equal so far may still differ in case or leading zeros; the plain comparison gives them
  // a fixed order, "disk01" before "disk1".
  return a < b;
}

ZipSet ReadZipSet(const std::filesystem::path& zip) {
  const auto file = FileImage::Open(zip);
  if (!file) {
    ZipSet set;
    set.error = "cannot be read";
    return set;
  }
  return ReadFrom(*file);
}

ZipSet ReadZipSet(std::span<const std::uint8_t> zip) {
  fat::MemoryImage in(zip);
  return ReadFrom(in);
}

}  // namespace fi::host
