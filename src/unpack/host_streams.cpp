/*
 * Reads archives from a host file or from memory, writes members to disk, to memory or nowhere,
 * and hands out counted heap blocks for tables. Each output factory's Create yields an OutputFile
 * that takes bytes through Write, may be given a DOS stamp, and finishes with Close. Memory
 * members live in the factory's vector rather than in the handles. HeapTableMemory tracks lent
 * blocks in one list and returned ones in another, and only the lent ones count against its limit.
 */
#include "unpack/host_streams.hpp"

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>

#include "dos/dates.hpp"

namespace fi::unpack {

std::unique_ptr<HostArchiveInput> HostArchiveInput::Open(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return nullptr;
  // The constructor is private, so make_unique could not reach it.
  return std::unique_ptr<HostArchiveInput>(new HostArchiveInput(f));
}

HostArchiveInput::~HostArchiveInput() { std::fclose(file_); }

std::size_t HostArchiveInput::Read(std::span<std::uint8_t> data) {
  const std::size_t n = std::fread(data.data(), 1, data.size(), file_);
  // The stream's end and error marks stick once set; clearing them lets a later read try the file
  // again.
  if (n == 0) std::clearerr(file_);
  return n;
}

bool HostArchiveInput::Seek(std::uint64_t offset) {
  // A larger offset would turn negative as a signed 64-bit off_t.
  if (offset > static_cast<std::uint64_t>(INT64_MAX)) return false;
  return fseeko(file_, static_cast<off_t>(offset), SEEK_SET) == 0;
}

std::size_t MemoryArchiveInput::Read(std::span<std::uint8_t> data) {
  // Seek accepts offsets past the end, and the subtraction below would then wrap. With 10 bytes
  // and the position at 8, a request for 4 gets 2, and the next gets 0.
  if (pos_ >= bytes_.size()) return 0;
  const std::size_t n = std::min<std::size_t>(data.size(), bytes_.size() - pos_);
  std::memcpy(data.data(), bytes_.data() + pos_, n);
  pos_ += n;
  return n;
}

bool MemoryArchiveInput::Seek(std::uint64_t offset) {
  pos_ = offset;
  return true;
}

namespace {

class HostOutputFile final : public OutputFile {
 public:
  HostOutputFile(std::FILE* f, std::filesystem::path path) : file_(f), path_(std::move(path)) {}
  // Harmless after an explicit Close, which leaves file_ null.
  ~HostOutputFile() override { HostOutputFile::Close(); }
  HostOutputFile(const HostOutputFile&) = delete;
  HostOutputFile& operator=(const HostOutputFile&) = delete;
  std::size_t Write(std::span<const std::uint8_t> data) override {
    if (file_ == nullptr) return 0;
    const std::size_t n = std::fwrite(data.data(), 1, data.size(), file_);
    // A buffered write that cannot reach the disk shows only at the flush.
    if (n == data.size() && std::fflush(file_) != 0) return 0;
    return n;
  }
  // Only remembers the stamp; Close applies it, since any later write would move the file's
  // modification time again.
  void SetDosTime(std::uint16_t time, std::uint16_t date) override {
    stamp_ = true;
    time_ = time;
    date_ = date;
  }
  void Close() override {
    if (file_ == nullptr) return;
    std::fclose(file_);
    file_ = nullptr;
    if (!stamp_) return;
    const std::time_t t = dos::HostTimeOfStamp({time_, date_});
    // A stamp with no host time leaves the file with the time the system gave it.
    if (t == static_cast<std::time_t>(-1)) return;
    utimbuf times{t, t};
    utime(path_.c_str(), &times);
  }

 private:
  std::FILE* file_;
  std::filesystem::path path_;
  bool stamp_ = false;
  std::uint16_t time_ = 0;
  std::uint16_t date_ = 0;
};

class DiscardFile final : public OutputFile {
 public:
  // Reports the full count, so a run that only checks never meets a short write.
  std::size_t Write(std::span<const std::uint8_t> data) override { return data.size(); }
  void SetDosTime(std::uint16_t, std::uint16_t) override {}
  void Close() override {}
};

class MemoryFile final : public OutputFile {
 public:
  // Keeps the vector and an index, not a pointer to the entry, because creating another member may
  // move the entries. The vector must outlive this object.
  MemoryFile(std::vector<MemoryOutputFiles::File>& files, std::size_t index) : files_(files), index_(index) {}
  std::size_t Write(std::span<const std::uint8_t> data) override {
    auto& d = files_[index_].data;
    d.insert(d.end(), data.begin(), data.end());
    return data.size();
  }
  void SetDosTime(std::uint16_t time, std::uint16_t date) override {
    files_[index_].time = time;
    files_[index_].date = date;
  }
  void Close() override { files_[index_].closed = true; }

 private:
  std::vector<MemoryOutputFiles::File>& files_;
  std::size_t index_;
};

}  // namespace

std::unique_ptr<OutputFile> HostOutputFiles::Create(const std::string& storedName) {
  if (storedName.empty()) return nullptr;
  std::string relative = storedName;
  std::replace(relative.begin(), relative.end(), '\\', '/');
  const std::filesystem::path path = folder_ / relative;
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return nullptr;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return nullptr;
  return std::make_unique<HostOutputFile>(f, path);
}

std::unique_ptr<OutputFile> DiscardOutputFiles::Create(const std::string& /*storedName*/) {
  return std::make_unique<DiscardFile>();
}

std::unique_ptr<OutputFile> MemoryOutputFiles::Create(const std::string& storedName) {
  // A repeated name gets an entry of its own; the earlier one stays.
  files_.push_back({storedName, {}, 0, 0, false});
  return std::make_unique<MemoryFile>(files_, files_.size() - 1);
}

HeapTableMemory::~HeapTableMemory() {
  for (const auto& b : spare_) std::free(b.first);
}

void* HeapTableMemory::Take(std::size_t bytes) {
  // held_ never exceeds limit_, so this cannot wrap, whereas held_ + bytes could. With a limit of
  // 9000 and 8000 held, 1000 passes and 1001 is refused.
  if (bytes > limit_ - held_) return nullptr;
  // An archive of many small members takes the same few blocks over and
  // over; a block given back is kept for the next member. Blocks come back
  // in the reverse order of taking, so the one wanted next is usually the
  // last given back.
  void* p = nullptr;
  const auto spare =
      std::find_if(spare_.rbegin(), spare_.rend(), [&](const auto& b) { return b.second == bytes; });
  if (spare != spare_.rend()) {
    p = spare->first;
    // A reverse iterator's base() is one element further on, so stepping first makes it name the
    // block just found.
    spare_.erase(std::next(spare).base());
  } else {
    // malloc(0) may return null, which would pass for a refusal.
    p = std::malloc(bytes == 0 ? 1 : bytes);
  }
  if (p == nullptr) return nullptr;
  held_ += bytes;
  peak_ = std::max(peak_, held_);
  blocks_.emplace_back(p, bytes);
  return p;
}

// A pointer not currently lent out, null included, is ignored.
void HeapTableMemory::GiveBack(void* block) {
  const auto back =
      std::find_if(blocks_.rbegin(), blocks_.rend(), [&](const auto& b) { return b.first == block; });
  if (back == blocks_.rend()) return;
  const auto it = std::next(back).base();
  held_ -= it->second;
  // Spares keep their size for an exact match in Take; once the list is full, blocks go back to
  // the heap.
  if (spare_.size() < kSpares) {
    spare_.push_back(*it);
  } else {
    std::free(block);
  }
  blocks_.erase(it);
}

}  // namespace fi::unpack
