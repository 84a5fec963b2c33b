/*
 * Passes the arguments after the program name to RunFloppyPak, with the standard streams and
 * whether stderr is a terminal, and exits with its result.
 */
#include <unistd.h>

#include <iostream>

#include "tools/pak_commands.hpp"

int main(int argc, char** argv) {
  const fi::tools::Args args(argv + 1, argv + argc);
  return fi::tools::RunFloppyPak(args, std::cout, std::cerr, isatty(STDERR_FILENO) != 0);
}
