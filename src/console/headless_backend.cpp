/*
 * Makes a key wait end the program, so WaitKey never returns.
 */
#include "console/headless_backend.hpp"

#include "dos/program_end.hpp"

namespace fi::console {

Key HeadlessBackend::WaitKey(const Page&, Cursor) { EndProgram(kExitKeysExhausted); }

}  // namespace fi::console
