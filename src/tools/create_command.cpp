#include <ostream>

#include "tools/commands.hpp"

namespace fi::tools {

int CreateCommand(const Args& /*args*/, std::ostream& /*out*/, std::ostream& err) {
  err << "floppy-pak: create is not available in this build yet\n";
  return 64;
}

}  // namespace fi::tools
