#pragma once
// The DISK: section walked as the installer walks it, once for each choice
// in the menus that can make a difference: which lines it looks at and
// carries out, where its jumps lead, the folders it makes and enters, the
// disk in the source drive at each line, and what the C, P and E lines find
// on the disks.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "check/archive_checks.hpp"
#include "check/checked_script.hpp"
#include "check/choices.hpp"
#include "check/disk_files.hpp"
#include "check/findings.hpp"
#include "check/walk_state.hpp"
#include "script/disk_line.hpp"

namespace fi::check {

class DiskWalker {
 public:
  DiskWalker(const CheckedScript& checked, FindingList& findings, const Choices& choices, DiskFiles& disks,
             Archives& archives)
      : checked_(checked), findings_(findings), choices_(choices), disks_(disks), archives_(archives) {}

  void Check();

 private:
  // The lines of the DISK: section that the installer looks at, and those it
  // carries out (or whose jump it takes), for any of the choices the menus
  // offer.
  struct DiskWalk {
    std::vector<bool> reached;
    std::vector<bool> carried;
    std::map<std::size_t, std::string> endless;  // G line: the choices that make it repeat
    std::set<std::size_t> pastTerminator;        // G lines
  };

  // The bytes of files a walk writes, more than DFREE: asks for with its
  // choices.
  struct Shortfall {
    std::string choices;
    std::int64_t written = 0;
    std::int64_t required = 0;
  };

  [[nodiscard]] std::string DiskText(std::size_t disk) const;
  // The disk the line takes its file from, when the walk knows it.
  std::optional<std::size_t> FollowDisk(std::size_t k, std::size_t column, const script::DiskLine& line,
                                        const std::string& name, std::uint8_t attributes, WalkState& state);
  void Misserved(std::size_t k, std::size_t column, const script::DiskLine& line, const std::string& name,
                 std::uint8_t attributes, std::size_t in, std::size_t asked, bool askedHolds);
  void Follow(std::size_t k, const script::DiskLine& line, WalkState& state);
  // Each walk goes over the choices of `conditions` (the DISK: lines') and
  // of `spaceConditions` (DFREE:'s, empty when not weighed).
  void WalkExactly(DiskWalk& walk, std::size_t label, std::optional<std::size_t> terminator,
                   const std::vector<std::string_view>& conditions,
                   const std::vector<std::string_view>& spaceConditions);
  void Weigh(const script::Selection& selection, const WalkState& state,
             const std::vector<std::string_view>& conditions);
  void WalkBothWays(DiskWalk& walk, std::size_t label, std::optional<std::size_t> terminator);
  void CheckJump(std::size_t k, std::size_t label, std::size_t bodyLines, const script::DiskLine& line,
                 const DiskWalk& walk);

  const CheckedScript& checked_;
  FindingList& findings_;
  const Choices& choices_;
  DiskFiles& disks_;
  Archives& archives_;
  std::optional<Shortfall> shortest_;
};

}  // namespace fi::check
