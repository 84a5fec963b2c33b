#pragma once
// How a piece of archive work ended. Nothing in unpack ends the program or
// shows a message: the installer turns a status into its abort box, floppy-pak
// into its own diagnostics.
namespace fi::unpack {

enum class Status {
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

// A short English description for tools and logs.
const char* StatusName(Status status);

}  // namespace fi::unpack
