#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace qm::maint
{

/// The program's own version.
inline constexpr std::array<uint32_t, 4> kClientVersion = {1, 0, 1, 1369};

/// True when a published "VersionNo" names a newer version than the given
/// one: it must have exactly four dot-separated parts (parts beyond the
/// fourth stay in the fourth, whose number ends at its first dot); each part
/// is read as a number and compared as unsigned 32 bits, left to right.
bool IsNewerVersion(std::u16string_view versionNo, const std::array<uint32_t, 4>& current = kClientVersion);

} // namespace qm::maint
