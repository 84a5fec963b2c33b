/*
 * Turns the text of a key script into keys and feeds them to a run ahead of another backend.
 * ParseKeyScript returns all the keys or, at the first error, only a message and a position.
 * ScriptedBackend serves waits from its queue; once that is empty it tries Return for an answered
 * run, then ends the run if it has no keyboard, and otherwise passes the wait on. A wait that is
 * not ended this way writes its snapshot first, and Finish writes the last one.
 */
#include "console/key_script.hpp"

#include <algorithm>
#include <cctype>
#include <optional>

#include "dos/cp437.hpp"
#include "dos/program_end.hpp"

namespace fi::console {

namespace {

struct NamedKey {
  std::string_view name;
  Key key;
};

constexpr NamedKey kNamedKeys[] = {
    {"Enter", kEnterKey},
    {"Esc", CharKey(kCharEsc, kScanEsc)},
    {"Tab", kTabKey},
    {"Bksp", CharKey(kCharBackspace, kScanBksp)},
    {"Space", kSpaceKey},
    {"lt", CharKey('<')},
    {"Up", ExtendedKey(kScanUp)},
    {"Down", ExtendedKey(kScanDown)},
    {"Left", ExtendedKey(kScanLeft)},
    {"Right", ExtendedKey(kScanRight)},
    {"Home", ExtendedKey(kScanHome)},
    {"End", ExtendedKey(kScanEnd)},
    {"Del", ExtendedKey(kScanDel)},
    {"F1", ExtendedKey(kScanF1)},
    {"F2", ExtendedKey(kScanF2)},
    {"F3", ExtendedKey(kScanF3)},
    {"F4", ExtendedKey(kScanF4)},
    {"F5", ExtendedKey(kScanF5)},
    {"F6", ExtendedKey(kScanF6)},
    {"F7", ExtendedKey(kScanF7)},
    {"F8", ExtendedKey(kScanF8)},
    {"F9", ExtendedKey(kScanF9)},
    {"F10", ExtendedKey(kScanF10)},
    {"Ctrl-C", CtrlBreakKey()},
};

// Ignores case, so <enter> is Enter. The sizes are compared first because std::equal would read
// past the end of a shorter b. The casts are needed since tolower is undefined for negative
// values, which bytes above 7Fh are where char is signed.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::optional<Key> LookUp(std::string_view name) {
  for (const auto& named : kNamedKeys) {
    if (SameName(named.name, name)) return named.key;
  }
  return std::nullopt;
}

// Starts from a new KeyScript, so keys parsed before the error are dropped.
KeyScript Fail(std::string message, std::size_t position) {
  KeyScript result;
  result.position = position;
  result.error = std::move(message);
  return result;
}

}  // namespace

KeyScript ParseKeyScript(std::string_view utf8) {
  KeyScript script;
  std::size_t i = 0;
  std::size_t position = 0;  // characters, not bytes, so the message matches what the user typed
  while (i < utf8.size()) {
    ++position;
    if (utf8[i] == '<') {
      const std::size_t close = utf8.find('>', i + 1);
      const std::size_t open = utf8.find('<', i + 1);
      // Another < before the next > means that this one was never closed; in "x<<Enter>" the name
      // would otherwise be "<Enter".
      if (close == std::string_view::npos || (open != std::string_view::npos && open < close)) {
        return Fail("unclosed \"<\" (write <lt> for the key \"<\")", position);
      }
      const std::string_view name = utf8.substr(i + 1, close - i - 1);
      const auto key = LookUp(name);
      if (!key) return Fail("unknown key <" + std::string(name) + ">", position);
      script.keys.push_back(*key);
      i = close + 1;
      // The name counts as typed characters for the positions after it.
      position += name.size() + 1;
      continue;
    }
    // Moves i on itself; nothing else in this branch does.
    const char32_t cp = cp437::NextCodePoint(utf8, i);
    if (cp == cp437::kNotUtf8) return Fail("malformed UTF-8", position);
    // Gives no key but has been counted in position.
    if (cp == U'\n' || cp == U'\r') continue;
    const int byte = cp437::FromCodePoint(cp);
    if (byte < 0)
      return Fail("the character " + cp437::EncodeUtf8(cp) + " is not in code page 437", position);
    script.keys.push_back(CharKey(static_cast<std::uint8_t>(byte)));
  }
  return script;
}

ScriptedBackend::ScriptedBackend(std::unique_ptr<Backend> inner, const std::vector<Key>& keys,
                                 SnapshotFile snapshots, bool endWhenExhausted, bool answered)
    : inner_(std::move(inner)),
      keys_(keys.begin(), keys.end()),
      snapshots_(std::move(snapshots)),
      endWhenExhausted_(endWhenExhausted),
      answered_(answered) {}

bool ScriptedBackend::DefaultAnswers(const Page& page, Cursor cursor) {
  if (!answered_) return false;
  const std::string_view cells(reinterpret_cast<const char*>(page.data()), sizeof(Page));
  // The cursor is part of the hash, so the same page with the cursor elsewhere counts as another
  // screen.
  const std::size_t seen = std::hash<std::string_view>{}(cells) ^
                           (static_cast<std::size_t>(cursor.row * kColumns + cursor.column) << 1);
  // Visits 1 and 2 return true, the third false. The count is kept for the whole run, so other
  // screens in between do not reset it.
  if (++defaultsAt_[seen] <= 2) return true;
  // From here on no screen gets Return, not even a new one.
  answered_ = false;
  return false;
}

Key ScriptedBackend::WaitKey(const Page& page, Cursor cursor) {
  // The queue is tested first because DefaultAnswers counts each call; keys given by a script or
  // by Answer must not use up a screen's two Returns.
  if (keys_.empty() && DefaultAnswers(page, cursor)) {
    snapshots_.Write(page, cursor, kSnapshotKey);
    inner_->Present(page, cursor);
    return kEnterKey;
  }
  // Without a keyboard there is nothing to wait for: the last snapshot, taken
  // at the end, shows the screen that wanted the key.
  if (keys_.empty() && endWhenExhausted_) EndProgram(kExitKeysExhausted);
  snapshots_.Write(page, cursor, kSnapshotKey);
  if (keys_.empty()) return inner_->WaitKey(page, cursor);
  const Key key = keys_.front();
  keys_.pop_front();
  // The terminal is not asked while the script runs; show what the key sees.
  inner_->Present(page, cursor);
  // Drops what follows: in "a<Ctrl-C>b" the b is never handed out.
  if (key.ctrlBreak) keys_.clear();
  return key;
}

void ScriptedBackend::Finish(const Page& page, Cursor cursor, int exitCode) {
  // A second call does nothing, so the end is recorded once.
  if (finished_) return;
  finished_ = true;
  snapshots_.Write(page, cursor, ExitSnapshotLabel(exitCode));
  inner_->Finish(page, cursor, exitCode);
}

}  // namespace fi::console
