#pragma once
// Reading a PAK archive strictly from the front: local headers and member
// data through a descrambling input buffer, up to the first central directory
// header. Nothing after that signature is read, and the end record is never
// looked for.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "unpack/packed_source.hpp"
#include "unpack/pak_key.hpp"
#include "unpack/status.hpp"
#include "unpack/streams.hpp"

namespace fi::unpack {

struct LocalHeader {
  std::uint16_t versionNeeded = 0;
  std::uint16_t flags = 0;  // bit 1: 8 KB window, bit 2: three trees (method 6)
  std::uint16_t method = 0;
  std::uint16_t time = 0;  // DOS packed, stamped unchanged
  std::uint16_t date = 0;
  std::uint32_t crc32 = 0;
  std::int32_t compressedSize = 0;
  std::int32_t uncompressedSize = 0;
  std::string name;  // code page 437, as stored
  std::string extra;
};

// The two buffers of extraction, taken once and kept for the whole run.
struct IoBuffers {
  std::span<std::uint8_t, kIoBufferSize> input;
  std::span<std::uint8_t, kIoBufferSize> output;
};

// Decides per stored name whether a member is extracted (the installer asks
// NameMatchesPattern("*.*", name)).
using MemberFilter = std::function<bool(const std::string& storedName)>;

// A stored name that would lead out of the current directory: absolute, with a
// drive, or with a ".." component, in either separator.
bool LeavesCurrentDirectory(const std::string& storedName);

class ArchiveReader final : private ByteFeed {
 public:
  ArchiveReader(ArchiveInput& input, const PakKey& key, std::span<std::uint8_t, kIoBufferSize> buffer);

  // Reads the next local header. False at the central directory (status kOk)
  // or with a status for damage.
  bool ReadLocalHeader(LocalHeader& header, Status& status);
  // Passes over n bytes, moving the file pointer when they go beyond the buffer.
  Status SkipArchiveBytes(std::uint32_t n);
  // Creates the output file, decodes, checks the CRC, stamps and closes, and
  // leaves the input at the end of the member's data.
  Status ExtractMember(const LocalHeader& header, OutputFiles& files, TableMemory& memory,
                       ExtractObserver& observer, std::span<std::uint8_t, kIoBufferSize> outputBuffer);

 private:
  void FillInputBuffer();
  int ReadArchiveByte() {
    if (index_ >= delivered_) FillInputBuffer();
    if (delivered_ == 0) return -1;
    return buffer_[index_++];
  }
  std::span<const std::uint8_t> NextChunk() override;
  void Account(std::size_t consumed);
  Status DecodeMember(const LocalHeader& header, OutputFile& file, TableMemory& memory,
                      std::span<std::uint8_t, kIoBufferSize> outputBuffer);

  ArchiveInput& input_;
  const PakKey& key_;
  std::span<std::uint8_t, kIoBufferSize> buffer_;
  std::uint64_t fillOffset_ = 0;  // file offset of buffer_[0]
  std::size_t delivered_ = 0;
  std::size_t index_ = 0;
  bool filled_ = false;

  // The member being decoded: what the feed still has to hand out, and the
  // progress countdown of NextPackedByte.
  ExtractObserver* observer_ = nullptr;
  std::uint32_t remaining_ = 0;
  std::int64_t progressStep_ = 0;
  std::int64_t countdown_ = 0;
  std::size_t chunk_ = 0;  // size of the chunk handed out, not yet accounted
  bool truncated_ = false;
};

// WalkArchive: every header, each selected member extracted and the others
// skipped, until the central directory or the first failure.
Status WalkArchive(ArchiveInput& input, const PakKey& key, const IoBuffers& buffers, OutputFiles& files,
                   TableMemory& memory, ExtractObserver& observer, const MemberFilter& wanted);

}  // namespace fi::unpack
