#pragma once
// The commands of floppy-pak. The dispatcher (pak_commands.cpp) reads the
// command line once, through the option table, and hands each command the
// options and operands that apply to it.
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "pack/encode.hpp"
#include "unpack/pak_key.hpp"

namespace fi::tools {

// floppy-pak's exit codes.
enum PakExit : int {
  kPakOk = 0,
  kPakFailed = 1,    // a damaged archive or a failed operation
  kPakWarnings = 2,  // check-script: warnings only
  kPakUsage = 64,    // a bad command line
};

struct PakOptions {
  unpack::PakKey key = unpack::kDefaultPakKey;  // the one to use: all zeros with --plain
  bool keyGiven = false;                        // --key
  bool plain = false;                           // --plain
  bool quiet = false;                           // -q
  bool verbose = false;                         // -v
  std::optional<std::string> dir;               // extract -d
  bool overwrite = false;                       // extract -o
  bool skipExisting = false;                    // extract -n
  pack::Method method = pack::Method::kBest;    // create -m
  unsigned threads = 0;                         // create -j; 0: one per processor core
  std::vector<std::string> disks;               // check-script, list, test, extract --disk
  bool recursive = false;                       // list DISK -r
  std::uint32_t imageKilobytes = 1440;          // image --size
  bool strict = false;                          // check-script --strict
  std::vector<std::string> operands;            // the words after the command
};

// Where a command writes. `terminal` says stderr is a terminal, which
// switches the progress line on (unless -q).
struct PakIo {
  std::ostream& out;
  std::ostream& err;
  bool terminal = false;
};

int ListCommand(const PakOptions& options, PakIo io);
// list DISK and extract --disk DISK DOSPATH... (disk_commands.cpp): the
// files of a disk, and copies of them. The operands say which form it is:
// a folder, image, ZIP of images or drive for list; for extract, anything
// but one PAK archive on the disk.
bool IsDiskOperand(const PakOptions& options);
bool NamesArchiveOnDisk(const PakOptions& options);
int ListDiskCommand(const PakOptions& options, PakIo io);
int CopyFromDiskCommand(const PakOptions& options, PakIo io);
int TestCommand(const PakOptions& options, PakIo io);
int ExtractCommand(const PakOptions& options, PakIo io);
int CreateCommand(const PakOptions& options, PakIo io);
int ScrambleCommand(const PakOptions& options, PakIo io);
int UnscrambleCommand(const PakOptions& options, PakIo io);
int CheckScriptCommand(const PakOptions& options, PakIo io);
int ImageCommand(const PakOptions& options, PakIo io);
int EncodeScriptCommand(const PakOptions& options, PakIo io);
int DecodeScriptCommand(const PakOptions& options, PakIo io);

}  // namespace fi::tools
