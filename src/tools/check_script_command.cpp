#include <ostream>

#include "tools/commands.hpp"

namespace fi::tools {

int CheckScriptCommand(const Args& /*args*/, std::ostream& /*out*/, std::ostream& err) {
  err << "floppy-pak: check-script is not available in this build yet\n";
  return 64;
}

}  // namespace fi::tools
