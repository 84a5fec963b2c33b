#include "actions/file_ops.hpp"

#include <vector>

#include "actions/abort.hpp"
#include "actions/dos_file.hpp"
#include "console/console.hpp"
#include "dos/cp437.hpp"
#include "dos/names.hpp"
#include "dos/paths.hpp"
#include "host/dos.hpp"
#include "ui/message_box.hpp"
#include "ui/screen.hpp"

namespace fi::actions {

using namespace fi::literals;

namespace {

constexpr std::size_t kDosPathMax = 79;
constexpr std::size_t kProgramPathMax = 79;
constexpr std::size_t kCommandTailMax = 126;

std::string Cut(std::string text, std::size_t max) {
  if (text.size() > max) text.resize(max);
  return text;
}

// Where the names a search finds live: its path without the pattern, read
// as DOS reads it, so "SUB/*.TMP" finds and deletes in SUB alike. (A path
// DOS cannot read finds nothing.)
std::string DirectoryOf(const std::string& path) {
  const auto parsed = dos::Path::Parse(path);
  return parsed ? parsed->Directory().Text() : std::string{};
}

}  // namespace

bool NamesDevice(std::string_view path) {
  const auto parsed = dos::Path::Parse(path);
  return parsed && dos::IsDeviceName(parsed->Name());
}

std::string DiskPrompt(char diskNumber, char drive) {
  return "Bitte Diskette " + std::string(1, diskNumber) + " in Laufwerk " + std::string(1, drive) +
         ": einlegen!";
}

void PromptForDisk(script::Context& context, char diskNumber) {
  context.dos.AskForDisk(static_cast<std::uint8_t>(context.run.sourceDrive - 'A'), diskNumber);
  ui::MessageBox(context.screen, DiskPrompt(diskNumber, context.run.sourceDrive), "   OK   ", 1);
}

std::vector<std::string> FindFiles(host::Dos& dos, const std::string& pattern) {
  std::vector<std::string> names;
  host::FindData data;
  // The DOS table held 100 names and the search ran on beyond them; here
  // every match is kept, so none is silently left behind.
  for (auto error = dos.FindFirst(Cut(pattern, kDosPathMax), host::kFindFilesMask, data); error == host::kOk;
       error = dos.FindNext(data)) {
    names.push_back(data.name);
  }
  return names;
}

void CopyFiles(script::Context& context, char diskNumber, const std::string& pattern) {
  const std::string searchPath =
      Cut(std::string(1, context.run.sourceDrive) + ":" + context.run.sourcePath + pattern, kDosPathMax);
  const std::string sourceDirectory = DirectoryOf(searchPath);
  if (NamesDevice(searchPath)) AbortInstallation(context.screen, FileErrorText());

  std::vector<std::string> names = FindFiles(context.dos, searchPath);
  while (names.empty()) {
    PromptForDisk(context, diskNumber);
    names = FindFiles(context.dos, searchPath);
  }

  std::vector<std::uint8_t> buffer(kCopyBufferSize);
  auto& console = context.screen.console();
  for (const auto& name : names) {
    console.WriteLn("Kopiere:    " + name);
    // Read-only: the source disk may well be write-protected, and a
    // read-only source file must not come out as an empty target.
    DosFile source = DosFile::Open(context.dos, sourceDirectory + name, host::OpenMode::kRead);
    // The DOS copy went on with an empty target, and the installation ended
    // as a success without the file.
    if (!source.ok()) AbortInstallation(context.screen, CannotReadText(name));
    const auto created = context.dos.Create(name, 0);
    // The source itself (the target directory is the source directory):
    // creating it would empty it. It is what the copy would make of it.
    if (created.error == host::kSharingViolation) continue;
    DosFile target(context.dos, created);
    // No target to write to: the DOS copy ended here with the
    // malformed-script box when the source had data, and so does this one,
    // and also when it had none, as the file is missing all the same.
    if (!target.ok()) {
      source.Close();
      ui::AbortBadScript(context.screen);
    }
    for (;;) {
      const auto got =
          context.dos.Read(source.handle(), buffer.data(), static_cast<std::uint32_t>(buffer.size()));
      if (!got.ok()) AbortInstallation(context.screen, CannotReadText(name));
      if (got.value == 0) break;
      if (target.Write(buffer.data(), got.value) < got.value)
        AbortInstallation(context.screen, DiskFullText());
    }
  }
}

void DeleteFiles(script::Context& context, const std::string& argument) {
  const std::string directory = DirectoryOf(Cut(argument, kDosPathMax));
  auto& console = context.screen.console();
  for (const auto& name : FindFiles(context.dos, argument)) {
    console.WriteLn("Lösche:     "_cp.str() + name);
    context.dos.DeleteFile(directory + name);
  }
}

void RunProgram(script::Context& context, const std::string& argument) {
  auto& console = context.screen.console();
  const bool throughShell = !argument.empty() && argument[0] == '@';
  console.WriteLn("Aufruf von " + (throughShell ? argument.substr(1) : argument));

  context.screen.PushScreen();
  const int column = console.WhereX();
  const int row = console.WhereY();
  const console::TextWindow window = console.Window();
  const std::uint8_t attribute = console.TextAttribute();

  std::string program;
  std::string tail;
  if (throughShell) {
    program = context.dos.Environment("COMSPEC");
    tail = "/C " + argument.substr(1);
  } else {
    const auto blank = argument.find(' ');
    program = argument.substr(0, blank);
    if (blank != std::string::npos) tail = argument.substr(blank + 1);
  }

  // The host hands the terminal to the program and takes it back.
  std::uint16_t started = host::kFileNotFound;
  // Without COMSPEC an "@" line still goes to the host, which runs DOS
  // command lines in DOSBox.
  if (!program.empty() || throughShell)
    started = context.dos.Execute(Cut(program, kProgramPathMax), Cut(tail, kCommandTailMax));

  context.screen.PopScreen();
  console.Window(window.left, window.top, window.right, window.bottom);
  console.SetTextAttribute(attribute);
  console.GotoXY(column, row);
  console.Refresh();

  if (started == host::kOk && context.dos.ExitWord() != 0) {
    ui::EndWithBox(context.screen, "Es ist ein Fehler aufgetreten|die Installation wird abgebrochen!",
                   "   OK   ");
  }
}

}  // namespace fi::actions
