// bench-streams: the archives of the decoder benchmark that floppy-pak create
// did not make.
//
//   bench-streams write OUT CORPUS REPEATS [TEXT [FIXTURES]]
//       writes into OUT one plain ZIP archive per input shape: imploded,
//       shrunk and reduced streams shaped as other encoders shape them
//       (bench/shaped_encoders.hpp), made from the files of CORPUS (and,
//       for long copies, of REPEATS; the text-* archives of the thousands
//       of text files of TEXT), and the members of the reference
//       archives in FIXTURES repeated many times over, with the data of each
//       fixture archive beside it as NAME.data (the gzip yardstick's input).
//       Prints one line per archive: its name and the folder or file whose
//       bytes it holds.
//   bench-streams mix ARCHIVE...
//       prints for each archive its packed size, members, unpacked size and
//       what its streams hold.
//
// The same bytes on every machine: the encoders are deterministic and the
// archives carry a fixed date.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "shaped_encoders.hpp"
#include "stream_mix.hpp"
#include "unpack/decoders.hpp"
#include "unpack/host_streams.hpp"
#include "unpack/packed_source.hpp"
#include "zip_archive.hpp"

namespace {

namespace fs = std::filesystem;
using fi::bench::Bytes;
using fi::bench::Member;

struct File {
  std::string name;
  Bytes data;
};

std::vector<File> ReadFolder(const fs::path& dir) {
  std::vector<fs::path> paths;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.is_regular_file()) paths.push_back(e.path());
  }
  std::sort(paths.begin(), paths.end());
  std::vector<File> files;
  for (const auto& p : paths) {
    std::ifstream f(p, std::ios::binary);
    files.push_back({p.filename().string(),
                     Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>())});
  }
  return files;
}

struct Job {
  std::string archive;
  std::string source;  // what the shell script compresses with gzip for the yardstick
  std::function<std::vector<Member>()> make;
};

Member Encoded(const File& f, std::uint16_t method, std::uint16_t flags, Bytes data) {
  return {f.name,         method, flags, fi::bench::Crc32(f.data), static_cast<std::uint32_t>(f.data.size()),
          std::move(data)};
}

// A job that codes every file of `files` with `encode`, one member each.
template <class Encode>
std::function<std::vector<Member>()> Coding(const std::vector<File>& files, std::uint16_t method,
                                            std::uint16_t flags, Encode encode) {
  return [&files, method, flags, encode] {
    std::vector<Member> members;
    for (const File& f : files) members.push_back(Encoded(f, method, flags, encode(f.data)));
    return members;
  };
}

// The reduced archives of `files`, every factor with sparse and with full
// follower sets, named PREFIXreduceN-SETS.
void AddReductions(std::vector<Job>& jobs, const std::string& prefix, const char* source,
                   const std::vector<File>& files) {
  for (const auto& [name, followers] :
       {std::pair{"sparse", fi::bench::Followers::kSparse}, std::pair{"full", fi::bench::Followers::kFull}}) {
    for (unsigned factor = 1; factor <= 4; ++factor) {
      jobs.push_back({prefix + "reduce" + std::to_string(factor) + "-" + name, source,
                      Coding(files, static_cast<std::uint16_t>(factor + 1), 0,
                             [factor, followers = followers](const Bytes& data) {
                               return fi::bench::Reduce(data, factor, followers);
                             })});
    }
  }
}

// Decodes a reference member with the project's decoder, so that its data
// can be checked and handed to the yardstick; false for members that fail
// their CRC or use a method the installer does not know.
bool DecodeFixture(const Member& m, Bytes& out) {
  if (m.method > 6) return false;
  if (m.method == 0) {
    out = m.data;
    return fi::bench::Crc32(out) == m.crc32;
  }
  class Collect final : public fi::unpack::OutputFile {
   public:
    explicit Collect(Bytes& b) : bytes_(b) {}
    std::size_t Write(std::span<const std::uint8_t> d) override {
      bytes_.insert(bytes_.end(), d.begin(), d.end());
      return d.size();
    }
    void SetDosTime(std::uint16_t, std::uint16_t) override {}
    void Close() override {}

   private:
    Bytes& bytes_;
  };
  out.clear();
  fi::unpack::MemoryFeed feed(m.data);
  fi::unpack::PackedSource source(feed);
  Collect file(out);
  std::vector<std::uint8_t> buffer(fi::unpack::kIoBufferSize);
  fi::unpack::OutputSink sink(buffer, file, m.size);
  fi::unpack::HeapTableMemory memory;
  fi::unpack::Status s;
  if (m.method == 1) {
    s = fi::unpack::Unshrink(source, sink, memory);
  } else if (m.method <= 5) {
    s = fi::unpack::Unreduce(m.method - 1u, source, sink, memory);
  } else {
    s = fi::unpack::Explode(m.flags, source, sink, memory);
  }
  return s == fi::unpack::Status::kOk && sink.Flush() && !source.Overrun() && sink.Crc() == m.crc32;
}

