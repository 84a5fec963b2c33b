// floppy-install: the process's words, streams and environment handed to
// the run, whose exit code is the program's.
#include <iostream>
#include <string>
#include <vector>

#include "driver/floppy_install.hpp"

int main(int argc, char** argv) {
  return fi::driver::RunFloppyInstall(std::vector<std::string>(argv + 1, argv + argc), {std::cout, std::cerr},
                                      fi::driver::ProcessEnvironment());
}
