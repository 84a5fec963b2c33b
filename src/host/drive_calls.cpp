#include "host/drive_calls.hpp"

#include "host/dos.hpp"

namespace fi::host {

namespace {
constexpr std::uint8_t kDriveC = 2;
constexpr std::uint8_t kLetters = 26;
}  // namespace

std::int16_t CountDrives(Dos& dos) {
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

std::string CurrentDir(const Dos& dos, char drive) {
  const auto number = static_cast<std::uint8_t>(static_cast<unsigned char>(drive) - 0x40);
  const auto answer = dos.CurrentDirectory(number);
  if (!answer.ok()) return "\\";
  return "\\" + answer.value;
}

void SelectDrive(Dos& dos, char drive) {
  dos.SelectDrive(static_cast<std::uint8_t>(static_cast<unsigned char>(drive) - 0x41));
}

bool ChangeDir(Dos& dos, const std::string& path) { return dos.ChangeDirectory(path) != kPathNotFound; }

}  // namespace fi::host
