#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qm
{

/// What PostCommand carries to the window thread: a copy of the caller's
/// arguments and the number (game id, search type or 0). It travels with the
/// posted call and is freed with it, handled or not.
struct GCommandRecord
{
    std::vector<std::u16string> arguments;
    int32_t number = 0;
};

} // namespace qm
