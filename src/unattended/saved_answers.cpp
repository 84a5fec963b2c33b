/*
 * Checks whether a file can take the answers, and later writes them. Both functions resolve the
 * name the same way first, so the check and the write concern the same file. The write goes to a
 * new temporary file in the same folder, which is renamed over the target only after each step
 * before it has succeeded; a failure removes the temporary file and returns its reason.
 */
#include "unattended/saved_answers.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace fi::unattended {

namespace {

namespace fs = std::filesystem;

// The file a name stands for: a symbolic link is written through, as a
// shell's redirection would.
fs::path Resolved(const std::string& path) {
  std::error_code ec;
  fs::path resolved = fs::weakly_canonical(fs::absolute(path, ec), ec);
  return ec ? fs::path(path) : resolved;
}

// Reads errno as it stands, so it has to be called before another system call can change it.
std::string Errno() { return std::strerror(errno); }

}  // namespace

std::optional<std::string> SaveAnswersProblem(const std::string& path) {
  const fs::path file = Resolved(path);
  struct stat st {};
  // A missing file is no problem, since it will be made; any other failure of stat is returned as
  // the reason.
  if (::stat(file.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return "is a directory";
    if (!S_ISREG(st.st_mode)) return "is no regular file";
  } else if (errno != ENOENT) {
    return Errno();
  }
  const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  // Making the temporary file and renaming it need write and search permission on the folder, not
  // on the file.
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return "its folder " + folder.string() + ": " + Errno();
  return std::nullopt;
}

std::string SaveAnswers(const std::string& path, const std::string& text) {
  const fs::path file = Resolved(path);
  const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  // Made as any new file is (the umask applies); one that is replaced keeps
  // its permissions.
  std::string temporary;
  int fd = -1;
  // O_EXCL refuses a name that exists, so a leftover is not overwritten: the next number is tried,
  // up to 100 names. An error other than EEXIST ends the attempts at once.
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temporary = (folder / ("." + file.filename().string() + "." + std::to_string(::getpid()) + "." +
                           std::to_string(attempt)))
                    .string();
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0 && errno != EEXIST) return Errno();
  }
  if (fd < 0) return Errno();
  struct stat st {};
  const bool replacing = ::stat(file.c_str(), &st) == 0;
  std::string why;
  std::string_view rest = text;
  // write may take only a part, so the rest is offered again; an interrupted call is repeated.
  while (why.empty() && !rest.empty()) {
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      why = n < 0 ? Errno() : "nothing could be written";
    } else {
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  // The rename puts the new file's mode in place of the old one. A target with mode 0600 would
  // otherwise come out with 0666 less the umask.
  if (why.empty() && replacing && ::fchmod(fd, st.st_mode & 07777) != 0) why = Errno();
  // The file is closed even after a failure, but the first reason is the one kept.
  if (::close(fd) != 0 && why.empty()) why = Errno();
  if (why.empty() && ::rename(temporary.c_str(), file.c_str()) != 0) why = Errno();
  if (!why.empty()) ::unlink(temporary.c_str());
  return why;
}

}  // namespace fi::unattended
