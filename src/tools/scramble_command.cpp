// floppy-pak scramble and unscramble: the same XOR by file offset, from ZIP
// to PAK and back.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <vector>

#include "tools/archive_probe.hpp"
#include "tools/commands.hpp"
#include "tools/replacing_file.hpp"
#include "unpack/streams.hpp"

namespace fi::tools {

namespace {

bool IsArchive(ArchiveStart start) {
  return start == ArchiveStart::kArchive || start == ArchiveStart::kNoMembers;
}

int Rescramble(const PakOptions& o, PakIo io, bool toPak) {
  const std::string& in = o.operands[0];
  const std::string& out = o.operands[1];
  auto fail = [&](const std::string& file, const std::string& why) {
    io.err << "floppy-pak: " << file << ": " << why << "\n";
    return kPakFailed;
  };
  // The input must be what the command turns round, so operands in the wrong
  // order are refused before anything is written.
  const ArchiveStart asZip = ProbeArchive(in, unpack::kPlainKey);
  const ArchiveStart asPak = ProbeArchive(in, o.key);
  if (asZip == ArchiveStart::kMissing) return fail(in, std::strerror(ENOENT));
  if (asZip == ArchiveStart::kNotRegular) return fail(in, "not a regular file");
  if (toPak && !IsArchive(asZip)) {
    return fail(in, IsArchive(asPak) ? "already scrambled with this key (unscramble makes a ZIP of it)"
                                     : "not a ZIP archive: nothing written");
  }
  if (!toPak && !IsArchive(asPak)) {
    return fail(in, IsArchive(asZip) ? "already an unscrambled ZIP (scramble makes a PAK of it)"
                                     : WhyUnreadable(asPak, o.key) + ": nothing written");
  }
  if (!MayReplaceWithArchive(out, o.key)) {
    return fail(out, "exists and is not an archive: not overwritten (the order is IN OUT)");
  }

  std::unique_ptr<std::FILE, int (*)(std::FILE*)> input(std::fopen(in.c_str(), "rb"), &std::fclose);
  if (!input) return fail(in, std::strerror(errno));
  // Written beside OUT and renamed onto it at the end: IN may be OUT.
  ReplacingFile file(out);
  if (!file.ok()) return fail(out, "cannot be created: " + file.error());
  std::vector<std::uint8_t> block(unpack::kIoBufferSize);
  std::uint64_t offset = 0;
  for (;;) {
    const std::size_t n = std::fread(block.data(), 1, block.size(), input.get());
    if (n == 0) {
      if (std::ferror(input.get()) != 0) return fail(in, std::strerror(errno));
      break;
    }
    unpack::ScrambleBytes(std::span(block.data(), n), offset, o.key);
    if (std::fwrite(block.data(), 1, n, file.file()) != n) return fail(out, std::strerror(errno));
    offset += n;
  }
  if (!file.Commit()) return fail(out, file.error());
  return kPakOk;
}

}  // namespace

int ScrambleCommand(const PakOptions& o, PakIo io) { return Rescramble(o, io, true); }
int UnscrambleCommand(const PakOptions& o, PakIo io) { return Rescramble(o, io, false); }

}  // namespace fi::tools
