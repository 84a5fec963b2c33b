#pragma once
// The members of an archive, header by header, with the offsets the local
// headers give. Unlike the installer, which stops at the first bad member,
// floppy-pak passes over a member that fails to decode to the next header,
// and tells a member cut off by the end of the file from a damaged one.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "unpack/host_streams.hpp"
#include "unpack/pak_reader.hpp"

namespace fi::tools {

class MemberWalk {
 public:
  MemberWalk(unpack::ArchiveInput& input, std::uint64_t fileSize, const unpack::PakKey& key);

  // The next member's header; false at the central directory, or when no
  // header can be read there: damage() then says why.
  bool Next();
  [[nodiscard]] const unpack::LocalHeader& header() const { return header_; }
  [[nodiscard]] std::uint64_t headerOffset() const { return offset_; }
  [[nodiscard]] std::uint64_t dataEnd() const { return dataEnd_; }
  // The member's data goes past the end of the file.
  [[nodiscard]] bool truncated() const { return dataEnd_ > fileSize_; }
  [[nodiscard]] const std::string& damage() const { return damage_; }
  [[nodiscard]] std::size_t count() const { return count_; }

  // Decodes the member into `files`. After a failure the walk goes on at
  // the next header all the same. `anyName`: decode a member whose name
  // would be refused for leading out of the folder (test keeps nothing).
  unpack::Status Extract(unpack::OutputFiles& files, unpack::ExtractObserver& observer, bool anyName);
  void Skip();

 private:
  void Restart();

  unpack::ArchiveInput& input_;
  std::uint64_t fileSize_;
  const unpack::PakKey& key_;
  std::vector<std::uint8_t> in_ = std::vector<std::uint8_t>(unpack::kIoBufferSize);
  std::vector<std::uint8_t> out_ = std::vector<std::uint8_t>(unpack::kIoBufferSize);
  unpack::HeapTableMemory memory_;
  std::unique_ptr<unpack::ArchiveReader> reader_;
  unpack::LocalHeader header_;
  std::string previous_;  // the name of the member before, for messages
  std::uint64_t offset_ = 0;
  std::uint64_t dataEnd_ = 0;
  std::size_t count_ = 0;
  std::string damage_;
  bool skipped_ = true;  // the reader stands at the next header
};

}  // namespace fi::tools
