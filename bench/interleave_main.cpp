// bench-interleave RUNS COMMAND... [::: COMMAND...]...
//
// Times rival commands on a shared, noisy machine: one run of each in turn,
// RUNS rounds (each round starting one command further on, so that none
// always runs right after the same other), after one warm-up run of each
// that also tells whether the command manages at all. Prints a line per
// command: the median wall time and the median processor time (user and
// system) in microseconds, the largest peak resident memory in KB and the
// warm-up's exit status. A command that failed its warm-up is not timed
// (its times print as -1). Output of the commands goes to /dev/null.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

struct Sample {
  long long wallUs = -1;
  long long cpuUs = -1;
  long maxRssKb = 0;
  int status = -1;
};

Sample RunOnce(const std::vector<char*>& argv) {
  Sample s;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) return s;
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return s;
  const auto end = std::chrono::steady_clock::now();
  s.wallUs = std::chrono::duration_cast<std::chrono::microseconds>(end - start).count();
  const auto us = [](const timeval& t) { return static_cast<long long>(t.tv_sec) * 1'000'000 + t.tv_usec; };
  s.cpuUs = us(usage.ru_utime) + us(usage.ru_stime);
  s.maxRssKb = usage.ru_maxrss;
  s.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return s;
}

long long Median(std::vector<long long> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench-interleave RUNS COMMAND... [::: COMMAND...]...\n");
    return 64;
  }
  const int runs = std::atoi(argv[1]);
  if (runs < 1) return 64;
  std::vector<std::vector<char*>> commands(1);
  for (int i = 2; i < argc; ++i) {
    if (std::string_view(argv[i]) == ":::") {
      commands.emplace_back();
    } else {
      commands.back().push_back(argv[i]);
    }
  }
  for (auto& c : commands) {
    if (c.empty()) return 64;
    c.push_back(nullptr);
  }
  const std::size_t n = commands.size();
  std::vector<int> status(n);
  std::vector<long> rss(n, 0);
  std::vector<std::vector<long long>> wall(n);
  std::vector<std::vector<long long>> cpu(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Sample s = RunOnce(commands[i]);
    status[i] = s.status;
    rss[i] = s.maxRssKb;
  }
  for (int r = 0; r < runs; ++r) {
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t i = (k + static_cast<std::size_t>(r)) % n;
      if (status[i] != 0) continue;
      const Sample s = RunOnce(commands[i]);
      wall[i].push_back(s.wallUs);
      cpu[i].push_back(s.cpuUs);
      rss[i] = std::max(rss[i], s.maxRssKb);
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    std::printf("%lld %lld %ld %d\n", Median(wall[i]), Median(cpu[i]), rss[i], status[i]);
  }
  return 0;
}
