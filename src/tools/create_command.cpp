#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "pack/encode.hpp"
#include "pack/packer.hpp"
#include "pack/pak_writer.hpp"
#include "tools/commands.hpp"
#include "unpack/pak_key.hpp"

namespace fi::tools {

namespace {

namespace fs = std::filesystem;

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 64;

constexpr const char* kUsageLine =
    "usage: floppy-pak create ARCHIVE [-m METHOD] [-j THREADS] [--key HEX | --plain] [-q] FILE...\n"
    "methods: store shrink reduce1 reduce2 reduce3 reduce4 implode implode-4k implode-8k\n"
    "         implode-4k-lit implode-8k-lit best (default)\n"
    "-j: threads packing at once (default: one per processor core)\n";

struct Options {
  std::string archive;
  std::vector<std::string> files;
  pack::Method method = pack::Method::kBest;
  std::optional<unpack::PakKey> key = unpack::kDefaultPakKey;
  unsigned threads = 0;  // 0: one per core
  bool quiet = false;
};

struct Source {
  fs::path path;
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

constexpr unsigned kMaxThreads = 256;

std::optional<unsigned> ParseThreads(const std::string& text) {
  if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const unsigned n = static_cast<unsigned>(std::stoul(text));
  if (n < 1 || n > kMaxThreads) return std::nullopt;
  return n;
}

int Usage(std::ostream& err, const std::string& why) {
  err << "floppy-pak create: " << why << "\n" << kUsageLine;
  return kUsage;
}

pack::DosStamp StampOf(const fs::path& path) {
  std::error_code ec;
  const auto written = fs::last_write_time(path, ec);
  if (ec) return {};
  const std::time_t t =
      std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::system_clock::duration>(
          std::chrono::file_clock::to_sys(written)));
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) return {};
  return pack::ToDosStamp(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                          local.tm_sec);
}

// The progress line on a terminal: the member being packed and how far it
// is, overwritten in place and cleared before any other line is written.
class CreateListener final : public pack::PackListener {
 public:
  CreateListener(const std::vector<Source>& sources, bool quiet, bool progress, std::ostream& out,
                 std::ostream& err)
      : sources_(sources), quiet_(quiet), progress_(progress), out_(out), err_(err) {}

  void Progress(std::size_t index, double fraction) override {
    if (!progress_) return;
    err_ << "\r\x1b[K[" << index + 1 << "/" << sources_.size() << "] " << sources_[index].name << " "
         << static_cast<int>(fraction * 100) << "%" << std::flush;
    shown_ = true;
  }

  void Written(std::size_t /*index*/, const pack::MemberRecord& m) override {
    Clear();
    if (!quiet_) {
      out_ << "  " << m.name << "  method " << m.method << "  " << m.size << " -> " << m.compressedSize
           << "\n"
           << std::flush;
    }
  }

  void Clear() {
    if (!shown_) return;
    err_ << "\r\x1b[K" << std::flush;
    shown_ = false;
  }

 private:
  const std::vector<Source>& sources_;
  bool quiet_;
  bool progress_;
  std::ostream& out_;
  std::ostream& err_;
  bool shown_ = false;
};

// Every file is checked before anything is written, so a refused name never
// leaves half an archive behind.
std::vector<Source> CheckSources(const std::vector<std::string>& files) {
  std::vector<Source> sources;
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
    for (const Source& s : sources) {
      if (s.name == *name) throw pack::PackError(file + ": " + *name + " is already in the archive");
    }
    sources.push_back({path, *name, StampOf(path), size});
  }
  return sources;
}

void WriteArchive(const Options& options, const std::vector<Source>& sources, std::ostream& out,
                  std::ostream& err) {
  const fs::path target(options.archive);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  // Written under a temporary name beside the target and renamed at the end:
  // a failure leaves any earlier archive of that name as it was.
  std::string temp = (folder / ".floppy-pak-XXXXXX").string();
  const int fd = mkstemp(temp.data());
  if (fd < 0) throw pack::PackError(options.archive + ": cannot be created");
  close(fd);
  const bool progress = !options.quiet && &err == &std::cerr && isatty(STDERR_FILENO) != 0;
  CreateListener listener(sources, options.quiet, progress, out, err);
  try {
    std::ofstream file(temp, std::ios::binary | std::ios::trunc);
    if (!file) throw pack::PackError(options.archive + ": cannot be created");
    pack::PakWriter writer(file, options.key);
    std::vector<pack::MemberSource> members;
    members.reserve(sources.size());
    for (const Source& s : sources) {
      members.push_back(
          {s.name, s.stamp, s.size, [path = s.path] { return std::make_unique<FileInput>(path); }});
    }
    const unsigned cores = std::thread::hardware_concurrency();
    pack::PackMembers(members, {options.method, options.threads > 0 ? options.threads : std::max(1U, cores)},
                      writer, listener);
    writer.Finish();
    file.close();
    if (!file) throw pack::PackError(options.archive + ": write error");
    listener.Clear();
    // mkstemp makes the file private; an archive is as readable as any other.
    const mode_t mask = umask(0);
    umask(mask);
    chmod(temp.c_str(), 0666 & ~mask);
    fs::rename(temp, target);
  } catch (...) {
    listener.Clear();
    std::error_code ec;
    fs::remove(temp, ec);
    throw;
  }
}

}  // namespace

int CreateCommand(const Args& args, std::ostream& out, std::ostream& err) {
  Options options;
  bool plain = false;
  bool keyed = false;
  bool optionsEnd = false;
  std::vector<std::string> words;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (optionsEnd || a.empty() || a[0] != '-' || a == "-") {
      words.push_back(a);
    } else if (a == "--") {
      optionsEnd = true;
    } else if (a == "-m" || a == "--key" || a == "-j") {
      if (i + 1 >= args.size()) return Usage(err, a + " needs a value");
      const std::string& value = args[++i];
      if (a == "-j") {
        const auto threads = ParseThreads(value);
        if (!threads)
          return Usage(err, "-j needs a number of threads from 1 to " + std::to_string(kMaxThreads));
        options.threads = *threads;
      } else if (a == "-m") {
        const auto method = pack::ParseMethod(value);
        if (!method) return Usage(err, "unknown method \"" + value + "\"");
        options.method = *method;
      } else {
        const auto key = unpack::ParseKeyHex(value);
        if (!key) return Usage(err, "--key needs 64 hex digits");
        options.key = *key;
        keyed = true;
      }
    } else if (a == "--plain") {
      plain = true;
    } else if (a == "-q") {
      options.quiet = true;
    } else {
      return Usage(err, "unknown option " + a);
    }
  }
  if (plain && keyed) return Usage(err, "--plain and --key exclude each other");
  if (plain) options.key.reset();
  if (words.size() < 2) return Usage(err, words.empty() ? "no archive given" : "no files given");
  options.archive = words.front();
  options.files.assign(words.begin() + 1, words.end());

  try {
    const std::vector<Source> sources = CheckSources(options.files);
    WriteArchive(options, sources, out, err);
  } catch (const pack::PackError& e) {
    err << "floppy-pak create: " << e.what() << "\n";
    return kFailed;
  } catch (const fs::filesystem_error& e) {
    err << "floppy-pak create: " << e.what() << "\n";
    return kFailed;
  } catch (const std::bad_alloc&) {
    err << "floppy-pak create: not enough memory\n";
    return kFailed;
  }
  return kOk;
}

}  // namespace fi::tools
