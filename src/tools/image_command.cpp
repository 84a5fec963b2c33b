// floppy-pak image: a standard FAT12 floppy image of a disk folder, so a
// distribution can be tried in an emulator or written to a real disk.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>

#include "dos/dates.hpp"
#include "dos/names.hpp"
#include "dos/paths.hpp"
#include "fat/image_writer.hpp"
#include "host/image_file.hpp"
#include "tools/commands.hpp"
#include "tools/replacing_file.hpp"

namespace fi::tools {

namespace {

namespace fs = std::filesystem;

// Deeper than this, DOS's 64-character current directory could not reach
// the files anyway.
constexpr int kMaxDepth = 32;

// The folder as the installer would see it, read into a tree. What DOS
// could not see is refused rather than left out, so that the image holds
// everything the author put there; names beginning with "." are the host's
// hidden files and stay behind, as they are invisible on a folder disk too.
class Collector {
 public:
  explicit Collector(std::uint64_t diskBytes) : diskBytes_(diskBytes) {}

  void Folder(const fs::path& folder, std::vector<fat::TreeNode>& out, int depth) {
    if (depth > kMaxDepth) {
      refused_.push_back(folder.string() + ": folders nested deeper than DOS reaches");
      return;
    }
    std::error_code ec;
    std::map<std::string, fs::path> byName;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
      const std::string hostName = entry.path().filename().string();
      if (hostName.starts_with(".")) continue;
      const auto status = entry.symlink_status(ec);
      const auto name = dos::DosNameOfHostName(hostName);
      if (fs::is_symlink(status)) {
        refused_.push_back(entry.path().string() + ": a symbolic link");
      } else if (!fs::is_regular_file(status) && !fs::is_directory(status)) {
        refused_.push_back(entry.path().string() + ": neither a file nor a folder");
      } else if (!name) {
        refused_.push_back(entry.path().string() +
                           (dos::IsDeviceName(hostName)
                                ? ": the name of a DOS device, which DOS opens instead"
                                : ": no 8.3 name"));
      } else if (const auto [it, fresh] = byName.emplace(*name, entry.path()); !fresh) {
        refused_.push_back(entry.path().string() + ": the same DOS name as " + it->second.string());
      }
    }
    if (ec) refused_.push_back(folder.string() + ": " + ec.message());
    // The slots in name order: the same folder gives the same disk.
    for (const auto& [name, path] : byName) {
      fat::TreeNode node;
      node.name = name;
      struct stat st {};
      if (lstat(path.c_str(), &st) != 0) {
        refused_.push_back(path.string() + ": " + std::strerror(errno));
        continue;
      }
      const dos::Stamp stamp = dos::StampOfHostTime(st.st_mtime);
      node.time = stamp.time;
      node.date = stamp.date;
      if (S_ISDIR(st.st_mode)) {
        node.directory = true;
        Folder(path, node.children, depth + 1);
        ++folders_;
      } else {
        // Larger than the disk in total: no need to read any further.
        total_ += static_cast<std::uint64_t>(st.st_size);
        if (total_ > diskBytes_) {
          tooLarge_ = true;
          continue;
        }
        std::ifstream in(path, std::ios::binary);
        node.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad() || node.data.size() != static_cast<std::size_t>(st.st_size)) {
          refused_.push_back(path.string() + ": cannot be read whole");
        }
        ++files_;
      }
      out.push_back(std::move(node));
    }
  }

  [[nodiscard]] const std::vector<std::string>& refused() const { return refused_; }
  [[nodiscard]] bool tooLarge() const { return tooLarge_; }
  [[nodiscard]] std::uint64_t total() const { return total_; }
  [[nodiscard]] std::size_t files() const { return files_; }
  [[nodiscard]] std::size_t folders() const { return folders_; }

 private:
  std::uint64_t diskBytes_;
  std::vector<std::string> refused_;
  std::uint64_t total_ = 0;
  bool tooLarge_ = false;
  std::size_t files_ = 0;
  std::size_t folders_ = 0;
};

bool Inside(const fs::path& path, const fs::path& folder) {
  std::error_code ec;
  const fs::path p = fs::weakly_canonical(fs::absolute(path), ec);
  const fs::path f = fs::weakly_canonical(fs::absolute(folder), ec);
  const auto [end, _] = std::mismatch(f.begin(), f.end(), p.begin(), p.end());
  return end == f.end();
}

}  // namespace

int ImageCommand(const PakOptions& o, PakIo io) {
  const fs::path dir = o.operands[0];
  const fs::path out = o.operands[1];
  const auto fail = [&](const std::string& what, const std::string& why) {
    io.err << "floppy-pak: " << what << ": " << why << "\n";
    return kPakFailed;
  };
  const fat::StandardFormat* format = fat::StandardFormatOfKilobytes(o.imageKilobytes);
  if (format == nullptr) return fail(std::to_string(o.imageKilobytes) + " KB", "no standard floppy format");
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return fail(dir.string(), "not a folder");
  if (Inside(out, dir)) return fail(out.string(), "lies inside the disk folder " + dir.string());
  // Only a file that is nothing yet, or a disk image, is replaced: the
  // operands in the wrong order must not cost a file.
  struct stat st {};
  if (stat(out.c_str(), &st) == 0 &&
      (!S_ISREG(st.st_mode) || (st.st_size != 0 && !host::ProbeImageFile(out).ok))) {
    return fail(out.string(), "exists and is not a disk image: not overwritten (the order is DIR IMAGE)");
  }

  Collector collector(format->Bytes());
  std::vector<fat::TreeNode> root;
  collector.Folder(dir, root, 0);
  for (const auto& r : collector.refused()) io.err << "floppy-pak: " << r << "\n";
  if (!collector.refused().empty()) return fail(dir.string(), "not a DOS disk folder: nothing written");
  if (collector.tooLarge()) {
    return fail(dir.string(), "does not fit on a " + std::to_string(format->kilobytes) +
                                  " KB disk: the files alone are " + std::to_string(collector.total()) +
                                  " bytes");
  }
  const fat::BuiltImage built = fat::BuildImage(root, *format);
  if (!built.error.empty()) {
    return fail(dir.string(),
                "does not fit on a " + std::to_string(format->kilobytes) + " KB disk: " + built.error);
  }

  ReplacingFile file(out);
  if (!file.ok()) return fail(out.string(), "cannot be created: " + file.error());
  if (std::fwrite(built.bytes.data(), 1, built.bytes.size(), file.file()) != built.bytes.size() ||
      !file.Commit()) {
    return fail(out.string(),
                "cannot be written: " + (file.error().empty() ? std::strerror(errno) : file.error()));
  }
  if (!o.quiet) {
    const auto layout = *fat::LayoutOf(format->bpb);
    io.out << out.string() << ": " << format->kilobytes << " KB disk, " << collector.files()
           << (collector.files() == 1 ? " file" : " files") << " in " << collector.folders() + 1
           << (collector.folders() == 0 ? " folder, " : " folders, ")
           << std::uint64_t{layout.clusterCount - built.clustersUsed} * layout.clusterBytes
           << " bytes free\n";
  }
  return kPakOk;
}

}  // namespace fi::tools
