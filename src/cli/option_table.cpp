/*
 * Turns a table of options into what getopt_long takes, and its answers back into table rows.
 * Parse ties the two together through the code CodeOf gives each row: getopt_long returns that
 * code, or leaves it in optopt on an error, and RowOfCode finds the row again. OptionHelp lays out
 * the same table as help text, and CheckOperands compares the operands left over with a synopsis.
 */
#include "cli/option_table.hpp"

#include <getopt.h>

#include <algorithm>
#include <cassert>
#include <optional>

namespace fi::cli {

namespace {

// Long options without a short name are told apart by codes above any char.
constexpr int kLongOnlyBase = 256;

// The cast keeps a short name within 0 to 255, so it cannot meet a long-only code: row 3 without a
// short name gets 259.
int CodeOf(const Option& option, std::size_t row) {
  return option.shortName != 0 ? static_cast<unsigned char>(option.shortName)
                               : kLongOnlyBase + static_cast<int>(row);
}

std::optional<std::size_t> RowOfCode(std::span<const Option> table, int code) {
  for (std::size_t row = 0; row < table.size(); ++row) {
    if (CodeOf(table[row], row) == code) return row;
  }
  return std::nullopt;
}

// The message for a word getopt_long refused as an option.
std::string Refused(std::span<const Option> table, const std::string& word, int code) {
  // A known code here means a long option that was given a value it does not take. An unknown
  // short option leaves its character in optopt, an unknown or ambiguous long one leaves 0.
  if (const auto row = RowOfCode(table, code); code != 0 && row) {
    return OptionName(table[*row]) + " takes no value";
  }
  if (code != 0) return std::string("unknown option -") + static_cast<char>(code);
  // For "--bogus=1" the '=' is at 7, so five characters from 2 on give "bogus". Without a '=' the
  // count stays huge and takes the rest of the word.
  const std::string name = word.substr(2, word.find('=') - 2);
  std::string matches;
  for (const Option& option : table) {
    if (!option.longName.empty() && option.longName.starts_with(name)) {
      matches += (matches.empty() ? "" : ", ") + OptionName(option);
    }
  }
  if (matches.empty()) return "unknown option --" + name;
  return "ambiguous option --" + name + " (" + matches + ")";
}

std::string LeftColumn(const Option& option) {
  std::string text;
  if (option.shortName != 0) text = std::string("-") + option.shortName;
  if (!option.longName.empty()) {
    text += (text.empty() ? "--" : ", --") + std::string(option.longName);
  }
  if (!option.valueName.empty()) text += " " + std::string(option.valueName);
  return text;
}

}  // namespace

std::string OptionName(const Option& option) {
  if (!option.longName.empty()) return "--" + std::string(option.longName);
  return std::string("-") + option.shortName;
}

Parsed Parse(std::span<const Option> table, const std::vector<std::string>& words, Style style) {
  std::vector<option> longs;
  std::string shorts = "-:";  // operands in place (code 1); ':' for a missing value
  for (std::size_t row = 0; row < table.size(); ++row) {
    const Option& o = table[row];
    const int hasArg = o.valueName.empty() ? no_argument : required_argument;
    if (!o.longName.empty()) longs.push_back({o.longName.data(), hasArg, nullptr, CodeOf(o, row)});
    if (o.shortName != 0) {
      assert(style == Style::kShortAndLong);
      shorts += o.shortName;
      if (hasArg == required_argument) shorts += ':';
    }
  }
  // getopt_long finds the end of the array by this row of zeros.
  longs.push_back({nullptr, 0, nullptr, 0});
  // The names in `longs` point into the table's string_views: they must end
  // in a NUL, which literals do.
  std::vector<std::string> storage;
  storage.reserve(words.size() + 1);
  storage.emplace_back("floppy");
  storage.insert(storage.end(), words.begin(), words.end());
  std::vector<char*> argv;
  argv.reserve(storage.size() + 1);
  // argv points into the strings of storage, so storage must not change while getopt_long is in
  // use.
  for (std::string& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(storage.size());

  // optind 0 makes getopt_long start afresh. One call over no words does
  // that, so that the loop below may step over DOS words by itself.
  opterr = 0;
  optind = 0;
  char* none[] = {argv[0], nullptr};
  getopt_long(1, none, shorts.c_str(), longs.data(), nullptr);
  optind = 1;

  Parsed parsed;
  for (;;) {
    // Within a bundle such as "-qo" optind stays on the word until its last letter is read, so
    // `word` is the one a message has to name.
    const int at = optind;
    if (at >= argc) break;
    const std::string& word = storage[static_cast<std::size_t>(at)];
    // Stepping over the word here keeps "-x" from being read as a bundle. A value never gets this
    // far, as getopt_long takes it together with its option: in "--keys -- a" the "--" is the
    // value.
    if (style == Style::kLongOnly) {
      if (word == "--") {
        parsed.operands.insert(parsed.operands.end(), storage.begin() + at + 1, storage.end());
        break;
      }
      if (!word.starts_with("--")) {
        parsed.operands.push_back(word);
        optind = at + 1;
        continue;
      }
    }
    const int code = getopt_long(argc, argv.data(), shorts.c_str(), longs.data(), nullptr);
    if (code == -1) {  // "--": the rest are operands
      parsed.operands.insert(parsed.operands.end(), storage.begin() + optind, storage.end());
      break;
    }
    // The '-' at the start of `shorts` makes getopt_long hand over an operand as the argument of
    // code 1, which keeps the order of the words.
    if (code == 1) {
      parsed.operands.emplace_back(optarg);
      continue;
    }
    if (code == ':') {
      const auto row = RowOfCode(table, optopt);
      parsed.error =
          OptionName(table[row.value_or(0)]) + " needs " + std::string(table[row.value_or(0)].valueName);
      return parsed;
    }
    if (code == '?') {
      parsed.error = Refused(table, word, optopt);
      return parsed;
    }
    const auto row = RowOfCode(table, code);
    assert(row);
    parsed.given.push_back({*row, optarg != nullptr ? std::string(optarg) : std::string()});
  }
  return parsed;
}

// The left column is as wide as its longest listed entry, but at most kMaxLeft. An entry longer
// than that stands on a line of its own, and its help starts on the next line in the common
// column.
std::string OptionHelp(std::span<const Option> table, std::uint32_t scope) {
  constexpr std::size_t kMaxLeft = 22;
  std::size_t width = 0;
  auto listed = [&](const Option& o) { return scope == 0 || o.scope == 0 || (o.scope & scope) != 0; };
  for (const Option& o : table) {
    if (listed(o)) width = std::max(width, std::min(LeftColumn(o).size(), kMaxLeft));
  }
  std::string text;
  for (const Option& o : table) {
    if (!listed(o)) continue;
    const std::string left = LeftColumn(o);
    text += "  " + left;
    if (left.size() > width) {
      text += "\n" + std::string(width + 2, ' ');
    } else {
      text += std::string(width - left.size(), ' ');
    }
    text += "  " + std::string(o.help) + "\n";
  }
  return text;
}

// Walks the synopsis word by word, with `used` counting the operands matched so far. For "ARCHIVE
// FILE..." and one operand, ARCHIVE takes it, and FILE finds none left and is reported without its
// dots.
std::string CheckOperands(std::string_view synopsis, const std::vector<std::string>& operands) {
  std::size_t used = 0;
  std::size_t start = 0;
  while (start < synopsis.size()) {
    std::size_t end = synopsis.find(' ', start);
    if (end == std::string_view::npos) end = synopsis.size();
    std::string_view token = synopsis.substr(start, end - start);
    start = end + 1;
    if (token.empty()) continue;
    const bool optional = token.front() == '[';
    // The brackets go first, because in "[FILE...]" the dots stand inside them.
    if (optional) token = token.substr(1, token.size() - 2);
    const bool repeats = token.ends_with("...");
    if (repeats) token.remove_suffix(3);
    if (used >= operands.size()) {
      // Operands fill the synopsis from the left, so once an optional word finds none, the words
      // after it are not looked at.
      if (optional) break;
      return "missing " + std::string(token);
    }
    // A repeating word takes all that is left, so it has to come last: a required word after it
    // would be reported missing.
    used = repeats ? operands.size() : used + 1;
  }
  if (used < operands.size()) return "unexpected operand '" + operands[used] + "'";
  return {};
}

}  // namespace fi::cli
