// bench-corpus DIR [MEGABYTES] [--repeats | --text]: writes the benchmark
// corpus, the same bytes on every machine and every run. Its parts stand for
// what a game distribution holds: German text with CRLF lines, program
// images, record tables, pictures with long runs, and already compressed
// (incompressible) data. With --repeats it writes level and save files
// instead, made mostly of long stretches repeated from the last few
// kilobytes with small changes: what packs into few literals and long
// copies. With --text it writes thousands of text files of 2 to 20 KB
// (manual pages, dialogue, game scripts) in natural language: words drawn
// from a vocabulary of several thousand by their rank (Zipf's law),
// sentences of natural length, what packs into many literals and short
// copies.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "dos/cp437.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// xorshift64*: small, fast, and fixed by its seed, unlike std's engines'
// distributions, which differ between library versions.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1DULL;
  }
  unsigned Below(unsigned n) { return static_cast<unsigned>((Next() >> 32) % n); }

 private:
  std::uint64_t state_;
};

Bytes Text(std::size_t size, std::uint64_t seed) {
  static constexpr std::array<std::string_view, 40> kWords = {
      "der",      "die",        "das",      "Drache",   "schlaeft", "im",       "Turm",   "und",
      "Diskette", "dreht",      "sich",     "Valdorin", "ruft",     "nach",     "Gold",   "Bitte",
      "einlegen", "Laufwerk",   "Programm", "Ritter",   "Schwert",  "Zauberer", "Burg",   "Nebel",
      "ueber",    "dem",        "Wald",     "liegt",    "ein",      "Schatten", "Held",   "findet",
      "Karte",    "Schluessel", "Tuer",     "oeffnet",  "dunklen",  "Gewoelbe", "Fackel", "Stimme"};
  Random r(seed);
  Bytes out;
  out.reserve(size + 64);
  unsigned column = 0;
  bool capital = true;
  while (out.size() < size) {
    // Zipf-like: low word numbers far more often than high ones.
    const unsigned a = r.Below(kWords.size());
    const unsigned w = std::min(a, r.Below(kWords.size()));
    std::string word(kWords[w]);
    if (capital && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 32);
    capital = false;
    out.insert(out.end(), word.begin(), word.end());
    column += static_cast<unsigned>(word.size()) + 1;
    const unsigned p = r.Below(100);
    if (p < 8) {
      out.push_back('.');
      capital = true;
    } else if (p < 12) {
      out.push_back(',');
    }
    if (column > 70) {
      out.push_back('\r');
      out.push_back('\n');
      column = 0;
    } else {
      out.push_back(' ');
    }
  }
  out.resize(size);
  return out;
}

// Machine-code-like: a small set of frequent opcodes with ModRM bytes, short
// immediates, calls to a handful of targets, and string tables between them.
Bytes Program(std::size_t size, std::uint64_t seed) {
  static constexpr std::array<std::uint8_t, 24> kOps = {0x8B, 0x89, 0x50, 0x55, 0x5D, 0xC3, 0xE8, 0x74,
                                                        0x75, 0xEB, 0x83, 0x3B, 0x33, 0xB8, 0xC7, 0x8D,
                                                        0x26, 0xFF, 0x2E, 0x1E, 0x06, 0x5F, 0x5E, 0xCD};
  Random r(seed);
  std::array<std::uint16_t, 32> targets{};
  for (auto& t : targets) t = static_cast<std::uint16_t>(r.Next());
  Bytes out;
  out.reserve(size + 64);
  while (out.size() < size) {
    if (r.Below(400) == 0) {
      // A message table in the data segment.
      const Bytes text = Text(200 + r.Below(600), r.Next());
      out.insert(out.end(), text.begin(), text.end());
      out.push_back(0);
      continue;
    }
    const std::uint8_t op = kOps[std::min(r.Below(kOps.size()), r.Below(kOps.size()))];
    out.push_back(op);
    switch (op) {
      case 0x8B:
      case 0x89:
      case 0x3B:
      case 0x33:
      case 0x8D:
        out.push_back(static_cast<std::uint8_t>(0x46 + 8 * r.Below(4)));
        out.push_back(static_cast<std::uint8_t>(0xFE - 2 * r.Below(8)));
        break;
      case 0xE8: {
        const std::uint16_t t = targets[r.Below(targets.size())];
        out.push_back(static_cast<std::uint8_t>(t));
        out.push_back(static_cast<std::uint8_t>(t >> 8));
        break;
      }
      case 0x74:
      case 0x75:
      case 0xEB:
        out.push_back(static_cast<std::uint8_t>(r.Below(60)));
        break;
      case 0x83:
        out.push_back(0xC4);
        out.push_back(static_cast<std::uint8_t>(2 * r.Below(8)));
        break;
      case 0xB8:
      case 0xC7:
        out.push_back(static_cast<std::uint8_t>(r.Below(16)));
        out.push_back(0);
        break;
      case 0xCD:
        out.push_back(0x21);
        break;
      default:
        break;
    }
  }
  out.resize(size);
  return out;
}

