/*
 * Turns the host's argument words into an Options value or one error text, and builds the help
 * from the same table. Each row of kRows pairs an option's description with a function that checks
 * the value and stores it, returning an empty string on success. ParseCommandLine splits the words
 * against the table, applies the rows, splits the operands into DOS words and then checks the
 * combinations; an error stops it before the next step. Key script and answer files are only named
 * in Options; the caller opens them later through ReadKeyScriptFile.
 */
#include "driver/command_line.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <span>

#include "cli/option_table.hpp"
#include "dos/program_end.hpp"

namespace fi::driver {

namespace {

// Accepts a whole text of decimal or 0x hex digits and gives nullopt for the rest, signs and
// blanks included. "0x1200" gives 4608, "12a" fails at the a because the base is 10, and "70000"
// fails once the value passes 65535. A leading zero alone does not change the base: "010" is ten.
std::optional<std::uint16_t> ParseSegment(const std::string& text) {
  if (text.empty()) return std::nullopt;
  unsigned long value = 0;
  std::size_t i = 0;
  int base = 10;
  // The prefix counts only when something follows it. A bare "0x" stays decimal and is refused at
  // the x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    i = 2;
  }
  if (i == text.size()) return std::nullopt;
  for (; i < text.size(); ++i) {
    // The ctype functions are defined for unsigned char values and EOF, so a plain char with a
    // negative value must not reach them.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    int digit = -1;
    if (std::isdigit(c)) digit = c - '0';
    // Decimal digits are left out because they pass isxdigit as well: '7' would come out as 55 -
    // 97 + 10 = -32 and be refused.
    if (base == 16 && std::isxdigit(c) && !std::isdigit(c)) digit = std::tolower(c) - 'a' + 10;
    if (digit < 0) return std::nullopt;
    value = value * static_cast<unsigned long>(base) + static_cast<unsigned long>(digit);
    // Checked after each digit, so the value is at most 65535 before the next multiplication. The
    // largest intermediate is 65535 * 16 + 15 = 1048575, and a digit string of any length cannot
    // overflow.
    if (value > 0xFFFF) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

using Row = cli::Row<Options>;

// Compares device numbers, not paths, so a link to /dev/null counts too. If /dev/null itself
// cannot be examined the answer is false, and ReadKeyScriptFile then refuses the device.
bool IsNullDevice(const struct stat& st) {
  // The word struct is needed: the function stat hides the type of the same name.
  struct stat null {};
  return S_ISCHR(st.st_mode) && stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
         st.st_rdev == null.st_rdev;
}

// An empty placeholder, the third field, marks an option without a value; its function ignores the
// second parameter. A text returned by a function becomes ParseResult::error. Conflicts uses the
// row number of a given option as an index into this array, so parsing must work from the same
// rows in the same order.
const Row kRows[] = {
    {{"drive", 0, "L=MEDIUM", "give drive L a medium; the letter again adds the next disk"},
     [](Options& o, const std::string& v) -> std::string {
       const auto drive = host::ParseDriveOption(v);
       if (!drive) return "--drive needs L=MEDIUM, for example --drive A=disk1 (got '" + v + "')";
       o.drives.push_back(*drive);
       return {};
     }},
    {{"headless", 0, "", "no terminal; implies --no-delay; needs a key script"},
     [](Options& o, const std::string&) -> std::string {
       o.headless = true;
       // Set here and not derived later, so it makes no difference whether --no-delay is given as
       // well, before or after.
       o.noDelay = true;
       return {};
     }},
    {{"keys", 0, "SEQ", "read the keys of this key script first"},
     [](Options& o, const std::string& v) -> std::string {
       // Shares one list with --keys-file, which keeps the order of a mixed command line. An empty
       // SEQ is accepted here and still counts as a key script in Conflicts, which asks only
       // whether the list is empty.
       o.keyScripts.push_back({false, v});
       return {};
     }},
    {{"keys-file", 0, "FILE", "read the keys of the key script in FILE first"},
     [](Options& o, const std::string& v) -> std::string {
       if (v.empty()) return "--keys-file needs a file name";
       o.keyScripts.push_back({true, v});
       return {};
     }},
    {{"snapshots", 0, "FILE", "write the screen to FILE at every key read and at the end"},
     [](Options& o, const std::string& v) -> std::string {
       // The field is a plain string whose empty value means that no snapshots were asked for, so
       // an empty name cannot be let through.
       if (v.empty()) return "--snapshots needs a file name";
       o.snapshots = v;
       return {};
     }},
    {{"no-delay", 0, "", "pauses take no time"},
     [](Options& o, const std::string&) -> std::string {
       o.noDelay = true;
       return {};
     }},
    {{"psp-segment", 0, "N", "the emulated program segment (decimal or 0x hex)"},
     [](Options& o, const std::string& v) -> std::string {
       // Assigned before the check: a bad value leaves nullopt behind, but the error returned next
       // keeps the options from being used.
       o.pspSegment = ParseSegment(v);
       if (!o.pspSegment) return "--psp-segment needs a number from 0 to 65535 (decimal or 0x hex)";
       return {};
     }},
    {{"pak-key", 0, "HEX", "the archive key as 64 hex digits (default: the built-in)"},
     [](Options& o, const std::string& v) -> std::string {
       const auto key = unpack::ParseKeyHex(v);
       if (!key) return "--pak-key needs exactly 64 hex digits";
       o.pakKey = *key;
       return {};
     }},
    {{"fault", 0, "SPEC", "fault injection for tests (see the manual page); repeatable"},
     [](Options& o, const std::string& v) -> std::string {
       const auto fault = host::ParseFaultSpec(v);
       if (!fault)
         return "--fault needs CODE:NAME[:COUNT], other:NAME[:COUNT] or full:NAME (got '" + v + "')";
       o.faults.push_back(*fault);
       return {};
     }},
    {{"list-options", 0, "", "print the script's menus, entries and proposed paths; no screen"},
     [](Options& o, const std::string&) -> std::string {
       o.listOptions = true;
       return {};
     }},
    {{"format", 0, "FORMAT", "with --list-options: text (the default) or json"},
     [](Options& o, const std::string& v) -> std::string {
       if (v != "text" && v != "json") return "--format is text or json (got '" + v + "')";
       // The text format sets the flag back, so the last --format wins: json followed by text
       // gives text.
       o.json = v == "json";
       return {};
     }},
    {{"answers", 0, "FILE", "answer the dialogs by name from FILE (KEY = VALUE lines, or a manifest)"},
     [](Options& o, const std::string& v) -> std::string {
       if (v.empty()) return "--answers needs a file name";
       o.answers = v;
       return {};
     }},
    {{"set", 0, "KEY=VALUE", "one answer, over the file's; repeatable"},
     [](Options& o, const std::string& v) -> std::string {
       // Kept as given; the KEY=VALUE form is not checked at this point.
       o.sets.push_back(v);
       return {};
     }},
    {{"defaults", 0, "", "answer every dialog with its default (Return), without keys"},
     [](Options& o, const std::string&) -> std::string {
       o.defaults = true;
       return {};
     }},
    {{"save-answers", 0, "FILE", "write the choices of the run to FILE as an answer file"},
     [](Options& o, const std::string& v) -> std::string {
       if (v.empty()) return "--save-answers needs a file name";
       o.saveAnswers = v;
       return {};
     }},
    {{"uninstall", 0, "TARGET", "remove what the installation into TARGET made, if unchanged"},
     [](Options& o, const std::string& v) -> std::string {
       if (v.empty()) return "--uninstall needs the target: a host folder or a DOS path";
       o.uninstall = v;
       return {};
     }},
    {{"dry-run", 0, "", "with --uninstall: tell what would be removed and kept, remove nothing"},
     [](Options& o, const std::string&) -> std::string {
       o.dryRun = true;
       return {};
     }},
    {{"log", 0, "FILE", "write every installation step to FILE as it runs"},
     [](Options& o, const std::string& v) -> std::string {
       if (v.empty()) return "--log needs a file name";
       o.log = v;
       return {};
     }},
    {{"dosbox", 0, "PATH", "the DOS emulator for DOS programs of E lines (default: dosbox on PATH)"},
     [](Options& o, const std::string& v) -> std::string {
       if (v.empty()) return "--dosbox needs the path of the emulator";
       o.dosbox = v;
       return {};
     }},
    {{"program-timeout", 0, "SECONDS", "end a program of an E line after SECONDS (default 600; 0: never)"},
     [](Options& o, const std::string& v) -> std::string {
       unsigned long seconds = 0;
       // from_chars skips no blanks and takes no sign for an unsigned type, so "-1" is an error.
       // It stops at the first character that is no digit: "10s" yields 10 with end at the s,
       // which is why end is compared with the end of the text. A number too large for the type is
       // reported through error.
       const auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), seconds);
       if (v.empty() || error != std::errc{} || end != v.data() + v.size() || seconds > kMaxProgramTimeout)
         return "--program-timeout needs a number of seconds from 0 to " +
                std::to_string(kMaxProgramTimeout) + " (got '" + v + "')";
       o.programTimeout = std::chrono::seconds(seconds);
       return {};
     }},
    {{"start", 0, "TARGET", "play what was installed into TARGET: its start file, in DOSBox"},
     [](Options& o, const std::string& v) -> std::string {
       if (v.empty()) return "--start needs the target: a host folder or a DOS path";
       o.start = v;
       return {};
     }},
    {{"help", 0, "", "show this help and exit"},
     [](Options& o, const std::string&) -> std::string {
       o.help = true;
       return {};
     }},
    {{"version", 0, "", "show the version and exit"},
     [](Options& o, const std::string&) -> std::string {
       o.version = true;
       return {};
     }},
};

struct ExitCodeText {
  int code;
  const char* meaning;
};

constexpr ExitCodeText kExitCodes[] = {
    {kExitInstalled, "the installation completed"},
    {kExitError, "ended by an error: script, archive, copy, disk, space, memory"},
    {kExitCancelled, "the user cancelled"},
    {kExitKeysExhausted, "a headless run used up its key script"},
    {kExitUsage, "bad host command line"},
    {kExitCtrlBreak, "Ctrl-Break"},
};

// What one option does only with another, or cannot do with it.
std::string Conflicts(const Options& o, const std::vector<cli::Given>& given) {
  // Help and version are shown whatever else was given, so "--help --dry-run" is no error. Bad
  // values of single options have already been refused by then.
  if (o.help || o.version) return {};
  const bool answered = o.answers || !o.sets.empty() || o.defaults;
  const bool keys = !o.keyScripts.empty();
  // Asks which options were written, not what Options holds. A default cannot be told from the
  // same value given: "--format text" leaves json false, just as no --format does.
  auto named = [&](const char* name) {
    return std::any_of(given.begin(), given.end(),
                       [&](const cli::Given& g) { return kRows[g.row].option.longName == name; });
  };
  if (o.listOptions && o.uninstall) return "--list-options and --uninstall do not go together";
  // Both cannot be set here, because the check above has already returned; the text therefore
  // names the one that is.
  if (o.start && (o.listOptions || o.uninstall))
    return std::string("--start and ") + (o.listOptions ? "--list-options" : "--uninstall") +
           " do not go together";
  if (o.start) {
    // The order of this list, not of the command line, decides which option is reported: "--start
    // x --log l --set a=b" names --set.
    for (const char* installing : {"answers", "set", "log", "keys", "keys-file", "snapshots"}) {
      if (named(installing))
        return std::string("--start installs nothing: --") + installing + " does not go with it";
    }
    // Returning here skips the rule that --headless needs answers, so a headless start is accepted
    // without a key script.
    return {};
  }
  if (named("format") && !o.listOptions) return "--format goes with --list-options";
  if (o.dryRun && !o.uninstall) return "--dry-run goes with --uninstall";
  if (o.listOptions || o.uninstall) {
    const char* what = o.listOptions ? "--list-options" : "--uninstall";
    for (const char* installing :
         {"answers", "set", "defaults", "save-answers", "log", "keys", "keys-file", "snapshots"}) {
      if (named(installing))
        return std::string(what) + " installs nothing: --" + installing + " does not go with it";
    }
    // Nothing is asked in these two modes, so --headless needs no answers with them either.
    return {};
  }
  // From here on the run is an installation, and its dialogs are answered by one of the two ways,
  // not by both.
  if (answered && keys)
    return "--answers, --set and --defaults take the place of the keys: they do not go with --keys or "
           "--keys-file";
  if (o.headless && !keys && !answered)
    return "--headless needs the dialogs answered: by a key script (--keys or --keys-file), by name "
           "(--answers or --set), or with every default (--defaults)";
  return {};
}

}  // namespace

