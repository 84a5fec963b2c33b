#include "pack/packer.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>

#include "unpack/pak_key.hpp"

namespace fi::pack {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Text with a small vocabulary and a few stray bytes: every method makes it
// smaller, but by different amounts.
Bytes Sample(std::size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  static const char* const kWords[] = {"Diskette ", "Laufwerk ", "Drache ", "Gold\r\n", "und ", "\x90\x90 "};
  Bytes out;
  while (out.size() < size) {
    const std::string w = kWords[rng() % 6];
    out.insert(out.end(), w.begin(), w.end());
    if (rng() % 7 == 0) out.push_back(static_cast<std::uint8_t>(rng()));
  }
  out.resize(size);
  return out;
}

Bytes Noise(std::size_t size) {
  std::mt19937 rng(3);
  Bytes out(size);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  return out;
}

// Hands out its bytes a few at a time, so every refill and block boundary
// of the encoders falls somewhere else.
class TrickleInput final : public Input {
 public:
  explicit TrickleInput(std::span<const std::uint8_t> data) : data_(data) {}
  void Rewind() override { pos_ = 0; }
  std::size_t Read(std::span<std::uint8_t> into) override {
    const std::size_t n = std::min({into.size(), data_.size() - pos_, std::size_t{1} + pos_ % 7});
    std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(pos_), n, into.begin());
    pos_ += n;
    return n;
  }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
};

// Keeps what an encoder announces: a size announced must be the size
// written, or a coding that would have won could be given up.
class AnnouncedOutput final : public Output {
 public:
  void Write(std::span<const std::uint8_t> b) override { bytes.insert(bytes.end(), b.begin(), b.end()); }
  void Announce(std::uint64_t totalBytes) override { announced = totalBytes; }
  Bytes bytes;
  std::optional<std::uint64_t> announced;
};

