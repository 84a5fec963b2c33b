#pragma once
// What an archive's streams hold, so that a timing row says what was
// decoded: literals against copies, code lengths, clears, follower sets.
#include <string>
#include <vector>

#include "zip_archive.hpp"

namespace fi::bench {

// One line about all members of an archive (they share a method).
std::string DescribeMix(const std::vector<Member>& members);

}  // namespace fi::bench
