#pragma once
// The small interfaces through which archive extraction meets the world. The
// installer backs them with its DOS services (files relative to the current
// drive and directory, the paragraph arena); floppy-pak and the tests with
// host files and the heap (host_streams.hpp).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace fi::unpack {

// Each of the two buffers of extraction, as DOS gave them at start-up.
inline constexpr std::size_t kIoBufferSize = 61'440;

// The archive file, opened for reading.
class ArchiveInput {
 public:
  virtual ~ArchiveInput() = default;
  // Reads up to data.size() bytes at the current position; a failing read
  // delivers none, as the DOS read did.
  virtual std::size_t Read(std::span<std::uint8_t> data) = 0;
  // Moves to an absolute file offset; false when the move failed.
  virtual bool Seek(std::uint64_t offset) = 0;
};

// One member file being written.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // Returns how many bytes were written; fewer than asked means a full disk.
  virtual std::size_t Write(std::span<const std::uint8_t> data) = 0;
  // The DOS packed time and date, stamped as they are stored.
  virtual void SetDosTime(std::uint16_t time, std::uint16_t date) = 0;
  virtual void Close() = 0;
};

// Where members go. The caller resolves the name (the installer against the
// current drive and directory, floppy-pak against its -d folder).
class OutputFiles {
 public:
  virtual ~OutputFiles() = default;
  // Creates or replaces the file; nullptr when it cannot be created.
  virtual std::unique_ptr<OutputFile> Create(const std::string& storedName) = 0;
};

// Blocks for decoder tables, taken per member and given back after it.
class TableMemory {
 public:
  virtual ~TableMemory() = default;
  // nullptr when refused. Blocks are aligned for any table entry type.
  virtual void* Take(std::size_t bytes) = 0;
  virtual void GiveBack(void* block) = 0;
};

struct LocalHeader;

// What the extractor tells its caller while it works.
class ExtractObserver {
 public:
  virtual ~ExtractObserver() = default;
  // After the output file was created (the installer writes the member line
  // and the progress field).
  virtual void MemberStart(const LocalHeader& header) = 0;
  // One block of the progress bar.
  virtual void ProgressBlock() = 0;
  // The member's CRC matched and its data is written ("CRC OK").
  virtual void MemberDone(const LocalHeader& header) = 0;
};

// A table block held for one decoder run; given back when it goes out of scope.
template <class T>
class TableBlock {
 public:
  TableBlock(TableMemory& memory, std::size_t count)
      : memory_(&memory), data_(count == 0 ? nullptr : static_cast<T*>(memory.Take(count * sizeof(T)))) {}
  ~TableBlock() {
    if (data_ != nullptr) memory_->GiveBack(data_);
  }
  TableBlock(const TableBlock&) = delete;
  TableBlock& operator=(const TableBlock&) = delete;
  [[nodiscard]] bool ok() const { return data_ != nullptr; }
  T* get() const { return data_; }
  T& operator[](std::size_t i) const { return data_[i]; }

 private:
  TableMemory* memory_;
  T* data_;
};

}  // namespace fi::unpack
