#include "actions/drive_ops.hpp"

#include "platform/console.hpp"
#include "platform/dos.hpp"
#include "ui/screen.hpp"

namespace fi::actions {

namespace {
constexpr std::uint8_t kDriveC = 2;
constexpr std::uint8_t kLetters = 26;
}  // namespace

std::int16_t CountDrives(platform::Dos& dos) {
  const std::uint8_t remembered = dos.CurrentDrive();
  // DOS has no call that lists drives: select each from C: on and look
  // whether the selection took. A: and B: always count, whether the machine
  // has them or not, so that a second floppy can be asked for.
  std::uint8_t number = kDriveC;
  while (number < kLetters) {
    dos.SelectDrive(number);
    if (dos.CurrentDrive() < number) break;
    ++number;
  }
  dos.SelectDrive(remembered);
  return static_cast<std::int16_t>(number);
}

void CountDrives(Context& context) { context.run.driveCount = CountDrives(context.dos); }

std::string CurrentDir(platform::Dos& dos, char drive) {
  const auto number = static_cast<std::uint8_t>(static_cast<unsigned char>(drive) - 0x40);
  const auto answer = dos.CurrentDirectory(number);
  if (!answer.ok()) return "\\";
  return "\\" + answer.value;
}

void SelectDrive(platform::Dos& dos, char drive) {
  dos.SelectDrive(static_cast<std::uint8_t>(static_cast<unsigned char>(drive) - 0x41));
}

bool ChangeDir(platform::Dos& dos, const std::string& path) {
  return dos.ChangeDirectory(path) != platform::kPathNotFound;
}

void MakeDirectory(platform::Dos& dos, platform::Console& console, const std::string& name) {
  dos.MakeDirectory(name);
  console.WriteLn("Erzeuge Verzeichnis " + name);
}

void MakeDirectory(Context& context, const std::string& name) {
  MakeDirectory(context.dos, context.screen.console(), name);
}

void MakePath(platform::Dos& dos, platform::Console& console, const std::string& path) {
  ChangeDir(dos, "\\");
  std::string rest = path.empty() ? std::string{} : path.substr(1);
  while (!rest.empty()) {
    const auto slash = rest.find('\\');
    const std::string component = rest.substr(0, slash);
    if (!ChangeDir(dos, component)) {
      MakeDirectory(dos, console, component);
      ChangeDir(dos, component);
    }
    rest = slash == std::string::npos ? std::string{} : rest.substr(slash + 1);
  }
}

void MakePath(Context& context, const std::string& path) {
  MakePath(context.dos, context.screen.console(), path);
}

}  // namespace fi::actions
