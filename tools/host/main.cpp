// tamo-host: renders MIDI songs through the module and describes it.
#include <iostream>

#include "HostPlatform.h"
#include "HostProgram.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const tamohost::HostConsole console{std::cout, std::cerr, tamohost::standardErrorIsTerminal()};
    return tamohost::runHostProgram(args, console);
}
