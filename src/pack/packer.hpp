#pragma once
// Packs the members of one archive on several threads: every coding a
// member's method stands for is one job, jobs of later members run while
// earlier ones finish, and the members are written in the order given. A
// job reads its member through its own input, so no member is ever held
// whole in memory.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pack/encode.hpp"
#include "pack/pak_writer.hpp"
#include "pack/streams.hpp"

namespace fi::pack {

struct MemberSource {
  std::string name;  // the DOS name in the archive
  DosStamp stamp;
  std::uint64_t size = 0;
  // A new reader of the member's bytes from the first one; may throw PackError.
  std::function<std::unique_ptr<Input>()> open;
};

class PackListener {
 public:
  virtual ~PackListener() = default;
  // From time to time while member `index` (0-based) is being packed;
  // fraction from 0 to 1.
  virtual void Progress(std::size_t index, double fraction) = 0;
  virtual void Written(std::size_t index, const MemberRecord& record) = 0;
};

struct PackOptions {
  Method method = Method::kBest;
  unsigned threads = 1;
};

// Member i of `count`, made when the threads reach it and dropped once it is
// written: an archive of 65,535 members holds a few at a time. Called from
// the packing threads, one call at a time.
using MemberAt = std::function<MemberSource(std::size_t index)>;

// Throws PackError; the archive is then incomplete and must be discarded.
void PackMembers(std::size_t count, const MemberAt& member, const PackOptions& options, PakWriter& writer,
                 PackListener& listener);
void PackMembers(const std::vector<MemberSource>& members, const PackOptions& options, PakWriter& writer,
                 PackListener& listener);

}  // namespace fi::pack
