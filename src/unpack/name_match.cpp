#include "unpack/name_match.hpp"

#include "dos/paths.hpp"
#include "dos/upper_case.hpp"

namespace fi::unpack {

namespace {

std::string_view FileName(std::string_view path) {
  const std::size_t cut = path.find_last_of("\\:");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// The name or extension with any "*" skipped from `from` on is used up.
bool OnlyStarsFrom(std::string_view s, std::size_t from) {
  while (from < s.size() && s[from] == '*') ++from;
  return from >= s.size();
}

}  // namespace

std::string DirectoryPart(std::string_view path) {
  const std::size_t cut = path.find_last_of("\\:");
  if (cut == std::string_view::npos) return {};
  return std::string(path.substr(0, std::min<std::size_t>(cut + 1, 67)));
}

std::string NamePart(std::string_view path) {
  const std::string_view file = FileName(path);
  return std::string(file.substr(0, std::min<std::size_t>(file.find('.'), 8)));
}

std::string ExtensionPart(std::string_view path) {
  const std::string_view file = FileName(path);
  const std::size_t dot = file.find('.');
  if (dot == std::string_view::npos) return {};
  // Cut to four characters with the dot, then the dot goes.
  return std::string(file.substr(dot, 4).substr(1));
}

bool WildcardMatch(std::string_view a, std::string_view b) {
  // An empty side matches only a side that starts with a star.
  bool ok = true;
  if (a.empty() != b.empty()) ok = (a.empty() ? b : a).front() == '*';
  std::size_t i = 0;
  std::size_t j = 0;
  while (ok) {
    if (i >= a.size() || j >= b.size()) break;
    // A "?" takes any character, a star on the other side included, so it is
    // tested before the stars; equal characters then step the same way.
    if (a[i] == '?' || b[j] == '?') {  // NOLINT(bugprone-branch-clone)
      ++i;
      ++j;
    } else if (a[i] == '*') {
      ++i;
      if (i >= a.size()) {
        j = b.size();
        continue;
      }
      bool found = false;
      for (std::size_t k = j; k < b.size() && !found; ++k) found = WildcardMatch(a.substr(i), b.substr(k));
      if (found) {
        i = a.size();
        j = b.size();
      } else {
        ok = false;
      }
    } else if (b[j] == '*') {
      ++j;
      if (j >= b.size()) {
        i = a.size();
        continue;
      }
      bool found = false;
      for (std::size_t k = i; k < a.size() && !found; ++k) found = WildcardMatch(a.substr(k), b.substr(j));
      if (found) {
        i = a.size();
        j = b.size();
      } else {
        ok = false;
      }
    } else if (dos::UpCase(a[i]) == dos::UpCase(b[j])) {
      ++i;
      ++j;
    } else {
      ok = false;
    }
  }
  if (i >= a.size() && !OnlyStarsFrom(b, j)) ok = false;
  if (j >= b.size() && !OnlyStarsFrom(a, i)) ok = false;
  return ok;
}

std::string FullPathForm(std::string_view path, char drive, std::string_view currentDir) {
  // The name test takes whatever stands before a ":" in the second place
  // for the drive, a letter or not, and reads the rest after it; put behind
  // a drive of its own, a ":" early in the rest stays part of a name.
  if (path.size() >= 2 && path[1] == ':') {
    drive = path[0];
    path.remove_prefix(2);
  }
  dos::Path given = dos::Path::ParseBackslashes("A:" + std::string(path));
  given.drive.reset();
  // Another drive's current directory is not known here; DOS would ask for
  // it, and the extractor only ever passes names on the current drive. The
  // current directory is from the root, whether or not it says so.
  const dos::Path current = dos::Path::ParseBackslashes("\\" + std::string(currentDir)).Folded({});
  dos::Path full = given.Folded(current.components);
  // Nothing after the drive (or nothing at all) names the directory itself.
  if (!given.absolute && given.components.empty()) full.trailingSeparator = true;
  return dos::UpCase(std::string(1, drive) + ":" + full.Text());
}

bool NameMatchesPattern(std::string_view pattern, std::string_view name, char drive,
                        std::string_view currentDir) {
  const std::string p = FullPathForm(pattern, drive, currentDir);
  const std::string n = FullPathForm(name, drive, currentDir);
  if (!WildcardMatch(NamePart(p), NamePart(n))) return false;
  if (!WildcardMatch(ExtensionPart(p), ExtensionPart(n))) return false;
  return DirectoryPart(p) == DirectoryPart(n);
}

}  // namespace fi::unpack
