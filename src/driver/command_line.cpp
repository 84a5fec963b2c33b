#include "driver/command_line.hpp"

#include <cctype>

namespace fi::driver {

namespace {

std::optional<std::uint16_t> ParseSegment(const std::string& text) {
  if (text.empty()) return std::nullopt;
  unsigned long value = 0;
  std::size_t i = 0;
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    i = 2;
  }
  if (i == text.size()) return std::nullopt;
  for (; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    int digit = -1;
    if (std::isdigit(c)) digit = c - '0';
    if (base == 16 && std::isxdigit(c) && !std::isdigit(c)) digit = std::tolower(c) - 'a' + 10;
    if (digit < 0) return std::nullopt;
    value = value * static_cast<unsigned long>(base) + static_cast<unsigned long>(digit);
    if (value > 0xFFFF) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

}  // namespace

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
  ParseResult result;
  Options& o = result.options;
  auto fail = [&](const std::string& message) {
    result.error = message;
    return result;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    if (arg.rfind("--", 0) != 0) {
      o.dosWords.push_back(arg);
      continue;
    }
    std::string value;
    bool hasValue = false;
    if (const auto eq = arg.find('='); eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      hasValue = true;
    }
    auto take = [&]() -> bool {
      if (hasValue) return true;
      if (i + 1 >= args.size()) return false;
      value = args[++i];
      hasValue = true;
      return true;
    };
    auto noValue = [&]() { return !hasValue; };

    if (arg == "--help") {
      if (!noValue()) return fail("--help takes no value");
      o.help = true;
    } else if (arg == "--version") {
      if (!noValue()) return fail("--version takes no value");
      o.version = true;
    } else if (arg == "--headless") {
      if (!noValue()) return fail("--headless takes no value");
      o.headless = true;
      o.noDelay = true;
    } else if (arg == "--no-delay") {
      if (!noValue()) return fail("--no-delay takes no value");
      o.noDelay = true;
    } else if (arg == "--drive") {
      if (!take()) return fail("--drive needs L=DIR");
      if (value.size() < 3 || value[1] != '=' || !std::isalpha(static_cast<unsigned char>(value[0]))) {
        return fail("--drive needs L=DIR, for example --drive A=disk1");
      }
      o.drives.emplace_back(static_cast<char>(std::toupper(static_cast<unsigned char>(value[0]))),
                            value.substr(2));
    } else if (arg == "--keys") {
      if (!take()) return fail("--keys needs a key script");
      o.keyScripts.push_back(value);
    } else if (arg == "--keys-file") {
      if (!take() || value.empty()) return fail("--keys-file needs a file name");
      o.keyFiles.push_back(value);
    } else if (arg == "--snapshots") {
      if (!take() || value.empty()) return fail("--snapshots needs a file name");
      o.snapshots = value;
    } else if (arg == "--psp-segment") {
      if (!take()) return fail("--psp-segment needs a number");
      o.pspSegment = ParseSegment(value);
      if (!o.pspSegment) return fail("--psp-segment needs a number from 0 to 65535 (decimal or 0x hex)");
    } else if (arg == "--pak-key") {
      if (!take()) return fail("--pak-key needs 64 hex digits");
      o.pakKey = value;
    } else if (arg == "--fault") {
      if (!take() || value.empty()) return fail("--fault needs CODE:NAME[:COUNT]");
      o.faults.push_back(value);
    } else {
      return fail("unknown option " + arg);
    }
  }
  if (o.headless && o.keyScripts.empty() && o.keyFiles.empty()) {
    return fail("--headless needs a key script (--keys or --keys-file)");
  }
  return result;
}

std::string UsageText() {
  return "usage: floppy-install [OPTION]... [WORD]...\n"
         "Installs a game from its floppy disks, as INSTALL.CFG in the current\n"
         "directory describes. Any WORD shows the start-up information box.\n"
         "\n"
         "  --drive L=DIR       map DOS drive L to a host folder; give a letter\n"
         "                      again to add the next disk of a set\n"
         "  --headless          no terminal; implies --no-delay; needs a key script\n"
         "  --keys SEQ          read keys from this key script first\n"
         "  --keys-file FILE    read keys from the key script in FILE first\n"
         "  --snapshots FILE    write the screen to FILE at every key read and at the end\n"
         "  --no-delay          pauses take no time\n"
         "  --psp-segment N     the emulated program segment (decimal or 0x hex)\n"
         "  --pak-key HEX       the 32-byte archive key as 64 hex digits\n"
         "  --fault SPEC        fault injection for tests (CODE:NAME[:COUNT],\n"
         "                      other:NAME[:COUNT], full:NAME); repeatable\n"
         "  --help, --version\n"
         "\n"
         "Exit codes: 0 installed, 1 error, 2 cancelled, 3 key script used up\n"
         "(headless), 64 bad command line, 255 Ctrl-Break.\n";
}

}  // namespace fi::driver