Bytes Table(std::size_t size) {
  Bytes out;
  out.reserve(size + 128);
  char line[96];
  for (unsigned i = 0; out.size() < size; ++i) {
    const int n =
        std::snprintf(line, sizeof line, "%06u;ITEM%03u;%10.2f;%u;%-8s\r\n", i, i % 97, i * 3.25, i % 7,
                      (i % 3) == 0   ? "WAFFE"
                      : (i % 3) == 1 ? "RUESTUNG"
                                     : "TRANK");
    out.insert(out.end(), line, line + n);
  }
  out.resize(size);
  return out;
}

// A 320 x 200 picture per 64,000 bytes: horizontal bands with dithered edges.
Bytes Runs(std::size_t size, std::uint64_t seed) {
  Random r(seed);
  Bytes out;
  out.reserve(size + 64);
  while (out.size() < size) {
    const auto colour = static_cast<std::uint8_t>(r.Below(16) * 16 + r.Below(4));
    const unsigned run = 8 + r.Below(600);
    out.insert(out.end(), run, colour);
    for (unsigned i = r.Below(12); i > 0; --i) out.push_back(static_cast<std::uint8_t>(r.Below(256)));
  }
  out.resize(size);
  return out;
}

Bytes Noise(std::size_t size, std::uint64_t seed) {
  Random r(seed);
  Bytes out(size);
  for (std::size_t i = 0; i < size; i += 8) {
    const std::uint64_t v = r.Next();
    for (std::size_t j = 0; j < 8 && i + j < size; ++j) out[i + j] = static_cast<std::uint8_t>(v >> (8 * j));
  }
  return out;
}

// Stretches of 32 to 631 bytes copied from up to 4,000 bytes back with one
// byte changed, and now and then a short fresh record.
Bytes Saves(std::size_t size, std::uint64_t seed) {
  Random r(seed);
  Bytes out = Text(2000, seed);
  out.reserve(size + 700);
  while (out.size() < size) {
    if (r.Below(100) < 88) {
      const std::size_t distance =
          1 + r.Below(static_cast<unsigned>(std::min<std::size_t>(out.size(), 4000)));
      const unsigned length = 32 + r.Below(600);
      for (unsigned i = 0; i < length; ++i) out.push_back(out[out.size() - distance]);
      out[out.size() - 1 - r.Below(length)] = static_cast<std::uint8_t>(r.Below(256));
    } else {
      const Bytes fresh =
          r.Below(2) == 0 ? Text(20 + r.Below(180), r.Next()) : Program(20 + r.Below(180), r.Next());
      out.insert(out.end(), fresh.begin(), fresh.end());
    }
  }
  out.resize(size);
  return out;
}

// The most frequent German words, by rank, then the rarer ones a game's
// texts are full of; written in UTF-8, stored in code page 437 as in the
// files of the time.
constexpr std::array<std::string_view, 160> kCommonWords = {
    "der",     "die",       "und",      "in",       "den",      "von",         "zu",         "das",
    "mit",     "sich",      "des",      "auf",      "für",      "ist",         "im",         "dem",
    "nicht",   "ein",       "eine",     "als",      "auch",     "es",          "an",         "werden",
    "aus",     "er",        "hat",      "daß",      "sie",      "nach",        "wird",       "bei",
    "einer",   "um",        "am",       "sind",     "noch",     "wie",         "einem",      "über",
    "einen",   "so",        "zum",      "war",      "haben",    "nur",         "oder",       "aber",
    "vor",     "zur",       "bis",      "mehr",     "durch",    "man",         "sein",       "wurde",
    "sei",     "kann",      "gegen",    "vom",      "können",   "schon",       "wenn",       "habe",
    "seine",   "ihre",      "dann",     "unter",    "wir",      "soll",        "ich",        "eines",
    "Jahr",    "zwei",      "Jahren",   "diese",    "dieser",   "wieder",      "keine",      "seiner",
    "worden",  "will",      "zwischen", "immer",    "Menschen", "was",         "sagte",      "gibt",
    "alle",    "diesem",    "seit",     "muss",     "doch",     "jetzt",       "drei",       "neue",
    "damit",   "bereits",   "da",       "ihr",      "seinen",   "mich",        "dich",       "du",
    "Sie",     "Taste",     "Diskette", "Laufwerk", "Datei",    "Verzeichnis", "Programm",   "Spiel",
    "Spieler", "Karte",     "Burg",     "Turm",     "Drache",   "Schwert",     "Ritter",     "Zauberer",
    "Gold",    "Schlüssel", "Tür",      "Raum",     "Weg",      "Norden",      "Süden",      "Osten",
    "Westen",  "Insel",     "Nebel",    "Schiff",   "Hafen",    "König",       "Prinzessin", "Dorf",
    "Höhle",   "Fackel",    "Trank",    "Ring",     "Buch",     "Stimme",      "Schatten",   "dunkel",
    "alt",     "groß",      "klein",    "gut",      "lange",    "hier",        "dort",       "oben",
    "unten",   "nehmen",    "geben",    "gehen",    "sehen",    "sprechen",    "öffnen",     "benutzen"};

