#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qm
{

/// The value of an environment variable as UTF-16; std::nullopt when unset.
std::optional<std::u16string> ReadEnvironment(std::string_view name);

} // namespace qm
