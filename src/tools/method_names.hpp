#pragma once
// Methods named as create -m names them, wherever floppy-pak shows one.
#include <cstdint>
#include <string>

namespace fi::tools {

// The name of a stored method: "shrink", "reduce3", "implode-8k-lit";
// "method N" for one the installer does not read.
std::string StoredMethodName(std::uint16_t method, std::uint16_t flags);

// What the method's parameters are, for list -v.
std::string MethodParameters(std::uint16_t method, std::uint16_t flags);

}  // namespace fi::tools
