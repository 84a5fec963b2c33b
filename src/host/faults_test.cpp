/*
 * Checks the fault specifications a user can write and the way an injector spends them. One test
 * compares the parsed result of accepted and rejected strings; the other feeds parsed faults to
 * one FaultInjector and calls it in a fixed order, since each fault handed out lowers what later
 * calls can get.
 */
#include "host/faults.hpp"

#include <gtest/gtest.h>

namespace fi::host {
namespace {

TEST(Faults, ParseFaultSpec) {
  struct Case {
    const char* spec;
    std::optional<Fault> fault;
  };
  // Codes 0 and 12 are the accepted edges, and 13 and -1 fall just outside. A missing count means
  // 1, a count of 0 is refused, and "full" takes no count.
  const Case cases[] = {
      {"2:DATEN.PAK", Fault{FaultKind::kDisk, 2, "DATEN.PAK", 1}},
      {"11:*.PAK:3", Fault{FaultKind::kDisk, 11, "*.PAK", 3}},
      {"0:*.*", Fault{FaultKind::kDisk, 0, "*.*", 1}},
      {"12:X", Fault{FaultKind::kDisk, 12, "X", 1}},
      {"other:GAME.EXE:2", Fault{FaultKind::kOther, 0, "GAME.EXE", 2}},
      {"full:*.DAT", Fault{FaultKind::kFull, 0, "*.DAT", 1}},
      {"13:X", std::nullopt},
      {"-1:X", std::nullopt},
      {"2:", std::nullopt},
      {"2", std::nullopt},
      {"2:X:0", std::nullopt},
      {"2:X:abc", std::nullopt},
      {"2:X:1:1", std::nullopt},
      {"full:X:2", std::nullopt},
      {"disk:X", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseFaultSpec(c.spec), c.fault) << c.spec;
}

TEST(Faults, CountsAreUsedUpPerMatchingOperation) {
  FaultInjector faults(
      {*ParseFaultSpec("8:*.PAK:2"), *ParseFaultSpec("other:GAME.EXE"), *ParseFaultSpec("full:*.DAT")});
  EXPECT_FALSE(faults.Take("README.TXT", FaultOperation::kOpen));
  const auto first = faults.Take("DATEN.PAK", FaultOperation::kRead);
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->notDiskError);
  EXPECT_EQ(first->code, 8);
  EXPECT_EQ(first->di, 8);
  // Second and last use of the count of 2: the lower-case name matches as well, and a write draws
  // on the same count as the read before it, so the next read gets nothing.
  EXPECT_TRUE(faults.Take("daten.pak", FaultOperation::kWrite));
  EXPECT_FALSE(faults.Take("DATEN.PAK", FaultOperation::kRead));

  const auto other = faults.Take("GAME.EXE", FaultOperation::kOpen);
  ASSERT_TRUE(other);
  EXPECT_TRUE(other->notDiskError);
  EXPECT_EQ(other->ax, 0x8000);
  EXPECT_EQ(other->di, 0);
  EXPECT_FALSE(faults.Take("GAME.EXE", FaultOperation::kOpen));

  EXPECT_TRUE(faults.ShortWrites("CONFIG.DAT"));
  EXPECT_FALSE(faults.ShortWrites("CONFIG.SYS"));
  EXPECT_FALSE(faults.Take("CONFIG.DAT", FaultOperation::kWrite));  // full raises no critical error
}

}  // namespace
}  // namespace fi::host
