/*
 * Decides whether a published dotted version is newer than the current one.
 */
#include "maint/VersionNumber.h"

#include "platform/Number.h"
#include "platform/SplitText.h"

namespace qm::maint
{

bool IsNewerVersion(std::u16string_view versionNo, const std::array<uint32_t, 4>& current)
{
    const auto parts = SplitText(versionNo, u'.', 4);
    if (parts.size() != 4)
        return false;
    for (size_t i = 0; i < 4; ++i)
    {
        const auto value = static_cast<uint32_t>(ParseInt32(parts[i]));
        if (value != current[i])
            return value > current[i];
    }
    return false;
}

} // namespace qm::maint
