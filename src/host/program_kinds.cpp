/*
 * Sorts programs into host, DOS or unknown by comparing leading bytes first and falling back on
 * the extension. Both the file check and the COMSPEC check share one helper that yields an
 * uppercase extension.
 */
#include "host/program_kinds.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace fi::host {

namespace {

std::string UpperExtension(std::string_view name) {
  // Cutting the folders off first keeps a dot in a folder name from counting:
  // "/opt/COMMAND.COM.d/sh" leaves "sh", which has no extension.
  const auto slash = name.find_last_of("\\/:");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string extension(name.substr(dot + 1));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return extension;
}

bool Begins(std::span<const std::uint8_t> head, std::string_view magic) {
  // The size test comes first, so a file shorter than the signature is no match and is not read
  // past its end.
  return head.size() >= magic.size() &&
         std::equal(magic.begin(), magic.end(), head.begin(),
                    [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
}

}  // namespace

ProgramKind KindOfProgramFile(std::string_view dosName, std::span<const std::uint8_t> head) {
  if (Begins(head,
             "\x7F"
             "ELF") ||
      Begins(head, "#!"))
    return ProgramKind::kHost;
  // DOS's loader also takes "ZM" for an .EXE header.
  if (Begins(head, "MZ") || Begins(head, "ZM")) return ProgramKind::kDos;
  // An .EXE that reaches this point lacks its signature, so its name alone leaves it unknown.
  const std::string extension = UpperExtension(dosName);
  if (extension == "COM" || extension == "BAT") return ProgramKind::kDos;
  return ProgramKind::kUnknown;
}

bool ComspecIsDos(std::string_view comspec) {
  if (comspec.empty()) return true;
  const std::string extension = UpperExtension(comspec);
  return extension == "COM" || extension == "EXE";
}

}  // namespace fi::host
