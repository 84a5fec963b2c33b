#pragma once
// Key scripts: the keys a run reads before (or, headless, instead of) the
// keyboard. Plain characters stand for their keys, named keys go in angle
// brackets: "C:\SPIELE<Enter><Down><Down><Enter>", "<lt>" for a "<".
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "console/console.hpp"
#include "console/snapshot.hpp"

namespace fi::console {

struct KeyScript {
  std::vector<Key> keys;
  std::string error;         // empty when the script is valid
  std::size_t position = 0;  // of the error: 1-based character in the script
  [[nodiscard]] bool ok() const { return error.empty(); }
};

// Line breaks in the script are only layout (a --keys-file may be written in
// lines); the Enter key is always written <Enter>.
KeyScript ParseKeyScript(std::string_view utf8);

// Puts a key script and the snapshot file in front of a backend: the script's
// keys are read first; a "key" snapshot is written before every wait for a
// key, the last snapshot at the end. When the script is used up, a run that
// has no keyboard (endWhenExhausted) ends with exit code 3 instead of waiting.
//
// An answered run (answered) reads the keys that dialogs give with Answer
// first, and takes Return, the default of every dialog, for each other key.
// A screen at which Return has been taken twice before, unchanged, shows
// the answers going round in a loop (a disk prompt no disk of the set
// satisfies, a path the dialog keeps refusing): from there on the answers
// are used up, as a key script is.
class ScriptedBackend : public Backend {
 public:
  ScriptedBackend(std::unique_ptr<Backend> inner, const std::vector<Key>& keys, SnapshotFile snapshots,
                  bool endWhenExhausted, bool answered = false);

  void Present(const Page& page, Cursor cursor) override { inner_->Present(page, cursor); }
  Key WaitKey(const Page& page, Cursor cursor) override;
  bool BreakPending() override { return inner_->BreakPending(); }
  void Pause(int milliseconds) override { inner_->Pause(milliseconds); }
  void Beep() override { inner_->Beep(); }
  void Suspend() override { inner_->Suspend(); }
  void Resume() override { inner_->Resume(); }
  void Finish(const Page& page, Cursor cursor, int exitCode) override;
  void Answer(std::span<const Key> keys) override { keys_.insert(keys_.begin(), keys.begin(), keys.end()); }

 private:
  // Whether Return may answer this screen: false when it did twice already.
  bool DefaultAnswers(const Page& page, Cursor cursor);

  std::unique_ptr<Backend> inner_;
  std::deque<Key> keys_;
  SnapshotFile snapshots_;
  bool endWhenExhausted_;
  bool answered_;
  std::unordered_map<std::size_t, int> defaultsAt_;
  bool finished_ = false;
};

}  // namespace fi::console
