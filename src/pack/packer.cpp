#include "pack/packer.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <stop_token>
#include <thread>

namespace fi::pack {

namespace {

// Ends a job early: its coding can no longer be the smallest, or the archive
// has been given up.
struct Abandoned : std::exception {};

struct Job {
  Method single = Method::kStore;
  std::uint64_t total = 0;  // bytes to read over all passes
  std::atomic<std::uint64_t> read{0};
  bool done = false;
  bool complete = false;
  std::uint64_t packedSize = 0;
  std::uint32_t crc = 0;
  std::unique_ptr<SpillBuffer> data;  // empty for the store
  std::exception_ptr error;
};

struct MemberState {
  MemberSource source;
  std::vector<std::unique_ptr<Job>> jobs;
  // The size of the smallest coding complete so far: a job whose output
  // grows beyond it cannot win.
  std::atomic<std::uint64_t> smallest{std::numeric_limits<std::uint64_t>::max()};
  std::vector<std::size_t> order;  // the jobs in the order they start
  std::size_t dispatched = 0;
  std::size_t open = 0;
  int winner = -1;
};

class GuardedInput final : public Input {
 public:
  GuardedInput(Input& in, std::atomic<std::uint64_t>& read, std::stop_token stop)
      : in_(in), read_(read), stop_(std::move(stop)) {}
  void Rewind() override { in_.Rewind(); }
  std::size_t Read(std::span<std::uint8_t> into) override {
    if (stop_.stop_requested()) throw Abandoned{};
    const std::size_t n = in_.Read(into);
    read_.fetch_add(n, std::memory_order_relaxed);
    return n;
  }

 private:
  Input& in_;
  std::atomic<std::uint64_t>& read_;
  std::stop_token stop_;
};

class GuardedOutput final : public Output {
 public:
  GuardedOutput(Output& out, const std::atomic<std::uint64_t>& smallest, std::stop_token stop)
      : out_(out), smallest_(smallest), stop_(std::move(stop)) {}
  void Write(std::span<const std::uint8_t> bytes) override {
    written_ += bytes.size();
    Check(written_);
    out_.Write(bytes);
  }
  void Announce(std::uint64_t totalBytes) override { Check(totalBytes); }

 private:
  void Check(std::uint64_t size) const {
    if (stop_.stop_requested() || size > smallest_.load(std::memory_order_relaxed)) {
      throw Abandoned{};
    }
  }

  Output& out_;
  const std::atomic<std::uint64_t>& smallest_;
  std::stop_token stop_;
  std::uint64_t written_ = 0;
};

class Packer {
 public:
  Packer(std::size_t count, const MemberAt& member, const PackOptions& options)
      : count_(count),
        member_(member),
        method_(options.method),
        states_(count),
        lookahead_(std::max(1U, options.threads)) {
    const unsigned threads = std::max(1U, options.threads);
    try {
      for (unsigned t = 0; t < threads; ++t) workers_.emplace_back([this] { Work(stop_.get_token()); });
    } catch (...) {
      // The threads started are joined as the vector goes; they must be
      // told to end first.
      stop_.request_stop();
      throw;
    }
  }

  Packer(const Packer&) = delete;
  Packer& operator=(const Packer&) = delete;
  // Every job still running gives up at its next read or write; the workers
  // are joined as they go out of scope, before anything they use.
  ~Packer() { stop_.request_stop(); }

  // A member's jobs are made when it comes within reach of the threads, so
  // an archive of many members holds the jobs of a few at a time.
  void Prepare(std::size_t m) {
    auto state = std::make_unique<MemberState>();
    state->source = member_(m);
    const std::uint64_t size = state->source.size;
    const std::vector<Method> singles =
        size == 0 ? std::vector<Method>{Method::kStore} : CandidatesOf(method_);
    for (const Method single : singles) {
      auto job = std::make_unique<Job>();
      job->single = single;
      job->total = size * static_cast<std::uint64_t>(single == Method::kStore ? 1 : PassesOf(single));
      state->jobs.push_back(std::move(job));
    }
    state->open = state->jobs.size();
    // The store is always complete, so no other coding may grow beyond it.
    if (singles.size() > 1 && singles.front() == Method::kStore) state->smallest = size;
    // The codings that read twice take longest, so they start first.
    state->order.resize(singles.size());
    for (std::size_t c = 0; c < singles.size(); ++c) state->order[c] = c;
    std::stable_sort(state->order.begin(), state->order.end(), [&](std::size_t x, std::size_t y) {
      return state->jobs[x]->total > state->jobs[y]->total;
    });
    states_[m] = std::move(state);
  }

  void WriteAll(PakWriter& writer, PackListener& listener) {
    for (std::size_t m = 0; m < count_; ++m) {
      WaitFor(m, listener);
      Write(m, writer, listener);
      std::lock_guard lock(mu_);
      states_[m].reset();
      written_ = m + 1;
      cv_.notify_all();
    }
  }

 private:
  void Work(const std::stop_token& stop) {
    std::unique_lock lock(mu_);
    for (;;) {
      // A stop wakes the wait; it then returns false.
      if (!cv_.wait(lock, stop, [&] { return nextMember_ == count_ || nextMember_ < written_ + lookahead_; }))
        return;
      if (nextMember_ == count_) return;
      const std::size_t m = nextMember_;
      if (!states_[m]) {
        try {
          Prepare(m);
        } catch (...) {
          failure_ = std::current_exception();
          stop_.request_stop();
          return;
        }
        cv_.notify_all();
      }
      MemberState& state = *states_[m];
      const std::size_t c = state.order[state.dispatched++];
      if (state.dispatched == state.order.size()) ++nextMember_;
      lock.unlock();
      Run(m, *state.jobs[c], stop);
      lock.lock();
      Settle(state, c);
      cv_.notify_all();
    }
  }