constexpr std::array<std::string_view, 48> kSyllables = {
    "an",    "be",  "ber",  "burg", "da",  "de",  "den", "der", "dor", "ein", "en",    "er",
    "fal",   "gen", "grim", "hal",  "hau", "hei", "in",  "ka",  "kel", "lan", "le",    "lin",
    "ma",    "mer", "mo",   "nen",  "ni",  "or",  "ra",  "ren", "ri",  "sa",  "schla", "sel",
    "stein", "ta",  "te",   "ter",  "tor", "um",  "val", "ver", "wal", "we",  "zau",   "zu"};

// The vocabulary: the common words, then rarer ones built of two to four
// syllables, some of them names or nouns with a capital.
std::vector<std::string> Vocabulary() {
  std::vector<std::string> words;
  for (const std::string_view w : kCommonWords) words.push_back(fi::cp437::FromUtf8(w));
  Random r(7);
  while (words.size() < 6000) {
    std::string w;
    for (unsigned n = 2 + r.Below(3); n > 0; --n) w += kSyllables[r.Below(kSyllables.size())];
    if (r.Below(3) == 0) w[0] = static_cast<char>(w[0] - 32);
    words.push_back(w);
  }
  return words;
}

// Zipf's law: the word of rank k (from 1) comes with a weight of 1 / k.
class WordSource {
 public:
  explicit WordSource(std::uint64_t seed) : words_(Vocabulary()), r_(seed) {
    double total = 0;
    for (std::size_t k = 1; k <= words_.size(); ++k) {
      total += 1.0 / static_cast<double>(k);
      cumulative_.push_back(total);
    }
  }
  const std::string& Next() {
    const double x = static_cast<double>(r_.Next() >> 11) / 9007199254740992.0 * cumulative_.back();
    const auto at = std::lower_bound(cumulative_.begin(), cumulative_.end(), x) - cumulative_.begin();
    return words_[static_cast<std::size_t>(at)];
  }
  Random& random() { return r_; }

 private:
  std::vector<std::string> words_;
  std::vector<double> cumulative_;
  Random r_;
};

// Lines of up to 76 columns, CR LF, words never split.
class TextWriter {
 public:
  void Word(const std::string& w, char after) {
    if (column_ > 0 && column_ + w.size() + 1 > 76) Break();
    if (column_ > 0) Put(" ");
    Put(w);
    if (after != 0) Put(std::string_view(&after, 1));
  }
  void Line(const std::string& text) {
    if (column_ > 0) Break();
    Put(text);
    Break();
  }
  void Break() {
    Put("\r\n");
    column_ = 0;
  }
  Bytes& bytes() { return out_; }

 private:
  void Put(std::string_view s) {
    out_.insert(out_.end(), s.begin(), s.end());
    column_ += s.size();
  }
  Bytes out_;
  std::size_t column_ = 0;
};

// A sentence of 3 to 30 words, most of 8 to 16, a comma now and then.
void Sentence(WordSource& words, TextWriter& out, char end) {
  Random& r = words.random();
  const unsigned n = 3 + r.Below(10) + r.Below(10) + r.Below(9);
  for (unsigned i = 0; i < n; ++i) {
    std::string w = words.Next();
    if (i == 0 && w[0] >= 'a' && w[0] <= 'z') w[0] = static_cast<char>(w[0] - 32);
    const char after = i + 1 == n ? end : (r.Below(9) == 0 ? ',' : 0);
    out.Word(w, after);
  }
}

