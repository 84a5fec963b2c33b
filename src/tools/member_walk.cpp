/*
 * Steps through an archive's members by their local headers, keeping the offsets itself so that it
 * can go on after a member that failed. Next reads a header and works out where its data ends;
 * Extract or Skip then moves the reader over the data and records in skipped_ whether it got
 * there. When it did not, the following Next starts a fresh reader and seeks to the computed
 * offset.
 */
#include "tools/member_walk.hpp"

#include "dos/cp437.hpp"

namespace fi::tools {

using unpack::Status;

MemberWalk::MemberWalk(unpack::ArchiveInput& input, std::uint64_t fileSize, const unpack::PakKey& key)
    : input_(input), fileSize_(fileSize), key_(key) {
  Restart();
}

// The new reader takes over the same input buffer; Next counts its skip from the start of the
// archive, as offset_ does.
void MemberWalk::Restart() {
  reader_ = std::make_unique<unpack::ArchiveReader>(
      input_, key_, std::span<std::uint8_t, unpack::kIoBufferSize>(in_.data(), unpack::kIoBufferSize));
}

bool MemberWalk::Next() {
  if (!damage_.empty()) return false;
  if (count_ > 0) {
    previous_ = header_.name;
    offset_ = dataEnd_;
    if (!skipped_) {
      // A member that failed left the reader anywhere in its data: the next
      // header is where the sizes say.
      Restart();
      if (reader_->SkipArchiveBytes(static_cast<std::uint32_t>(offset_)) != Status::kOk) {
        damage_ = "cannot seek to byte " + std::to_string(offset_);
        return false;
      }
    }
  }
  skipped_ = false;
  Status status = Status::kOk;
  if (!reader_->ReadLocalHeader(header_, status)) {
    // No header but status kOk is the regular end: damage_ stays empty, which tells it from a
    // failure.
    if (status == Status::kOk) return false;
    const std::string after = previous_.empty() ? "" : " (after " + cp437::ToUtf8(previous_) + ")";
    if (count_ > 0 && offset_ >= fileSize_) {
      damage_ = "the archive ends" + after + " without its central directory: truncated";
    } else {
      damage_ = "no member header at byte " + std::to_string(offset_) + after;
    }
    return false;
  }
  ++count_;
  // 30 bytes is the fixed part of a ZIP local header. At offset 0, a 5-letter name, no extra field
  // and 100 packed bytes give 135.
  dataEnd_ = offset_ + 30 + header_.name.size() + header_.extra.size() +
             static_cast<std::uint32_t>(header_.compressedSize);
  return true;
}

Status MemberWalk::Extract(unpack::OutputFiles& files, unpack::ExtractObserver& observer, bool anyName) {
  unpack::LocalHeader header = header_;
  // The name is changed in a copy, as header_ must keep the real one for messages and for the
  // sizes.
  if (anyName) header.name = "MEMBER";
  const Status status = reader_->ExtractMember(
      header, files, memory_, observer,
      std::span<std::uint8_t, unpack::kIoBufferSize>(out_.data(), unpack::kIoBufferSize));
  skipped_ = status == Status::kOk;
  return status;
}

void MemberWalk::Skip() {
  skipped_ = reader_->SkipArchiveBytes(static_cast<std::uint32_t>(header_.compressedSize)) == Status::kOk;
}

}  // namespace fi::tools
