#pragma once
// File-name matching as the archive extractor uses it to pick members: both
// names in full-path form, split into directory, name and extension, and the
// name and extension compared with wildcards on either side. The current
// drive and directory come in as arguments, so everything here is pure.
#include <string>
#include <string_view>

namespace fi::unpack {

// Up to and including the last "\" or ":", at most 67 characters.
std::string DirectoryPart(std::string_view path);
// The file name up to its first ".", at most 8 characters.
std::string NamePart(std::string_view path);
// The file name after its first ".", at most 3 characters.
std::string ExtensionPart(std::string_view path);

// "*" and "?" are wildcards in either string; a to z compare without case.
bool WildcardMatch(std::string_view first, std::string_view second);

// `drive` is the current drive letter, `currentDir` its current directory
// without drive ("\" or "\SPIELE\DATEN").
std::string FullPathForm(std::string_view path, char drive, std::string_view currentDir);

bool NameMatchesPattern(std::string_view pattern, std::string_view name, char drive,
                        std::string_view currentDir);

}  // namespace fi::unpack
