/*
 * Turns a path into the system's form and refuses it before any system call: first for a NUL, with
 * the caller's error, then for its length.
 */
#include "platform/system_paths.h"

#include "platform/file_errors.h"

#include <cerrno>

namespace Platform {

SystemString CheckedSystemPath(std::string_view path, int nulError) {
    SystemString system = SystemPathOf(path);
    if (HoldsNul(system)) ThrowFileError(nulError, system);
    if (IsTooLong(system)) ThrowFileError(ENAMETOOLONG, system);
    return system;
}

}  // namespace Platform
