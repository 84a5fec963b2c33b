/*
 * Unpacks a PAK archive from the source disk into the current directory by lending DOS file
 * handles, arena memory and the panel to unpack::WalkArchive. UnpackArchive waits until the
 * archive opens, builds the adapters over one shared host::Dos and turns a failed status into a
 * box that ends the run. The two I/O buffers must be allocated beforehand and reachable through
 * the context, since they serve one archive after another.
 */
#include "actions/unpack_archive.hpp"

#include <cassert>
#include <limits>

#include "actions/abort.hpp"
#include "actions/dos_file.hpp"
#include "actions/drive_ops.hpp"
#include "actions/file_ops.hpp"
#include "console/console.hpp"
#include "dos/cp437.hpp"
#include "host/dos.hpp"
#include "host/drive_calls.hpp"
#include "script/disk_line.hpp"
#include "ui/message_box.hpp"
#include "ui/screen.hpp"
#include "unpack/name_match.hpp"

namespace fi::actions {

using namespace fi::literals;

namespace {

constexpr int kProgressField = 19;
constexpr char kProgressBlock = '\xDB';

// Owns one open DOS handle, which the destructor closes when the decoder gives up halfway; copying
// is barred because a second owner would close the handle again. Once closed, writes return 0 and
// the other calls do nothing, so the time stamp has to be set before Close.
class DosOutputFile final : public unpack::OutputFile {
 public:
  DosOutputFile(host::Dos& dos, std::uint16_t handle) : dos_(dos), handle_(handle) {}
  ~DosOutputFile() override { Close(); }
  DosOutputFile(const DosOutputFile&) = delete;
  DosOutputFile& operator=(const DosOutputFile&) = delete;

  std::size_t Write(std::span<const std::uint8_t> data) override {
    if (!open_) return 0;
    const auto written = dos_.Write(handle_, data.data(), static_cast<std::uint32_t>(data.size()));
    return written.ok() ? written.value : 0;
  }
  void SetDosTime(std::uint16_t time, std::uint16_t date) override {
    if (open_) dos_.SetFileDateTime(handle_, time, date);
  }
  void Close() override {
    if (open_) dos_.Close(handle_);
    open_ = false;
  }

