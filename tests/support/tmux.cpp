#include "support/tmux.hpp"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace fi::e2e {

namespace {

std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("popen failed");
  std::array<char, 4096> buf{};
  std::size_t n = 0;
  while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
  pclose(pipe);
  return out;
}

// Each session has a server of its own; a name is never used twice, so a new
// session cannot reach a server that is still shutting down.
std::string NewSocketName() {
  static int counter = 0;
  return "fi-e2e-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

}  // namespace

std::string ShellQuote(const std::string& word) {
  std::string q = "'";
  for (char c : word) {
    if (c == '\'') {
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}

bool TmuxSession::Available() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

TmuxSession::TmuxSession(const std::filesystem::path& cwd, const std::string& command, int columns, int rows)
    : socket_(NewSocketName()) {
  // The pane's shell records the exit status where WaitExit finds it.
  const std::string wrapped = command + "; echo \"[exit $?]\"; sleep 600";
  Tmux("-f /dev/null new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " -c " +
       ShellQuote(cwd.string()) + " -e TERM=xterm-256color " +
       ShellQuote("exec sh -c " + ShellQuote(wrapped)));
  Tmux("set-option -g status off");
  Tmux("resize-window -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

TmuxSession::~TmuxSession() { Tmux("kill-server"); }

std::string TmuxSession::Tmux(const std::string& args) {
  return Shell("tmux -L " + socket_ + " " + args + " 2>/dev/null");
}

void TmuxSession::Send(const std::string& keys, bool literal) {
  Tmux(std::string("send-keys ") + (literal ? "-l " : "") + ShellQuote(keys));
}

std::string TmuxSession::Capture() { return Tmux("capture-pane -p"); }
std::string TmuxSession::CaptureWithEscapes() { return Tmux("capture-pane -p -e"); }

bool TmuxSession::WaitFor(const std::string& text, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (Capture().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

int TmuxSession::WaitExit(std::chrono::milliseconds timeout) {
  if (!WaitFor("[exit ", timeout)) return -1;
  const std::string pane = Capture();
  const auto at = pane.rfind("[exit ");
  return std::stoi(pane.substr(at + 6));
}

}  // namespace fi::e2e
