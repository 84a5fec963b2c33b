#pragma once
// How DOS names meet the file names of a host folder. Both programs write and
// find files by these rules alone (the installer's folder disks, floppy-pak
// extract), so a name lands on the host the same way whichever writes it.
//
// DOS name to host name: the name DOS would store (cut to 8.3 as DOS cuts
// it, the case as spelled), its code page 437 bytes spelled in UTF-8, so
// "\x8eRGER.TXT" becomes the host's "ÄRGER.TXT". A name DOS refuses (a blank,
// a wildcard, a second dot) has no host name, and neither has a device name
// (CON, NUL.TXT): DOS opened the device for those, never a file.
//
// Host name to DOS name: the reverse, upper-cased as DOS sees every name. A
// host name that is no such spelling (a long name, one outside the code
// page, one beginning with "." - the host's hidden files - or a device name)
// is not there for DOS.
//
// Twins: host names that DOS sees as one name ("gone.txt" and "Gone.Txt").
// DOS means the first of them in byte order, and once that one is gone, the
// next; every service that looks a name up goes by HostDirectory for that.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "dos/upper_case.hpp"

namespace fi::dos {

// Code page 437 bytes as host text: bytes below 80h as they are, the others
// as the UTF-8 of their glyphs.
std::string HostSpelling(std::string_view cp437);

std::optional<std::string> HostNameOfDosName(std::string_view dosName);
std::optional<std::string> DosNameOfHostName(std::string_view hostName);

// The entries of one host directory under the names DOS sees. Info is what
// the caller keeps per host entry (whether it is a directory, say).
template <class Info>
class HostDirectory {
 public:
  // The host entry a DOS name means.
  struct Meant {
    const std::string& hostName;
    const Info& info;
  };

  // False, and nothing kept, when the host name is no DOS name.
  bool Add(const std::string& hostName, Info info) {
    auto dosName = DosNameOfHostName(hostName);
    if (!dosName) return false;
    names_[*dosName].insert_or_assign(hostName, std::move(info));
    return true;
  }

  void Remove(const std::string& hostName) {
    const auto dosName = DosNameOfHostName(hostName);
    if (!dosName) return;
    const auto found = names_.find(*dosName);
    if (found == names_.end()) return;
    found->second.erase(hostName);
    if (found->second.empty()) names_.erase(found);
  }

  // dosName in any case.
  [[nodiscard]] std::optional<Meant> Find(std::string_view dosName) const {
    const auto found = names_.find(UpperDos(dosName));
    if (found == names_.end()) return std::nullopt;
    const auto& first = *found->second.begin();
    return Meant{first.first, first.second};
  }

  // visit(dosName, meant) for every DOS name, in the order of the DOS names.
  template <class Visit>
  void ForEach(Visit&& visit) const {
    for (const auto& [dosName, twins] : names_) {
      const auto& first = *twins.begin();
      visit(dosName, Meant{first.first, first.second});
    }
  }

  [[nodiscard]] std::size_t size() const { return names_.size(); }

 private:
  // DOS name -> its twins by host name; std::map keeps them in byte order,
  // so the first is the one DOS means.
  std::map<std::string, std::map<std::string, Info>> names_;
};

}  // namespace fi::dos
