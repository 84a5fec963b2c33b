#pragma once
// How a piece of archive work ended. Nothing in unpack ends the program or
// shows a message: the installer turns a status into its abort box, floppy-pak
// into its own diagnostics.
//
// Damage comes with a reason, a static English sentence fragment that says
// what in the data was wrong ("invalid distance code"), for floppy-pak and
// logs to print. The kind alone decides what a caller does: statuses compare
// by kind, and a switch over a status goes by kind.
#include <cstdint>

namespace fi::unpack {

class Status {
 public:
  enum class Code : std::uint8_t {
    kOk,
    kCorrupt,       // bad signature, name too long, bad code data, data cut off
    kCrcMismatch,   // the member decoded whole, but not to the header's CRC-32
    kUnsupported,   // a compression method other than 0 to 6
    kNoMemory,      // a decoder table was refused
    kCreateFailed,  // the output file could not be created
    kNameRefused,   // a stored name that would leave the current directory
    kWriteFailed,   // a write failed or was short: the disk is full
    kSeekFailed,    // moving the archive's file pointer failed
    kOpenFailed,    // the archive could not be opened after the disk test
  };
  using enum Code;

  // A kind alone is a status without a reason.
  constexpr Status(Code code = Code::kOk) : code_(code) {}
  // Damage, and why; `reason` is a string literal.
  static constexpr Status Corrupt(const char* reason) { return Status(Code::kCorrupt, reason); }

  constexpr operator Code() const { return code_; }
  [[nodiscard]] constexpr Code kind() const { return code_; }
  // The reason given with the status, or the kind's own description.
  [[nodiscard]] const char* Reason() const;

 private:
  constexpr Status(Code code, const char* reason) : code_(code), reason_(reason) {}
  Code code_;
  const char* reason_ = nullptr;
};

// A short English description of the kind, for tools and logs.
const char* StatusName(Status::Code code);

// The reasons of damage, one home for each wording: the archive reader's,
// and those of the decoders, which the reference decoders of the tests give
// too where they find the same fault.
namespace reason {
inline constexpr const char* kBadSignature = "no local header signature where a member should begin";
inline constexpr const char* kNameTooLong = "name or extra field longer than 255 bytes";
inline constexpr const char* kNegativeSize = "compressed size of 2 GB or more";
inline constexpr const char* kArchiveCutShort = "the archive ends inside the member's data";
inline constexpr const char* kDataCutShort = "compressed data cut short";
inline constexpr const char* kPastSize = "decoded data runs past the member's size";
// Explode's tree descriptions and codes.
inline constexpr const char* kTooManyLengths = "tree description has more bit lengths than symbols";
inline constexpr const char* kOverFullTree = "bit lengths over-fill the code space";
inline constexpr const char* kCodeInsideLonger = "a code begins inside a longer code";
inline constexpr const char* kTooManyNodes = "tree needs more inner nodes than it has room for";
inline constexpr const char* kBadLiteralCode = "invalid literal code";
inline constexpr const char* kBadLengthCode = "invalid length code";
inline constexpr const char* kBadDistanceCode = "invalid distance code";
// Unreduce's follower sets.
inline constexpr const char* kFollowerSetTooLarge = "follower set of more than 32 bytes";
inline constexpr const char* kFollowerPastCount = "follower index past the end of its set";
// Unshrink's codes.
inline constexpr const char* kCodeSizeTooLarge = "code size raised beyond 13 bits";
inline constexpr const char* kBadControlCode = "invalid control code after code 256";
inline constexpr const char* kCodeLoop = "code chain loops";
inline constexpr const char* kUndefinedCode = "code refers to an undefined code";
}  // namespace reason

}  // namespace fi::unpack
