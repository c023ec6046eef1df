// The rules for names and paths of the virtual tree.
#pragma once

#include <string>
#include <string_view>

namespace Ostrel::IO::FileSystem {

// Refuses a blank name ("Empty name provided.", null-argument error) and a name
// holding a control character or one of " < > | : * ? \ / ("Name contains
// invalid characters."); both for the parameter "name".
void ValidateNodeName(std::u16string_view name);

// path = path joined with part: part alone when path is empty, path unchanged
// when part is empty, else both with the system's separator between them.
void AppendPathPart(std::u16string& path, std::u16string_view part);

}  // namespace Ostrel::IO::FileSystem
