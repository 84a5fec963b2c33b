/*
 * Turns a plan for one DOS command line into the configuration and batch files that DOSBox runs,
 * and reads the outcome back. The configuration mounts the drives and starts an outer batch file,
 * which runs an inner one in its own COMMAND. The inner one sets the current directories, runs the
 * line and writes its return code to the private drive. ReadDosBoxReturn later interprets what
 * those batch files left there.
 */
#include "host/dosbox_files.hpp"

#include <algorithm>
#include <charconv>

namespace fi::host {

namespace {

constexpr std::string_view kInnerBatch = "INNER.BAT";
constexpr std::string_view kClearProgram = "ZERO.COM";
// mov ax, 4C00h; int 21h: ends with return code 0.
constexpr char kClearCode[] = {'\xB8', '\x00', '\x4C', '\xCD', '\x21'};
// A name no installer writes, for the ladder's variable.
constexpr std::string_view kCodeVariable = "FI_RC";

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

std::string OnPrivate(const DosBoxPlan& plan, std::string_view name) {
  return std::string(1, plan.privateDrive) + ":\\" + std::string(name);
}

std::string DirectoryText(const std::vector<std::string>& components) {
  std::string text;
  for (const auto& c : components) text += "\\" + c;
  return text.empty() ? "\\" : text;
}

}  // namespace

// Searches downward from Y, so with C and Y mounted the answer is X. A, B and C are never given
// out, even when free.
std::optional<char> FreeDriveLetter(const std::vector<DosBoxMount>& mounts) {
  for (char letter = 'Y'; letter >= 'D'; --letter) {
    const bool taken = std::any_of(mounts.begin(), mounts.end(),
                                   [letter](const DosBoxMount& m) { return m.letter == letter; });
    if (!taken) return letter;
  }
  return std::nullopt;
}

std::string DosBoxConfiguration(const DosBoxPlan& plan) {
  const std::string run = plan.runFolder.string();
  std::string text;
  text += "[sdl]\nfullscreen=false\nautolock=false\nmapperfile=" + run + "/mapper.map\n";
  text += "[dosbox]\nmachine=svga_s3\nmemsize=16\ncaptures=" + run + "/capture\n";
  text += "[cpu]\ncore=auto\ncputype=auto\ncycles=max\n";
  // Sound off: nothing reaches the host's sound devices, and no MIDI port is
  // opened.
  text += "[mixer]\nnosound=true\n";
  text += "[midi]\nmpu401=none\nmididevice=none\n";
  text += "[sblaster]\nsbtype=none\noplmode=none\n";
  text += "[gus]\ngus=false\n";
  text += "[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n";
  text += "[joystick]\njoysticktype=none\n";
  text += "[serial]\nserial1=disabled\nserial2=disabled\nserial3=disabled\nserial4=disabled\n";
  text += "[dos]\nxms=true\nems=true\numb=true\nkeyboardlayout=none\n";
  text += "[ipx]\nipx=false\n";
  text += "[autoexec]\n";
  for (const auto& m : plan.mounts) {
    text += "MOUNT " + std::string(1, m.letter) + " " + m.folder + (m.floppy ? " -t floppy" : "") + "\n";
  }
  text += "MOUNT " + std::string(1, plan.privateDrive) + " " + plan.privateFolder + "\n";
  // A batch file started from AUTOEXEC without CALL does not come back to
  // it, so the wrapper itself ends DOSBox (or leaves its prompt).
  text += OnPrivate(plan, kRunBatch) + "\n";
  return text;
}

std::vector<DosBoxFile> DosBoxFiles(const DosBoxPlan& plan) {
  // An EXIT in the line ends only the inner COMMAND, before it writes the return file. The outer
  // batch file goes on, finds that file absent and leaves the exited marker instead.
  std::vector<std::string> run = {
      "@ECHO OFF",
      "COMMAND /C " + OnPrivate(plan, kInnerBatch),
      "IF EXIST " + OnPrivate(plan, kReturnFile) + " GOTO RETURNED",
      "ECHO EXIT>" + OnPrivate(plan, kExitedFile),
      ":RETURNED",
  };
  if (plan.exitAfter) run.emplace_back("EXIT");

  std::vector<std::string> inner = {"@ECHO OFF"};
  // Every drive's current directory first, the current drive last.
  for (const auto& m : plan.mounts) {
    if (m.directory.empty()) continue;
    inner.push_back(std::string(1, m.letter) + ":");
    inner.push_back("CD " + DirectoryText(m.directory));
  }
  inner.push_back(std::string(1, plan.currentDrive) + ":");
  // Sets the return code to 0 first, so a line that sets none does not report an older one.
  inner.push_back(OnPrivate(plan, kClearProgram));
  inner.push_back("CALL " + BatchLiteral(plan.line));
  const std::string variable(kCodeVariable);
  inner.push_back("SET " + variable + "=");
  // IF ERRORLEVEL n holds for every code of n or more, so the tests must ascend and the last match
  // wins: code 3 sets 0, 1, 2, then 3.
  for (int n = 0; n <= 255; ++n)
    inner.push_back("IF ERRORLEVEL " + std::to_string(n) + " SET " + variable + "=" + std::to_string(n));
  inner.push_back("ECHO %" + variable + "%>" + OnPrivate(plan, kReturnFile));

  // The program's length is passed explicitly because its second byte is zero, where a plain C
  // string would end.
  return {{std::string(kRunBatch), Lines(run)},
          {std::string(kInnerBatch), Lines(inner)},
          {std::string(kClearProgram), std::string(kClearCode, sizeof kClearCode)}};
}

// A return file outranks the exited marker, even when its text is no number from 0 to 255. "3\r\n"
// gives code 3; "256" or empty text gives the default result.
DosBoxReturn ReadDosBoxReturn(const std::optional<std::string>& returned, bool exited) {
  if (returned) {
    std::string_view digits(*returned);
    while (!digits.empty() && (digits.back() == '\r' || digits.back() == '\n' || digits.back() == ' '))
      digits.remove_suffix(1);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error == std::errc{} && end == digits.data() + digits.size() && !digits.empty() && value <= 255)
      return {DosBoxReturn::Kind::kReturned, static_cast<std::uint8_t>(value)};
    return {};
  }
  if (exited) return {DosBoxReturn::Kind::kExited, 0};
  return {};
}

// A batch file reads %% as one percent sign, so "ECHO 5%" is written as "ECHO 5%%" and arrives
// unchanged.
std::string BatchLiteral(std::string_view line) {
  std::string text;
  for (const char c : line) {
    text += c;
    if (c == '%') text += '%';
  }
  return text;
}

}  // namespace fi::host
