#pragma once
// Helpers for the FAT tests: images are made and checked with the Debian
// tools for the format (mkfs.fat, fsck.fat, mtools), run as programs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "dos/test_support.hpp"
#include "fat/volume.hpp"

namespace fi::fat::testing {

using Bytes = std::vector<std::uint8_t>;

// A fresh empty folder for the running test.
inline std::filesystem::path TestFolder() { return dos::testing::MakeTempFolder("fat_"); }

inline Bytes ReadBytesOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytesTo(const std::filesystem::path& file, const Bytes& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Bytes that do not repeat within a cluster, so a cluster read from the
// wrong place shows.
inline Bytes Pattern(std::size_t n, std::uint32_t seed) {
  Bytes b(n);
  std::uint32_t x = seed * 2654435761U + 1;
  for (auto& v : b) {
    x = x * 1103515245U + 12345U;
    v = static_cast<std::uint8_t>(x >> 16);
  }
  return b;
}

// The entry at a path of names from the root, compared in ASCII upper case.
inline Status FindEntry(const Volume& v, const std::vector<std::string>& path, std::optional<DirEntry>& out) {
  const auto upper = [](std::string s) {
    for (auto& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return s;
  };
  out.reset();
  std::uint32_t cluster = 0;
  std::vector<DirEntry> entries;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (const Status s = v.ListDirectory(cluster, entries); s != Status::kOk) return s;
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [&](const DirEntry& e) { return upper(e.name) == upper(path[i]); });
    if (it == entries.end()) return Status::kOk;
    if (i + 1 == path.size()) {
      out = *it;
    } else {
      cluster = it->firstCluster;
    }
  }
  return Status::kOk;
}

// What makes mkfs.fat write each standard floppy format: the five it knows
// by size need nothing, the other four are told their BPB.
struct MkfsFormat {
  std::uint32_t kilobytes;
  std::vector<std::string> args;
};
inline const std::vector<MkfsFormat>& MkfsFormats() {
  static const std::vector<MkfsFormat> formats = {
      {160, {"-F", "12", "-s", "1", "-r", "64", "-M", "0xFE", "-g", "1/8", "-a"}},
      {180, {"-F", "12", "-s", "1", "-r", "64", "-M", "0xFC", "-g", "1/9", "-a"}},
      {320, {"-F", "12", "-s", "2", "-r", "112", "-M", "0xFF", "-g", "2/8", "-a"}},
      {360, {}},
      {720, {}},
      {1200, {}},
      {1440, {}},
      {1680, {"-F", "12", "-s", "4", "-r", "16", "-M", "0xF0", "-g", "2/21", "-a"}},
      {2880, {"-F", "12", "-s", "2", "-r", "240", "-M", "0xF0", "-g", "2/36", "-a"}},
  };
  return formats;
}

// Sets a FAT12 entry in every FAT of an image.
inline void SetFat12(Bytes& image, const Layout& layout, std::uint32_t cluster, std::uint32_t value) {
  for (std::uint8_t copy = 0; copy < layout.bpb.fatCount; ++copy) {
    const std::size_t at = layout.fatOffset + std::size_t{copy} * layout.fatBytes + cluster + cluster / 2;
    if ((cluster & 1) != 0) {
      image[at] = static_cast<std::uint8_t>((image[at] & 0x0F) | ((value & 0x0F) << 4));
      image[at + 1] = static_cast<std::uint8_t>(value >> 4);
    } else {
      image[at] = static_cast<std::uint8_t>(value);
      image[at + 1] = static_cast<std::uint8_t>((image[at + 1] & 0xF0) | ((value >> 8) & 0x0F));
    }
  }
}

// mkfs.fat and fsck.fat live in /usr/sbin, which is not on every user's PATH.
inline std::string ToolPath(const std::string& name) {
  const char* fromEnv = std::getenv("PATH");
  std::string path = fromEnv != nullptr ? fromEnv : "";
  path += ":/usr/sbin:/sbin";
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const auto candidate = std::filesystem::path(dir) / name;
    if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  throw std::runtime_error(name + " not found: run scripts/setup.sh");
}

struct ToolResult {
  int exitCode = -1;
  std::string out;  // stdout and stderr together
};

inline ToolResult RunTool(const std::string& name, const std::vector<std::string>& args) {
  const std::string program = ToolPath(name);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // mtools refuses images whose size is no whole number of its guessed
  // tracks; the geometry is the BPB's business here.
  std::vector<std::string> env{"MTOOLS_SKIP_CHECK=1"};
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  std::vector<char*> envp;
  envp.reserve(env.size() + 1);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  int pipeFds[2];
  if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(pipeFds[1], 1);
    dup2(pipeFds[1], 2);
    close(pipeFds[0]);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(pipeFds[1]);
  ToolResult r;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) r.out.append(buffer, static_cast<std::size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// An image file worked on with mtools: mcopy, mmd, mdel, mlabel.
class MtoolsImage {
 public:
  // mkfs.fat -C path kilobytes args...
  MtoolsImage(std::filesystem::path path, std::uint32_t kilobytes, const std::vector<std::string>& args)
      : path_(std::move(path)) {
    std::filesystem::remove(path_);
    std::vector<std::string> all{"-C", path_.string(), std::to_string(kilobytes)};
    all.insert(all.end(), args.begin(), args.end());
    Check("mkfs.fat", all);
  }
  // A file of the given bytes under a DOS path ("SUB/NAME.EXT", or a long name).
  void Put(const std::string& dosPath, const Bytes& bytes) {
    const auto host = path_.parent_path() / "mcopy-source";
    WriteBytesTo(host, bytes);
    Check("mcopy", {"-o", "-i", path_.string(), host.string(), "::" + dosPath});
    std::filesystem::remove(host);
  }
  void MakeDir(const std::string& dosPath) { Check("mmd", {"-i", path_.string(), "::" + dosPath}); }
  void Delete(const std::string& dosPath) { Check("mdel", {"-i", path_.string(), "::" + dosPath}); }
  void Label(const std::string& label) { Check("mlabel", {"-i", path_.string(), "::" + label}); }
  [[nodiscard]] Bytes Read() const { return ReadBytesOf(path_); }
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  void Check(const std::string& tool, const std::vector<std::string>& args) const {
    const ToolResult r = RunTool(tool, args);
    if (r.exitCode != 0) throw std::runtime_error(tool + " failed: " + r.out);
  }
  std::filesystem::path path_;
};

// "1 451 008 bytes free" from the last lines of mdir.
inline std::uint64_t MdirBytesFree(const std::string& listing) {
  const auto at = listing.rfind(" bytes free");
  if (at == std::string::npos) throw std::runtime_error("no free figure in: " + listing);
  auto start = listing.rfind('\n', at);
  start = start == std::string::npos ? 0 : start + 1;
  std::string digits;
  for (std::size_t i = start; i < at; ++i) {
    if (listing[i] >= '0' && listing[i] <= '9') digits += listing[i];
  }
  return std::stoull(digits);
}

}  // namespace fi::fat::testing
