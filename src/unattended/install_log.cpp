/*
 * Holds each deed and note back until the next panel line, or Finish, shows where it belongs, and
 * then writes it before or after that line.
 */
#include "unattended/install_log.hpp"

#include "dos/cp437.hpp"
#include "dos/upper_case.hpp"

namespace fi::unattended {

void InstallLog::Put(const std::string& text) {
  out_ << text << '\n';
  // Flushed with each line, so the log on disk keeps up with the run even if that ends abruptly.
  out_.flush();
}

void InstallLog::Line(std::string_view line) {
  const std::string upper = dos::UpperDos(line);
  std::vector<Pending> after;
  for (auto& deed : pending_) {
    // An empty name must be ruled out first, since find succeeds for it in every line; notes and
    // deeds on a drive's root have none.
    const bool named = !deed.name.empty() && upper.find(deed.name) != std::string::npos;
    if (!named && !deed.during) {
      Put(deed.text);
    } else {
      after.push_back(std::move(deed));
    }
  }
  pending_.clear();
  Put(cp437::ToUtf8(line));
  for (const auto& deed : after) Put(deed.text);
}

void InstallLog::Deed(std::string_view what, const host::DosPlace& place, std::uint64_t size) {
  Pending deed;
  deed.text = "    " + std::string(what) + " " + place.hostPath.string();
  if (what == "written") deed.text += ", " + std::to_string(size) + (size == 1 ? " byte" : " bytes");
  if (!place.components.empty()) deed.name = dos::UpperDos(place.components.back());
  deed.during = inLine_ && inLine_();
  pending_.push_back(std::move(deed));
}

void InstallLog::Note(std::string_view text) {
  Pending note;
  note.text = "    " + std::string(text);
  pending_.push_back(std::move(note));
}

void InstallLog::Finish() {
  for (const auto& deed : pending_) Put(deed.text);
  pending_.clear();
}

}  // namespace fi::unattended
