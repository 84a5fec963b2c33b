#pragma once
// Direct screen output: fills, framed and exploding windows with shadows, the
// stack of saved screens, panels and the status line. Frames, fills, shadows
// and the status line are written straight into the cells of page 0; titles
// and running text go through the console's text output.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "ui/shutdown.hpp"

namespace fi::ui {

// Colours of the text screen.
enum Color : int {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kLightGrey = 7,
  kDarkGrey = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kWhite = 15,
};

// Attribute byte of a foreground on a background, by the console's rules: a
// foreground above 15 blinks, the background is taken modulo 8.
constexpr std::uint8_t Attribute(int foreground, int background) {
  return static_cast<std::uint8_t>((foreground > 15 ? 0x80 : 0) | ((background & 7) << 4) |
                                   (foreground & 0x0F));
}

// The frame of a window: blanks (the frame cells take the interior's
// colours), a single line or a double line.
enum class FrameStyle : int { kNone = 0, kSingle = 1, kDouble = 2 };

// How OpenWindow draws a window.
struct WindowStyle {
  FrameStyle frame = FrameStyle::kSingle;
  int background = kBlue;   // 0 to 7
  int textColor = kWhite;   // the interior's text, and TextAttribute afterwards
  int frameColor = kWhite;  // the frame and the title
  bool explode = false;     // grows out of its centre first (ExplodeArea)
  bool saveScreen = false;  // PushScreen first; the caller pops it again
  bool shadow = false;      // two columns right of and one row below the window
  char fillChar = ' ';
  std::string_view title{};  // centred on the top edge, cut to it; viewed, not kept
};

// The installer's windows. The main window: a double white frame on blue,
// opening from its centre, with the product title. A panel: a single yellow
// frame with white text, over a saved screen, opening from its centre, with
// a shadow. A menu: a panel on magenta (the option menus and the summary).
// A message box: a single white frame with white text over a saved screen,
// with a shadow, drawn at once.
WindowStyle MainWindowStyle(std::string_view title);
WindowStyle PanelStyle(int background, std::string_view title);
WindowStyle MenuStyle(std::string_view title);
WindowStyle MessageBoxStyle(int background);

class Screen {
 public:
  // Pages 1..7 of video memory hold the saved screens.
  static constexpr int kVideoSlots = console::kPages - 1;
  static constexpr int kExplodeStepMs = 30;
  static constexpr int kStatusRow = console::kRows - 1;

  // noDelay: the opening animation still draws every step but does not
  // pause between them.
  Screen(console::Console& console, Shutdown& shutdown, bool noDelay = false);

  console::Console& console() { return console_; }
  Shutdown& shutdown() { return shutdown_; }
  [[nodiscard]] bool noDelay() const { return noDelay_; }
  // Screens currently saved on the stack.
  [[nodiscard]] int SavedScreens() const { return depth_; }

  void FillArea(int left, int top, int right, int bottom, console::Cell cell);
  void ExplodeArea(int left, int top, int right, int bottom, console::Cell cell);
  // Draws a framed window and leaves TextAttribute at textColor on
  // background, or at frameColor on background after a title. Always
  // returns 1.
  int OpenWindow(int left, int top, int right, int bottom, const WindowStyle& style);
  void PushScreen();
  void PopScreen();
  // A window of the given style over a saved screen, whose interior becomes
  // the TextWindow until ClosePanel.
  void OpenPanel(int left, int top, int right, int bottom, const WindowStyle& style);
  void OpenPanel(int left, int top, int right, int bottom, int background, std::string_view title) {
    OpenPanel(left, top, right, bottom, PanelStyle(background, title));
  }
  void ClosePanel();
  void ShowStatusLine(std::string_view text);

  // Running text in the current TextWindow, through the console's text
  // output: columns and rows are 1-based within the window, the cursor and
  // TextAttribute move as text output moves them.
  void WriteAt(int column, int row, std::string_view text);
  void WriteAt(int column, int row, std::string_view text, std::uint8_t attribute);
  // The same, then a line break.
  void WriteLineAt(int column, int row, std::string_view text, std::uint8_t attribute);
  void PlaceCursor(int column, int row);
  [[nodiscard]] int CursorColumn() const;
  [[nodiscard]] int CursorRow() const;
  // The foreground of TextAttribute.
  void TextColor(int color);
  // A key byte, as the console reads it (0 first for a key without a
  // character code); the screen is shown as it stands.
  std::uint8_t ReadKey();
  // The keys that answer the dialog about to read them (an unattended run).
  void Answer(std::span<const console::Key> keys) { console_.Answer(keys); }
  // The text of the last message box shown: after the run, what ended it.
  void NoteMessage(std::string_view text) { lastMessage_ = text; }
  [[nodiscard]] const std::string& LastMessage() const { return lastMessage_; }

  // Direct cell writes; cells off the screen are left out.
  void PutCell(int column, int row, console::Cell cell);
  void PutAttribute(int column, int row, std::uint8_t attribute);
  void PutText(int column, int row, std::string_view text, std::uint8_t attribute);

 private:
  void Fill(int left, int top, int right, int bottom, console::Cell cell);
  console::VideoMemory::SavedWindow& SlotWindow(int slot);

  console::Console& console_;
  Shutdown& shutdown_;
  bool noDelay_;
  int depth_ = 0;
  std::string lastMessage_;
  // Saved screens beyond the seven video pages. DOS had no room for them and
  // wrote past the display memory; here they are kept in memory instead, so
  // that a deep nesting of boxes still comes back screen by screen.
  struct SpilledSlot {
    console::Page page{};
    console::VideoMemory::SavedWindow window{};
  };
  std::vector<SpilledSlot> spilled_;
};

// Decimal text of value, right-aligned in width with blanks; a longer text
// is not cut.
std::string NumberText(std::int32_t value, int width);
// Decimal text of a 16-bit value, nothing added.
std::string IntText(std::int16_t value);

}  // namespace fi::ui
