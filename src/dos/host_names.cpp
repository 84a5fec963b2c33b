/*
 * Translates names between DOS and the host, refusing those that have no counterpart; the way to
 * DOS never cuts a long name, it rejects it.
 */
#include "dos/host_names.hpp"

#include "dos/cp437.hpp"
#include "dos/names.hpp"

namespace fi::dos {

std::string HostSpelling(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x80) {
      // Bypasses the glyph table, which would turn control codes into symbols.
      out += c;
    } else {
      out += cp437::EncodeUtf8(cp437::kGlyphs[u]);
    }
  }
  return out;
}

std::optional<std::string> HostNameOfDosName(std::string_view dosName) {
  const auto stored = CanonicalDosName(dosName);
  // Tested on the cut name, the one DOS would store.
  if (!stored || IsDeviceName(*stored)) return std::nullopt;
  return HostSpelling(*stored);
}

std::optional<std::string> DosNameOfHostName(std::string_view hostName) {
  if (hostName.empty() || hostName.front() == '.') return std::nullopt;
  std::string bytes;
  std::size_t i = 0;
  while (i < hostName.size()) {
    const int b = cp437::FromCodePoint(cp437::NextCodePoint(hostName, i));
    // Control characters and characters the code page lacks cannot be
    // spelled in a directory entry.
    if (b < 0x20) return std::nullopt;
    bytes += static_cast<char>(b);
  }
  if (!IsValid83(bytes) || IsDeviceName(bytes)) return std::nullopt;
  return UpperDos(bytes);
}

}  // namespace fi::dos
