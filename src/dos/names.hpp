#pragma once
// What a DOS directory entry can hold: a name of up to eight characters and
// an extension of up to three, from the characters DOS allows; and the names
// DOS keeps for its devices. Code page 437 bytes throughout.
#include <optional>
#include <string>
#include <string_view>

namespace fi::dos {

// Letters, digits, the punctuation DOS allows and every byte above 7Fh but
// FFh; no blanks, separators or wildcards.
bool IsNameChar(char c);

// The name DOS would store for a component: characters beyond eight in the
// name and three in the extension are dropped, as DOS drops them. nullopt for
// a name DOS refuses: empty, a character outside the allowed set, wildcards,
// a second dot, or "." and "..".
std::optional<std::string> CanonicalDosName(std::string_view component);

// Strict 8.3: what a directory entry can hold (nothing to truncate).
bool IsValid83(std::string_view name);

// The devices of DOS itself: CON, PRN, AUX, NUL, CLOCK$, COM1 to COM4 and
// LPT1 to LPT3, in any case and with any extension. DOS opens the device
// for these, never a file. (COM5 or LPT9 are files to DOS; only later
// systems keep those names too.)
bool IsDeviceName(std::string_view name);

}  // namespace fi::dos
