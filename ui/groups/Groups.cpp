#include "ui/groups/Groups.h"

#include "ui/CommandCallback.h"
#include "ui/views/ViewBase.h"

namespace qm
{
namespace
{

std::vector<std::u16string> FirstOf(const std::vector<std::u16string>& arguments)
{
    return {arguments.front()};
}

/// Download and play: the main view and the explanation both get the game.
void GameToMainAndSide(const std::vector<std::u16string>& arguments, int32_t number, TViewInputs& inputs)
{
    if (arguments.empty())
        return;
    inputs.main = {FirstOf(arguments), number};
    inputs.side = {FirstOf(arguments), number};
}

} // namespace

void GGroupBase::DistributeArguments(const std::vector<std::u16string>&, int32_t, TViewInputs&) const {}

// Every group shows the catalogue on the left.

int GAboutGroup::GetId() const
{
    return command::kAbout;
}
int GAboutGroup::GetLeftView() const
{
    return view::kCatalog;
}
int GAboutGroup::GetSideView() const
{
    return view::kHotest;
}
int GAboutGroup::GetMainView() const
{
    return view::kAbout;
}

int GConfigGroup::GetId() const
{
    return command::kConfig;
}
int GConfigGroup::GetLeftView() const
{
    return view::kCatalog;
}
int GConfigGroup::GetSideView() const
{
    return view::kHotest;
}
int GConfigGroup::GetMainView() const
{
    return view::kConfig;
}

int GDownloadGroup::GetId() const
{
    return command::kDownload;
}
int GDownloadGroup::GetLeftView() const
{
    return view::kCatalog;
}
int GDownloadGroup::GetSideView() const
{
    return view::kExplain;
}
int GDownloadGroup::GetMainView() const
{
    return view::kDownload;
}
void GDownloadGroup::DistributeArguments(const std::vector<std::u16string>& arguments, int32_t number,
                                         TViewInputs& inputs) const
{
    GameToMainAndSide(arguments, number, inputs);
}

int GEverydayGroup::GetId() const
{
    return command::kEveryday;
}
int GEverydayGroup::GetLeftView() const
{
    return view::kCatalog;
}
int GEverydayGroup::GetSideView() const
{
    return view::kHotest;
}
int GEverydayGroup::GetMainView() const
{
    return view::kEveryday;
}
void GEverydayGroup::DistributeArguments(const std::vector<std::u16string>&, int32_t,
                                         TViewInputs& inputs) const
{
    // The everyday charts come with the charts of every category beside them.
    inputs.side = {{u"0_0_most_1"}, 0};
}

int GListGroup::GetId() const
{
    return command::kList;
}
int GListGroup::GetLeftView() const
{
    return view::kCatalog;
}
int GListGroup::GetSideView() const
{
    return view::kHotest;
}
int GListGroup::GetMainView() const
{
    return view::kList;
}
void GListGroup::DistributeArguments(const std::vector<std::u16string>& arguments, int32_t,
                                     TViewInputs& inputs) const
{
    if (arguments.empty())
        return;
    inputs.main = {FirstOf(arguments), 0};
    inputs.side = {FirstOf(arguments), 0};
}

int GLocalGroup::GetId() const
{
    return command::kLocal;
}
int GLocalGroup::GetLeftView() const
{
    return view::kCatalog;
}
int GLocalGroup::GetSideView() const
{
    return view::kHotest;
}
int GLocalGroup::GetMainView() const
{
    return view::kLocal;
}
void GLocalGroup::DistributeArguments(const std::vector<std::u16string>& arguments, int32_t,
                                      TViewInputs& inputs) const
{
    if (!arguments.empty())
        inputs.main = {FirstOf(arguments), 0};
}

int GNewestGroup::GetId() const
{
    return command::kNewest;
}
int GNewestGroup::GetLeftView() const
{
    return view::kCatalog;
}
int GNewestGroup::GetSideView() const
{
    return view::kHotest;
}
int GNewestGroup::GetMainView() const
{
    return view::kNewest;
}

int GPlayGroup::GetId() const
{
    return command::kPlay;
}
int GPlayGroup::GetLeftView() const
{
    return view::kCatalog;
}
int GPlayGroup::GetSideView() const
{
    return view::kExplain;
}
int GPlayGroup::GetMainView() const
{
    return view::kPlay;
}
void GPlayGroup::DistributeArguments(const std::vector<std::u16string>& arguments, int32_t number,
                                     TViewInputs& inputs) const
{
    GameToMainAndSide(arguments, number, inputs);
}

int GSearchGroup::GetId() const
{
    return command::kSearch;
}
int GSearchGroup::GetLeftView() const
{
    return view::kCatalog;
}
int GSearchGroup::GetSideView() const
{
    return view::kHotest;
}
int GSearchGroup::GetMainView() const
{
    return view::kSearch;
}
void GSearchGroup::DistributeArguments(const std::vector<std::u16string>& arguments, int32_t number,
                                       TViewInputs& inputs) const
{
    if (!arguments.empty())
        inputs.main = {FirstOf(arguments), number};
}

std::vector<std::unique_ptr<GGroupBase>> MakeStandardGroups()
{
    std::vector<std::unique_ptr<GGroupBase>> groups;
    groups.push_back(std::make_unique<GAboutGroup>());
    groups.push_back(std::make_unique<GConfigGroup>());
    groups.push_back(std::make_unique<GDownloadGroup>());
    groups.push_back(std::make_unique<GEverydayGroup>());
    groups.push_back(std::make_unique<GListGroup>());
    groups.push_back(std::make_unique<GLocalGroup>());
    groups.push_back(std::make_unique<GNewestGroup>());
    groups.push_back(std::make_unique<GPlayGroup>());
    groups.push_back(std::make_unique<GSearchGroup>());
    return groups;
}

} // namespace qm
