// The process around Program::Main: exit status 0 after a completed run; an
// error that escapes Main is reported on standard error with status 1.
#include "Sorvane.CLI/Program.h"

#include "platform/console.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/memory.h"

#include <exception>
#include <new>
#include <span>
#include <string>
#include <vector>

namespace {

// The run's last word. When standard error cannot take it either, the status
// alone tells that the run failed.
void Report(const std::string& line) {
    try {
        Platform::WriteErrorLine(line);
    } catch (const std::exception&) {
    }
}

int Run(const std::vector<std::string>& args) {
    Platform::KeepFreedMemory();
    try {
        Sorvane::CLI::Program::Main(args);
        return 0;
    } catch (const Platform::Exception& error) {
        Report("Unhandled exception. " + std::string(error.TypeName()) + ": " + error.Message());
    } catch (const std::bad_alloc&) {
        const Platform::OutOfMemoryException error;
        Report("Unhandled exception. " + std::string(error.TypeName()) + ": " + error.Message());
    } catch (const std::exception& error) {
        Report("Unhandled exception. System.Exception: " + std::string(error.what()));
    }
    return 1;
}

}  // namespace

#ifdef _WIN32
// The arguments as the system holds them (UTF-16), passed on as paths are
// held: UTF-8, any unpaired surrogate kept, so that every directory can be named.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(Platform::Path::FromSystem(reinterpret_cast<const char16_t*>(argv[i])));
    return Run(args);
}
#else
int main(int argc, char** argv) { return Run(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc)); }
#endif
