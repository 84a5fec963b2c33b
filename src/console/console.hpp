#pragma once
// The colour text screen and the text-output and keyboard service.
//
// VideoMemory is what segment B800h was: page 0 is the visible screen, pages
// 1..7 hold saved screens. The Console writes running text into page 0 at a
// cursor inside the TextWindow, reads keys the DOS way (0, then the scan code,
// for keys without a character) and hands page 0 to a Backend that shows it
// (a terminal) or records it (headless runs and tests).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fi::console {

inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;
inline constexpr int kCells = kColumns * kRows;
inline constexpr int kPages = 8;

// Character in the low byte, attribute (background × 16 + foreground, bit 7
// blink) in the high byte: 0720h is a blank, light grey on black.
using Cell = std::uint16_t;
constexpr Cell MakeCell(std::uint8_t ch, std::uint8_t attr) { return static_cast<Cell>(ch | (attr << 8)); }
constexpr std::uint8_t CellChar(Cell c) { return static_cast<std::uint8_t>(c & 0xFF); }
constexpr std::uint8_t CellAttr(Cell c) { return static_cast<std::uint8_t>(c >> 8); }

using Page = std::array<Cell, kCells>;

// Cell (column, row) of a page; both are on the screen.
constexpr std::size_t CellIndex(int column, int row) {
  return static_cast<std::size_t>(row) * kColumns + static_cast<std::size_t>(column);
}

struct VideoMemory {
  std::array<Page, kPages> pages{};
  // Per saved-screen slot, the window it recorded (OpenPanel): 0-based
  // corners, as stored after the screen image in each hidden page.
  struct SavedWindow {
    std::uint8_t left = 0, top = 0, right = kColumns - 1, bottom = kRows - 1;
  };
  std::array<SavedWindow, kPages> savedWindows{};

  Page& visible() { return pages[0]; }
  [[nodiscard]] const Page& visible() const { return pages[0]; }
  Cell& at(int column, int row) { return pages[0][CellIndex(column, row)]; }
  [[nodiscard]] Cell at(int column, int row) const { return pages[0][CellIndex(column, row)]; }
};

// One key as the keyboard delivers it: a character code, or 0 and a scan
// code for a key without a character. ctrlBreak marks Ctrl-C / Ctrl-Break.
struct Key {
  std::uint8_t character = 0;
  std::uint8_t scan = 0;
  bool ctrlBreak = false;
};

// Scan codes of the keys without a character.
enum Scan : std::uint8_t {
  kScanF1 = 0x3B,
  kScanF2,
  kScanF3,
  kScanF4,
  kScanF5,
  kScanF6,
  kScanF7,
  kScanF8,
  kScanF9,
  kScanF10,
  kScanHome = 0x47,
  kScanUp = 0x48,
  kScanPgUp = 0x49,
  kScanLeft = 0x4B,
  kScanRight = 0x4D,
  kScanEnd = 0x4F,
  kScanDown = 0x50,
  kScanPgDn = 0x51,
  kScanIns = 0x52,
  kScanDel = 0x53,
};
// Character codes of the keys that have one, as ReadKey yields them.
enum KeyChar : std::uint8_t {
  kCharCtrlC = 0x03,
  kCharBackspace = 0x08,
  kCharTab = 0x09,
  kCharReturn = 0x0D,
  kCharEsc = 0x1B,
  kCharSpace = 0x20,
};
// The control codes text output acts on; every other byte, control codes
// included, it shows as its picture in the code page.
enum TextControl : std::uint8_t {
  kTextBell = 0x07,
  kTextBackspace = 0x08,
  kTextLineFeed = 0x0A,
  kTextReturn = 0x0D,
};
// Scan codes that come with a character, for keys that a script names.
inline constexpr std::uint8_t kScanEsc = 0x01, kScanBksp = 0x0E, kScanTab = 0x0F, kScanEnter = 0x1C,
                              kScanC = 0x2E, kScanSpace = 0x39;

constexpr Key CharKey(std::uint8_t character, std::uint8_t scan = 0) { return Key{character, scan, false}; }
constexpr Key ExtendedKey(std::uint8_t scan) { return Key{0, scan, false}; }
constexpr Key CtrlBreakKey() { return Key{kCharCtrlC, kScanC, true}; }
// The keys an answered dialog is given (console.Answer).
inline constexpr Key kEnterKey = CharKey(kCharReturn, kScanEnter);
inline constexpr Key kTabKey = CharKey(kCharTab, kScanTab);
inline constexpr Key kSpaceKey = CharKey(kCharSpace, kScanSpace);
constexpr bool operator==(const Key& a, const Key& b) {
  return a.character == b.character && a.scan == b.scan && a.ctrlBreak == b.ctrlBreak;
}

