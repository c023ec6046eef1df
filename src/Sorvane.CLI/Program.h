// The converter's entry point: mounts every table of contents below a
// directory, then converts every mesh resource of the mounted archives.
#pragma once

#include <span>
#include <string>

namespace Sorvane::CLI {

class Program {
public:
    // args: the command-line arguments without the program's own name; only
    // args[0], the directory to search, is used. An error while listing or
    // mounting, or a console line that cannot be written, leaves Main; an
    // error of one mesh is printed and the run goes on.
    static void Main(std::span<const std::string> args);
};

}  // namespace Sorvane::CLI
