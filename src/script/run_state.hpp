#pragma once
// The state of one installation run. One instance lives in the driver and is
// passed by reference to every step; nothing else holds mutable state.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "script/script.hpp"

namespace fi::script {

enum OptionKind : int { GR = 0, SND = 1, KEY = 2, JOY = 3, MOUSE = 4, XMEM = 5 };
inline constexpr int kOptionKinds = 6;
// The section label of each kind's menu.
inline constexpr std::array<std::string_view, kOptionKinds> kMenuLabels = {
    "GR:", "SND:", "KEY:", "JOY:", "MOUSE:", "XMEM:"};

// The 0-based entry chosen in each menu, -1 for a menu without entries.
using Selection = std::array<std::int16_t, kOptionKinds>;

// A drive letter and a path beginning with "\", as the path dialog holds them.
struct DrivePath {
  char drive = 'A';
  std::string path = "\\";
  bool operator==(const DrivePath&) const = default;
};

// The answers of an unattended run (--answers, --set): per dialog, the choice
// a person would have made with the keys, checked against the script before
// the screen starts. Each dialog turns its answer into the keys that make the
// choice, so every dialog still runs and is drawn as it is for a person.
struct Answers {
  // The run is answered: a key the answers do not give is the default of the
  // dialog on the screen (Return), never a wait for the keyboard.
  bool active = false;
  // Per kind, the 0-based entry to confirm.
  std::array<std::optional<std::int16_t>, kOptionKinds> entry{};
  std::optional<DrivePath> source;
  std::optional<DrivePath> target;
  // JA (true) or NEIN to the warning that memory is short.
  std::optional<bool> confirmLowMemory;
};

// FreeMemory: the conventional memory from the program segment up to the
// video memory at A000h, in bytes, and the 26,720 the installer's own
// figure always added. The difference is a 16-bit one, widened before it
// is multiplied, as the DOS program computed it.
constexpr std::uint32_t FreeMemoryBelow(std::uint16_t pspSegment) {
  return std::uint32_t{static_cast<std::uint16_t>(0xA000 - pspSegment)} * 16U + 26720U;
}

struct StartupFigures {
  std::uint32_t freeMemory = 0;
  std::uint32_t heapFree = 0;
  std::uint32_t dosLargestBlock = 0;
  std::uint32_t programLength = 0;
  std::uint32_t pspSegment = 0;
};

struct RunState {
  Script script;  // ProductTitle, DefaultDirName, ScriptLines
  bool scriptLoaded = false;

  Selection selection{};
  std::array<std::string, kOptionKinds> optionName{};
  std::int16_t shownMenuCount = 0;

  char sourceDrive = 'A';
  std::string sourcePath = "\\";
  char targetDrive = 'C';
  std::string targetPath;
  bool firstPathDialog = true;

  std::int16_t driveCount = 0;
  StartupFigures figures{};
  // The archive key (--pak-key), 32 bytes applied by file offset.
  std::array<std::uint8_t, 32> pakKey{};
  Answers answers;
};

}  // namespace fi::script
