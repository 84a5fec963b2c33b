#include "host/media.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/folder_medium.hpp"
#include "host/image_file.hpp"
#include "host/image_medium.hpp"

namespace fi::host {

namespace {

MediumKind KindOf(const std::filesystem::path& path, int& error) {
  struct stat st {};
  error = 0;
  if (::stat(path.c_str(), &st) != 0) {
    error = errno;
    return error == ENOENT || error == ENOTDIR ? MediumKind::kMissing : MediumKind::kOther;
  }
  if (S_ISDIR(st.st_mode)) return MediumKind::kFolder;
  if (S_ISREG(st.st_mode)) return MediumKind::kImage;
  return MediumKind::kOther;
}

}  // namespace

MediumKind KindOfPath(const std::filesystem::path& path) {
  int error = 0;
  return KindOf(path, error);
}

std::string WhyNoMedium(const std::filesystem::path& path) {
  int error = 0;
  switch (KindOf(path, error)) {
    case MediumKind::kFolder:
      if (::access(path.c_str(), R_OK | X_OK) != 0) return "a folder that cannot be read";
      return {};
    case MediumKind::kImage: {
      const auto probe = ProbeImageFile(path);
      return probe.ok ? std::string{} : probe.why;
    }
    case MediumKind::kMissing:
      return "no such folder or file";
    case MediumKind::kOther:
      break;
  }
  return error != 0 ? std::string(std::strerror(error)) : "neither a folder nor a regular file";
}

std::unique_ptr<Medium> OpenMedium(const std::filesystem::path& path, bool createOnUse) {
  if (!createOnUse && KindOfPath(path) == MediumKind::kImage) return OpenImageMedium(path);
  return std::make_unique<FolderMedium>(path, createOnUse);
}

}  // namespace fi::host