  void Run(std::size_t m, Job& job, const std::stop_token& stop) {
    MemberState& state = *states_[m];
    try {
      const MemberSource& source = state.source;
      const std::unique_ptr<Input> file = source.open();
      GuardedInput guarded(*file, job.read, stop);
      CrcInput in(guarded);
      if (job.single == Method::kStore) {
        std::vector<std::uint8_t> block(64 * 1024);
        in.Rewind();
        while (in.Read(block) > 0) {
        }
        job.packedSize = in.PassBytes();
      } else {
        job.data = std::make_unique<SpillBuffer>();
        GuardedOutput out(*job.data, state.smallest, stop);
        EncodeWith(job.single, in, out);
        job.packedSize = job.data->Size();
      }
      if (in.PassBytes() != source.size) throw PackError(source.name + ": changed while being read");
      job.crc = in.PassCrc();
      job.complete = true;
      std::uint64_t seen = state.smallest.load();
      while (job.packedSize < seen && !state.smallest.compare_exchange_weak(seen, job.packedSize)) {
      }
    } catch (const Abandoned&) {
      job.data.reset();
    } catch (...) {
      job.data.reset();
      job.error = std::current_exception();
    }
  }

  // Under the lock: keeps the coded data of the best complete job only, so a
  // member waiting to be written holds one buffer.
  static void Settle(MemberState& state, std::size_t c) {
    Job& job = *state.jobs[c];
    job.done = true;
    --state.open;
    if (!job.complete) return;
    if (state.winner >= 0) {
      Job& best = *state.jobs[static_cast<std::size_t>(state.winner)];
      const bool better = job.packedSize < best.packedSize ||
                          (job.packedSize == best.packedSize && c < static_cast<std::size_t>(state.winner));
      if (!better) {
        job.data.reset();
        return;
      }
      best.data.reset();
    }
    state.winner = static_cast<int>(c);
  }

  void WaitFor(std::size_t m, PackListener& listener) {
    std::unique_lock lock(mu_);
    // The threads make a member's jobs when they start on it.
    cv_.wait(lock, stop_.get_token(), [&] { return states_[m] != nullptr; });
    if (failure_) std::rethrow_exception(failure_);
    if (!states_[m]) throw PackError(member_(m).name + ": packing stopped");
    MemberState& state = *states_[m];
    // Shown at once and then every tenth of a second until the member is
    // packed: the bytes its codings have read of all they will read.
    do {
      std::uint64_t total = 0;
      std::uint64_t read = 0;
      for (const auto& job : state.jobs) {
        total += job->total;
        read += job->done ? job->total : std::min(job->total, job->read.load(std::memory_order_relaxed));
      }
      lock.unlock();
      listener.Progress(m, total == 0 ? 1.0 : static_cast<double>(read) / static_cast<double>(total));
      lock.lock();
    } while (!cv_.wait_for(lock, std::chrono::milliseconds(100), [&] { return state.open == 0; }));
    for (const auto& job : state.jobs) {
      if (job->error) std::rethrow_exception(job->error);
    }
    if (state.winner < 0) throw PackError(state.source.name + ": could not be packed");
  }

  void Write(std::size_t m, PakWriter& writer, PackListener& listener) {
    const MemberSource& source = states_[m]->source;
    Job& job = *states_[m]->jobs[static_cast<std::size_t>(states_[m]->winner)];
    MemberRecord record{
        source.name, ZipMethod(job.single), ZipFlags(job.single), source.stamp, job.crc, 0, 0, 0};
    if (job.single == Method::kStore) {
      // Stored data is read once more, straight into the archive; it must be
      // the bytes whose CRC the header already holds.
      const std::unique_ptr<Input> file = source.open();
      CrcInput in(*file);
      in.Rewind();
      writer.Add(record, source.size, source.size, in);
      std::uint8_t extra = 0;
      if (in.PassCrc() != job.crc || in.Read(std::span(&extra, 1)) != 0) {
        throw PackError(source.name + ": changed while being read");
      }
    } else {
      job.data->Rewind();
      writer.Add(record, source.size, job.packedSize, *job.data);
    }
    listener.Written(m, writer.Members().back());
  }

  std::size_t count_;
  const MemberAt& member_;
  Method method_;
  // Null before a member's jobs are made and after it is written.
  std::vector<std::unique_ptr<MemberState>> states_;
  std::size_t lookahead_;
  std::mutex mu_;
  // Any: its waits end at a stop request as well as at a notification.
  std::condition_variable_any cv_;
  std::size_t nextMember_ = 0;  // the first member with jobs not yet started
  std::size_t written_ = 0;
  // The archive is given up: a thread failed, or the packer goes out of
  // scope before the last member is written.
  std::stop_source stop_;
  std::exception_ptr failure_;  // of a thread outside its jobs
  // Last, so that they are joined before anything they use goes.
  std::vector<std::jthread> workers_;
};

}  // namespace

void PackMembers(std::size_t count, const MemberAt& member, const PackOptions& options, PakWriter& writer,
                 PackListener& listener) {
  Packer packer(count, member, options);
  packer.WriteAll(writer, listener);
}

void PackMembers(const std::vector<MemberSource>& members, const PackOptions& options, PakWriter& writer,
                 PackListener& listener) {
  PackMembers(
      members.size(), [&members](std::size_t i) { return members[i]; }, options, writer, listener);
}

}  // namespace fi::pack
