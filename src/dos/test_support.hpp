#pragma once
// A fresh temporary folder for tests that work on real host files, and
// whole files written and read back as bytes. It lives
// in the bottom room so that the tests of every room reach it, those that
// may know nothing of the host layer (unpack, pack, fat) included.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace fi::dos::testing {

// The folders a test program made, removed with what they hold when it
// ends: a test that stops half-way leaves nothing behind.
class MadeFolders {
 public:
  MadeFolders() = default;
  ~MadeFolders() {
    std::error_code ec;
    for (const auto& folder : folders_) std::filesystem::remove_all(folder, ec);
  }
  MadeFolders(const MadeFolders&) = delete;
  MadeFolders& operator=(const MadeFolders&) = delete;
  void Add(std::filesystem::path folder) { folders_.push_back(std::move(folder)); }

 private:
  std::vector<std::filesystem::path> folders_;
};

// A new folder below the test's temporary directory, its name beginning
// with prefix. mkdtemp makes the name unique, so two runs of one test at
// once never share a folder.
inline std::filesystem::path MakeTempFolder(const std::string& prefix) {
  static MadeFolders made;
  std::string pattern = (std::filesystem::path(::testing::TempDir()) / (prefix + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  made.Add(pattern);
  return pattern;
}

inline void WriteHostFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

inline std::string ReadHostFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace fi::dos::testing
