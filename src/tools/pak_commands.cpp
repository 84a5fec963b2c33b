/*
 * Reads the floppy-pak command line and runs the command it names. Two tables drive it: kCommands
 * pairs a name with its operands, help text and function, and kRows pairs an option with the
 * commands it applies to and a function that stores its value in a Request. RunFloppyPak parses
 * against these tables, checks scope, values, exclusions and operands in that order, and then
 * calls the command. The help texts are built from the same tables, so a new row shows up there
 * too.
 */
#include "tools/pak_commands.hpp"

#include <ostream>
#include <span>

#include "cli/option_table.hpp"
#include "fat/geometry.hpp"
#include "tools/commands.hpp"

namespace fi::tools {

namespace {

// The commands as bits, for the scope of each option.
enum CommandBit : std::uint32_t {
  // Each command has a bit of its own, so that a set of commands is an OR of them and membership
  // is one AND.
  kList = 1U << 0,
  kTest = 1U << 1,
  kExtract = 1U << 2,
  kCreate = 1U << 3,
  kScramble = 1U << 4,
  kUnscramble = 1U << 5,
  kCheckScript = 1U << 6,
  kImage = 1U << 7,
  kEncodeScript = 1U << 8,
  kDecodeScript = 1U << 9,
};

// One row per command. The synopsis is more than help text: RunFloppyPak also hands it to
// cli::CheckOperands to judge the operands, so rewording it can change what is accepted.
struct Command {
  std::string_view name;
  CommandBit bit;
  std::string_view synopsis;  // its operands
  std::string_view summary;
  // Called last, when the options and operands have passed the checks; its result becomes the exit
  // code.
  int (*run)(const PakOptions&, PakIo);
};

constexpr Command kCommands[] = {
    {"list", kList, "ARCHIVE|DISK",
     "list the members: sizes, ratio, date, CRC-32, name; of a DISK (a folder, floppy image, ZIP of images "
     "or "
     "floppy drive) the files as DOS shows them",
     ListCommand},
    {"test", kTest, "ARCHIVE", "decode every member and check its CRC-32", TestCommand},
    {"extract", kExtract, "ARCHIVE [MEMBER-PATTERN...]",
     "extract the members the installer would, or those the DOS wildcards name; with --disk DISK and DOS "
     "paths (wildcards too) that name no archive, copy those files off the disk",
     ExtractCommand},
    {"create", kCreate, "ARCHIVE FILE...", "pack the files into a new archive", CreateCommand},
    {"scramble", kScramble, "IN OUT", "scramble a ZIP into a PAK archive", ScrambleCommand},
    {"unscramble", kUnscramble, "IN OUT", "unscramble a PAK archive into a ZIP", UnscrambleCommand},
    {"check-script", kCheckScript, "[DISK]",
     "check the INSTALL.CFG on DISK (a folder or a floppy image) and the files and archives it names on it "
     "and "
     "the --disk ones",
     CheckScriptCommand},
    {"image", kImage, "DIR IMAGE", "write a floppy disk image of a disk folder", ImageCommand},
    {"encode-script", kEncodeScript, "IN OUT",
     "turn a UTF-8 install script into the code page 437 file with CR LF the installer reads",
     EncodeScriptCommand},
    {"decode-script", kDecodeScript, "IN OUT", "turn an INSTALL.CFG into UTF-8 with LF line ends",
     DecodeScriptCommand},
};

// The scope shared by --key, --plain and --disk; the first two add the commands that write or
// convert archives.
constexpr std::uint32_t kReadsArchives = kList | kTest | kExtract | kCheckScript;

// Set while reading the command line, checked once it is read.
struct Request {
  // Filled by the functions in kRows, in the course of cli::Apply.
  PakOptions options;
  // Help and version are noted rather than acted on at once, so that a bad option elsewhere on the
  // line is still reported.
  bool help = false;
  bool version = false;
};

using Row = cli::Row<Request>;

// Each row holds the option's description, with its scope as the last field, and the function that
// applies it. That function returns an empty string on success or the message for the usage error.
// A row without a scope, as for help and version, has scope 0 and fits each command.
const Row kRows[] = {
    {{"key", 0, "HEX", "the archive key as 64 hex digits (default: the built-in)",
      kReadsArchives | kCreate | kScramble | kUnscramble},
     [](Request& r, const std::string& v) -> std::string {
       const auto key = unpack::ParseKeyHex(v);
       if (!key) return "--key needs exactly 64 hex digits";
       r.options.key = *key;
       // Noted apart from the key itself, so that --key together with --plain can be refused
       // later.
       r.options.keyGiven = true;
       return {};
     }},
    {{"plain", 0, "", "an unscrambled ZIP: no key", kReadsArchives | kCreate},
     [](Request& r, const std::string&) -> std::string {
       r.options.plain = true;
       return {};
     }},
    {{"", 'q', "", "quiet: no member lines and no progress",
      kTest | kExtract | kCreate | kCheckScript | kImage},
     [](Request& r, const std::string&) -> std::string {
       r.options.quiet = true;
       return {};
     }},
    {{"", 'v', "", "verbose: the method's parameters of each member", kList},
     [](Request& r, const std::string&) -> std::string {
       r.options.verbose = true;
       return {};
     }},
    {{"", 'd', "DIR", "extract into DIR, made when missing (default: .)", kExtract},
     [](Request& r, const std::string& v) -> std::string {
       if (v.empty()) return "-d needs a folder name";
       r.options.dir = v;
       return {};
     }},
    {{"", 'r', "", "list DISK: the files of every subfolder too", kList},
     [](Request& r, const std::string&) -> std::string {
       r.options.recursive = true;
       return {};
     }},
    {{"", 'o', "", "overwrite existing files", kExtract},
     [](Request& r, const std::string&) -> std::string {
       r.options.overwrite = true;
       return {};
     }},
    {{"", 'n', "", "never overwrite: skip members whose file exists", kExtract},
     [](Request& r, const std::string&) -> std::string {
       r.options.skipExisting = true;
       return {};
     }},
    {{"", 'm', "METHOD", "the packing method (default: best)", kCreate},
     [](Request& r, const std::string& v) -> std::string {
       const auto method = pack::ParseMethod(v);
       if (!method) return "unknown method '" + v + "' (floppy-pak create --help lists them)";
       r.options.method = *method;
       return {};
     }},
    {{"", 'j', "THREADS", "threads packing at once (default: one per processor core, at most 32)", kCreate},
     [](Request& r, const std::string& v) -> std::string {
       constexpr unsigned kMaxThreads = 256;
       // The order of the tests matters: std::stoul throws on text without digits or on overflow,
       // and is reached only with one to three digits. "300" gets that far and is refused as above
       // 256; "0" is refused as below 1.
       if (v.empty() || v.size() > 3 || v.find_first_not_of("0123456789") != std::string::npos ||
           std::stoul(v) < 1 || std::stoul(v) > kMaxThreads) {
         return "-j needs a number of threads from 1 to " + std::to_string(kMaxThreads);
       }
       r.options.threads = static_cast<unsigned>(std::stoul(v));
       return {};
     }},
    {{"disk", 0, "DISK",
      "a distribution disk: a folder, a floppy image, a ZIP of images (each of them a disk) or a floppy "
      "drive; check-script looks names up on it as the next disk (repeatable, in the order of the disks); "
      "list, test and extract read ARCHIVE from it as a DOS path",
      kReadsArchives},
     [](Request& r, const std::string& v) -> std::string {
       if (v.empty()) return "--disk needs a folder or an image";
       // Appended, not replaced, so repeated options keep their order on the command line.
       r.options.disks.push_back(v);
       return {};
     }},
    {{"size", 0, "KB", "the disk format: 160, 180, 320, 360, 720, 1200, 1440 (default), 1680 (DMF) or 2880",
      kImage},
     [](Request& r, const std::string& v) -> std::string {
       // At most five digits reach std::stoul, so neither the conversion nor the cast to 32 bits
       // can overflow. An unsuitable text and a number that is no format both end as nullptr and
       // share one message.
       const auto* format =
           v.empty() || v.size() > 5 || v.find_first_not_of("0123456789") != std::string::npos
               ? nullptr
               : fat::StandardFormatOfKilobytes(static_cast<std::uint32_t>(std::stoul(v)));
       if (format == nullptr) return "--size: '" + v + "' is no floppy format (160 ... 2880 KB)";
       r.options.imageKilobytes = format->kilobytes;
       return {};
     }},
    {{"strict", 0, "", "warnings are errors: exit 1, not 2, when there are any", kCheckScript},
     [](Request& r, const std::string&) -> std::string {
       r.options.strict = true;
       return {};
     }},
    {{"help", 'h', "", "show the help (of a command) and exit"},
     [](Request& r, const std::string&) -> std::string {
       r.help = true;
       return {};
     }},
    {{"version", 0, "", "show the version and exit"},
     [](Request& r, const std::string&) -> std::string {
       r.version = true;
       return {};
     }},
};

// A line of the exit code list in the help. The same code may stand in several rows with different
// meanings, as kPakFailed does for check-script and for the other commands.
struct ExitCodeText {
  const char* meaning;
  PakExit code;
  std::uint32_t commands;  // those it is given by
};

// All bits set, so an AND with any command's bit is nonzero, and clearing one bit gives "all but
// this command".
constexpr std::uint32_t kAllCommands = ~std::uint32_t{0};
constexpr ExitCodeText kExitCodes[] = {
    {"success", kPakOk, kAllCommands},
    {"a damaged archive or a failed operation", kPakFailed, kAllCommands & ~kCheckScript},
    {"check-script: errors, or the script cannot be read", kPakFailed, kCheckScript},
    {"check-script: warnings only (with --strict they are errors: 1)", kPakWarnings, kCheckScript},
    {"bad command line", kPakUsage, kAllCommands},
};

// The codes the command can end with; all of them for floppy-pak itself.
std::string ExitCodesText(std::uint32_t command = kAllCommands) {
  std::string text = "Exit codes:\n";
  for (const ExitCodeText& e : kExitCodes) {
    // For list this leaves success, failure and bad command line; check-script loses the general
    // failure row and gets its own two instead.
    if ((e.commands & command) == 0) continue;
    const std::string code = std::to_string(e.code);
    // Pads the code to three columns: one digit gets two blanks. A code of more than three digits
    // would make the unsigned subtraction wrap.
    text += "  " + std::string(3 - code.size(), ' ') + code + "  " + e.meaning + "\n";
  }
  return text;
}

std::string MethodList() {
  std::string text = "Methods:";
  // Walks the enumerators by number from kStore to kBest, so they must be contiguous. A method
  // added between the two is listed without a change here, one after kBest is not.
  for (int m = static_cast<int>(pack::Method::kStore); m <= static_cast<int>(pack::Method::kBest); ++m) {
    text += " " + std::string(pack::MethodName(static_cast<pack::Method>(m)));
  }
  return text +
         "\n  (implode: the smallest of the four implode variants; best: the smallest\n"
         "  of everything, stored when nothing is smaller)\n";
}

// The help without a command: the option list is not narrowed by a command bit, and the exit codes
// include the check-script ones.
std::string GeneralHelp(std::span<const cli::Option> table) {
  std::string text =
      "usage: floppy-pak COMMAND [OPTION]... OPERAND...\n"
      "Lists, tests, extracts and creates the PAK archives of floppy-install,\n"
      "and checks install scripts.\n\nCommands:\n";
  for (const Command& c : kCommands) {
    const std::string left = std::string(c.name) + " " + std::string(c.synopsis);
    text += "  " + left + "\n      " + std::string(c.summary) + "\n";
  }
  text += "\nOptions (each command takes those that apply: floppy-pak COMMAND --help):\n";
  text += cli::OptionHelp(table);
  return text + "\n" + ExitCodesText();
}

std::string CommandHelp(std::span<const cli::Option> table, const Command& c) {
  std::string text = "usage: floppy-pak " + std::string(c.name) + " [OPTION]... " + std::string(c.synopsis) +
                     "\n" + std::string(c.summary) + "\n\nOptions:\n";
  // The command's bit narrows the options here, and the exit codes below, to those that concern
  // it.
  text += cli::OptionHelp(table, c.bit);
  if (c.bit == kCreate) text += "\n" + MethodList();
  return text + "\n" + ExitCodesText(c.bit);
}

// Writes the message and a hint at the fitting help. `command` may be null, when none was given or
// recognised; the hint then names the general help.
int UsageError(std::ostream& err, const std::string& message, const Command* command) {
  err << "floppy-pak: " << message << "\n"
      << "Try 'floppy-pak " << (command != nullptr ? std::string(command->name) + " " : std::string())
      << "--help'.\n";
  return kPakUsage;
}

}  // namespace

int RunFloppyPak(const Args& args, std::ostream& out, std::ostream& err, bool terminal) {
  const std::span<const Row> rows(kRows);
  // Built from the rows in their order: g.row below indexes this table, while cli::Apply takes the
  // same parsed options with the rows themselves.
  const std::vector<cli::Option> table = cli::OptionsOf(rows);
  cli::Parsed parsed = cli::Parse(table, args, cli::Style::kShortAndLong);

  const Command* command = nullptr;
  // The command is looked up before the parse error is reported, so that the hint can point to
  // that command's help.
  if (!parsed.operands.empty()) {
    for (const Command& c : kCommands) {
      if (c.name == parsed.operands.front()) command = &c;
    }
  }
  if (!parsed.error.empty()) return UsageError(err, parsed.error, command);
  if (!parsed.operands.empty() && command == nullptr) {
    return UsageError(err, "unknown command '" + parsed.operands.front() + "'", nullptr);
  }
  if (command != nullptr) {
    for (const cli::Given& g : parsed.given) {
      const cli::Option& o = table[g.row];
      // Scope 0 means the option goes with any command. Without a command the check is left out,
      // so "-q --help" still shows the general help.
      if (o.scope != 0 && (o.scope & command->bit) == 0) {
        return UsageError(err, cli::OptionName(o) + " does not apply to " + std::string(command->name),
                          command);
      }
    }
  }
  Request request;
  // The values are applied in the functions of kRows; a bad one ends here, even when --help is
  // given as well.
  if (std::string error = cli::Apply(rows, parsed.given, request); !error.empty()) {
    return UsageError(err, error, command);
  }
  // Help comes before version when both are given, and both come before the demand for a command
  // and the checks of operands and exclusions.
  if (request.help) {
    out << (command != nullptr ? CommandHelp(table, *command) : GeneralHelp(table));
    return kPakOk;
  }
  if (request.version) {
    out << "floppy-pak 1.0\n";
    return kPakOk;
  }
  // From here on `command` is not null, and the operands hold at least its name.
  if (command == nullptr) return UsageError(err, "no command given", nullptr);

  PakOptions& options = request.options;
  // Exclusions are tested after the whole line has been applied, so the order of the two options
  // does not matter.
  if (options.plain && options.keyGiven)
    return UsageError(err, "--plain and --key exclude each other", command);
  if (options.overwrite && options.skipExisting)
    return UsageError(err, "-o and -n exclude each other", command);
  // The key that stands for no scrambling takes the place of the default, so commands can use
  // options.key either way.
  if (options.plain) options.key = unpack::kPlainKey;
  // The first operand is the command's name; the command sees its own operands from index 0.
  options.operands.assign(parsed.operands.begin() + 1, parsed.operands.end());
  // Must come before the command runs: ImageCommand, for one, reads operands[0] and operands[1]
  // without looking at the count.
  if (std::string error = cli::CheckOperands(command->synopsis, options.operands); !error.empty()) {
    return UsageError(err, std::string(command->name) + ": " + error, command);
  }
  return command->run(options, PakIo{out, err, terminal});
}

}  // namespace fi::tools
