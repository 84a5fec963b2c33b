#pragma once
// --log FILE: every step of the installation as it runs, for people who
// need to see what a distribution did: each line the progress panel shows
// (German, in UTF-8), and under it what the host made of it, with the host
// path ("    written /home/anna/.../NEBEL.EXE, 1234 bytes").
//
// The panel's lines and the host's deeds come from two places (the console
// and HostDos) in the order they happen, which is not always the order of
// the panel: a directory is made before its "Erzeuge Verzeichnis" line, a
// file copied after its "Kopiere:" line, a member unpacked while its
// "Entpacke:" line is being written. So a deed waits for the line that
// names it, or that was being written when it was done; one done before a
// line that does not name it belongs to the line before, and goes first.
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "host/dos_events.hpp"

namespace fi::unattended {

class InstallLog {
 public:
  // inLine: whether the panel's current line holds text that has not ended.
  InstallLog(std::ostream& out, std::function<bool()> inLine) : out_(out), inLine_(std::move(inLine)) {}
  ~InstallLog() { Finish(); }
  InstallLog(const InstallLog&) = delete;
  InstallLog& operator=(const InstallLog&) = delete;

  // A line of the panel as it ends, code page 437.
  void Line(std::string_view line);
  // "made", "written" (with the size), "deleted".
  void Deed(std::string_view what, const host::DosPlace& place, std::uint64_t size);
  // What the host says of the step just shown, in English ("SETUP.EXE was
  // ended after 600 s, ...").
  void Note(std::string_view text);
  // Whatever still waits, at the end of the run.
  void Finish();

 private:
  struct Pending {
    std::string text;  // UTF-8, the whole log line
    std::string name;  // the DOS name it concerns, upper case
    bool during = false;
  };
  void Put(const std::string& text);

  std::ostream& out_;
  std::function<bool()> inLine_;
  std::vector<Pending> pending_;
};

}  // namespace fi::unattended
