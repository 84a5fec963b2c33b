/*
 * Turns a raw sector image into an ImageDisk or Teledisk file in memory. Both writers go through
 * the cylinders, then the heads, and put out the sectors of a track in the sequence that Order
 * gives; SectorOf fetches the data and IndexOf gives the number looked up in the bad and missing
 * sets. A sector in both sets is treated as missing. The raw image must be at least as long as the
 * layout says, since sectors are cut out by position alone.
 */
#include "fat/writers/container_writers.hpp"

#include <algorithm>
#include <string>

#include "fat/geometry.hpp"
#include "fat/sector_image.hpp"

namespace fi::fat::writers {

namespace {

// Low byte first. Only 16 bits are kept, so v must be below 65536.
void Put16(std::vector<std::uint8_t>& out, unsigned v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// The power of two above 128 that holds the size: 128 gives 0, 512 gives 2. A size in between is
// rounded up.
std::uint8_t SizeCode(unsigned size) {
  std::uint8_t code = 0;
  while ((128U << code) < size) ++code;
  return code;
}

// The sector numbers of a track in the order they pass the head.
std::vector<unsigned> Order(const TrackLayout& l, unsigned interleave) {
  // Steps by the interleave and moves on to the next unused place when it lands on a used one.
  // With 18 sectors and an interleave of 2 this gives 1, 3, ... 17, then 2, 4, ... 18. Each round
  // starts with a place still free, so the search ends.
  std::vector<unsigned> order;
  std::vector<bool> used(l.sectorsPerTrack, false);
  unsigned at = 0;
  for (unsigned i = 0; i < l.sectorsPerTrack; ++i) {
    while (used[at]) at = (at + 1) % l.sectorsPerTrack;
    used[at] = true;
    order.push_back(at + 1);
    // An interleave of 0 counts as 1, which leaves the sectors in plain order.
    at = (at + std::max(interleave, 1U)) % l.sectorsPerTrack;
  }
  return order;
}

std::span<const std::uint8_t> SectorOf(std::span<const std::uint8_t> raw, const TrackLayout& l, unsigned c,
                                       unsigned h, unsigned s) {
  // Sector numbers start at 1, cylinders and heads at 0. With 2 heads and 18 sectors, cylinder 1,
  // head 0, sector 1 is index 36, at byte 18432.
  const std::size_t index = (std::size_t{c} * l.heads + h) * l.sectorsPerTrack + (s - 1);
  return raw.subspan(index * l.sectorSize, l.sectorSize);
}

// The same numbering as in SectorOf, which is also that of badSectors and missingSectors; the two
// must stay in step.
std::uint32_t IndexOf(const TrackLayout& l, unsigned c, unsigned h, unsigned s) {
  return static_cast<std::uint32_t>((c * l.heads + h) * l.sectorsPerTrack + (s - 1));
}

bool Uniform(std::span<const std::uint8_t> data) {
  return std::all_of(data.begin(), data.end(), [&](std::uint8_t b) { return b == data[0]; });
}

// Teledisk's run-length coding of a sector: runs of a two-byte pattern, and
// the bytes between them as literal blocks.
std::vector<std::uint8_t> Rle(std::span<const std::uint8_t> data) {
  // A literal block is 0, a count and the bytes; a run is 1, a count and the pair. The bytes 01 02
  // followed by eight zeros become 00 02 01 02, then 01 04 00 00. Bytes from literal up to at have
  // been passed over but not yet written.
  std::vector<std::uint8_t> out;
  std::size_t at = 0;
  std::size_t literal = 0;
  const auto flush = [&](std::size_t end) {
    while (literal < end) {
      // The count is one byte, so 600 literal bytes go out as blocks of 255, 255 and 90.
      const std::size_t n = std::min<std::size_t>(255, end - literal);
      out.push_back(0);
      out.push_back(static_cast<std::uint8_t>(n));
      out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(literal),
                 data.begin() + static_cast<std::ptrdiff_t>(literal + n));
      literal += n;
    }
  };
  while (at + 4 <= data.size()) {
    std::size_t repeats = 1;
    // The length is tested before the bytes are read, and 255 is the most the count can hold. A
    // 512-byte sector of one repeated pair thus gives a run of 255 and its last pair as a literal.
    while (repeats < 255 && at + 2 * (repeats + 1) <= data.size() && data[at + 2 * repeats] == data[at] &&
           data[at + 2 * repeats + 1] == data[at + 1])
      ++repeats;
    // A run costs 4 bytes, so three pairs (6 bytes) are the fewest that gain anything.
    if (repeats >= 3) {
      // The bytes waiting before the run must go out first to keep the order.
      flush(at);
      out.push_back(1);                                   // a block of 2 bytes...
      out.push_back(static_cast<std::uint8_t>(repeats));  // ...this many times
      out.push_back(data[at]);
      out.push_back(data[at + 1]);
      at += 2 * repeats;
      literal = at;
    } else {
      // One byte and not a pair, so that runs starting at an odd offset are found too.
      ++at;
    }
  }
  flush(data.size());
  return out;
}

}  // namespace

// A size that is not standard leaves the defaults of TrackLayout. For 1.44 MB, 2880 / (2 * 18)
// gives 80 cylinders.
TrackLayout LayoutOfSize(std::uint64_t bytes) {
  TrackLayout l;
  if (const auto* format = StandardFormatOfSize(bytes)) {
    l.heads = format->bpb.heads;
    l.sectorsPerTrack = format->bpb.sectorsPerTrack;
    l.cylinders = format->bpb.totalSectors / (l.heads * l.sectorsPerTrack);
  }
  return l;
}

std::vector<std::uint8_t> WriteImd(std::span<const std::uint8_t> raw, const ContainerOptions& o) {
  const TrackLayout& l = o.layout;
  const std::string head = "IMD 1.18: 21/12/2025 12:00:00\r\nwritten by the tests\r\n";
  std::vector<std::uint8_t> out(head.begin(), head.end());
  // Ends the free text; the track records start right behind it.
  out.push_back(0x1A);
  const auto order = Order(l, o.interleave);
  for (unsigned c = 0; c < l.cylinders; ++c) {
    for (unsigned h = 0; h < l.heads; ++h) {
      out.push_back(5);  // 250 kbps MFM
      out.push_back(static_cast<std::uint8_t>(c));
      out.push_back(static_cast<std::uint8_t>(h));
      out.push_back(static_cast<std::uint8_t>(l.sectorsPerTrack));
      out.push_back(SizeCode(l.sectorSize));
      // The map of sector numbers comes before the data, and the records that follow must use the
      // same order, as they carry no number of their own.
      for (const unsigned s : order) out.push_back(static_cast<std::uint8_t>(s));
      for (const unsigned s : order) {
        const auto index = IndexOf(l, c, h, s);
        const auto data = SectorOf(raw, l, c, h, s);
        if (o.missingSectors.contains(index)) {
          out.push_back(0x00);
          continue;
        }
        const bool bad = o.badSectors.contains(index);
        if (o.compress && Uniform(data)) {
          // A read error adds 4 to the type: 1 and 2 become 5 and 6. The even types hold a single
          // fill byte in place of the sector.
          out.push_back(bad ? 0x06 : 0x02);
          out.push_back(data[0]);
        } else {
          out.push_back(bad ? 0x05 : 0x01);
          out.insert(out.end(), data.begin(), data.end());
        }
      }
    }
  }
  return out;
}

std::vector<std::uint8_t> WriteTd0(std::span<const std::uint8_t> raw, const ContainerOptions& o) {
  const TrackLayout& l = o.layout;
  std::vector<std::uint8_t> header = {static_cast<std::uint8_t>(o.compress ? 't' : 'T'),
                                      static_cast<std::uint8_t>(o.compress ? 'd' : 'D'),
                                      0,     // the first of its set
                                      0,     // the set's check value
                                      21,    // Teledisk 2.1
                                      2,     // 500 kbps
                                      4,     // a 1.44 MB drive
                                      0x80,  // single steps, a comment follows
                                      0,     // every sector read
                                      static_cast<std::uint8_t>(l.heads)};
  // The check value is worked out over the ten bytes before Put16 appends it.
  Put16(header, Crc16A097(header));

  std::vector<std::uint8_t> body;
  const std::string comment = std::string("written by the tests") + '\0';
  std::vector<std::uint8_t> commentHeader;
  Put16(commentHeader, static_cast<unsigned>(comment.size()));
  for (const std::uint8_t b : {125, 11, 21, 12, 0, 0}) commentHeader.push_back(b);
  std::vector<std::uint8_t> commentBytes(comment.begin(), comment.end());
  // One check value over the comment's header and text: the first result is handed on as the start
  // of the second. It stands in front of both.
  Put16(body, Crc16A097(commentBytes, Crc16A097(commentHeader)));
  body.insert(body.end(), commentHeader.begin(), commentHeader.end());
  body.insert(body.end(), commentBytes.begin(), commentBytes.end());

  const auto order = Order(l, o.interleave);
  for (unsigned c = 0; c < l.cylinders; ++c) {
    for (unsigned h = 0; h < l.heads; ++h) {
      const std::uint8_t track[3] = {static_cast<std::uint8_t>(l.sectorsPerTrack),
                                     static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(h)};
      body.insert(body.end(), track, track + 3);
      body.push_back(static_cast<std::uint8_t>(Crc16A097(track) & 0xFF));
      for (const unsigned s : order) {
        const auto index = IndexOf(l, c, h, s);
        const auto data = SectorOf(raw, l, c, h, s);
        const bool missing = o.missingSectors.contains(index);
        const std::uint8_t flags = missing ? 0x20 : o.badSectors.contains(index) ? 0x02 : 0x00;
        for (const unsigned b : {c, h, s, unsigned{SizeCode(l.sectorSize)}, unsigned{flags}})
          body.push_back(static_cast<std::uint8_t>(b));
        // Taken over the sector's plain data, not its encoded block, and written for a missing
        // sector too.
        body.push_back(static_cast<std::uint8_t>(Crc16A097(data) & 0xFF));
        if (missing) continue;
        // All three encodings: a uniform sector as a repeated pattern, one
        // with runs run-length coded, the rest raw.
        std::vector<std::uint8_t> block;
        if (Uniform(data)) {
          block = {1};
          // The count is in pairs: 512 bytes are 256 repeats.
          Put16(block, l.sectorSize / 2);
          block.push_back(data[0]);
          block.push_back(data[0]);
        } else if (auto rle = Rle(data); rle.size() < data.size()) {
          block = {2};
          block.insert(block.end(), rle.begin(), rle.end());
        } else {
          block = {0};
          block.insert(block.end(), data.begin(), data.end());
        }
        // The length includes the encoding byte, so a raw sector of 512 bytes is recorded as 513.
        Put16(body, static_cast<unsigned>(block.size()));
        body.insert(body.end(), block.begin(), block.end());
      }
    }
  }
  // Stands where the sector count of another track would be and ends the list.
  body.push_back(0xFF);
  // The header stays unpacked, since its "td" or "TD" tells a reader whether to unpack the rest.
  if (o.compress) body = LzhufEncode(body);
  header.insert(header.end(), body.begin(), body.end());
  return header;
}

}  // namespace fi::fat::writers
