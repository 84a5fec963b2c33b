#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "dos/dates.hpp"
#include "pack/encode.hpp"
#include "pack/packer.hpp"
#include "pack/pak_writer.hpp"
#include "tools/archive_probe.hpp"
#include "tools/commands.hpp"
#include "tools/method_names.hpp"
#include "tools/progress_line.hpp"
#include "tools/replacing_file.hpp"
#include "unpack/pak_key.hpp"

namespace fi::tools {

namespace {

namespace fs = std::filesystem;

struct Options {
  std::string archive;
  std::span<const std::string> files;
  pack::Method method = pack::Method::kBest;
  std::optional<unpack::PakKey> key = unpack::kDefaultPakKey;
  unsigned threads = 0;  // 0: one per core
  bool quiet = false;
  bool progress = false;  // on a terminal's stderr
};

// What is kept of each file until the archive is written: 65,535 of them.
struct Source {
  const std::string* path;  // the operand that named it
  std::string name;
  pack::DosStamp stamp;
  std::uintmax_t size = 0;
};

// A member's bytes, read from the file each time a coding makes a pass.
class FileInput final : public pack::Input {
 public:
  explicit FileInput(const fs::path& path) : path_(path) {
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    if (fd_ < 0 || fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
      if (fd_ >= 0) close(fd_);
      throw pack::PackError(path.string() + ": not a readable file");
    }
  }
  FileInput(const FileInput&) = delete;
  FileInput& operator=(const FileInput&) = delete;
  ~FileInput() override { close(fd_); }

  void Rewind() override {
    if (lseek(fd_, 0, SEEK_SET) != 0) throw pack::PackError(path_.string() + ": cannot be read");
  }
  std::size_t Read(std::span<std::uint8_t> into) override {
    for (;;) {
      const ssize_t n = read(fd_, into.data(), into.size());
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) throw pack::PackError(path_.string() + ": cannot be read");
    }
  }

 private:
  fs::path path_;
  int fd_ = -1;
};

pack::DosStamp StampOf(const fs::path& path) {
  std::error_code ec;
  const auto written = fs::last_write_time(path, ec);
  if (ec) return {};
  const std::time_t t =
      std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::system_clock::duration>(
          std::chrono::file_clock::to_sys(written)));
  return dos::StampOfHostTime(t);
}

// The member being packed and how far it is, on the progress line, which is
// cleared before each member's line is written.
class CreateListener final : public pack::PackListener {
 public:
  CreateListener(const std::vector<Source>& sources, bool quiet, ProgressLine& progress, std::ostream& out)
      : sources_(sources), quiet_(quiet), progress_(progress), out_(out) {}

  void Progress(std::size_t index, double fraction) override {
    progress_.Show("[" + std::to_string(index + 1) + "/" + std::to_string(sources_.size()) + "] " +
                   sources_[index].name + " " + std::to_string(static_cast<int>(fraction * 100)) + "%");
  }

  void Written(std::size_t /*index*/, const pack::MemberRecord& m) override {
    progress_.Clear();
    if (!quiet_) {
      out_ << "  " << m.name << "  " << StoredMethodName(m.method, m.flags) << "  " << m.size << " -> "
           << m.compressedSize << "\n"
           << std::flush;
    }
  }

 private:
  const std::vector<Source>& sources_;
  bool quiet_;
  ProgressLine& progress_;
  std::ostream& out_;
};

// Every file is checked before anything is written, so a refused name never
// leaves half an archive behind.
std::vector<Source> CheckSources(std::span<const std::string> files) {
  std::vector<Source> sources;
  sources.reserve(files.size());
  std::unordered_set<std::string> names;
  for (const std::string& file : files) {
    const fs::path path(file);
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) throw pack::PackError(file + ": not a readable file");
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) throw pack::PackError(file + ": not a readable file");
    if (size > pack::kMaxMemberSize) {
      throw pack::PackError(file + ": too large for an archive member (2 GB or more)");
    }
    const std::optional<std::string> name = pack::DosName(path.filename().string());
    if (!name) {
      throw pack::PackError(file + ": \"" + path.filename().string() +
                            "\" is not a valid DOS 8.3 name (1-8 characters, optional extension of 1-3; "
                            "letters, digits and !#$%&'()-@^_`{}~; no device names)");
    }
    if (!names.insert(*name).second)
      throw pack::PackError(file + ": " + *name + " is already in the archive");
    sources.push_back({&file, *name, StampOf(path), size});
  }
  return sources;
}

