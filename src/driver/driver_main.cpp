// floppy-install: parses the host command line, builds the host stand-ins
// for DOS and the screen, and runs the installer. The only place that
// catches ProgramEnd.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "console/backends.hpp"
#include "console/key_script.hpp"
#include "dos/paths.hpp"
#include "dos/program_end.hpp"
#include "driver/command_line.hpp"
#include "driver/installer.hpp"
#include "host/host_dos.hpp"
#include "unattended/answers.hpp"
#include "unattended/commands.hpp"
#include "unattended/install_log.hpp"
#include "unattended/manifest_recorder.hpp"
#include "unattended/run_summary.hpp"
#include "unattended/saved_answers.hpp"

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

  console::ConsoleOptions consoleOptions;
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
    const console::KeyScript keys = console::ParseKeyScript(text);
    if (!keys.ok()) {
      return Usage((source.fromFile ? "key script " + source.text : std::string("key script")) +
                   ", character " + std::to_string(keys.position) + ": " + keys.error);
    }
    consoleOptions.keys.insert(consoleOptions.keys.end(), keys.keys.begin(), keys.keys.end());
  }

  std::error_code ec;
  const auto here = std::filesystem::current_path(ec);
  auto setup = host::BuildDefaultDriveConfig(
      options.drives, here, host::DefaultDriveC([](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
      }));
  // Before any screen: a mistyped path or a file that is no disk image would
  // otherwise be a drive without a disk, whose box only Ctrl-C leaves.
  if (const auto wrong = host::CheckDriveMedia(setup.map)) return Usage(*wrong);
  if (options.uninstall)
    return unattended::UninstallCommand(setup.map, *options.uninstall, options.dryRun, std::cout, std::cerr);
  host::HostDosConfig config = host::MakeHostDosConfig(std::move(setup));
  config.faults = options.faults;
  if (options.pspSegment) config.pspSegment = *options.pspSegment;

  host::HostDos dos(std::move(config));
  script::Answers answers;
  try {
    if (options.listOptions) return unattended::ListOptionsCommand(dos, options.json, std::cout, std::cerr);
    if (options.answers || !options.sets.empty() || options.defaults) {
      std::string text;
      if (options.answers) {
        std::string why;
        auto contents = driver::ReadKeyScriptFile(*options.answers, why);
        if (!contents) return Usage("--answers " + *options.answers + ": " + why);
        text = std::move(*contents);
      }
      auto loaded = unattended::LoadAnswers(dos, options.answers, text, options.sets, std::cerr);
      if (!loaded) return kExitUsage;
      answers = *loaded;
    }
  } catch (const ProgramEnd& end) {
    return end.exitCode;  // INSTALL.CFG could not be read; the loader said why
  }
  if (!options.saveAnswers.empty()) {
    if (const auto why = unattended::SaveAnswersProblem(options.saveAnswers))
      return Usage("--save-answers " + options.saveAnswers + ": " + *why);
  }
  std::ofstream logFile;
  if (!options.log.empty()) {
    logFile.open(options.log, std::ios::binary | std::ios::trunc);
    if (!logFile) return Usage("--log " + options.log + ": cannot be written");
  }
  consoleOptions.answered = answers.active;
  std::unique_ptr<console::Backend> backend = console::MakeBackend(consoleOptions, std::cerr);
  if (!backend) return kExitError;
  dos.SetTerminalHandover({[&backend] { backend->Suspend(); }, [&backend] { backend->Resume(); }});

  // Every installation keeps its manifest; the log is asked for.
  unattended::ManifestRecorder recorder(dos);
  int exitCode = kExitError;
  unattended::RunOutcome outcome;
  outcome.answered = answers.active;
  std::vector<std::string> notes;
  {
    console::Console console(*backend);
    std::optional<unattended::InstallLog> log;
    if (logFile.is_open()) {
      log.emplace(logFile, [&console] { return console.InLine(); });
      recorder.SetTell([&log](std::string_view what, const host::DosPlace& place, std::uint64_t size) {
        log->Deed(what, place, size);
      });
    }
    driver::Installer installer(dos, console, options.noDelay, options.dosWords);
    installer.state().pakKey = options.pakKey;
    installer.state().answers = answers;
    std::string answersNote;
    if (!options.saveAnswers.empty())
      answersNote = "no answers were saved in " + options.saveAnswers +
                    ": the run ended before the choices were confirmed";
    installer.OnInstallationStart([&](const script::RunState& run) {
      if (!options.saveAnswers.empty()) {
        const std::string why = unattended::SaveAnswers(options.saveAnswers, unattended::AnswerFileText(run));
        answersNote =
            why.empty() ? "" : "the answers could not be saved in " + options.saveAnswers + ": " + why;
      }
      recorder.Begin(static_cast<std::uint8_t>(run.targetDrive - 'A'), dos::Path::ParseBackslashes(run.targetPath).components,
                     unattended::AnswerLinesOf(run));
      if (log) console.SetLineTap([&log](std::string_view line) { log->Line(line); });
    });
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
    console.SetLineTap(nullptr);
    recorder.SetTell(nullptr);
    if (log) log->Finish();
    outcome.lastMessage = installer.screen().LastMessage();
    if (!answersNote.empty()) notes.push_back(answersNote);
  }
  dos.SetTerminalHandover({});
  backend.reset();  // gives the terminal back
  recorder.Finish();
  outcome.exitCode = exitCode;
  outcome.installing = recorder.begun();
  outcome.files = recorder.Files();
  outcome.bytes = recorder.Bytes();
  outcome.target = recorder.TargetFolder();
  for (const auto& note : notes) std::cerr << "floppy-install: note: " << note << "\n";
  std::cerr << "floppy-install: " << unattended::SummaryLine(outcome) << "\n";
  return exitCode;
}
