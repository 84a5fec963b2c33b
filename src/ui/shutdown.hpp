#pragma once
// The orderly end of a run. The screen layer and everything above it end the
// installation only through this interface; the driver implements it as the
// clean-up of screen, script and critical-error hook followed by EndProgram,
// so nothing below the driver needs to know what cleaning up involves.
namespace fi::ui {

class Shutdown {
 public:
  virtual ~Shutdown() = default;
  [[noreturn]] virtual void End(int exitCode) = 0;
};

}  // namespace fi::ui
