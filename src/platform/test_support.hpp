#pragma once
// For every test that works on real host folders: a fresh temporary folder
// and whole files written and read back as bytes.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "dos/test_support.hpp"

namespace fi::platform::testing {

using dos::testing::MakeTempFolder;

inline void WriteHostFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

inline std::string ReadHostFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace fi::platform::testing
