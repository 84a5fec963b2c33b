#pragma once
// The backend of --headless runs and of tests: no terminal at all. Screens
// are seen only through snapshots, keys come only from a key script put in
// front of it (ScriptedBackend), pauses take no time and the bell is silent.
#include "console/console.hpp"

namespace fi::console {

class HeadlessBackend : public Backend {
 public:
  void Present(const Page&, Cursor) override {}
  // There is no keyboard behind the script: a wait for a key ends the run.
  [[noreturn]] Key WaitKey(const Page& page, Cursor cursor) override;
  bool BreakPending() override { return false; }
  void Pause(int) override {}
  void Beep() override {}
  void Suspend() override {}
  void Resume() override {}
  void Finish(const Page&, Cursor, int) override {}
};

}  // namespace fi::console