// An existing file of the archive's name is replaced only when it is an
// archive itself (or empty).
void CheckTarget(const Options& options) {
  if (MayReplaceWithArchive(options.archive, options.key.value_or(unpack::kPlainKey))) return;
  std::error_code ec;
  if (fs::exists(options.archive, ec) && !fs::is_regular_file(options.archive, ec)) {
    throw pack::PackError(options.archive + ": not a regular file, so no archive can be written there");
  }
  throw pack::PackError(options.archive +
                        " exists and is not an archive (under this key): not overwritten. The archive "
                        "comes first: floppy-pak create ARCHIVE FILE...");
}

// One thread per core, but no more than keep the default within 32 MB: each
// packing thread holds about 0.7 MB (window, hash chains, spill buffers)
// beside the 5 MB of the program.
unsigned DefaultThreads() {
  constexpr unsigned kMostByDefault = 32;
  return std::clamp(std::thread::hardware_concurrency(), 1U, kMostByDefault);
}

void WriteArchive(const Options& options, const std::vector<Source>& sources, std::ostream& out,
                  std::ostream& err) {
  // Written under a temporary name beside the target and renamed at the end:
  // a failure leaves any earlier archive of that name as it was.
  ReplacingFile target(options.archive);
  if (!target.ok()) throw pack::PackError(options.archive + ": cannot be created: " + target.error());
  target.CloseStream();
  ProgressLine progress(err, options.progress);
  CreateListener listener(sources, options.quiet, progress, out);
  std::ofstream file(target.temporary(), std::ios::binary | std::ios::trunc);
  if (!file) throw pack::PackError(options.archive + ": cannot be created");
  pack::PakWriter writer(file, options.key);
  // Each member's source is made when the packer reaches it, not all at once:
  // an archive of 65,535 members.
  const auto member = [&sources](std::size_t i) {
    const Source& s = sources[i];
    return pack::MemberSource{s.name, s.stamp, s.size, [&s] { return std::make_unique<FileInput>(*s.path); }};
  };
  pack::PackMembers(sources.size(), member,
                    {options.method, options.threads > 0 ? options.threads : DefaultThreads()}, writer,
                    listener);
  writer.Finish();
  file.close();
  if (!file) throw pack::PackError(options.archive + ": cannot be written: " + std::strerror(errno));
  progress.Clear();
  if (!target.Commit()) throw pack::PackError(options.archive + ": " + target.error());
}

}  // namespace

int CreateCommand(const PakOptions& pak, PakIo io) {
  Options options;
  options.method = pak.method;
  if (pak.plain) options.key.reset();
  if (pak.keyGiven) options.key = pak.key;
  options.threads = pak.threads;
  options.quiet = pak.quiet;
  options.progress = io.terminal && !pak.quiet;
  options.archive = pak.operands.front();
  options.files = std::span<const std::string>(pak.operands).subspan(1);
  std::ostream& out = io.out;
  std::ostream& err = io.err;

  try {
    CheckTarget(options);
    const std::vector<Source> sources = CheckSources(options.files);
    WriteArchive(options, sources, out, err);
  } catch (const pack::PackError& e) {
    err << "floppy-pak create: " << e.what() << "\n";
    return kPakFailed;
  } catch (const fs::filesystem_error& e) {
    err << "floppy-pak create: " << e.what() << "\n";
    return kPakFailed;
  } catch (const std::bad_alloc&) {
    err << "floppy-pak create: not enough memory\n";
    return kPakFailed;
  }
  return kPakOk;
}

}  // namespace fi::tools