// When error is set, options may be partly filled, so a caller has to test error before using
// them.
ParseResult ParseCommandLine(const std::vector<std::string>& args) {
  ParseResult result;
  const std::span<const Row> rows(kRows);
  // Made from the same rows that Apply and Conflicts use, so that the row numbers in the parsed
  // result fit.
  const std::vector<cli::Option> table = cli::OptionsOf(rows);
  // With long options only, a word such as "-h" is an operand and ends up among the DOS words
  // instead of being refused.
  const cli::Parsed parsed = cli::Parse(table, args, cli::Style::kLongOnly);
  result.error = parsed.error;
  if (result.error.empty()) result.error = cli::Apply(rows, parsed.given, result.options);
  if (!result.error.empty()) return result;
  Options& o = result.options;
  o.dosWords = DosWords(parsed.operands);
  result.error = Conflicts(o, parsed.given);
  return result;
}

std::vector<std::string> DosWords(const std::vector<std::string>& hostWords) {
  std::vector<std::string> words;
  for (const std::string& host : hostWords) {
    // Starts empty for each host word, so two host words are never joined: {"a", "b"} gives two
    // DOS words, as does {"a b"}.
    std::string word;
    for (const char c : host) {
      // Without the cast, bytes from 0x80 up would be negative where char is signed and would
      // split words: the two UTF-8 bytes of "ä" would vanish as blanks.
      if (static_cast<unsigned char>(c) > ' ') {
        word += c;
      } else if (!word.empty()) {
        words.push_back(std::move(word));
        // A moved-from string has an unspecified value; clearing it makes the next word start
        // empty. The test for an empty word above keeps a run of blanks from adding empty words.
        word.clear();
      }
    }
    // The last word has no blank after it to end it.
    if (!word.empty()) words.push_back(std::move(word));
  }
  return words;
}

