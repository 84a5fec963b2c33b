/*
 * Tallies what the compressed streams of archive members hold and turns the tallies into one line
 * of text. DescribeMix sends each member by its method to Shrunk, Reduced or Imploded, and these
 * walk the codes without rebuilding any output. They share one Mix, which keeps adding up over all
 * members, so the printed averages weigh a member by its codes and bytes. A walk that meets a code
 * it cannot read returns early, and what it counted up to then stays in the Mix.
 */
#include "stream_mix.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "unpack/decoders.hpp"
#include "unpack/explode.hpp"
#include "unpack/packed_source.hpp"

namespace fi::bench {

namespace {

using unpack::BitReader;
using unpack::CodeTree;
using unpack::MemoryFeed;
using unpack::PackedSource;

// Counts are summed over the members, while longest, descriptionBytes and widest are maxima.
struct Mix {
  std::uint64_t packed = 0;
  std::uint64_t size = 0;
  // Implode and reduce: literal bytes and copies.
  std::uint64_t literals = 0;
  std::uint64_t copies = 0;
  std::uint64_t copyBytes = 0;
  // Implode: literal code bits, codes over 9 bits, longest codes per tree.
  std::uint64_t literalBits = 0;
  std::uint64_t longLiterals = 0;
  std::uint64_t longSymbols = 0;    // length and distance codes over 9 bits
  unsigned longest[3] = {0, 0, 0};  // literal, length, distance
  unsigned descriptionBytes = 0;
  // Shrink: codes, partial clears, the widest code size.
  std::uint64_t codes = 0;
  std::uint64_t clears = 0;
  unsigned widest = 9;
  // Reduce: bytes coded by followers, set sizes.
  std::uint64_t byFollower = 0;
  // Counts the markers and copy parameters too, not just literals, so byFollower is a share of all
  // bytes in the coded stream.
  std::uint64_t codedBytes = 0;
  std::uint64_t followerSlots = 0;
  std::uint64_t emptySets = 0;
  std::uint64_t sets = 0;
};

// The bit lengths of a description, symbol by symbol; `at` moves past it.
std::vector<unsigned> DescribedLengths(const Bytes& data, std::size_t& at) {
  std::vector<unsigned> lengths;
  if (at >= data.size()) return lengths;
  const unsigned bytes = data[at++] + 1u;
  for (unsigned i = 0; i < bytes && at < data.size(); ++i, ++at) {
    // Each byte is a run: the high four bits hold the number of symbols less one, the low four
    // their code length less one. 0x35 adds four symbols of 6 bits.
    lengths.insert(lengths.end(), (data[at] >> 4) + 1u, (data[at] & 0x0Fu) + 1u);
  }
  return lengths;
}

void Imploded(const Member& m, Mix& mix) {
  const bool bigWindow = (m.flags & 2) != 0;
  const bool literalTree = (m.flags & 4) != 0;
  const unsigned lowBits = bigWindow ? 7 : 6;
  const unsigned minimum = literalTree ? 3 : 2;
  std::size_t at = 0;
  std::vector<unsigned> lengths[3];
  // The descriptions lie in the order literal, length, distance. Without a literal tree the walk
  // starts at index 1 and lengths[0] stays empty.
  for (int t = literalTree ? 0 : 1; t < 3; ++t) lengths[t] = DescribedLengths(m.data, at);
  // Here `at` has passed all the descriptions of this member, so it is their total size with the
  // count bytes.
  mix.descriptionBytes = std::max(mix.descriptionBytes, static_cast<unsigned>(at));
  for (int t = 0; t < 3; ++t) {
    for (const unsigned l : lengths[t]) mix.longest[t] = std::max(mix.longest[t], l);
  }
  // The bit reader starts again at the first byte. The trees must be read from it in the same
  // order as above, which leaves it at the first symbol.
  MemoryFeed feed(m.data);
  PackedSource source(feed);
  BitReader bits(source);
  std::optional<CodeTree> trees[3];
  for (int t = literalTree ? 0 : 1; t < 3; ++t) {
    trees[t].emplace(t == 0 ? 256 : 64);
    if (trees[t]->Read(bits) != unpack::Status::kOk) return;
  }
  const auto over9 = [&](int t, int symbol) {
    return static_cast<std::size_t>(symbol) < lengths[t].size() &&
           lengths[t][static_cast<std::size_t>(symbol)] > 9;
  };
  std::uint64_t out = 0;
  while (out < m.size && !bits.Overrun()) {
    if (bits.ReadOneBit() == 1) {
      int literal;
      if (literalTree) {
        literal = trees[0]->Decode(bits);
        if (literal < 0) return;
        mix.literalBits += lengths[0][static_cast<std::size_t>(literal)];
        mix.longLiterals += over9(0, literal) ? 1 : 0;
      } else {
        bits.ReadBits(8);
        mix.literalBits += 8;
      }
      ++mix.literals;
      ++out;
    } else {
      // The low distance bits come before both tree codes. Their value is dropped, but they must
      // be taken or every later code would be read from the wrong bit.
      bits.ReadBits(lowBits);
      const int high = trees[2]->Decode(bits);
      int length = trees[1]->Decode(bits);
      if (high < 0 || length < 0) return;
      mix.longSymbols += (over9(2, high) ? 1 : 0) + (over9(1, length) ? 1 : 0);
      // Symbol 63 says that another byte adds to the length. With a literal tree, an extra byte of
      // 10 gives 63 + 10 + 3 = 76 bytes.
      if (length == 63) length += static_cast<int>(bits.ReadBits(8));
      const auto n = static_cast<std::uint64_t>(length) + minimum;
      ++mix.copies;
      mix.copyBytes += n;
      out += n;
    }
  }
}

void Shrunk(const Member& m, Mix& mix) {
  MemoryFeed feed(m.data);
  PackedSource source(feed);
  BitReader bits(source);
  unsigned codeSize = 9;
  // The first code is counted without a test for 256, the escape that the loop looks for.
  bits.ReadBits(9);
  ++mix.codes;
  // Up to the end of the data: the strings are not followed, so the output
  // count is not known on the way.
  while (source.FillerTaken() == 0) {
    if (bits.ReadBits(codeSize) != 256) {
      ++mix.codes;
      continue;
    }
    // The code after 256 is read at the current width; a wider size holds from the next read on.
    // Neither code of such a pair is counted in codes.
    const unsigned s = bits.ReadBits(codeSize);
    if (s == 1) {
      ++codeSize;
    } else if (s == 2) {
      ++mix.clears;
    } else {
      break;
    }
  }
  mix.widest = std::max(mix.widest, codeSize);
}

void Reduced(const Member& m, Mix& mix) {
  const unsigned factor = m.method - 1u;
  // Method 2 is factor 1 with mask 0x7F, method 5 is factor 4 with mask 0x0F.
  const unsigned mask = 0xFFu >> factor;
  MemoryFeed feed(m.data);
  PackedSource source(feed);
  BitReader bits(source);
  std::vector<std::vector<std::uint8_t>> sets(256);
  // The sets are stored from byte 255 down to 0, each with a 6-bit count, so none has more than 63
  // followers.
  for (int c = 255; c >= 0; --c) {
    auto& set = sets[static_cast<unsigned>(c)];
    set.resize(bits.ReadBits(6));
    for (auto& f : set) f = static_cast<std::uint8_t>(bits.ReadBits(8));
    mix.followerSlots += set.size();
    mix.emptySets += set.empty() ? 1 : 0;
    ++mix.sets;
  }
  unsigned last = 0;
  unsigned state = 0;
  unsigned length = 0;
  std::uint64_t out = 0;
  while (out < m.size && !bits.Overrun()) {
    const auto& set = sets[last];
    unsigned x;
    // An empty set has no flag bit, and the short circuit keeps one from being read. Otherwise 1
    // announces a plain byte and 0 an index into the set.
    if (set.empty() || bits.ReadBits(1) == 1) {
      x = bits.ReadBits(8);
    } else {
      const unsigned index = bits.ReadBits(unpack::FollowerIndexBits(static_cast<unsigned>(set.size())));
      if (index >= set.size()) return;
      x = set[index];
      ++mix.byFollower;
    }
    ++mix.codedBytes;
    // Every decoded byte picks the next set, also those that belong to a copy.
    last = x;
    // State 0 expects a literal or the marker 0x90, 1 the byte after the marker, 2 more length, 3
    // the last byte of a copy.
    switch (state) {
      case 0:
        if (x == 0x90) {
          state = 1;
        } else {
          ++mix.literals;
          ++out;
        }
        break;
      case 1:
        // A marker followed by zero stands for one literal 0x90.
        if (x == 0) {
          ++mix.literals;
          ++out;
          state = 0;
        } else {
          // Only the bits under the mask are length; the others belong to the distance, which is
          // not needed here. With factor 1, 0xFF gives 127, which equals the mask, so a next byte
          // of 10 makes 137 and the copy 140 bytes long.
          length = x & mask;
          state = length == mask ? 2 : 3;
        }
        break;
      case 2:
        length += x;
        state = 3;
        break;
      default:
        ++mix.copies;
        mix.copyBytes += length + 3;
        out += length + 3;
        state = 0;
        break;
    }
  }
}

double Percent(std::uint64_t part, std::uint64_t whole) {
  // A zero divisor gives 0, so an archive without copies, for example, still prints plain numbers.
  return whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}
double Ratio(std::uint64_t a, std::uint64_t b) {
  return b == 0 ? 0.0 : static_cast<double>(a) / static_cast<double>(b);
}

}  // namespace

std::string DescribeMix(const std::vector<Member>& members) {
  Mix mix;
  for (const Member& m : members) {
    mix.packed += m.data.size();
    mix.size += m.size;
    switch (m.method) {
      case 0:
        break;
      case 1:
        Shrunk(m, mix);
        break;
      case 2:
      case 3:
      case 4:
      case 5:
        Reduced(m, mix);
        break;
      case 6:
        Imploded(m, mix);
        break;
      default:
        return "method " + std::to_string(m.method) + " not described";
    }
  }
  char line[400];
  // The first member's method picks the wording for the whole archive; an empty archive reads as
  // stored.
  const unsigned method = members.empty() ? 0 : members.front().method;
  if (method == 0) {
    std::snprintf(line, sizeof line, "stored");
  } else if (method == 1) {
    char clears[64] = "no partial clears";
    if (mix.clears > 0) {
      std::snprintf(clears, sizeof clears, "%llu partial clears (one per %.0f codes)",
                    static_cast<unsigned long long>(mix.clears), Ratio(mix.codes, mix.clears));
    }
    std::snprintf(line, sizeof line, "%.2f bytes per code, codes up to %u bits, %s",
                  Ratio(mix.size, mix.codes), mix.widest, clears);
  } else if (method <= 5) {
    std::snprintf(
        line, sizeof line,
        "literals %.0f%% of bytes, copies of %.1f bytes; followers %.1f per set, %.0f%% of sets empty, "
        "%.0f%% of coded bytes by follower",
        Percent(mix.literals, mix.size), Ratio(mix.copyBytes, mix.copies), Ratio(mix.followerSlots, mix.sets),
        Percent(mix.emptySets, mix.sets), Percent(mix.byFollower, mix.codedBytes));
  } else {
    // A literal or a copy counts as one symbol here, but a copy has a length code and a distance
    // code, hence the 2 * copies below.
    const std::uint64_t symbols = mix.literals + mix.copies;
    std::snprintf(
        line, sizeof line,
        "literals %.0f%% of bytes (%.0f%% of symbols), copies of %.1f bytes; literal codes %.1f bits, "
        "%.0f%% over 9 bits (copy codes %.0f%%); longest codes %u/%u/%u bits, descriptions up to %u bytes",
        Percent(mix.literals, mix.size), Percent(mix.literals, symbols), Ratio(mix.copyBytes, mix.copies),
        Ratio(mix.literalBits, mix.literals), Percent(mix.longLiterals, mix.literals),
        Percent(mix.longSymbols, 2 * mix.copies), mix.longest[0], mix.longest[1], mix.longest[2],
        mix.descriptionBytes);
  }
  return line;
}

}  // namespace fi::bench
