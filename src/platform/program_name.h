// The running program's own name.
#pragma once

#include <optional>
#include <string>

namespace Platform {

// The running program's own name ("Sorvane.CLI" for the tool), if the system
// reports one.
std::optional<std::u16string> ProgramName();

}  // namespace Platform
