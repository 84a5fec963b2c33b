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
#include <vector>

#include "pack/encode.hpp"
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
    "usage: floppy-pak create ARCHIVE [-m METHOD] [--key HEX | --plain] [-q] FILE...\n"
    "methods: store shrink reduce1 reduce2 reduce3 reduce4 implode implode-4k implode-8k\n"
    "         implode-4k-lit implode-8k-lit best (default)\n";

struct Options {
  std::string archive;
  std::vector<std::string> files;
  pack::Method method = pack::Method::kBest;
  std::optional<unpack::PakKey> key = unpack::kDefaultPakKey;
  bool quiet = false;
};

struct Source {
  fs::path path;
  std::string name;
  pack::DosStamp stamp;
};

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

std::vector<std::uint8_t> ReadWhole(const fs::path& path, std::uintmax_t size) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
  if (!in || in.peek() != std::char_traits<char>::eof()) {
    throw pack::PackError(path.string() + ": cannot be read (or changed while being read)");
  }
  return data;
}

// Every file is checked before anything is written, so a refused name never
// leaves half an archive behind.
std::vector<Source> CheckSources(const std::vector<std::string>& files) {
  std::vector<Source> sources;
  for (const std::string& file : files) {
    const fs::path path(file);
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) throw pack::PackError(file + ": not a readable file");
    if (fs::file_size(path, ec) > pack::kMaxMemberSize) {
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
    sources.push_back({path, *name, StampOf(path)});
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
  try {
    std::ofstream file(temp, std::ios::binary | std::ios::trunc);
    if (!file) throw pack::PackError(options.archive + ": cannot be created");
    pack::PakWriter writer(file, options.key);
    std::size_t index = 0;
    for (const Source& s : sources) {
      ++index;
      if (progress) err << "\r\x1b[K[" << index << "/" << sources.size() << "] " << s.name << std::flush;
      std::error_code ec;
      const auto data = ReadWhole(s.path, fs::file_size(s.path, ec));
      const pack::EncodedMember encoded = pack::EncodeMember(data, options.method);
      const pack::MemberRecord& m = writer.Add(s.name, s.stamp, data, encoded);
      if (!options.quiet) {
        out << "  " << m.name << "  method " << m.method << "  " << m.size << " -> " << m.compressedSize
            << "\n";
      }
    }
    writer.Finish();
    file.close();
    if (!file) throw pack::PackError(options.archive + ": write error");
    if (progress) err << "\r\x1b[K" << std::flush;
    // mkstemp makes the file private; an archive is as readable as any other.
    const mode_t mask = umask(0);
    umask(mask);
    chmod(temp.c_str(), 0666 & ~mask);
    fs::rename(temp, target);
  } catch (...) {
    if (progress) err << "\r\x1b[K" << std::flush;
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
    } else if (a == "-m" || a == "--key") {
      if (i + 1 >= args.size()) return Usage(err, a + " needs a value");
      const std::string& value = args[++i];
      if (a == "-m") {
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
