/*
 * Reads the name of the running executable from the /proc/self/exe link and decodes its bytes as
 * UTF-8. It gives nothing when the link cannot be read or has no file name.
 */
#include "platform/program_name.h"

#include "platform/text.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace Platform {

std::optional<std::u16string> ProgramName() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    const std::string name = self.filename().native();
    if (name.empty()) return std::nullopt;
    return Text::FromUtf8(name);
}

}  // namespace Platform
