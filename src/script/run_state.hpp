#pragma once
// The state of one installation run. One instance lives in the driver and is
// passed by reference to every step; nothing else holds mutable state.
#include <array>
#include <cstdint>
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
};

}  // namespace fi::script
