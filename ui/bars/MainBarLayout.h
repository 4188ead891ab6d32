#pragma once

#include <QRect>
#include <optional>
#include <vector>

namespace qm::mainbar
{

/// Fixed sizes of the search area.
inline constexpr int kKeywordWidth = 120;
inline constexpr int kKeywordMinimum = 60;
inline constexpr int kSearchHeight = 20;
inline constexpr int kTypeListWidth = 80;
inline constexpr int kGap = 5;

/// One control of a layout list; a control whose window does not exist is
/// skipped by the layout and left as it is.
struct TEntry
{
    int width = 0;
    int height = 0;
    bool exists = true;
};

/// Where one control goes: hidden, or shown at a rectangle. A skipped
/// control has no placement at all.
struct TPlacement
{
    bool skipped = false;
    bool visible = false;
    QRect rect;

    bool operator==(const TPlacement&) const = default;
};

/// The result for the tab list and the search list (keyword box host,
/// search-type list, submit button), in the lists' order. Empty when the
/// client area is empty (nothing changes then).
struct TLayout
{
    std::vector<TPlacement> tabs;
    std::vector<TPlacement> search;
};

/// Lays the main bar out in the client rectangle. The tabs take the left,
/// the search area ends at the right edge; the keyword box shrinks from 120
/// to 60 pixels, then tabs 5 and 4 give way, then the search area.
TLayout ComputeLayout(const QRect& client, const std::vector<TEntry>& tabs,
                      const std::vector<TEntry>& search);

} // namespace qm::mainbar