int Write(const fs::path& out, const fs::path& corpusDir, const fs::path& repeatsDir, const fs::path& textDir,
          const fs::path& fixtures) {
  fs::create_directories(out);
  const std::vector<File> corpus = ReadFolder(corpusDir);
  const std::vector<File> repeats = ReadFolder(repeatsDir);
  const std::vector<File> text = textDir.empty() ? std::vector<File>{} : ReadFolder(textDir);
  if (corpus.empty() || repeats.empty()) {
    std::fprintf(stderr, "bench-streams: no corpus files\n");
    return 1;
  }
  std::vector<Job> jobs;
  using fi::bench::ImplodeShape;
  using fi::bench::Parse;
  using fi::bench::Trees;
  struct Variant {
    const char* name;
    bool bigWindow;
    bool literalTree;
  };
  const Variant variants[] = {
      {"4k", false, false}, {"8k", true, false}, {"4k-lit", false, true}, {"8k-lit", true, true}};
  struct Shape {
    const char* name;
    Parse parse;
    int chain;
    Trees trees;
    bool repeats;
  };
  // greedy: a shallow search taken at once, trees by Shannon-Fano splits:
  // many literals and short copies, literal codes up to 16 bits. long: level
  // and save files searched deep and lazily, few literals and long copies.
  // flat and deep: the smallest trees a description allows and the deepest.
  const Shape shapes[] = {{"greedy", Parse::kGreedy, 2, Trees::kShannonFano, false},
                          {"long", Parse::kLazy, 128, Trees::kHuffman, true},
                          {"flat", Parse::kLazy, 16, Trees::kFlat, false},
                          {"deep", Parse::kLazy, 16, Trees::kDeep, false}};
  for (const Shape& s : shapes) {
    for (const Variant& v : variants) {
      const ImplodeShape shape{v.bigWindow, v.literalTree, s.parse, s.chain, s.trees};
      const std::vector<File>& files = s.repeats ? repeats : corpus;
      const auto flags = static_cast<std::uint16_t>((v.bigWindow ? 2 : 0) | (v.literalTree ? 4 : 0));
      jobs.push_back(
          {std::string("implode-") + v.name + "-" + s.name, s.repeats ? "repeats" : "corpus",
           Coding(files, 6, flags, [shape](const Bytes& data) { return fi::bench::Implode(data, shape); })});
    }
  }
  // Text files of 2 to 20 KB, thousands of them (bench-corpus --text), as
  // the format's first encoders made them: Shannon-Fano trees from the
  // sorted counts, limited to 16 bits, after a greedy parse or a lazy one
  // that sends copies of 2 bytes as literals; shrunk with partial clears;
  // reduced with sparse and full follower sets.
  if (!text.empty()) {
    struct TextShape {
      const char* name;
      Parse parse;
      int chain;
      unsigned shortestCopy;
    };
    for (const TextShape& s :
         {TextShape{"greedy", Parse::kGreedy, 2, 0}, TextShape{"lazy3", Parse::kLazy, 16, 3}}) {
      for (const Variant& v : variants) {
        const ImplodeShape shape{v.bigWindow, v.literalTree,       s.parse,
                                 s.chain,     Trees::kShannonFano, s.shortestCopy};
        const auto flags = static_cast<std::uint16_t>((v.bigWindow ? 2 : 0) | (v.literalTree ? 4 : 0));
        jobs.push_back(
            {std::string("text-implode-") + v.name + "-" + s.name, "text",
             Coding(text, 6, flags, [shape](const Bytes& data) { return fi::bench::Implode(data, shape); })});
      }
    }
    jobs.push_back({"text-shrink", "text", Coding(text, 1, 0, [](const Bytes& data) {
                      return fi::bench::Shrink(data, fi::bench::ClearPolicy::kAtTwelveBits);
                    })});
    AddReductions(jobs, "text-", "text", text);
  }
  for (const auto& [name, policy] : {std::pair{"shrink-early", fi::bench::ClearPolicy::kAtTwelveBits},
                                     std::pair{"shrink-late", fi::bench::ClearPolicy::kOnWorseRatio}}) {
    jobs.push_back({name, "corpus", Coding(corpus, 1, 0, [policy = policy](const Bytes& data) {
                      return fi::bench::Shrink(data, policy);
                    })});
  }
  AddReductions(jobs, "", "corpus", corpus);
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::vector<std::thread> workers;
  const unsigned n =
      std::max(1u, std::min(std::thread::hardware_concurrency(), static_cast<unsigned>(jobs.size())));
  for (unsigned w = 0; w < n; ++w) {
    workers.emplace_back([&] {
      for (std::size_t j = next++; j < jobs.size(); j = next++) {
        if (!fi::bench::WriteZip(out / (jobs[j].archive + ".zip"), jobs[j].make())) failed = true;
      }
    });
  }
  for (auto& w : workers) w.join();
  if (failed) {
    std::fprintf(stderr, "bench-streams: cannot write into %s\n", out.c_str());
    return 1;
  }
  for (const Job& j : jobs) std::printf("%s.zip %s\n", j.archive.c_str(), j.source.c_str());

  // The reference archives: every member of one method (and implode
  // variant) that decodes, over and over, about 20,000 members an archive.
  if (fixtures.empty() || !fs::exists(fixtures)) return 0;
  std::map<std::string, std::vector<std::pair<Member, Bytes>>> groups;
  for (const char* file : {"multizip.zip", "legacy-implode.zip"}) {
    for (Member& m : fi::bench::ReadZip(fixtures / file)) {
      Bytes data;
      if (!DecodeFixture(m, data)) continue;
      static const char* const kMethods[] = {"store", "shrink", "reduce1", "reduce2", "reduce3", "reduce4"};
      std::string group = m.method < 6 ? kMethods[m.method] : "implode-";
      if (m.method == 6) group += std::string((m.flags & 2) ? "8k" : "4k") + ((m.flags & 4) ? "-lit" : "");
      groups["fixtures-" + group].emplace_back(std::move(m), std::move(data));
    }
  }
  for (const auto& [name, group] : groups) {
    std::vector<Member> members;
    Bytes data;
    const std::size_t copies = 20'000 / group.size();
    for (std::size_t c = 0; c < copies; ++c) {
      for (const auto& [m, bytes] : group) {
        Member copy = m;
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "%05zu_", members.size());
        copy.name = prefix + m.name;
        members.push_back(std::move(copy));
        data.insert(data.end(), bytes.begin(), bytes.end());
      }
    }
    const fs::path dataPath = out / (name + ".data");
    std::ofstream d(dataPath, std::ios::binary | std::ios::trunc);
    d.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!d || !fi::bench::WriteZip(out / (name + ".zip"), members)) {
      std::fprintf(stderr, "bench-streams: cannot write %s\n", name.c_str());
      return 1;
    }
    std::printf("%s.zip %s\n", name.c_str(), dataPath.c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view command = argc > 1 ? argv[1] : "";
  if (command == "write" && (argc == 5 || argc == 6 || argc == 7)) {
    return Write(argv[2], argv[3], argv[4], argc >= 6 ? argv[5] : "", argc == 7 ? argv[6] : "");
  }
  if (command == "mix" && argc >= 3) {
    for (int i = 2; i < argc; ++i) {
      const std::vector<Member> members = fi::bench::ReadZip(argv[i]);
      std::uint64_t packed = 0;
      std::uint64_t unpacked = 0;
      for (const Member& m : members) {
        packed += m.data.size();
        unpacked += m.size;
      }
      std::printf("%s\t%llu\t%zu\t%llu\t%s\n", fs::path(argv[i]).filename().c_str(),
                  static_cast<unsigned long long>(packed), members.size(),
                  static_cast<unsigned long long>(unpacked), fi::bench::DescribeMix(members).c_str());
    }
    return 0;
  }
  std::fprintf(stderr,
               "usage: bench-streams write OUT CORPUS REPEATS [TEXT [FIXTURES]]\n"
               "       bench-streams mix ARCHIVE...\n");
  return 64;
}
