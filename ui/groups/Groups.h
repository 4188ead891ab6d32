#pragma once

#include "net/CommandSink.h"
#include "ui/groups/GroupBase.h"
#include "ui/views/ViewBase.h"

#include <memory>

namespace qm
{

/// How a group hands a command's arguments and number to its views.
enum class EArgumentShare
{
    kNothing,               ///< every view starts empty
    kGameToMainAndSide,     ///< main view and explanation both get [name] and the game id
    kEverydayCharts,        ///< the side view shows the charts of every category (["0_0_most_1"])
    kCategoryToMainAndSide, ///< main and side view get [category] with 0
    kFirstToMain,           ///< the main view gets [first argument] with 0
    kFirstAndNumberToMain,  ///< the main view gets [first argument] and the number
};

/// Fills the views' inputs from a command's arguments and number as `share`
/// says; a share that needs an argument leaves the inputs empty without one.
void ShareArguments(EArgumentShare share, const std::vector<std::u16string>& arguments, int32_t number,
                    TViewInputs& inputs);

/// One row of the group table: the command number that selects the group,
/// the view of each pane and how the command's arguments are shared.
struct TGroupRow
{
    int id;
    int left;
    int main;
    int side;
    EArgumentShare share = EArgumentShare::kNothing;
};

/// A group made from its row; the groups of the frame below are its
/// instances.
template <TGroupRow Row> class GTableGroup final : public GGroupBase
{
public:
    int GetId() const override { return Row.id; }
    int GetLeftView() const override { return Row.left; }
    int GetSideView() const override { return Row.side; }
    int GetMainView() const override { return Row.main; }
    void DistributeArguments(const std::vector<std::u16string>& arguments, int32_t number,
                             TViewInputs& inputs) const override
    {
        ShareArguments(Row.share, arguments, number, inputs);
    }
};

// Every group shows the catalogue on the left.

/// About: the about page, charts beside it.
using GAboutGroup = GTableGroup<TGroupRow{command::kAbout, view::kCatalog, view::kAbout, view::kHotest}>;

/// Settings: the settings page, charts beside it.
using GConfigGroup = GTableGroup<TGroupRow{command::kConfig, view::kCatalog, view::kConfig, view::kHotest}>;

/// Game download: the download, the game's explanation beside it.
using GDownloadGroup = GTableGroup<TGroupRow{command::kDownload, view::kCatalog, view::kDownload,
                                             view::kExplain, EArgumentShare::kGameToMainAndSide}>;

/// Everyday charts, the charts of every category beside them.
using GEverydayGroup = GTableGroup<TGroupRow{command::kEveryday, view::kCatalog, view::kEveryday,
                                             view::kHotest, EArgumentShare::kEverydayCharts}>;

/// A category's list, that category's charts beside it.
using GListGroup = GTableGroup<TGroupRow{command::kList, view::kCatalog, view::kList, view::kHotest,
                                         EArgumentShare::kCategoryToMainAndSide}>;

/// The local games page ("new" or "old"), charts beside it.
using GLocalGroup = GTableGroup<TGroupRow{command::kLocal, view::kCatalog, view::kLocal, view::kHotest,
                                          EArgumentShare::kFirstToMain}>;

/// Recommendations, charts beside them.
using GNewestGroup = GTableGroup<TGroupRow{command::kNewest, view::kCatalog, view::kNewest, view::kHotest}>;

/// The game player, the game's explanation beside it.
using GPlayGroup = GTableGroup<TGroupRow{command::kPlay, view::kCatalog, view::kPlay, view::kExplain,
                                         EArgumentShare::kGameToMainAndSide}>;

/// Search results ([keyword] and the search type), charts beside them.
using GSearchGroup = GTableGroup<TGroupRow{command::kSearch, view::kCatalog, view::kSearch, view::kHotest,
                                           EArgumentShare::kFirstAndNumberToMain}>;

/// The nine groups in the order of the frame's group table (1 to 9).
std::vector<std::unique_ptr<GGroupBase>> MakeStandardGroups();

} // namespace qm
