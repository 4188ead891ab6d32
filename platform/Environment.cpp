/*
 * Reads an environment variable by name and converts its bytes from UTF-8 to UTF-16.
 */
#include "platform/Environment.h"

#include "platform/Text.h"

#include <cstdlib>

namespace qm
{

std::optional<std::u16string> ReadEnvironment(std::string_view name)
{
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr)
        return std::nullopt;
    return Utf8ToUtf16(value);
}

} // namespace qm
