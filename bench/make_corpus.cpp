// bench-corpus DIR [MEGABYTES] [--repeats]: writes the benchmark corpus, the
// same bytes on every machine and every run. Its parts stand for what a game
// distribution holds: German text with CRLF lines, program images, record
// tables, pictures with long runs, and already compressed (incompressible)
// data. With --repeats it writes level and save files instead, made mostly of
// long stretches repeated from the last few kilobytes with small changes:
// what packs into few literals and long copies.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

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

bool Write(const std::filesystem::path& path, const Bytes& data) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
  const bool repeats = argc == 4 && std::string_view(argv[3]) == "--repeats";
  if (argc < 2 || argc > 4 || (argc == 4 && !repeats)) {
    std::fprintf(stderr, "usage: bench-corpus DIR [MEGABYTES] [--repeats]\n");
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
    const char* name;
    Bytes data;
  };
  std::vector<File> files;
  if (repeats) {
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
