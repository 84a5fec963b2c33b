#pragma once
// The spine of the installer: start-up, the configuration loop, the
// installation and the orderly end. Installer is the run's Shutdown: every
// part below it ends the run through End, which cleans up and ends the
// program with the exit code.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "host/dos.hpp"
#include "script/run_state.hpp"
#include "ui/screen.hpp"
#include "unpack/pak_reader.hpp"

namespace fi::driver {

class Installer final : public ui::Shutdown {
 public:
  Installer(host::Dos& dos, console::Console& console, bool noDelay, std::vector<std::string> dosWords);

  // Start-up, configuration, installation; never returns: every end goes
  // through End (or EndProgram for Ctrl-Break).
  [[noreturn]] void Run();

  [[noreturn]] void End(int exitCode) override;
  // Leaves a blank screen in the DOS colours, frees the script and puts the
  // previous critical-error handler back. Safe from any state.
  void CleanUp();
  // After Ctrl-Break the screen is left as it is, but the previous
  // critical-error handler is reinstated all the same.
  void RestoreCriticalErrorHandler();

  script::RunState& state() { return state_; }
  // Called once the choices are final, just before anything is installed.
  void OnInstallationStart(std::function<void(const script::RunState&)> call) {
    onInstallation_ = std::move(call);
  }
  ui::Screen& screen() { return screen_; }

 private:
  void StartUp();
  void ShowInformationBox();

  host::Dos& dos_;
  console::Console& console_;
  ui::Screen screen_;
  std::vector<std::string> dosWords_;
  script::RunState state_;
  std::optional<unpack::IoBuffers> ioBuffers_;
  host::CriticalErrorHandler savedHandler_;
  bool handlerInstalled_ = false;
  std::function<void(const script::RunState&)> onInstallation_;
};

}  // namespace fi::driver
