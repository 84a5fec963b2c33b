#include "unpack/pak_reader.hpp"

#include <algorithm>
#include <array>
#include <memory>

#include "unpack/decoders.hpp"

namespace fi::unpack {

namespace {

// The smallest progress step that cuts a member's data into chunks.
constexpr std::int64_t kFineStep = 64;

std::uint16_t Word(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Dword(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(Word(p)) | (static_cast<std::uint32_t>(Word(p + 2)) << 16);
}

}  // namespace

bool LeavesCurrentDirectory(const std::string& storedName) {
  if (storedName.empty()) return false;
  if (storedName.front() == '\\' || storedName.front() == '/') return true;
  if (storedName.find(':') != std::string::npos) return true;
  std::size_t start = 0;
  while (start <= storedName.size()) {
    std::size_t end = storedName.find_first_of("\\/", start);
    if (end == std::string::npos) end = storedName.size();
    if (storedName.compare(start, end - start, "..") == 0) return true;
    start = end + 1;
  }
  return false;
}

ArchiveReader::ArchiveReader(ArchiveInput& input, const PakKey& key,
                             std::span<std::uint8_t, kIoBufferSize> buffer)
    : input_(input), key_(key), buffer_(buffer) {}

void ArchiveReader::FillInputBuffer() {
  // The key goes by file offset, so a fill after a skip starts at whatever key
  // byte belongs to its position; front-to-back fills start at multiples of
  // 61,440 = 1,920 x 32 and with the key's first byte.
  fillOffset_ += filled_ ? delivered_ : 0;
  filled_ = true;
  delivered_ = input_.Read(buffer_);
  index_ = 0;
  ScrambleBytes(buffer_.first(delivered_), fillOffset_, key_);
}

bool ArchiveReader::ReadLocalHeader(LocalHeader& header, Status& status) {
  status = Status::kOk;
  std::array<std::uint8_t, 30> fixed{};
  for (std::size_t i = 0; i < 4; ++i) fixed[i] = static_cast<std::uint8_t>(ReadArchiveByte());
  if (fixed[0] == 0x50 && fixed[1] == 0x4B && fixed[2] == 0x01 && fixed[3] == 0x02) return false;
  // Past the end of the file the bytes read as FFh, so an archive that ends
  // without its central directory lands here too, after all its members.
  if (!(fixed[0] == 0x50 && fixed[1] == 0x4B && fixed[2] == 0x03 && fixed[3] == 0x04)) {
    status = Status::Corrupt(reason::kBadSignature);
    return false;
  }
  for (std::size_t i = 4; i < fixed.size(); ++i) fixed[i] = static_cast<std::uint8_t>(ReadArchiveByte());
  const std::uint8_t* p = fixed.data();
  header.versionNeeded = Word(p + 4);
  header.flags = Word(p + 6);
  header.method = Word(p + 8);
  header.time = Word(p + 10);
  header.date = Word(p + 12);
  header.crc32 = Dword(p + 14);
  header.compressedSize = static_cast<std::int32_t>(Dword(p + 18));
  header.uncompressedSize = static_cast<std::int32_t>(Dword(p + 22));
  const std::uint16_t nameLength = Word(p + 26);
  const std::uint16_t extraLength = Word(p + 28);
  // Counted strings hold 255 characters. A negative compressed size would
  // move the skip backwards, onto the same header again for ever.
  if (nameLength > 255 || extraLength > 255) {
    status = Status::Corrupt(reason::kNameTooLong);
    return false;
  }
  if (header.compressedSize < 0) {
    status = Status::Corrupt(reason::kNegativeSize);
    return false;
  }
  header.name.resize(nameLength);
  for (auto& c : header.name) c = static_cast<char>(ReadArchiveByte());
  header.extra.resize(extraLength);
  for (auto& c : header.extra) c = static_cast<char>(ReadArchiveByte());
  return true;
}

Status ArchiveReader::SkipArchiveBytes(std::uint32_t n) {
  if (index_ + n <= delivered_) {
    index_ += n;
    return Status::kOk;
  }
  const std::uint64_t target = fillOffset_ + index_ + n;
  if (!input_.Seek(target)) return Status::kSeekFailed;
  fillOffset_ = target;
  filled_ = false;
  FillInputBuffer();
  return Status::kOk;
}

void ArchiveReader::Account(std::size_t consumed) {
  if (consumed == 0) return;
  index_ += consumed;
  remaining_ -= static_cast<std::uint32_t>(consumed);
  // A step of 0 (under 20 bytes) counts below 0 and never shows a block.
  // Otherwise a block each time the countdown reaches 0: once at the end of
  // a chunk cut there, or several at the end of one that holds a member of
  // small steps.
  const auto k = static_cast<std::int64_t>(consumed);
  if (progressStep_ == 0 || k < countdown_) {
    countdown_ -= k;
    return;
  }
  const std::int64_t past = k - countdown_;
  countdown_ = progressStep_ - past % progressStep_;
  for (std::int64_t blocks = 1 + past / progressStep_; blocks > 0; --blocks) observer_->ProgressBlock();
}

std::span<const std::uint8_t> ArchiveReader::NextChunk() {
  Account(chunk_);
  chunk_ = 0;
  if (remaining_ == 0) return {};
  if (index_ >= delivered_) FillInputBuffer();
  if (delivered_ == 0) {
    // The file ends inside the member's data.
    truncated_ = true;
    return {};
  }
  std::size_t n = std::min<std::size_t>(delivered_ - index_, remaining_);
  // The chunk ends where the next block is due, so that the bar moves as the
  // data is decoded; a member of small steps (under 1,280 bytes) is decoded
  // in the time of one block anyway and is not cut into chunks of a few bytes.
  if (progressStep_ >= kFineStep) n = std::min<std::size_t>(n, static_cast<std::size_t>(countdown_));
  chunk_ = n;
  return {buffer_.data() + index_, n};
}

Status ArchiveReader::DecodeMember(const LocalHeader& header, OutputFile& file, TableMemory& memory,
                                   std::span<std::uint8_t, kIoBufferSize> outputBuffer) {
  remaining_ = static_cast<std::uint32_t>(header.compressedSize);
  progressStep_ = header.compressedSize / 20;
  countdown_ = progressStep_;
  chunk_ = 0;
  truncated_ = false;

  PackedSource source(*this);
  // A stored member is its compressed bytes; the decoders stop at the
  // uncompressed size.
  const std::uint32_t limit =
      header.method == 0 ? remaining_
                         : static_cast<std::uint32_t>(std::max<std::int32_t>(header.uncompressedSize, 0));
  OutputSink sink(outputBuffer, file, limit);
  Status status = Status::kOk;
  switch (header.method) {
    case 0:
      for (auto chunk = source.TakeChunk(); !chunk.empty() && !sink.Failed(); chunk = source.TakeChunk()) {
        sink.PutBlock(chunk);
      }
      status = SinkStatus(sink);
      break;
    case 1:
      status = Unshrink(source, sink, memory);
      break;
    case 2:
    case 3:
    case 4:
    case 5:
      status = Unreduce(header.method - 1u, source, sink, memory);
      break;
    case 6:
      status = Explode(header.flags, source, sink, memory);
      break;
    default:
      return Status::kUnsupported;
  }
  // Settle the part of the last chunk the decoder took.
  Account(chunk_ - source.UnreadInChunk());
  chunk_ = 0;
  // A file that ends inside the member's data is why its decoder failed, if
  // it did.
  if (truncated_ && (status == Status::kOk || status == Status::kCorrupt))
    status = Status::Corrupt(reason::kArchiveCutShort);
  if (status == Status::kOk && source.Overrun()) status = Status::Corrupt(reason::kDataCutShort);
  if (status != Status::kOk) return status;
  if (sink.Crc() != header.crc32) return Status::kCrcMismatch;
  if (!sink.Flush()) return Status::kWriteFailed;
  return Status::kOk;
}

Status ArchiveReader::ExtractMember(const LocalHeader& header, OutputFiles& files, TableMemory& memory,
                                    ExtractObserver& observer,
                                    std::span<std::uint8_t, kIoBufferSize> outputBuffer) {
  if (LeavesCurrentDirectory(header.name)) return Status::kNameRefused;
  std::unique_ptr<OutputFile> file = files.Create(header.name);
  if (!file) return Status::kCreateFailed;
  observer_ = &observer;
  observer.MemberStart(header);
  const Status status = DecodeMember(header, *file, memory, outputBuffer);
  if (status != Status::kOk) {
    file->Close();
    return status;
  }
  observer.MemberDone(header);
  file->SetDosTime(header.time, header.date);
  file->Close();
  // The next header is read from the end of this member's compressed data,
  // not from where the decoder stopped: a decoder that needs fewer bytes than
  // the member holds (an encoder's padding, a last code in a byte of its own)
  // then leaves the archive readable.
  return SkipArchiveBytes(remaining_);
}

Status WalkArchive(ArchiveInput& input, const PakKey& key, const IoBuffers& buffers, OutputFiles& files,
                   TableMemory& memory, ExtractObserver& observer, const MemberFilter& wanted) {
  ArchiveReader reader(input, key, buffers.input);
  LocalHeader header;
  Status status = Status::kOk;
  while (reader.ReadLocalHeader(header, status)) {
    status = wanted(header.name) ? reader.ExtractMember(header, files, memory, observer, buffers.output)
                                 : reader.SkipArchiveBytes(static_cast<std::uint32_t>(header.compressedSize));
    if (status != Status::kOk) return status;
  }
  return status;
}

}  // namespace fi::unpack
