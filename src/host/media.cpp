/*
 * Finds out what a host path is and builds the media that read it. The file type comes from stat,
 * and a regular file is then told apart by its first 512 bytes. The same two looks serve the
 * question why a path is no medium, the quick test for a disk file and the opening itself. Opening
 * gives no reason for a failure, so a caller that wants one has to ask WhyNoMedium.
 */
#include "host/media.hpp"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "dos/cp437.hpp"
#include "fat/foreign_formats.hpp"
#include "fat/imd.hpp"
#include "fat/td0.hpp"
#include "host/descriptors.hpp"
#include "host/disk_sources.hpp"
#include "host/folder_medium.hpp"
#include "host/image_file.hpp"
#include "host/image_medium.hpp"
#include "host/zip_set.hpp"

namespace fi::host {

namespace {

// error is the errno of a failed stat and 0 otherwise, which lets the caller tell a path that
// cannot be looked at from one of an unsupported type; both are kOther.
MediumKind KindOf(const std::filesystem::path& path, int& error) {
  struct stat st {};
  error = 0;
  if (::stat(path.c_str(), &st) != 0) {
    error = errno;
    // ENOTDIR counts as missing too: it is what stat says of "text.txt/below" when text.txt is a
    // file.
    return error == ENOENT || error == ENOTDIR ? MediumKind::kMissing : MediumKind::kOther;
  }
  if (S_ISDIR(st.st_mode)) return MediumKind::kFolder;
  if (S_ISREG(st.st_mode)) return MediumKind::kFile;
  if (S_ISBLK(st.st_mode)) return MediumKind::kDevice;
  return MediumKind::kOther;
}

// What a file is by its first bytes.
enum class FileFormat : std::uint8_t { kRaw, kRecorded, kZip };
// The defaults are also the answer for a file that cannot be opened or read, so such a file goes
// on to the raw image probe. A foreign file keeps the format kRaw as well; to tell it from a raw
// image, look at foreign.
struct FileLook {
  FileFormat format = FileFormat::kRaw;
  std::string foreign;  // a format of its own this host does not read, and what to do
  std::uint64_t size = 0;
};

FileLook LookAt(const std::filesystem::path& path) {
  FileLook look;
  const auto file = FileImage::Open(path);
  if (!file) return look;
  look.size = file->Size();
  // No longer than the file, so the read does not run past its end; an empty file gives an empty
  // head.
  std::vector<std::uint8_t> head(static_cast<std::size_t>(std::min<std::uint64_t>(look.size, 512)));
  if (file->ReadAt(0, head) != fat::Status::kOk) return look;
  if (LooksLikeZip(head)) {
    look.format = FileFormat::kZip;
  } else if (fat::LooksLikeImd(head) || fat::LooksLikeTd0(head)) {
    look.format = FileFormat::kRecorded;
  } else if (auto foreign = fat::ForeignFormat(head, look.size)) {
    look.foreign = std::move(*foreign);
  }
  return look;
}

// Why the sectors are no disk DOS could read; empty when they are one.
std::string WhyNoDisk(fat::ImageSource& sectors) {
  // notAnImage means the sectors were read but hold no DOS disk; a bad status means the reading
  // itself failed.
  const auto opened = fat::Volume::Open(sectors);
  if (opened.notAnImage) return fat::NotAnImageText(*opened.notAnImage, sectors.Size());
  if (opened.status != fat::Status::kOk)
    return std::string("cannot be read: ") + fat::StatusText(opened.status);
  return {};
}

std::string WhyNoRecordedDisk(const std::filesystem::path& path) {
  const auto file = FileImage::Open(path);
  // errno has to be used at once, before another call can overwrite it.
  if (!file) return std::strerror(errno);
  // Reads at most 16 MiB (16 << 20 = 16,777,216 bytes) into memory, however large the file is.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min<std::uint64_t>(file->Size(), 16U << 20)));
  if (file->ReadAt(0, bytes) != fat::Status::kOk) return "cannot be read";
  std::string why;
  const auto sectors = DecodeRecordedImage(bytes, why);
  if (!sectors) return why;
  return WhyNoDisk(*sectors);
}

std::string WhyNoDeviceDisk(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (!fd.valid()) {
    // No disk in the drive yet: the installer asks for it.
    if (errno == ENOMEDIUM || errno == ENXIO) return {};
    return std::string("a floppy drive that cannot be read: ") + std::strerror(errno);
  }
  std::uint64_t size = 0;
  // A drive that gives no size, or a size of 0, is treated as one without a disk, which is
  // acceptable and so has no reason to report. The failures of Look and Sectors below are treated
  // alike.
  if (::ioctl(fd.get(), BLKGETSIZE64, &size) != 0 || size == 0) return {};
  auto source = BlockDevice(path);
  if (!source->Look().ok()) return {};
  auto sectors = source->Sectors();
  if (!sectors.ok()) return {};
  const auto why = WhyNoDisk(*sectors.value);
  return why.empty() ? why : "the disk in this drive is " + why;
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
      // Listing a folder needs read permission, and reaching what is in it needs search
      // permission.
      if (::access(path.c_str(), R_OK | X_OK) != 0) return "a folder that cannot be read";
      return {};
    case MediumKind::kFile: {
      const FileLook look = LookAt(path);
      // Has to come before the switch, where a foreign file would pass as kRaw.
      if (!look.foreign.empty()) return look.foreign;
      switch (look.format) {
        case FileFormat::kZip:
          return ReadZipSet(path).error;
        case FileFormat::kRecorded:
          return WhyNoRecordedDisk(path);
        case FileFormat::kRaw:
          break;
      }
      const auto probe = ProbeImageFile(path);
      return probe.ok ? std::string{} : probe.why;
    }
    case MediumKind::kDevice:
      return WhyNoDeviceDisk(path);
    case MediumKind::kMissing:
      return "no such folder or file";
    case MediumKind::kOther:
      break;
  }
  // With errno set, stat failed, for instance with EACCES; with 0 the path exists but is something
  // like a FIFO.
  return error != 0 ? std::string(std::strerror(error)) : "neither a folder, a file nor a floppy drive";
}

bool IsDiskFile(const std::filesystem::path& path) {
  if (KindOfPath(path) != MediumKind::kFile) return false;
  const FileLook look = LookAt(path);
  // A ZIP or a recorded image counts by its signature alone, without being decoded, so a ZIP
  // without any disk image is still true here while WhyNoMedium gives a reason. Raw sectors have
  // no signature and need the probe.
  if (look.format != FileFormat::kRaw) return true;
  return look.foreign.empty() && ProbeImageFile(path).ok;
}

std::vector<OpenedMedium> OpenMedia(const std::filesystem::path& path, bool createOnUse) {
  std::vector<OpenedMedium> media;
  // With createOnUse the path is not looked at and is a folder in any case.
  const auto kind = createOnUse ? MediumKind::kFolder : KindOfPath(path);
  if (kind == MediumKind::kFile) {
    const FileLook look = LookAt(path);
    if (look.format == FileFormat::kZip) {
      auto set = ReadZipSet(path);
      for (std::size_t i = 0; i < set.images.size(); ++i) {
        auto& image = set.images[i];
        const std::string member = cp437::ToUtf8(image.name);
        // The sectors are moved out of the set, not copied. i + 1 numbers the images from 1, so no
        // two of a set share a number and none has 0.
        media.push_back({OpenImageMedium(MemoryDisk(std::move(image.sectors), i + 1)),
                         path.string() + ":" + member, member});
      }
      if (!media.empty()) return media;
    } else {
      media.push_back({OpenImageMedium(look.format == FileFormat::kRecorded ? RecordedImageFile(path)
                                                                            : RawImageFile(path)),
                       path.string(),
                       {}});
      return media;
    }
  } else if (kind == MediumKind::kDevice) {
    media.push_back({OpenImageMedium(BlockDevice(path)), path.string(), {}});
    return media;
  }
  // Reached by folders, by missing and other paths, and by a ZIP that gave no image. The result
  // therefore has at least one medium, which OpenMedium relies on when it takes the front.
  media.push_back({std::make_unique<FolderMedium>(path, createOnUse), path.string(), {}});
  return media;
}

std::unique_ptr<Medium> OpenMedium(const std::filesystem::path& path, bool createOnUse) {
  return std::move(OpenMedia(path, createOnUse).front().medium);
}

}  // namespace fi::host
