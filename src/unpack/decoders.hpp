#pragma once
// The decoders of methods 1 to 6. Each is a pure function of its packed-byte
// source: it reads only through `source`, writes only through `sink` (which
// stops at the member's uncompressed size), takes its tables from `memory`
// for the run and gives them back, and returns a status instead of ending
// anything. Checking the CRC is the caller's business.
#include <cstdint>

#include "unpack/packed_source.hpp"
#include "unpack/status.hpp"
#include "unpack/streams.hpp"

namespace fi::unpack {

// Method 1: LZW with codes growing from 9 to 13 bits and partial clearing.
Status Unshrink(PackedSource& source, OutputSink& sink, TableMemory& memory);

// Methods 2 to 5: follower-set prediction and repeats; factor = method - 1.
Status Unreduce(unsigned factor, PackedSource& source, OutputSink& sink, TableMemory& memory);

// Method 6. `flags` is the general purpose bit flag: bit 1 the 8 KB window,
// bit 2 the literal tree.
Status Explode(std::uint16_t flags, PackedSource& source, OutputSink& sink, TableMemory& memory);

// How many bits select one of n followers (n from 1 to 32).
unsigned FollowerIndexBits(unsigned n);

}  // namespace fi::unpack
