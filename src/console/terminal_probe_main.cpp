// A small program over the terminal backend for the tmux tests: draws a few
// glyphs in colour, then shows the code of every key byte it reads until "q".
// Its command line is the key script read before the terminal.
#include <cstdio>
#include <iostream>

#include "console/backends.hpp"
#include "console/console.hpp"
#include "console/key_script.hpp"
#include "dos/cp437.hpp"
#include "dos/program_end.hpp"

using namespace fi::console;
using namespace fi::literals;

int main(int argc, char** argv) {
  ConsoleOptions options;
  options.noDelay = true;
  if (argc > 1) {
    const KeyScript script = ParseKeyScript(argv[1]);
    if (!script.ok()) {
      std::cerr << "terminal_probe: " << script.error << "\n";
      return fi::kExitUsage;
    }
    options.keys = script.keys;
  }
  auto backend = MakeBackend(options, std::cerr);
  if (!backend) return fi::kExitError;
  Console con(*backend);
  int code = 0;
  try {
    con.TextBackground(1);
    con.TextColor(14);
    con.Write("╔═╗ ÄÖÜ ░▓"_cp.view());
    con.TextColor(7);
    con.TextBackground(0);
    con.GotoXY(1, 3);
    for (;;) {
      const std::uint8_t key = con.ReadKey();
      if (key == 'q') break;
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02X ", key);
      con.Write(hex);
    }
  } catch (const fi::ProgramEnd& end) {
    code = end.exitCode;
  }
  con.Finish(code);
  return code;
}