struct Cursor {
  int column = 0;  // 0-based screen column
  int row = 0;     // 0-based screen row
};

// What shows the screen and supplies keys.
class Backend {
 public:
  virtual ~Backend() = default;
  // Shows page 0 with the cursor. Called after every text output, so it has
  // to be cheap when little changed.
  virtual void Present(const Page& page, Cursor cursor) = 0;
  // Waits for the next key. May end the program (a headless run whose key
  // script is used up ends with exit code 3). When the key is Ctrl-Break
  // the backend has already thrown away whatever else was typed.
  virtual Key WaitKey(const Page& page, Cursor cursor) = 0;
  // True when Ctrl-Break was pressed and not yet reported (polled at text
  // output, as DOS checks at every write); the keys typed before it are
  // discarded, the others stay queued for WaitKey.
  virtual bool BreakPending() = 0;
  virtual void Pause(int milliseconds) = 0;
  virtual void Beep() = 0;
  // Gives the terminal to a program the installer runs, and takes it back.
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
  // Called once when the program ends, after everything was drawn.
  virtual void Finish(const Page& page, Cursor cursor, int exitCode) = 0;
  // Keys that answer the dialog now on the screen (an unattended run), read
  // before any other key. Only a backend that plays keys (ScriptedBackend)
  // has them; MakeBackend gives an answered run one.
  virtual void Answer(std::span<const Key> /*keys*/) {}
};

// 1-based window as the text-output service takes it.
struct TextWindow {
  int left = 1, top = 1, right = kColumns, bottom = kRows;
};

class Console {
 public:
  explicit Console(Backend& backend);

  VideoMemory& video() { return video_; }
  [[nodiscard]] const VideoMemory& video() const { return video_; }
  Backend& backend() { return backend_; }

  // Switch to 80×25 colour text: clears the screen in light grey on black,
  // whole-screen window, cursor top-left.
  void TextMode();

  [[nodiscard]] std::uint8_t TextAttribute() const { return attribute_; }
  void SetTextAttribute(std::uint8_t attribute) { attribute_ = attribute; }
  // Above 15 sets the blink bit and uses the low four bits.
  void TextColor(int color);
  // Taken modulo 8.
  void TextBackground(int color);

  [[nodiscard]] TextWindow Window() const { return window_; }
  // 1-based; an off-screen or inverted rectangle is ignored. Cursor to the
  // window's top-left corner.
  void Window(int left, int top, int right, int bottom);
  // 1-based relative to the window; a position outside it is ignored.
  void GotoXY(int column, int row);
  [[nodiscard]] int WhereX() const;
  [[nodiscard]] int WhereY() const;
  [[nodiscard]] Cursor ScreenCursor() const { return cursor_; }

  // Text output: wrap at the window's right edge, scroll at its bottom, CR,
  // LF, BS and BEL as DOS handles them, every other byte as its glyph.
  void Write(std::string_view text);
  void WriteLn(std::string_view text = {});
  void ClrScr();
  void ClrEol();

  // Reads one byte of a key: a key without a character yields 0, then its
  // scan code at the next call (which does not wait).
  std::uint8_t ReadKey();
  void Delay(int milliseconds);
  // The keys that answer the dialog about to read them (see Backend::Answer).
  void Answer(std::span<const Key> keys) { backend_.Answer(keys); }
  // Receives each line of running text in a window smaller than the screen
  // (a panel: the installation's progress lines) as it ends, as the window
  // shows it, without the blanks at its end; message boxes write on the
  // whole screen and stay out. Null for none.
  void SetLineTap(std::function<void(std::string_view)> tap) { tap_ = std::move(tap); }
  // Whether the cursor's line of a panel holds text that has not ended yet.
  [[nodiscard]] bool InLine() const;

  // Shows page 0 now (after direct writes into video memory).
  void Refresh();
  // The end of the program, after everything was drawn: the backend records
  // the last screen and gives the terminal back. Called once, by main.
  void Finish(int exitCode);

 private:
  void CheckBreak();
  [[nodiscard]] bool InPanel() const;
  [[noreturn]] void EndOnBreak();
  void PutChar(std::uint8_t ch);
  void LineFeed();

  Backend& backend_;
  VideoMemory video_{};
  TextWindow window_{};
  std::uint8_t attribute_ = 0x07;
  Cursor cursor_{};
  bool pendingScan_ = false;
  std::uint8_t scan_ = 0;
  std::function<void(std::string_view)> tap_;
};

}  // namespace fi::console
