#pragma once
// Both programs' command lines are read by getopt_long from a table of
// options, so an option is one row and every program follows the same rules:
// "--opt VALUE" and "--opt=VALUE", unambiguous abbreviations of long names,
// "--" ends the options. The host is glibc: getopt_long is its parser, not
// one of our own.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fi::cli {

// The fields go in the order a --help line reads; the padding costs a few
// bytes in tables of a dozen rows.
struct Option {                // NOLINT(clang-analyzer-optin.performance.Padding)
  std::string_view longName;   // without the "--"; empty for a short option only
  char shortName = 0;          // 0 for a long option only
  std::string_view valueName;  // empty when the option takes no value
  std::string_view help;       // one line for --help
  // Where the option applies, as bits the program gives meaning to (floppy-pak:
  // its commands); 0 means everywhere.
  std::uint32_t scope = 0;
};

enum class Style {
  // Only words that begin with "--" are options; every other word, "-x" and
  // "/?" included, is an operand in its place. The installer's DOS command
  // line must reach the program as typed, so it has no short options.
  kLongOnly,
  // The usual conventions: short options, which bundle ("-qo"), and long
  // ones, mixed with operands in any order.
  kShortAndLong,
};

struct Given {
  std::size_t row = 0;  // into the table
  std::string value;
};

struct Parsed {
  std::vector<Given> given;  // in command-line order
  std::vector<std::string> operands;
  std::string error;  // empty when the words were good
};

// Reads the words after the program name. Not reentrant: getopt_long keeps
// its state in globals.
Parsed Parse(std::span<const Option> table, const std::vector<std::string>& words, Style style);

// "--drive" or "-d": how messages name an option.
std::string OptionName(const Option& option);

// The option lines of a --help text, aligned: "  -d DIR          help". Only
// the rows whose scope shares a bit with `scope` (every row for 0).
std::string OptionHelp(std::span<const Option> table, std::uint32_t scope = 0);

// Checks operands against a synopsis such as "ARCHIVE [MEMBER-PATTERN...]"
// or "ARCHIVE FILE...": words in brackets are optional, "..." repeats. Returns
// what is missing or extra, empty when the count fits.
std::string CheckOperands(std::string_view synopsis, const std::vector<std::string>& operands);

// A table whose rows also say how a value is stored into the program's own
// options: adding an option is adding a row.
template <class Target>
struct Row {
  Option option;
  // Stores the option into `into`; returns an error text, empty when good.
  std::string (*apply)(Target& into, const std::string& value);
};

template <class Target>
std::vector<Option> OptionsOf(std::span<const Row<Target>> rows) {
  std::vector<Option> table;
  table.reserve(rows.size());
  for (const Row<Target>& row : rows) table.push_back(row.option);
  return table;
}

// Applies the given options in order; the first error ends it.
template <class Target>
std::string Apply(std::span<const Row<Target>> rows, const std::vector<Given>& given, Target& into) {
  for (const Given& g : given) {
    std::string error = rows[g.row].apply(into, g.value);
    if (!error.empty()) return error;
  }
  return {};
}

}  // namespace fi::cli
