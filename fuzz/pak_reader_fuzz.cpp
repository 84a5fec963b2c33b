// Whole scrambled archives through the reader, as the installer walks them.
#include <cstdlib>
#include <vector>

#include "unpack/host_streams.hpp"
#include "unpack/name_match.hpp"
#include "unpack/pak_reader.hpp"

namespace {

// Reports every write as complete and keeps nothing, so input that unpacks to a great deal takes
// up no room here.
class Bounded final : public fi::unpack::OutputFiles {
 public:
  class File final : public fi::unpack::OutputFile {
   public:
    std::size_t Write(std::span<const std::uint8_t> data) override { return data.size(); }
    void SetDosTime(std::uint16_t, std::uint16_t) override {}
    void Close() override {}
  };
  std::unique_ptr<fi::unpack::OutputFile> Create(const std::string& name) override {
    // The walk has to turn such a name away before it asks for a file; one that arrives here
    // counts as a failure.
    if (fi::unpack::LeavesCurrentDirectory(name)) std::abort();
    return std::make_unique<File>();
  }
};

class Quiet final : public fi::unpack::ExtractObserver {
 public:
  void MemberStart(const fi::unpack::LocalHeader&) override {}
  void ProgressBlock() override {}
  void MemberDone(const fi::unpack::LocalHeader&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The input is a plain ZIP; it is scrambled first so that seeds can be
  // ordinary archives.
  std::vector<std::uint8_t> pak(data, data + size);
  // The key has to be the one given to the walk below, or the headers would not read as the plain
  // ZIP again.
  fi::unpack::ScrambleBytes(pak, 0, fi::unpack::kDefaultPakKey);
  fi::unpack::MemoryArchiveInput input(pak);
  std::vector<std::uint8_t> in(fi::unpack::kIoBufferSize), out(fi::unpack::kIoBufferSize);
  // The spans have a fixed extent, so both vectors must hold exactly kIoBufferSize bytes.
  const fi::unpack::IoBuffers buffers{
      std::span<std::uint8_t, fi::unpack::kIoBufferSize>(in.data(), in.size()),
      std::span<std::uint8_t, fi::unpack::kIoBufferSize>(out.data(), out.size())};
  Bounded files;
  Quiet observer;
  fi::unpack::HeapTableMemory memory;
  // No outcome is looked at, since damaged input may well end the walk early.
  fi::unpack::WalkArchive(
      input, fi::unpack::kDefaultPakKey, buffers, files, memory, observer,
      [](const std::string& name) { return fi::unpack::NameMatchesPattern("*.*", name, 'C', "\\"); });
  // However the walk ended, no table memory may still be held.
  if (memory.Held() != 0) std::abort();
  return 0;
}