 private:
  host::Dos& dos_;
  std::uint16_t handle_;
  bool open_ = true;
};

std::span<std::uint8_t, unpack::kIoBufferSize> BufferAt(host::Dos& dos, std::uint16_t segment) {
  return std::span<std::uint8_t, unpack::kIoBufferSize>(dos.MemoryAt(segment), unpack::kIoBufferSize);
}

}  // namespace

void WaitForArchiveDisk(script::Context& context, const std::string& archivePath, char diskNumber) {
  // This open is only a test: a failure, whatever its cause, leads to the prompt, and
  // UnpackArchive opens the archive again for itself.
  for (;;) {
    DosFile archive = DosFile::Open(context.dos, archivePath, host::OpenMode::kRead);
    if (archive.ok()) return;
    PromptForDisk(context, diskNumber);
  }
}

void AbortWithMessage(ui::Screen& screen, const std::string& message) {
  ui::EndWithBox(screen, message + "|Programmabbruch!", "  ENDE  ");
}

// kOk yields an empty text, so the caller checks for success first.
std::string ExtractionMessage(unpack::Status status) {
  switch (status) {
    // The installer has one text for damage, whatever its kind.
    case unpack::Status::kCorrupt:
    case unpack::Status::kCrcMismatch:
      return "Fehler in gepackter Datei!"_cp;
    // An unknown method was reported with the memory text: the DOS program
    // fell into the same branch as a refused table.
    case unpack::Status::kUnsupported:
    case unpack::Status::kNoMemory:
      return "Nicht genügent Speicher um Datei zu entpacken!"_cp;
    case unpack::Status::kCreateFailed:
    case unpack::Status::kNameRefused:
      return FileErrorText();
    case unpack::Status::kWriteFailed:
      return DiskFullText();
    case unpack::Status::kSeekFailed:
      return "Lesefehler in gepackter Datei!";
    case unpack::Status::kOpenFailed:
      return "Kann gepackte Datei nicht öffnen!"_cp;
    case unpack::Status::kOk:
      break;
  }
  return {};
}

unpack::IoBuffers AllocateIoBuffers(host::Dos& dos, ui::Screen& screen) {
  const auto output = dos.AllocateMemory(ParagraphsFor(unpack::kIoBufferSize));
  const auto input = dos.AllocateMemory(ParagraphsFor(unpack::kIoBufferSize));
  if (!output.ok() || !input.ok()) AbortWithMessage(screen, "Kein Speicher für I/O Puffer!"_cp);
  // The output block was allocated first, but IoBuffers takes the input first. Both values are
  // valid here because AbortWithMessage does not return.
  return unpack::IoBuffers{BufferAt(dos, input.value), BufferAt(dos, output.value)};
}

std::uint32_t QueryLargestDosBlock(host::Dos& dos) {
  // FFFFh paragraphs are asked for in order to be refused: DOS then reports the largest free block
  // instead, and nothing stays allocated. A reported 1000h paragraphs gives 4096 * 16 = 65,536
  // bytes.
  const auto asked = dos.AllocateMemory(0xFFFF);
  // No arena below A000h holds FFFFh paragraphs; should one ever, the block
  // goes straight back.
  if (asked.ok()) {
    dos.FreeMemory(asked.value);
    return 0xFFFFU * 16U;
  }
  return static_cast<std::uint32_t>(asked.value) * 16U;
}

std::size_t DosArchiveInput::Read(std::span<std::uint8_t> data) {
  const auto got = dos_.Read(handle_, data.data(), static_cast<std::uint32_t>(data.size()));
  return got.ok() ? got.value : 0;
}

bool DosArchiveInput::Seek(std::uint64_t offset) {
  // DOS takes a signed 32-bit offset; anything above 2,147,483,647 would turn negative in the cast
  // below.
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return false;
  const auto moved = dos_.Seek(handle_, static_cast<std::int32_t>(offset), host::SeekOrigin::kStart);
  return moved.ok() && moved.value == offset;
}

std::unique_ptr<unpack::OutputFile> DosOutputFiles::Create(const std::string& storedName) {
  const auto created = dos_.Create(storedName, 0);
  if (!created.ok()) return nullptr;
  return std::make_unique<DosOutputFile>(dos_, created.value);
}

DosTableMemory::~DosTableMemory() {
  for (const auto& [block, segment] : segments_) dos_.FreeMemory(segment);
}

void* DosTableMemory::Take(std::size_t bytes) {
  // ParagraphsFor cuts its result to 16 bits: 1,048,560 bytes would need 65,536 paragraphs and
  // come out as 0, so such a size is refused here first.
  if (bytes / 16 + 1 > 0xFFFF) return nullptr;
  const auto allocated = dos_.AllocateMemory(ParagraphsFor(static_cast<std::uint32_t>(bytes)));
  if (!allocated.ok()) return nullptr;
  void* block = dos_.MemoryAt(allocated.value);
  segments_.emplace(block, allocated.value);
  return block;
}

// DOS frees by segment, the decoder knows only the pointer, and segments_ links the two. A pointer
// not in the map, such as one already given back, is ignored; what is still in the map at the end
// the destructor frees.
void DosTableMemory::GiveBack(void* block) {
  const auto found = segments_.find(block);
  if (found == segments_.end()) return;
  dos_.FreeMemory(found->second);
  segments_.erase(found);
}

void PanelObserver::MemberStart(const unpack::LocalHeader& header) {
  console_.Write("Entpacke:   " + header.name + " ");
  column_ = console_.WhereX();
  row_ = console_.WhereY();
  console_.TextBackground(ui::kBlack);
  console_.Write(std::string(kProgressField, ' '));
  console_.GotoXY(column_, row_);
}

void PanelObserver::ProgressBlock() { console_.Write(std::string(1, kProgressBlock)); }

void PanelObserver::MemberDone(const unpack::LocalHeader&) {
  // Grey has to be set before ClrEol, which paints the cleared cells in the current background.
  console_.TextBackground(ui::kLightGrey);
  console_.GotoXY(column_, row_);
  console_.ClrEol();
  console_.Write("CRC OK");
  console_.WriteLn();
}

void UnpackArchive(script::Context& context, const std::string& archivePath, char diskNumber) {
  assert(context.ioBuffers != nullptr);
  if (context.ioBuffers == nullptr) AbortWithMessage(context.screen, "Kein Speicher für I/O Puffer!"_cp);
  const std::string path = script::CompleteArchiveName(archivePath);
  // Device names are turned away before the wait, because DOS can open one like a file and the
  // disk test would pass.
  if (NamesDevice(path)) AbortWithMessage(context.screen, FileErrorText());
  WaitForArchiveDisk(context, path, diskNumber);

  auto& console = context.screen.console();
  // Stands if the second open fails, for instance because the disk was taken out after the test.
  unpack::Status status = unpack::Status::kOpenFailed;
  {
    // The objects of this block are destroyed before the abort box, which does not return, so the
    // decoder tables are back with DOS by then.
    DosFile archive = DosFile::Open(context.dos, path, host::OpenMode::kRead);
    if (archive.ok()) {
      DosArchiveInput input(context.dos, archive.handle());
      DosOutputFiles files(context.dos);
      DosTableMemory memory(context.dos);
      PanelObserver observer(console);
      const char drive = static_cast<char>('A' + context.dos.CurrentDrive());
      const std::string currentDir = host::CurrentDir(context.dos, drive);
      const unpack::MemberFilter wanted = [&](const std::string& storedName) {
        return unpack::NameMatchesPattern("*.*", storedName, drive, currentDir);
      };
      status =
          unpack::WalkArchive(input, context.run.pakKey, *context.ioBuffers, files, memory, observer, wanted);
    }
  }
  if (status == unpack::Status::kOk) return;
  // A member line broken off by the failure keeps the progress field's
  // black background otherwise.
  console.TextBackground(ui::kLightGrey);
  AbortWithMessage(context.screen, ExtractionMessage(status));
}

}  // namespace fi::actions
