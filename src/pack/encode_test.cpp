#include "pack/encode.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "pack/pak_writer.hpp"
#include "pack/test_support.hpp"

namespace fi::pack {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Text(std::size_t size) {
  static const char* const kWords[] = {"der ", "Drache ",   "schläft ", "im ",       "Turm, ",    "und ",
                                       "die ", "Diskette ", "dreht ",   "sich.\r\n", "Valdorin ", "ruft "};
  std::mt19937 rng(7);
  Bytes out;
  while (out.size() < size) {
    const std::string w = kWords[rng() % 12];
    out.insert(out.end(), w.begin(), w.end());
  }
  out.resize(size);
  return out;
}

Bytes Random(std::size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes out(size);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  return out;
}

// Records of a program image: small numbers, repeated structures, zeros.
Bytes Binary(std::size_t size) {
  std::mt19937 rng(3);
  Bytes out;
  while (out.size() < size) {
    const std::uint32_t v = rng() % 700;
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(0x90);
    out.push_back(static_cast<std::uint8_t>(0xB8 + rng() % 4));
    if (rng() % 5 == 0) out.insert(out.end(), rng() % 40, 0);
  }
  out.resize(size);
  return out;
}

struct Input {
  std::string name;
  Bytes bytes;
};

std::vector<Input> Inputs() {
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
  Bytes runs;
  for (int i = 0; i < 40; ++i) runs.insert(runs.end(), 1000 + i * 37, static_cast<std::uint8_t>(i * 11));
  // Random bytes over a small alphabet define new strings fast, so the
  // shrink table fills several times and partial clears are forced.
  Bytes fills = Random(300'000, 11);
  for (auto& b : fills) b = static_cast<std::uint8_t>('a' + b % 5);
  return {
      {"empty", {}},
      {"one byte", {0x90}},
      {"all byte values", all},
      {"long runs", runs},
      {"text", Text(50'000)},
      {"random", Random(20'000, 5)},
      {"binary beyond the window", Binary(70'000)},
      {"fills the shrink table", fills},
  };
}

const Method kMethods[] = {Method::kStore,        Method::kShrink,       Method::kReduce1,
                           Method::kReduce2,      Method::kReduce3,      Method::kReduce4,
                           Method::kImplode,      Method::kImplode4k,    Method::kImplode8k,
                           Method::kImplode4kLit, Method::kImplode8kLit, Method::kBest};

// Every method over every input through the project's decoders: the same
// bytes, the same CRC, and every packed byte consumed, because the installer
// reads the next header where the decoder stopped.
TEST(EncodeTest, EveryMethodRoundTripsThroughTheDecoders) {
  for (const Input& input : Inputs()) {
    for (const Method method : kMethods) {
      SCOPED_TRACE(input.name + " / " + std::string(MethodName(method)));
      const EncodedMember member = EncodeMember(input.bytes, method);
      const auto decoded = testing::DecodeMember(member, static_cast<std::uint32_t>(input.bytes.size()));
      ASSERT_EQ(decoded.status, unpack::Status::kOk) << unpack::StatusName(decoded.status);
      ASSERT_EQ(decoded.bytes, input.bytes);
      EXPECT_EQ(decoded.crc, Crc32(input.bytes));
      EXPECT_EQ(decoded.unread, 0U);
    }
  }
}

TEST(EncodeTest, MethodCodesAndImplodeFlags) {
  const Bytes text = Text(20'000);
  struct Case {
    Method method;
    std::uint16_t code;
    std::uint16_t flags;
  };
  for (const Case c :
       {Case{Method::kStore, 0, 0}, Case{Method::kShrink, 1, 0}, Case{Method::kReduce1, 2, 0},
        Case{Method::kReduce4, 5, 0}, Case{Method::kImplode4k, 6, 0}, Case{Method::kImplode8k, 6, 2},
        Case{Method::kImplode4kLit, 6, 4}, Case{Method::kImplode8kLit, 6, 6}}) {
    const EncodedMember m = EncodeMember(text, c.method);
    EXPECT_EQ(m.method, c.code) << MethodName(c.method);
    EXPECT_EQ(m.flags, c.flags) << MethodName(c.method);
  }
}

TEST(EncodeTest, ChoosersTakeTheSmallest) {
  const Bytes text = Text(30'000);
  const auto size = [&](Method m) { return EncodeMember(text, m).data.size(); };
  const std::size_t implode = size(Method::kImplode);
  EXPECT_EQ(implode, std::min({size(Method::kImplode4k), size(Method::kImplode8k),
                               size(Method::kImplode4kLit), size(Method::kImplode8kLit)}));
  EXPECT_LE(size(Method::kBest), std::min({implode, size(Method::kShrink), size(Method::kReduce4)}));
  // Nothing makes random data smaller, so the best is to store it.
  const Bytes noise = Random(5'000, 9);
  EXPECT_EQ(EncodeMember(noise, Method::kBest).method, 0);
}

TEST(EncodeTest, CompressesLikeTheArchiversOfItsTime) {
  const Bytes text = Text(100'000);
  // The generated text has a small vocabulary; the old archivers got it
  // below a sixth with imploding and below a third with shrinking.
  EXPECT_LT(EncodeMember(text, Method::kImplode).data.size(), text.size() / 6);
  EXPECT_LT(EncodeMember(text, Method::kShrink).data.size(), text.size() / 3);
  EXPECT_LT(EncodeMember(text, Method::kReduce4).data.size(), text.size() / 3);
}

}  // namespace
}  // namespace fi::pack
