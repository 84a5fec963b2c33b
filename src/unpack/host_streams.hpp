#pragma once
// The stream interfaces over host files and the heap, for floppy-pak and the
// tests. The installer has its own over its DOS services.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "unpack/streams.hpp"

namespace fi::unpack {

class HostArchiveInput final : public ArchiveInput {
 public:
  // nullptr when the file cannot be opened.
  static std::unique_ptr<HostArchiveInput> Open(const std::filesystem::path& path);
  ~HostArchiveInput() override;
  HostArchiveInput(const HostArchiveInput&) = delete;
  HostArchiveInput& operator=(const HostArchiveInput&) = delete;
  std::size_t Read(std::span<std::uint8_t> data) override;
  bool Seek(std::uint64_t offset) override;

 private:
  explicit HostArchiveInput(std::FILE* file) : file_(file) {}
  std::FILE* file_;
};

// Archive bytes already in memory (fuzzing, tools that build archives).
class MemoryArchiveInput final : public ArchiveInput {
 public:
  explicit MemoryArchiveInput(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::size_t Read(std::span<std::uint8_t> data) override;
  bool Seek(std::uint64_t offset) override;

 private:
  std::span<const std::uint8_t> bytes_;
  std::uint64_t pos_ = 0;
};

// Members become files below one host folder. "\" and "/" in a stored name
// both separate folders there, as DOS took them; missing folders are not
// made, so such a member fails to be created just as it did on DOS.
class HostOutputFiles final : public OutputFiles {
 public:
  explicit HostOutputFiles(std::filesystem::path folder) : folder_(std::move(folder)) {}
  std::unique_ptr<OutputFile> Create(const std::string& storedName) override;

 private:
  std::filesystem::path folder_;
};

// Takes and gives back nothing: floppy-pak test decodes and checks only.
class DiscardOutputFiles final : public OutputFiles {
 public:
  std::unique_ptr<OutputFile> Create(const std::string& storedName) override;
};

// Members kept in memory by name (tests, fuzzing).
class MemoryOutputFiles final : public OutputFiles {
 public:
  struct File {
    std::string name;
    std::vector<std::uint8_t> data;
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    bool closed = false;
  };
  std::unique_ptr<OutputFile> Create(const std::string& storedName) override;
  std::vector<File>& files() { return files_; }

 private:
  std::vector<File> files_;
};

class HeapTableMemory final : public TableMemory {
 public:
  // `limit` bytes at most held at once (to reach the "no memory" paths).
  explicit HeapTableMemory(std::size_t limit = static_cast<std::size_t>(-1)) : limit_(limit) {}
  ~HeapTableMemory() override;
  HeapTableMemory(const HeapTableMemory&) = delete;
  HeapTableMemory& operator=(const HeapTableMemory&) = delete;
  void* Take(std::size_t bytes) override;
  void GiveBack(void* block) override;
  [[nodiscard]] std::size_t Held() const { return held_; }
  [[nodiscard]] std::size_t Peak() const { return peak_; }

 private:
  std::size_t limit_;
  std::size_t held_ = 0;
  std::size_t peak_ = 0;
  std::vector<std::pair<void*, std::size_t>> blocks_;
  // Blocks given back, kept for reuse: as many as a member takes.
  static constexpr std::size_t kSpares = 8;
  std::vector<std::pair<void*, std::size_t>> spare_;
};

}  // namespace fi::unpack
