// floppy-install: parses the host command line, builds the host stand-ins
// for DOS and the screen, and runs the installer. The only place that
// catches ProgramEnd.
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "driver/command_line.hpp"
#include "driver/installer.hpp"
#include "platform/host_dos.hpp"
#include "platform/key_script.hpp"
#include "platform/program_end.hpp"

namespace {

int Usage(const std::string& error) {
  std::cerr << "floppy-install: " << error << "\n"
            << "Try 'floppy-install --help'.\n";
  return fi::kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace fi;
  const driver::ParseResult parsed =
      driver::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) return Usage(parsed.error);
  const driver::Options& options = parsed.options;
  if (options.help) {
    std::cout << driver::UsageText();
    return 0;
  }
  if (options.version) {
    std::cout << "floppy-install 1.0\n";
    return 0;
  }

  platform::ConsoleOptions consoleOptions;
  consoleOptions.headless = options.headless;
  consoleOptions.noDelay = options.noDelay;
  consoleOptions.snapshotPath = options.snapshots;
  for (const driver::KeyScriptSource& source : options.keyScripts) {
    std::string text = source.text;
    if (source.fromFile) {
      std::string why;
      auto contents = driver::ReadKeyScriptFile(source.text, why);
      if (!contents) return Usage("--keys-file " + source.text + ": " + why);
      text = std::move(*contents);
    }
    const platform::KeyScript keys = platform::ParseKeyScript(text);
    if (!keys.ok()) {
      return Usage((source.fromFile ? "key script " + source.text : std::string("key script")) +
                   ", character " + std::to_string(keys.position) + ": " + keys.error);
    }
    consoleOptions.keys.insert(consoleOptions.keys.end(), keys.keys.begin(), keys.keys.end());
  }

  std::error_code ec;
  const auto here = std::filesystem::current_path(ec);
  auto setup = platform::BuildDefaultDriveConfig(
      options.drives, here, platform::DefaultDriveC([](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
      }));
  // Before any screen: a mistyped path or a file that is no disk image would
  // otherwise be a drive without a disk, whose box only Ctrl-C leaves.
  if (const auto wrong = platform::CheckDriveMedia(setup.map)) return Usage(*wrong);
  platform::HostDosConfig config = platform::MakeHostDosConfig(std::move(setup));
  config.faults = options.faults;
  if (options.pspSegment) config.pspSegment = *options.pspSegment;

  platform::HostDos dos(std::move(config));
  std::unique_ptr<platform::Backend> backend = platform::MakeBackend(consoleOptions, std::cerr);
  if (!backend) return kExitError;

  int exitCode = kExitError;
  {
    platform::Console console(*backend);
    driver::Installer installer(dos, console, options.noDelay, options.dosWords);
    installer.state().pakKey = options.pakKey;
    try {
      installer.Run();
    } catch (const ProgramEnd& end) {
      exitCode = end.exitCode;
    } catch (const std::exception& e) {
      // Still give the terminal back before saying what went wrong.
      backend->Finish(console.video().visible(), console.ScreenCursor(), kExitError);
      backend.reset();
      std::cerr << "floppy-install: " << e.what() << "\n";
      return kExitError;
    }
    installer.RestoreCriticalErrorHandler();
    backend->Finish(console.video().visible(), console.ScreenCursor(), exitCode);
  }
  backend.reset();  // gives the terminal back
  return exitCode;
}