std::optional<std::string> ReadKeyScriptFile(const std::string& path, std::string& error) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer before the check.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  struct stat st {};
  std::optional<std::string> text;
  // Examines the open descriptor and not the path, so the file that is checked is the file that is
  // read. Links have already been followed by open.
  if (fstat(fd, &st) != 0) {
    error = std::strerror(errno);
  } else if (IsNullDevice(st)) {
    // /dev/null stands for an empty file, as a shell script gives it for "none".
    text.emplace();
  } else if (!S_ISREG(st.st_mode)) {
    error = S_ISDIR(st.st_mode)    ? "is a directory, not a file"
            : S_ISFIFO(st.st_mode) ? "is a FIFO, not a regular file"
                                   : "is a device or socket, not a regular file";
  } else {
    // Makes the result an empty string before the first read, so an empty file differs from a
    // refused one, which gives nullopt.
    text.emplace();
    char block[4096];
    for (;;) {
      // One read may return less than a full block, so only a result of 0 counts as the end of the
      // file. An interrupted read falls through the branches below and is tried again.
      const ssize_t n = read(fd, block, sizeof block);
      if (n > 0) {
        text->append(block, static_cast<std::size_t>(n));
      } else if (n == 0) {
        break;
      } else if (errno != EINTR) {
        error = std::strerror(errno);
        // Drops what was read so far: a caller gets the whole file or nothing.
        text.reset();
        break;
      }
    }
  }
  // The branches above meet here, so the descriptor is closed once on success and on failure. The
  // error text was already taken from errno, which close may change.
  close(fd);
  return text;
}

std::string UsageText() {
  std::string text =
      "usage: floppy-install [OPTION]... [--] [WORD]...\n"
      "Installs a game from its floppy disks, as INSTALL.CFG in the current\n"
      "directory describes. Options begin with \"--\"; every other word belongs to\n"
      "the DOS command line, and any WORD shows the start-up information box.\n"
      "\n";
  text += cli::OptionHelp(cli::OptionsOf(std::span<const Row>(kRows)));
  text += "\nExit codes:\n";
  for (const ExitCodeText& e : kExitCodes) {
    const std::string code = std::to_string(e.code);
    // Right-aligns the code in three columns: 64 gets one more blank, 255 none. A code of more
    // than three characters would make the unsigned subtraction wrap round to a huge length.
    text += "  " + std::string(3 - code.size(), ' ') + code + "  " + e.meaning + "\n";
  }
  return text;
}

}  // namespace fi::driver
