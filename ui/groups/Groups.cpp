/*
 * Builds the frame's standard group list and applies the argument-sharing rule that each
 * table-defined group names. Groups keep their rule in their row and call ShareArguments when a
 * command selects them.
 */
#include "ui/groups/Groups.h"

namespace qm
{
namespace
{

template <class... TGroups> std::vector<std::unique_ptr<GGroupBase>> MakeGroups()
{
    std::vector<std::unique_ptr<GGroupBase>> groups;
    (groups.push_back(std::make_unique<TGroups>()), ...);
    return groups;
}

} // namespace

void GGroupBase::DistributeArguments(const std::vector<std::u16string>&, int32_t, TViewInputs&) const {}

void ShareArguments(EArgumentShare share, const std::vector<std::u16string>& arguments, int32_t number,
                    TViewInputs& inputs)
{
    if (share == EArgumentShare::kEverydayCharts)
    {
        // This rule ignores the command's arguments and number and applies even when the argument
        // list is empty.
        inputs.side = {{u"0_0_most_1"}, 0};
        return;
    }
    if (share == EArgumentShare::kNothing || arguments.empty())
        return;
    // Only the first argument is passed on. For example, arguments {"a","b"} with number 7 under
    // kGameToMainAndSide give both main and side {"a"} with 7.
    const std::vector<std::u16string> first{arguments.front()};
    switch (share)
    {
    case EArgumentShare::kGameToMainAndSide:
        inputs.main = {first, number};
        inputs.side = {first, number};
        break;
    case EArgumentShare::kCategoryToMainAndSide:
        inputs.main = {first, 0};
        inputs.side = {first, 0};
        break;
    case EArgumentShare::kFirstToMain:
        inputs.main = {first, 0};
        break;
    case EArgumentShare::kFirstAndNumberToMain:
        inputs.main = {first, number};
        break;
    // Both cases already returned above; they are listed so the switch covers every enumerator.
    case EArgumentShare::kNothing:
    case EArgumentShare::kEverydayCharts:
        break;
    }
}

std::vector<std::unique_ptr<GGroupBase>> MakeStandardGroups()
{
    return MakeGroups<GAboutGroup, GConfigGroup, GDownloadGroup, GEverydayGroup, GListGroup, GLocalGroup,
                      GNewestGroup, GPlayGroup, GSearchGroup>();
}

} // namespace qm
