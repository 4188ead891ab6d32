#include "ui/bars/MainBarLayout.h"

namespace qm::mainbar
{

namespace
{
/// The room the search area needs besides the search-type list and the
/// submit button: the smallest keyword box and the gap before it.
constexpr int kSearchReserve = kKeywordMinimum + kGap;
} // namespace

TLayout ComputeLayout(const QRect& client, const std::vector<TEntry>& tabs, const std::vector<TEntry>& search)
{
    TLayout layout;
    const int width = client.width();
    const int height = client.height();
    if (width <= 0 || height <= 0)
    {
        return layout;
    }
    const int left = client.x();
    const int top = client.y();
    const int searchY = height > kSearchHeight ? top + (height - kSearchHeight) / 2 : top;

    // Room the search-type list and the submit button take, with their gaps.
    int afterKeyword = 0;
    for (std::size_t i = 1; i < search.size(); ++i)
    {
        if (search[i].exists)
        {
            afterKeyword += search[i].width + kGap;
        }
    }
    const int searchNeeds = afterKeyword + kSearchReserve;

    int x = left;
    int free = width;
    bool hiding = false;
    layout.tabs.resize(tabs.size());
    for (std::size_t i = 0; i < tabs.size(); ++i)
    {
        TPlacement& placement = layout.tabs[i];
        if (!tabs[i].exists)
        {
            placement.skipped = true;
            continue;
        }
        if (!hiding)
        {
            // Tabs 4 and 5 give way to the search area; 1 to 3 only to the
            // edge of the bar.
            const int reserve = i >= 3 ? searchNeeds : 0;
            const int tabWidth = tabs[i].width;
            if (tabWidth + reserve <= free || (searchNeeds > free && tabWidth <= free))
            {
                placement.visible = true;
                placement.rect = QRect(x, top, tabWidth, tabs[i].height);
                x += tabWidth;
                free -= tabWidth;
                continue;
            }
            hiding = true;
        }
        placement.visible = false;
    }

    layout.search.resize(search.size());
    for (std::size_t i = 0; i < search.size(); ++i)
    {
        layout.search[i].skipped = !search[i].exists;
    }
    if (searchNeeds > free)
    {
        return layout; // every search control hidden
    }
    x += kGap;
    const int room = free - afterKeyword - kGap;
    int keywordWidth = room;
    if (room > kKeywordWidth)
    {
        keywordWidth = kKeywordWidth;
        x += room - kKeywordWidth;
    }
    for (std::size_t i = 0; i < search.size(); ++i)
    {
        TPlacement& placement = layout.search[i];
        if (placement.skipped)
        {
            // A missing keyword box still keeps its room, so the submit
            // button ends at the right edge all the same.
            if (i == 0)
            {
                x += keywordWidth + kGap;
            }
            continue;
        }
        int controlWidth = search[i].width;
        int controlHeight = search[i].height;
        if (i == 0)
        {
            controlWidth = keywordWidth;
            controlHeight = kSearchHeight;
        }
        placement.visible = true;
        placement.rect = QRect(x, searchY, controlWidth, controlHeight);
        x += controlWidth + kGap;
    }
    return layout;
}

} // namespace qm::mainbar
