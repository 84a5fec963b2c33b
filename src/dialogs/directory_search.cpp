#include "dialogs/directory_search.hpp"

#include "dialogs/path_text.hpp"
#include "host/dos.hpp"
#include "ui/screen.hpp"

namespace fi::dialogs {

namespace {

constexpr char kParentName[] = "VALDORIN";
// Directories and normal files; hidden and system entries stay out, so
// hidden directories are neither listed nor searched.
constexpr std::uint8_t kSearchAttributes = host::kAttrDirectory;

template <class Add>
void ListDirectories(host::Dos& dos, const std::string& pattern, Add add) {
  host::FindData data;
  for (std::uint16_t error = dos.FindFirst(pattern, kSearchAttributes, data); error == host::kOk;
       error = dos.FindNext(data)) {
    if ((data.attribute & host::kAttrDirectory) != 0) add(data.name);
  }
}

}  // namespace

std::int32_t DirectoryTable::FindParentIndex() const {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].name == kParentName) return static_cast<std::int32_t>(i);
  }
  return -1;
}

std::string DirectoryTable::FullPath(std::int32_t index) const {
  std::string path;
  for (std::int32_t i = index; i != -1; i = entries[static_cast<std::size_t>(i)].parent) {
    path.insert(0, "\\" + entries[static_cast<std::size_t>(i)].name);
  }
  return path;
}

void ScanSubdirectories(host::Dos& dos, ui::Screen& screen, DirectoryTable& table, const std::string& q,
                        std::int32_t k) {
  const std::size_t f = table.entries.size();
  // q ends in "*.*"; the entry's name and "\*.*" take its place.
  const std::string p = q.substr(0, q.size() - 3) + table.entries[static_cast<std::size_t>(k)].name + "\\*.*";
  // Each level adds at least two characters, so this also bounds the depth
  // of the recursion, whatever loops the host's folders may hold.
  if (p.size() > kPatternMax) return;

  // The directory path with its trailing "\": without the drive and colon
  // in front and the "*.*" behind.
  screen.WriteAt(2, 2, SearchProgressLine(std::string_view(p).substr(2, p.size() - 5)));

  ListDirectories(dos, p, [&](const std::string& name) {
    if (!name.empty() && name.front() != '.') table.entries.push_back({k, name});
  });
  const std::size_t last = table.entries.size();
  for (std::size_t j = f; j < last; ++j)
    ScanSubdirectories(dos, screen, table, p, static_cast<std::int32_t>(j));
}

std::string FindParentDirectory(host::Dos& dos, ui::Screen& screen, char drive) {
  DirectoryTable table;
  screen.OpenPanel(15, 9, 64, 13, ui::kGreen, "Durchsuche Verzeichnisse");
  const std::string pattern = std::string(1, drive) + ":\\*.*";
  screen.WriteAt(2, 2, "\\");
  // The root has no "." and ".." entries to leave out.
  ListDirectories(dos, pattern, [&](const std::string& name) { table.entries.push_back({-1, name}); });
  const std::size_t roots = table.entries.size();
  for (std::size_t i = 0; i < roots; ++i)
    ScanSubdirectories(dos, screen, table, pattern, static_cast<std::int32_t>(i));

  const std::int32_t found = table.FindParentIndex();
  std::string result = found < 0 ? std::string("\\") + kParentName : table.FullPath(found);
  screen.ClosePanel();
  return result;
}

}  // namespace fi::dialogs
