#pragma once
// floppy-install from its host command line to its exit code: reads the
// words, builds the host stand-ins for DOS and the screen, runs an
// unattended command or the installer, gives the terminal back and says in
// one line how the run ended. main is this over the process's own words,
// streams and environment, and this is the only place that catches
// ProgramEnd.
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/backends.hpp"

namespace fi::driver {

struct Streams {
  std::ostream& out;
  std::ostream& err;
};

// What the run takes from the process besides its words.
struct Environment {
  std::filesystem::path currentFolder;
  // An environment variable, nullopt when it is not set.
  std::function<std::optional<std::string>(const char* name)> variable;
  // The screen's backend for the options (the terminal, or the headless
  // one); nullptr when there can be none, after saying why on err.
  std::function<std::unique_ptr<console::Backend>(const console::ConsoleOptions&, std::ostream& err)>
      makeBackend;
};

// The process's own: its current folder, getenv and console::MakeBackend.
Environment ProcessEnvironment();

// args: the words after the program name.
int RunFloppyInstall(const std::vector<std::string>& args, const Streams& streams,
                     const Environment& environment);

}  // namespace fi::driver
