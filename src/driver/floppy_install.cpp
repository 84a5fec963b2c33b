/*
 * Runs the program from parsed arguments to exit code. RunFloppyInstall first deals with what
 * needs no installer: help, version, removing and starting a game. It then builds the emulated
 * DOS, loads the answers, opens the log and hands over to Install, which owns the terminal while
 * the installer runs. Bad input is refused before the terminal is taken, so those messages go to a
 * normal screen. Inside the installer a run ends by a ProgramEnd exception that carries the exit
 * code.
 */
#include "driver/floppy_install.hpp"

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <system_error>

#include "console/key_script.hpp"
#include "dos/cp437.hpp"
#include "dos/paths.hpp"
#include "dos/program_end.hpp"
#include "driver/command_line.hpp"
#include "driver/installer.hpp"
#include "host/dosbox.hpp"
#include "host/host_dos.hpp"
#include "unattended/answers.hpp"
#include "unattended/commands.hpp"
#include "unattended/install_log.hpp"
#include "unattended/manifest_recorder.hpp"
#include "unattended/run_summary.hpp"
#include "unattended/saved_answers.hpp"

namespace fi::driver {

namespace {

// Returns the exit code so that a caller can report and leave in one statement.
int Usage(std::ostream& err, const std::string& error) {
  err << "floppy-install: " << error << "\n"
      << "Try 'floppy-install --help'.\n";
  return kExitUsage;
}

// The keys of every --keys and --keys-file, one script after the other;
// what is wrong with the first bad one, or empty.
std::string ReadKeyScripts(const Options& options, std::vector<console::Key>& keys) {
  for (const KeyScriptSource& source : options.keyScripts) {
    std::string text = source.text;
    if (source.fromFile) {
      std::string why;
      auto contents = ReadKeyScriptFile(source.text, why);
      // Leaves at the first bad script. Keys of earlier scripts are already in the list, so the
      // caller must not use it after an error.
      if (!contents) return "--keys-file " + source.text + ": " + why;
      text = std::move(*contents);
    }
    // Each script is parsed on its own: a position in an error counts from the start of that
    // script, and a key name cannot run on from one script into the next.
    const console::KeyScript script = console::ParseKeyScript(text);
    if (!script.ok()) {
      return (source.fromFile ? "key script " + source.text : std::string("key script")) + ", character " +
             std::to_string(script.position) + ": " + script.error;
    }
    keys.insert(keys.end(), script.keys.begin(), script.keys.end());
  }
  return {};
}

// --list-options, or the answers of --answers and --set into answers: the
// exit code when the run ends here, nullopt when the installer goes on.
std::optional<int> RunUnattended(host::HostDos& dos, const Options& options, const Streams& streams,
                                 script::Answers& answers) {
  // Both the listing and the loading of answers may end by ProgramEnd, which here becomes an
  // ordinary exit code.
  try {
    if (options.listOptions)
      return unattended::ListOptionsCommand(dos, options.json, streams.out, streams.err);
    // Nothing was answered in advance: answers stays as the caller made it, and the dialogs are
    // left to the screen or the keys.
    if (!options.answers && options.sets.empty() && !options.defaults) return std::nullopt;
    std::string text;
    if (options.answers) {
      std::string why;
      auto contents = ReadKeyScriptFile(*options.answers, why);
      if (!contents) return Usage(streams.err, "--answers " + *options.answers + ": " + why);
      text = std::move(*contents);
    }
    auto loaded = unattended::LoadAnswers(dos, options.answers, text, options.sets, streams.err);
    // The loader was given the error stream, so nothing more is printed here.
    if (!loaded) return kExitUsage;
    answers = *loaded;
    return std::nullopt;
  } catch (const ProgramEnd& end) {
    return end.exitCode;  // INSTALL.CFG could not be read; the loader said why
  }
}

// --save-answers once the choices are confirmed: what to note at the end
// when they were not saved, or empty.
std::string SavedAnswersNote(const Options& options, const script::RunState& run) {
  // A failed save does not end the installation; the reason is only carried to the note printed at
  // the end.
  const std::string why = unattended::SaveAnswers(options.saveAnswers, unattended::AnswerFileText(run));
  return why.empty() ? "" : "the answers could not be saved in " + options.saveAnswers + ": " + why;
}

// The installer on the screen, with its manifest and, when asked for, its
// log; the terminal is given back before the lines that say how it ended.
int Install(host::HostDos& dos, const Options& options, const console::ConsoleOptions& consoleOptions,
            const script::Answers& answers, std::ofstream& logFile, const Streams& streams,
            const Environment& environment) {
  // The factory comes from the environment, so a caller can supply another backend. It gets the
  // error stream, and a null result ends the run at once.
  std::unique_ptr<console::Backend> backend = environment.makeBackend(consoleOptions, streams.err);
  if (!backend) return kExitError;
  // Both functions hold a reference to the local backend pointer, so the handover is taken back
  // before the pointer is reset, on the normal way and after an exception.
  dos.SetTerminalHandover({[&backend] { backend->Suspend(); }, [&backend] { backend->Resume(); }});

  // Every installation keeps its manifest; the log is asked for.
  unattended::ManifestRecorder recorder(dos);
  // Stands until ProgramEnd brings the real code. Even a completed installation reports its code
  // that way, so a plain return from Run would count as an error.
  int exitCode = kExitError;
  unattended::RunOutcome outcome;
  outcome.answered = answers.active;
  std::vector<std::string> notes;
  {
    // On the normal way this block ends the console, the log and the installer before the backend
    // they work with is destroyed below.
    console::Console console(*backend);
    std::optional<unattended::InstallLog> log;
    if (logFile.is_open()) {
      log.emplace(logFile, [&console] { return console.InLine(); });
      // The recorder outlives the log, which this function refers to; it is therefore cleared
      // before the block ends.
      recorder.SetTell([&log](std::string_view what, const host::DosPlace& place, std::uint64_t size) {
        log->Deed(what, place, size);
      });
    }
    // Notes go to the summary in any case and to the log only when there is one. The program name
    // comes in code page 437 and is converted for the host.
    dos.SetProgramNotes([&](const host::ProgramNote& note) {
      const std::string told = cp437::ToUtf8(note.program) + " " + note.why;
      outcome.programNotes.push_back(told);
      if (log) log->Note(told);
    });
    Installer installer(dos, console, options.noDelay, options.dosWords);
    installer.state().pakKey = options.pakKey;
    installer.state().answers = answers;
    std::string answersNote;
    // Set in advance for a run that ends early. Once the installation starts, the callback
    // replaces it with an empty text or with the reason why saving failed.
    if (!options.saveAnswers.empty())
      answersNote = "no answers were saved in " + options.saveAnswers +
                    ": the run ended before the choices were confirmed";
    installer.OnInstallationStart([&](const script::RunState& run) {
      if (!options.saveAnswers.empty()) answersNote = SavedAnswersNote(options, run);
      // The drive letter becomes a number counted from A: 'C' - 'A' is 2.
      recorder.Begin(static_cast<std::uint8_t>(run.targetDrive - 'A'),
                     dos::Path::ParseBackslashes(run.targetPath).components, unattended::AnswerLinesOf(run));
      // Connected only now, so the screen lines before the start of the installation stay out of
      // the log.
      if (log) console.SetLineTap([&log](std::string_view line) { log->Line(line); });
    });
    try {
      installer.Run();
    } catch (const ProgramEnd& end) {
      exitCode = end.exitCode;
    } catch (const std::exception& e) {
      // Still give the terminal back before saying what went wrong.
      backend->Finish(console.video().visible(), console.ScreenCursor(), kExitError);
      dos.SetTerminalHandover({});
      backend.reset();
      streams.err << "floppy-install: " << e.what() << "\n";
      return kExitError;
    }
    installer.RestoreCriticalErrorHandler();
    backend->Finish(console.video().visible(), console.ScreenCursor(), exitCode);
    // The three functions cleared here refer to locals of this block, while the recorder and dos
    // live on after it.
    console.SetLineTap(nullptr);
    recorder.SetTell(nullptr);
    dos.SetProgramNotes(nullptr);
    if (log) log->Finish();
    // Read while the installer still exists; the summary that uses it is printed after the block.
    outcome.lastMessage = installer.screen().LastMessage();
    if (!answersNote.empty()) notes.push_back(answersNote);
  }
  dos.SetTerminalHandover({});
  backend.reset();  // gives the terminal back
  // The recorder is finished before its files, bytes and target go into the summary.
  recorder.Finish();
  outcome.exitCode = exitCode;
  outcome.installing = recorder.begun();
  outcome.files = recorder.Files();
  outcome.bytes = recorder.Bytes();
  outcome.target = recorder.TargetFolder();
  for (const auto& note : notes) streams.err << "floppy-install: note: " << note << "\n";
  // A start command is offered only when the run completed and the recording had begun, since the
  // target folder comes from the recorder.
  if (exitCode == kExitInstalled && recorder.begun())
    outcome.startCommand = unattended::StartCommandLine(outcome.target);
  streams.err << "floppy-install: " << unattended::SummaryLine(outcome) << "\n";
  return exitCode;
}

}  // namespace

Environment ProcessEnvironment() {
  Environment environment;
  std::error_code ec;
  // The overload with an error code does not throw; on failure the folder is left empty.
  environment.currentFolder = std::filesystem::current_path(ec);
  environment.variable = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    // A variable that is set but empty gives an empty string, an unset one gives nullopt.
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
  };
  environment.makeBackend = console::MakeBackend;
  return environment;
}

