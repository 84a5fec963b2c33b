/*
 * Waiting for a key ends the program with kExitKeysExhausted.
 */
#include "platform/headless_backend.hpp"

#include "platform/program_end.hpp"

namespace fi::platform {

Key HeadlessBackend::WaitKey(const Page&, Cursor) { EndProgram(kExitKeysExhausted); }

}  // namespace fi::platform
