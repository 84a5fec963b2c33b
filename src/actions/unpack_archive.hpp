#pragma once
// The %P command: a PAK archive from the source disk unpacked into the
// current directory, one panel line per member with its progress bar and
// "CRC OK". The reading and decoding is unpack's; this is the installer's
// side of it: its DOS files and memory behind unpack's streams, the disk
// prompt, the panel output and the abort box.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "script/context.hpp"
#include "unpack/pak_reader.hpp"
#include "unpack/status.hpp"
#include "unpack/streams.hpp"

namespace fi::console {
class Console;
}  // namespace fi::console
namespace fi::host {
class Dos;
}  // namespace fi::host

namespace fi::actions {

// 61,440 bytes take 3,841 paragraphs: DOS was asked for size div 16 + 1.
constexpr std::uint16_t ParagraphsFor(std::uint32_t bytes) {
  return static_cast<std::uint16_t>(bytes / 16 + 1);
}

// The disk prompt until the archive can be opened; there is no way out.
void WaitForArchiveDisk(script::Context& context, const std::string& archivePath, char diskNumber);

// message + "|Programmabbruch!" with the button "  ENDE  ", then the
// orderly end with exit code 1.
[[noreturn]] void AbortWithMessage(ui::Screen& screen, const std::string& message);

// The installer's text for a failed extraction. The DOS program ended
// without a word when it could not open the archive after the disk test, when
// a write came up short and when a seek failed; each has a message here.
std::string ExtractionMessage(unpack::Status status);

// Both extraction buffers from the DOS arena, output first, the second tried
// even when the first failed. Ends the run with "Kein Speicher für I/O
// Puffer!" when either is refused. The blocks are kept until the program ends.
unpack::IoBuffers AllocateIoBuffers(host::Dos& dos, ui::Screen& screen);

// The largest free DOS block in bytes (48h asked for FFFFh paragraphs).
std::uint32_t QueryLargestDosBlock(host::Dos& dos);

// The archive, opened read-only through DOS.
class DosArchiveInput final : public unpack::ArchiveInput {
 public:
  DosArchiveInput(host::Dos& dos, std::uint16_t handle) : dos_(dos), handle_(handle) {}
  std::size_t Read(std::span<std::uint8_t> data) override;
  bool Seek(std::uint64_t offset) override;

 private:
  host::Dos& dos_;
  std::uint16_t handle_;
};

// Members created in the current directory of the current drive.
class DosOutputFiles final : public unpack::OutputFiles {
 public:
  explicit DosOutputFiles(host::Dos& dos) : dos_(dos) {}
  std::unique_ptr<unpack::OutputFile> Create(const std::string& storedName) override;

 private:
  host::Dos& dos_;
};

// Decoder tables from the paragraph arena, size div 16 + 1 paragraphs each.
class DosTableMemory final : public unpack::TableMemory {
 public:
  explicit DosTableMemory(host::Dos& dos) : dos_(dos) {}
  ~DosTableMemory() override;
  DosTableMemory(const DosTableMemory&) = delete;
  DosTableMemory& operator=(const DosTableMemory&) = delete;
  void* Take(std::size_t bytes) override;
  void GiveBack(void* block) override;

 private:
  host::Dos& dos_;
  std::map<void*, std::uint16_t> segments_;
};

// The member line of the panel: "Entpacke:   " and the name, the 19-cell
// black progress field filled with blocks, then the line cleared behind
// the name and "CRC OK".
class PanelObserver final : public unpack::ExtractObserver {
 public:
  explicit PanelObserver(console::Console& console) : console_(console) {}
  void MemberStart(const unpack::LocalHeader& header) override;
  void ProgressBlock() override;
  void MemberDone(const unpack::LocalHeader& header) override;

 private:
  console::Console& console_;
  int column_ = 1;
  int row_ = 1;
};

// UnpackArchive: archivePath is SourceDrive + ":" + SourcePath + the name of
// the %P line, diskNumber the character shown in the prompt. Every member
// whose stored name has no directory part is written into the current
// directory; any failure ends the run with its message and exit code 1.
void UnpackArchive(script::Context& context, const std::string& archivePath, char diskNumber);

}  // namespace fi::actions