int RunFloppyInstall(const std::vector<std::string>& args, const Streams& streams,
                     const Environment& environment) {
  const ParseResult parsed = ParseCommandLine(args);
  if (!parsed.error.empty()) return Usage(streams.err, parsed.error);
  const Options& options = parsed.options;
  // Looked at before any file or drive is touched, so the help appears even when other options
  // name files that do not exist.
  if (options.help) {
    streams.out << UsageText();
    return kExitInstalled;
  }
  if (options.version) {
    streams.out << "floppy-install 1.0\n";
    return kExitInstalled;
  }

  console::ConsoleOptions consoleOptions;
  consoleOptions.headless = options.headless;
  consoleOptions.noDelay = options.noDelay;
  consoleOptions.snapshotPath = options.snapshots;
  if (const std::string error = ReadKeyScripts(options, consoleOptions.keys); !error.empty())
    return Usage(streams.err, error);

  auto setup = host::BuildDefaultDriveConfig(options.drives, environment.currentFolder,
                                             host::DefaultDriveC(environment.variable));
  // Before any screen: a mistyped path or a file that is no disk image would
  // otherwise be a drive without a disk, whose box only Ctrl-C leaves.
  if (const auto wrong = host::CheckDriveMedia(setup.map)) return Usage(streams.err, *wrong);
  // Works on the drive map alone, without the emulated DOS. It has to come before the setup is
  // moved into the configuration below.
  if (options.uninstall) {
    return unattended::UninstallCommand(setup.map, *options.uninstall, options.dryRun, streams.out,
                                        streams.err);
  }
  host::DosBoxSettings dosbox;
  dosbox.dosbox = options.dosbox;
  dosbox.timeout = options.programTimeout;
  // A headless run is watched by no one: DOSBox shows nothing either.
  dosbox.window = !options.headless;
  // Only a path given by the user is checked here; without --dosbox the search is left for later.
  if (!options.dosbox.empty() && !host::FindDosBox(options.dosbox, {}))
    return Usage(streams.err, "--dosbox " + options.dosbox + ": no program there");
  if (options.start) {
    return unattended::StartCommand(setup.map, !options.drives.empty(), *options.start, dosbox,
                                    host::HostDosConfig::HostEnvironment(), streams.out, streams.err);
  }
  // The setup is moved from here and must not be used after this line.
  host::HostDosConfig config = host::MakeHostDosConfig(std::move(setup));
  config.faults = options.faults;
  if (options.pspSegment) config.pspSegment = *options.pspSegment;
  config.programs = std::make_shared<host::DosBoxPrograms>(dosbox);
  host::HostDos dos(std::move(config));

  script::Answers answers;
  if (const auto ended = RunUnattended(dos, options, streams, answers)) return *ended;
  // Tried before the installation begins, because the answers are written only after the choices
  // are confirmed, which would be late to learn of a bad path.
  if (!options.saveAnswers.empty()) {
    if (const auto why = unattended::SaveAnswersProblem(options.saveAnswers))
      return Usage(streams.err, "--save-answers " + options.saveAnswers + ": " + *why);
  }
  std::ofstream logFile;
  if (!options.log.empty()) {
    // Opening empties an existing file, so this comes after the other checks: a command line
    // refused earlier leaves an old log as it was.
    logFile.open(options.log, std::ios::binary | std::ios::trunc);
    if (!logFile) return Usage(streams.err, "--log " + options.log + ": cannot be written");
  }
  // Known only after the answers are loaded, so it is the last console option to be filled in.
  consoleOptions.answered = answers.active;
  return Install(dos, options, consoleOptions, answers, logFile, streams, environment);
}

}  // namespace fi::driver
