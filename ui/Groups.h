#pragma once

#include "ui/GroupBase.h"

#include <memory>

namespace qm
{

/// Command 1: catalogue, about page, charts.
class GAboutGroup : public GGroupBase
{
public:
    int GetId() const override;
    int GetLeftView() const override;
    int GetSideView() const override;
    int GetMainView() const override;
};

/// Command 2: catalogue, settings page, charts.
class GConfigGroup : public GGroupBase
{
public:
    int GetId() const override;
    int GetLeftView() const override;
    int GetSideView() const override;
    int GetMainView() const override;
};

/// Command 3: catalogue, game download, explanation; both get [name] and the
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

/// Command 4: catalogue, everyday charts, charts of every category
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

/// Command 5: catalogue, category list, charts of that category.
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

/// Command 6: catalogue, local games page ("new" or "old"), charts.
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

/// Command 7: catalogue, recommendations, charts.
class GNewestGroup : public GGroupBase
{
public:
    int GetId() const override;
    int GetLeftView() const override;
    int GetSideView() const override;
    int GetMainView() const override;
};

/// Command 8: catalogue, game player, explanation; both get [name] and the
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

/// Command 9: catalogue, search results ([keyword] and the search type),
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
