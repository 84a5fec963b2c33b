/*
 * Lets the user set the source and target drives and paths in one panel, writing each change
 * straight into the run state. PathDialog runs two nested loops: the inner one redraws the fields,
 * reads a key and acts on it for the current field, and the outer one repeats that until all the
 * checks pass. Path fields are edited by EditPathField, and lastKey travels both ways: the key
 * that began the editing goes in, and the Return or Tab that ended it comes out for the dialog to
 * act on. An answered run takes the same route, with its answers turned into keys beforehand.
 */
#include "dialogs/path_dialog.hpp"

#include "console/console.hpp"
#include "dialogs/checks.hpp"
#include "dialogs/directory_search.hpp"
#include "dialogs/path_text.hpp"
#include "dos/cp437.hpp"
#include "dos/upper_case.hpp"
#include "host/dos.hpp"
#include "host/drive_calls.hpp"
#include "ui/message_box.hpp"
#include "ui/screen.hpp"

namespace fi::dialogs {

namespace {

using namespace fi::literals;

constexpr int kMaxDrivesShown = 12;
// Index of the "Z" in "~A-Z~" and "~C-Z~". It counts bytes after the conversion to code page 437,
// where "ä" is one byte. Rewording the text before the letter means counting again.
constexpr std::size_t kLastLetterAt = 25;

const std::array<const char*, 4> kFieldLabels = {"Quellaufwerk:", "Quellpfad:", "Ziellaufwerk:", "Zielpfad:"};

char LastDriveLetter(const script::RunState& run) {
  // DriveCount counts from A:, so the last letter is 40h + DriveCount.
  return static_cast<char>(0x40 + run.driveCount);
}

// A typed key as a drive letter from first to the last drive, or 0.
char DriveLetterOf(std::uint8_t key, char first, char last) {
  // Fails for every key when last lies before first: with two drives the target range would be C
  // to B, so no letter is accepted.
  const char letter = dos::UpCase(static_cast<char>(key));
  return letter >= first && letter <= last ? letter : '\0';
}

}  // namespace

std::array<std::string, 4> PathStatusTexts(char lastDrive) {
  std::array<std::string, 4> texts = {
      " ~TAB~ nächstes Feld  ~A-Z~ Quellaufwerk wechseln  ~RETURN~ Eingabeende  ~ESC~ Abbruch"_cp,
      " ~TAB~ nächstes Feld  Quellpfad editieren  ~RETURN~ Eingabeende  ~ESC~ Abbruch"_cp,
      " ~TAB~ nächstes Feld  ~C-Z~ Ziellaufwerk wechseln  ~RETURN~ Eingabeende  ~ESC~ Abbruch"_cp,
      " ~TAB~ nächstes Feld  Zielpfad editieren  ~RETURN~ Eingabeende  ~ESC~ Abbruch"_cp,
  };
  texts[0][kLastLetterAt] = lastDrive;
  texts[2][kLastLetterAt] = lastDrive;
  return texts;
}

// A count of zero or less draws nothing. The limit concerns the display only: with 26 drives the
// row from A: ends at L, yet M to Z can still be selected and then no letter is highlighted.
void ShowDriveRow(ui::Screen& screen, int x, int y, char first, char current, int count) {
  count = std::min(count, kMaxDrivesShown);
  for (int i = 1; i <= count; ++i) {
    const char letter = static_cast<char>(first + i - 1);
    screen.WriteAt(
        x + 4 * (i - 1), y, std::string{' ', letter, ' '},
        letter == current ? ui::Attribute(ui::kWhite, ui::kBlue) : ui::Attribute(ui::kBlack, ui::kLightGrey));
  }
}

void ShowPathField(ui::Screen& screen, int x, int y, const std::string& path) {
  const auto width = static_cast<std::size_t>(kPathFieldWidth);
  // A path that is too long shows its tail, and a shorter one is padded so that it overwrites what
  // the field showed before.
  std::string shown = path.size() > width ? path.substr(path.size() - width) : path;
  shown.resize(width, ' ');
  screen.WriteAt(x, y, shown + " ", ui::Attribute(ui::kWhite, ui::kBlue));
  screen.PlaceCursor(screen.CursorColumn() - 1, screen.CursorRow());
}

void ShowEditView(ui::Screen& screen, PathEditor& editor, const std::string& path) {
  const EditView view = ShowEditViewText(path, editor.cursorPos, editor.viewStart);
  screen.WriteAt(editor.x, editor.y, view.text);
  // Off the window (after a jump the view has not caught up with) the
  // cursor stays where the text left it.
  screen.PlaceCursor(editor.x + view.cursorCell, editor.y);
}

// With interactive false this only draws the field with the cursor behind the last character.
// Otherwise lastKey must hold a key already read, which is handled before another is fetched. The
// function returns only on Return or Tab, left in lastKey for the caller.
void EditPathField(script::Context& context, int x, int y, std::string& path, bool interactive,
                   std::uint8_t& lastKey) {
  ui::Screen& screen = context.screen;
  PathEditor editor{x, y, static_cast<int>(path.size()), 1};
  ShowEditView(screen, editor, path);
  if (!interactive) return;
  for (;;) {
    const int length = static_cast<int>(path.size());
    const char upper = dos::UpCase(static_cast<char>(lastKey));
    // The scan code is used up in this switch. The read at the end of the loop replaces it before
    // the test for Return and Tab, so no scan code can end the editing.
    if (lastKey == 0) {
      lastKey = screen.ReadKey();
      switch (lastKey) {
        case console::kScanRight:
          if (editor.cursorPos < length) ++editor.cursorPos;
          break;
        case console::kScanLeft:
          if (editor.cursorPos > 0) --editor.cursorPos;
          break;
        case console::kScanHome:
          editor.cursorPos = 0;
          break;
        case console::kScanEnd:
          editor.cursorPos = length;
          break;
        case console::kScanDel:
          if (editor.cursorPos < length) path.erase(static_cast<std::size_t>(editor.cursorPos), 1);
          if (static_cast<int>(path.size()) < editor.cursorPos) --editor.cursorPos;
          editor.viewStart = std::max(editor.viewStart - 1, 1);
          break;
        default:
          break;
      }
    } else if (IsPathCharacter(upper)) {
      // At kPathMax further characters are dropped without a message; below it they are inserted
      // at the cursor, not typed over.
      if (path.size() < kPathMax) {
        path.insert(static_cast<std::size_t>(editor.cursorPos), 1, upper);
        ++editor.cursorPos;
      }
    } else if (lastKey == console::kCharBackspace) {
      if (editor.cursorPos > 0) path.erase(static_cast<std::size_t>(editor.cursorPos - 1), 1);
      editor.cursorPos = std::max(editor.cursorPos - 1, 0);
      editor.viewStart = std::max(editor.viewStart - 1, 1);
    } else if (lastKey == console::kCharSpace) {
      // Space empties the whole field, which PathAnswerKeys relies on to replace a path.
      path.clear();
      ShowPathField(screen, x, y, path);
      editor.cursorPos = 0;
      editor.viewStart = 1;
    } else if (lastKey == console::kCharEsc) {
      ui::ConfirmCancel(screen);
    }
    ShowEditView(screen, editor, path);
    lastKey = screen.ReadKey();
    if (lastKey == console::kCharReturn || lastKey == console::kCharTab) return;
  }
}

bool PathIsValid(ui::Screen& screen, const std::string& path, std::string_view prefix) {
  if (PathTextIsValid(path)) return true;
  ui::MessageBox(
      screen,
      std::string(prefix) +
          "pfad nicht gültig!|Bitte überprüfen.|Anmerkung: Es sind keine relativen Angaben möglich"_cp.str(),
      "   OK   ", 1);
  return false;
}

// The test is a real change of directory, so success leaves the source path as the current
// directory of its drive.
bool SourcePathExists(script::Context& context) {
  const script::RunState& run = context.run;
  host::SelectDrive(context.dos, run.sourceDrive);
  // With the drive in front the directory is looked for on the source drive
  // even when that drive does not exist (B: on a machine without one); a
  // bare path would be looked for on whatever drive stayed current.
  if (host::ChangeDir(context.dos, std::string(1, run.sourceDrive) + ":" + run.sourcePath)) return true;
  ui::MessageBox(context.screen, "Quellpfad exitstiert nicht|Bitte ändern"_cp.view(), "   OK   ", 1);
  return false;
}

// The keys assume the dialog starts in field 1. The drive comes before its path because changing a
// drive replaces the path. For a target alone on an unchanged drive they are Tab, Tab, Tab, Space,
// the path and Return, and the source stays as it was. Without answers the list is empty and the
// user types.
std::vector<console::Key> PathAnswerKeys(const script::RunState& run) {
  const auto& answers = run.answers;
  std::vector<console::Key> keys;
  if (!answers.source && !answers.target) return keys;
  auto retype = [&keys](const std::string& path) {
    keys.push_back(console::kSpaceKey);  // empties the field
    for (const char c : path) keys.push_back(console::CharKey(static_cast<std::uint8_t>(c)));
  };
  if (answers.source && answers.source->drive != run.sourceDrive)
    keys.push_back(console::CharKey(static_cast<std::uint8_t>(answers.source->drive)));
  keys.push_back(console::kTabKey);
  if (answers.source) retype(answers.source->path);
  if (answers.target) {
    keys.push_back(console::kTabKey);
    if (answers.target->drive != run.targetDrive)
      keys.push_back(console::CharKey(static_cast<std::uint8_t>(answers.target->drive)));
    keys.push_back(console::kTabKey);
    retype(answers.target->path);
  }
  keys.push_back(console::kEnterKey);
  return keys;
}

void PathDialog(script::Context& context) {
  ui::Screen& screen = context.screen;
  script::RunState& run = context.run;
  // The proposal is made once per run state; a later call keeps the target path as it was left.
  if (run.firstPathDialog) {
    run.targetPath =
        FindParentDirectory(context.dos, screen, run.targetDrive) + "\\" + run.script.defaultDirName;
    // Cut to the length the editor allows. The min matters, since resizing a shorter path to
    // kPathMax would pad it with null characters.
    run.targetPath.resize(std::min(run.targetPath.size(), kPathMax));
    run.firstPathDialog = false;
  }
  screen.OpenPanel(5, 3, 74, 13, ui::kLightGrey, " Einstellung der Installationspfade ");
  screen.Answer(PathAnswerKeys(run));
  // Declared outside both loops, so after a failed check the user is back in the field where
  // Return was pressed.
  int field = 1;
  for (;;) {
    std::uint8_t lastKey = 0;
    for (;;) {
      const char last = LastDriveLetter(run);
      for (int i = 1; i <= 4; ++i) {
        screen.WriteLineAt(2, 2 * i, kFieldLabels[static_cast<std::size_t>(i - 1)],
                           ui::Attribute(i == field ? ui::kWhite : ui::kBlack, ui::kLightGrey));
      }
      ShowDriveRow(screen, kFieldColumn, 2, 'A', run.sourceDrive, run.driveCount);
      // The row starts at C:, hence two fewer: five drives give A to E above and C to E here.
      ShowDriveRow(screen, kFieldColumn, 6, 'C', run.targetDrive, run.driveCount - 2);
      ShowPathField(screen, kFieldColumn, 4, run.sourcePath);
      ShowPathField(screen, kFieldColumn, 8, run.targetPath);
      screen.ShowStatusLine(PathStatusTexts(last)[static_cast<std::size_t>(field - 1)]);
      // Done after both path fields are drawn, because ShowPathField moves the cursor as well.
      if (field == 2) EditPathField(context, kFieldColumn, 4, run.sourcePath, false, lastKey);
      if (field == 4) EditPathField(context, kFieldColumn, 8, run.targetPath, false, lastKey);

      // A key without a character code arrives as 0 and its scan code: in a
      // drive field the 0 does nothing and the scan code is then taken as a
      // letter, so Left (4Bh, "K") selects drive K: when there is one.
      lastKey = screen.ReadKey();
      if (lastKey != console::kCharReturn && lastKey != console::kCharTab && lastKey != console::kCharEsc) {
        if (field == 1) {
          const char letter = DriveLetterOf(lastKey, 'A', last);
          // Typing the letter already selected is ignored, which keeps an edited path; a different
          // letter discards it for that drive's current directory.
          if (letter != '\0' && letter != run.sourceDrive) {
            run.sourceDrive = letter;
            run.sourcePath = host::CurrentDir(context.dos, letter);
          }
        } else if (field == 2) {
          EditPathField(context, kFieldColumn, 4, run.sourcePath, true, lastKey);
        } else if (field == 3) {
          const char letter = DriveLetterOf(lastKey, 'C', last);
          if (letter != '\0' && letter != run.targetDrive) {
            run.targetDrive = letter;
            run.targetPath =
                FindParentDirectory(context.dos, screen, letter) + "\\" + run.script.defaultDirName;
            run.targetPath.resize(std::min(run.targetPath.size(), kPathMax));
          }
        } else {
          EditPathField(context, kFieldColumn, 8, run.targetPath, true, lastKey);
        }
      }
      if (lastKey == console::kCharTab) field = field == 4 ? 1 : field + 1;
      if (lastKey == console::kCharEsc) ui::ConfirmCancel(screen);
      if (lastKey == console::kCharReturn) break;
    }
    // Evaluation stops at the first failure, so one check reports at a time, and the disk is
    // consulted only once both path texts are valid.
    if (PathIsValid(screen, run.sourcePath, "Quell") && PathIsValid(screen, run.targetPath, "Ziel") &&
        SourcePathExists(context) && CheckDiskSpace(context)) {
      break;
    }
  }
  screen.ClosePanel();
}

}  // namespace fi::dialogs