// One text file of the given kind: 0 a manual page (headings, paragraphs,
// numbered steps), 1 dialogue (a speaker and a line of speech), 2 a game
// script (commands with numbers and quoted lines).
Bytes NaturalText(std::size_t size, unsigned kind, WordSource& words) {
  Random& r = words.random();
  TextWriter out;
  unsigned step = 1;
  while (out.bytes().size() < size) {
    switch (kind) {
      case 0:
        if (r.Below(6) == 0) {
          out.Break();
          char heading[16];
          std::snprintf(heading, sizeof heading, "%u.%u ", 1 + r.Below(12), 1 + r.Below(9));
          std::string line = heading;
          line += words.Next();
          line += ' ';
          line += words.Next();
          out.Line(line);
          out.Break();
        } else if (r.Below(4) == 0) {
          char number[16];
          std::snprintf(number, sizeof number, "%u.", step++);
          out.Word(number, 0);
          Sentence(words, out, '.');
          out.Break();
        } else {
          for (unsigned s = 1 + r.Below(5); s > 0; --s) Sentence(words, out, r.Below(8) == 0 ? '!' : '.');
          out.Break();
          out.Break();
        }
        break;
      case 1: {
        static constexpr std::array<std::string_view, 6> kSpeakers = {"VALDORIN", "KAPITÄNIN", "WIRT",
                                                                      "ZAUBERER", "WACHE",     "ERZÄHLER"};
        std::string speaker = fi::cp437::FromUtf8(kSpeakers[r.Below(kSpeakers.size())]);
        speaker += ':';
        out.Word(speaker, 0);
        for (unsigned s = 1 + r.Below(3); s > 0; --s) Sentence(words, out, r.Below(4) == 0 ? '?' : '.');
        out.Break();
        break;
      }
      default: {
        static constexpr std::array<std::string_view, 8> kCommands = {"SAGE",  "FRAGE", "WENN",  "GEHE",
                                                                      "SETZE", "NIMM",  "ZEIGE", "WARTE"};
        char number[16];
        std::snprintf(number, sizeof number, "%u ", 10 * (1 + r.Below(900)));
        std::string line = number;
        line += kCommands[r.Below(kCommands.size())];
        line += ' ';
        if (r.Below(2) == 0) {
          char flag[24];
          std::snprintf(flag, sizeof flag, "FLAG %u %u", r.Below(64), r.Below(2));
          line += flag;
          out.Line(line);
        } else {
          line += '"';
          line += words.Next();
          out.Word(line, 0);
          Sentence(words, out, '"');
          out.Break();
        }
        break;
      }
    }
  }
  out.bytes().resize(size);
  return std::move(out.bytes());
}

bool Write(const std::filesystem::path& path, const Bytes& data) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
  const bool repeats = argc == 4 && std::string_view(argv[3]) == "--repeats";
  const bool text = argc == 4 && std::string_view(argv[3]) == "--text";
  if (argc < 2 || argc > 4 || (argc == 4 && !repeats && !text)) {
    std::fprintf(stderr, "usage: bench-corpus DIR [MEGABYTES] [--repeats | --text]\n");
    return 64;
  }
  const std::filesystem::path dir = argv[1];
  const double mb = argc >= 3 ? std::atof(argv[2]) : 25.0;
  if (mb <= 0) return 64;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // Shares of the whole: text 28 %, programs 28 %, tables 16 %, pictures 16 %,
  // compressed data 12 %; each share split into files of 1 to 3 MB.
  const auto part = [&](double share) { return static_cast<std::size_t>(mb * share * 1024 * 1024); };
  struct File {
    std::string name;
    Bytes data;
  };
  std::vector<File> files;
  if (text) {
    // Sizes from 2 to 20 KB, the small ones more often (log-uniform).
    WordSource words(31);
    const std::size_t total = part(1.0);
    std::size_t written = 0;
    for (unsigned i = 0; written < total; ++i) {
      const double f = static_cast<double>(words.random().Below(1000)) / 1000.0;
      const auto size = std::min(total - written, static_cast<std::size_t>(2048.0 * std::pow(10.0, f)));
      static constexpr std::array<const char*, 3> kExtensions = {"TXT", "DLG", "SCR"};
      char name[16];
      std::snprintf(name, sizeof name, "T%05u.%s", i, kExtensions[i % 3]);
      files.push_back({name, NaturalText(size, i % 3, words)});
      written += size;
    }
  } else if (repeats) {
    files.push_back({"LEVELS.MAP", Saves(part(0.40), 61)});
    files.push_back({"SAVE1.SAV", Saves(part(0.30), 62)});
    files.push_back({"SAVE2.SAV", Saves(part(0.30), 63)});
  } else {
    files.push_back({"TEXT1.TXT", Text(part(0.16), 11)});
    files.push_back({"TEXT2.TXT", Text(part(0.12), 12)});
    files.push_back({"GAME.EXE", Program(part(0.16), 21)});
    files.push_back({"OVERLAY.OVL", Program(part(0.12), 22)});
    files.push_back({"ITEMS.DAT", Table(part(0.16))});
    files.push_back({"PICS1.PIC", Runs(part(0.08), 41)});
    files.push_back({"PICS2.PIC", Runs(part(0.08), 42)});
    files.push_back({"MUSIC.CMP", Noise(part(0.12), 51)});
  }
  for (const auto& f : files) {
    if (!Write(dir / f.name, f.data)) {
      std::fprintf(stderr, "bench-corpus: cannot write %s\n", (dir / f.name).c_str());
      return 1;
    }
  }
  return 0;
}
