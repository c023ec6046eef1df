// The process around Program::Main: exit status 0 after a completed run; an
// error that escapes Main is reported on standard error with status 1.
#include "Sorvane.CLI/Program.h"

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/memory.h"

#include <exception>
#include <new>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    Platform::KeepFreedMemory();
    try {
        const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
        Sorvane::CLI::Program::Main(args);
        return 0;
    } catch (const Platform::Exception& error) {
        Platform::WriteErrorLine("Unhandled exception. " + std::string(error.TypeName()) + ": " + error.Message());
    } catch (const std::bad_alloc&) {
        const Platform::OutOfMemoryException error;
        Platform::WriteErrorLine("Unhandled exception. " + std::string(error.TypeName()) + ": " + error.Message());
    } catch (const std::exception& error) {
        Platform::WriteErrorLine("Unhandled exception. System.Exception: " + std::string(error.what()));
    }
    return 1;
}
