#pragma once

#include "ui/groups/GroupBase.h"

#include <memory>

namespace qm
{

/// command::kAbout: catalogue, about page, charts.
class GAboutGroup : public GGroupBase
{
public:
    int GetId() const override;
    int GetLeftView() const override;
    int GetSideView() const override;
    int GetMainView() const override;
};

/// command::kConfig: catalogue, settings page, charts.
class GConfigGroup : public GGroupBase
{
public:
    int GetId() const override;
    int GetLeftView() const override;
    int GetSideView() const override;
    int GetMainView() const override;
};

/// command::kDownload: catalogue, game download, explanation; both get [name] and the
/// game id.
class GDownloadGroup : public GGroupBase
{
public:
    int GetId() const override;
    int GetLeftView() const override;
    int GetSideView() const override;
    int GetMainView() const override;
    void DistributeArguments(const std::vector<std::u16string>& arguments, int32_t number,
                             TViewInputs& inputs) const override;
};

/// command::kEveryday: catalogue, everyday charts, charts of every category
/// (["0_0_most_1"]).
class GEverydayGroup : public GGroupBase
{
public:
    int GetId() const override;
    int GetLeftView() const override;
    int GetSideView() const override;
    int GetMainView() const override;
    void DistributeArguments(const std::vector<std::u16string>& arguments, int32_t number,
                             TViewInputs& inputs) const override;
};

/// command::kList: catalogue, category list, charts of that category.
class GListGroup : public GGroupBase
{
public:
    int GetId() const override;
    int GetLeftView() const override;
    int GetSideView() const override;
    int GetMainView() const override;
    void DistributeArguments(const std::vector<std::u16string>& arguments, int32_t number,
                             TViewInputs& inputs) const override;
};

/// command::kLocal: catalogue, local games page ("new" or "old"), charts.
class GLocalGroup : public GGroupBase
{
public:
    int GetId() const override;
    int GetLeftView() const override;
    int GetSideView() const override;
    int GetMainView() const override;
    void DistributeArguments(const std::vector<std::u16string>& arguments, int32_t number,
                             TViewInputs& inputs) const override;
};

/// command::kNewest: catalogue, recommendations, charts.
class GNewestGroup : public GGroupBase
{
public:
    int GetId() const override;
    int GetLeftView() const override;
    int GetSideView() const override;
    int GetMainView() const override;
};

/// command::kPlay: catalogue, game player, explanation; both get [name] and the
/// game id.
class GPlayGroup : public GGroupBase
{
public:
    int GetId() const override;
    int GetLeftView() const override;
    int GetSideView() const override;
    int GetMainView() const override;
    void DistributeArguments(const std::vector<std::u16string>& arguments, int32_t number,
                             TViewInputs& inputs) const override;
};

/// command::kSearch: catalogue, search results ([keyword] and the search type),
/// charts.
class GSearchGroup : public GGroupBase
{
public:
    int GetId() const override;
    int GetLeftView() const override;
    int GetSideView() const override;
    int GetMainView() const override;
    void DistributeArguments(const std::vector<std::u16string>& arguments, int32_t number,
                             TViewInputs& inputs) const override;
};

/// The nine groups in the order of the frame's group table (1 to 9).
std::vector<std::unique_ptr<GGroupBase>> MakeStandardGroups();

} // namespace qm