TEST(StreamingEncodeTest, ShortReadsGiveTheSameCodingAsTheWholeInput) {
  const Bytes data = Sample(150'000, 1);
  for (const Method single : {Method::kShrink, Method::kReduce1, Method::kReduce3, Method::kImplode4k,
                              Method::kImplode4kLit, Method::kImplode8kLit}) {
    SCOPED_TRACE(MethodName(single));
    TrickleInput trickle(data);
    AnnouncedOutput streamed;
    EncodeWith(single, trickle, streamed);
    EXPECT_EQ(streamed.announced.value_or(streamed.bytes.size()), streamed.bytes.size());
    SpanInput whole(data);
    VectorOutput expected;
    EncodeWith(single, whole, expected);
    EXPECT_EQ(streamed.bytes, expected.Bytes());
  }
}

TEST(SpillBufferTest, ReadsBackWhatWentToMemoryAndToTheFile) {
  const Bytes data = Sample(10'000, 2);
  SpillBuffer spill(1'000);
  for (std::size_t at = 0; at < data.size(); at += 777) {
    spill.Write(std::span(data).subspan(at, std::min<std::size_t>(777, data.size() - at)));
  }
  EXPECT_EQ(spill.Size(), data.size());
  for (int pass = 0; pass < 2; ++pass) {
    spill.Rewind();
    Bytes back;
    std::array<std::uint8_t, 600> block{};
    for (std::size_t n = spill.Read(block); n > 0; n = spill.Read(block))
      back.insert(back.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_EQ(back, data);
  }
}

class Recorder final : public PackListener {
 public:
  void Progress(std::size_t /*index*/, double /*fraction*/) override {}
  void Written(std::size_t index, const MemberRecord& /*record*/) override { order.push_back(index); }
  std::vector<std::size_t> order;
};

std::vector<MemberSource> SourcesOf(const std::vector<Bytes>& files) {
  std::vector<MemberSource> sources;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const Bytes& data = files[i];
    sources.push_back({"M" + std::to_string(i) + ".DAT", ToDosStamp(1994, 5, 1, 12, 0, 0), data.size(),
                       [&data] { return std::make_unique<SpanInput>(data); }});
  }
  return sources;
}

// The archive of the threads must be the one the plain encoder writes, byte
// for byte, whatever finishes first: the same choice among the codings
// (ties to the earlier), the same order of members.
TEST(PackMembersTest, ThreadsWriteTheArchiveOfTheSequentialEncoder) {
  const std::vector<Bytes> files = {Sample(40'000, 4), {}, Noise(3'000), Sample(1, 5), Sample(200'000, 6),
                                    Bytes(5'000, 0x90)};
  for (const Method method :
       {Method::kBest, Method::kImplode, Method::kStore, Method::kShrink, Method::kReduce2}) {
    std::ostringstream expected;
    {
      PakWriter writer(expected, unpack::kDefaultPakKey);
      for (std::size_t i = 0; i < files.size(); ++i) {
        writer.Add("M" + std::to_string(i) + ".DAT", ToDosStamp(1994, 5, 1, 12, 0, 0), files[i],
                   EncodeMember(files[i], method));
      }
      writer.Finish();
    }
    for (const unsigned threads : {1U, 3U, 16U}) {
      SCOPED_TRACE(std::string(MethodName(method)) + " on " + std::to_string(threads) + " threads");
      std::ostringstream out;
      PakWriter writer(out, unpack::kDefaultPakKey);
      Recorder recorder;
      PackMembers(SourcesOf(files), {method, threads}, writer, recorder);
      writer.Finish();
      EXPECT_EQ(out.str(), expected.str());
      EXPECT_EQ(recorder.order, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
    }
  }
}

// The bytes of a file that changes: the first pass of the first reader
// sees `before`, every later pass and reader `after`.
class ChangingFile {
 public:
  ChangingFile(Bytes before, Bytes after) : before_(std::move(before)), after_(std::move(after)) {}
  std::unique_ptr<Input> Open() { return std::make_unique<Reader>(*this); }

 private:
  class Reader final : public Input {
   public:
    explicit Reader(ChangingFile& file) : file_(file) {}
    void Rewind() override {
      data_ = file_.passes_++ == 0 ? &file_.before_ : &file_.after_;
      pos_ = 0;
    }
    std::size_t Read(std::span<std::uint8_t> into) override {
      if (data_ == nullptr) Rewind();
      const std::size_t n = std::min(into.size(), data_->size() - pos_);
      std::copy_n(data_->begin() + static_cast<std::ptrdiff_t>(pos_), n, into.begin());
      pos_ += n;
      return n;
    }

   private:
    ChangingFile& file_;
    const Bytes* data_ = nullptr;
    std::size_t pos_ = 0;
  };

  Bytes before_;
  Bytes after_;
  int passes_ = 0;
};

// A file that is not what it was when it was looked at, or not the same
// from one pass to the next, must end the archive, never go in with the CRC
// or size of other bytes.
TEST(PackMembersTest, AFileThatChangesWhileBeingReadEndsTheArchive) {
  const Bytes data = Sample(20'000, 7);
  const Bytes shorter(data.begin(), data.begin() + 19'000);
  Bytes altered = data;
  altered[10'000] ^= 1;
  struct Case {
    const char* what;
    Method method;
    Bytes before;
    Bytes after;
  };
  for (const Case& c : {Case{"shorter than it was", Method::kShrink, shorter, shorter},
                        Case{"shorter in the second pass", Method::kImplode8k, data, shorter},
                        Case{"other bytes when stored", Method::kStore, data, altered},
                        Case{"shorter for the other codings", Method::kBest, data, shorter}}) {
    SCOPED_TRACE(c.what);
    ChangingFile file(c.before, c.after);
    const std::vector<MemberSource> sources = {{"A.DAT", {}, data.size(), [&file] { return file.Open(); }}};
    std::ostringstream out;
    PakWriter writer(out, std::nullopt);
    Recorder recorder;
    EXPECT_THROW(PackMembers(sources, {c.method, 1}, writer, recorder), PackError);
    EXPECT_TRUE(recorder.order.empty());
  }
}

// Progress moves inside a member: the input stops halfway until the
// listener has been told about that half, so the test does not depend on
// how fast the machine is.
TEST(PackMembersTest, ProgressIsReportedInsideAMember) {
  const Bytes data = Sample(400'000, 8);
  std::mutex mu;
  std::condition_variable cv;
  double seen = 0;
  bool timedOut = false;

  class HaltingInput final : public Input {
   public:
    HaltingInput(const Bytes& data, const std::function<void()>& halt) : data_(data), halt_(halt) {}
    void Rewind() override { pos_ = 0; }
    std::size_t Read(std::span<std::uint8_t> into) override {
      if (pos_ >= data_.size() / 2 && !halted_) {
        halted_ = true;
        halt_();
      }
      const std::size_t n = std::min({into.size(), data_.size() - pos_, std::size_t{4096}});
      std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(pos_), n, into.begin());
      pos_ += n;
      return n;
    }

   private:
    const Bytes& data_;
    const std::function<void()>& halt_;
    std::size_t pos_ = 0;
    bool halted_ = false;
  };

  class Watcher final : public PackListener {
   public:
    Watcher(std::mutex& mu, std::condition_variable& cv, double& seen) : mu_(mu), cv_(cv), seen_(seen) {}
    void Progress(std::size_t /*index*/, double fraction) override {
      std::lock_guard lock(mu_);
      seen_ = std::max(seen_, fraction);
      fractions.push_back(fraction);
      cv_.notify_all();
    }
    void Written(std::size_t /*index*/, const MemberRecord& /*record*/) override {}
    std::vector<double> fractions;

   private:
    std::mutex& mu_;
    std::condition_variable& cv_;
    double& seen_;
  };

  const std::function<void()> halt = [&] {
    std::unique_lock lock(mu);
    timedOut = !cv.wait_for(lock, std::chrono::seconds(20), [&] { return seen >= 0.5; });
  };
  const std::vector<MemberSource> sources = {
      {"A.DAT", {}, data.size(), [&] { return std::make_unique<HaltingInput>(data, halt); }}};
  std::ostringstream out;
  PakWriter writer(out, std::nullopt);
  Watcher watcher(mu, cv, seen);
  PackMembers(sources, {Method::kShrink, 1}, writer, watcher);
  EXPECT_FALSE(timedOut);
  ASSERT_FALSE(watcher.fractions.empty());
  EXPECT_TRUE(std::is_sorted(watcher.fractions.begin(), watcher.fractions.end()));
  EXPECT_LE(watcher.fractions.back(), 1.0);
}

}  // namespace
}  // namespace fi::pack
