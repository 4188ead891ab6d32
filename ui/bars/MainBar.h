#pragma once

#include "ui/controls/WindowOwner.h"

#include <array>
#include <memory>
#include <string>

class QWidget;

namespace qm
{

class GBitmapButton;
class GCommandCallback;
class GEmptyBar;
class GSearchComboBox;
class GSearchEdit;

/// The strip under the title bar: five tabs that send their commands, and the
/// search area (keyword box, search-type list, submit button) that sends the
/// search command. It lays itself out on every resize, hiding what does not
/// fit, and paints its background with the frame's gradient.
class GMainBar : public GWindowOwner<QWidget>
{
public:
    static constexpr int kTabCount = 5;
    /// The tabs from the left: label (tooltip), image, command number.
    struct TTab
    {
        const char16_t* label;
        int resourceId;
        int command;
    };
    static const std::array<TTab, kTabCount> kTabs;
    /// The search types; the index is the number sent with a search.
    static constexpr int kSearchTypeCount = 14;
    static const std::array<const char16_t*, kSearchTypeCount> kSearchTypes;
    static constexpr char16_t kSubmitText[] = u"提交";

    /// What the search area holds now.
    struct TSearchQuery
    {
        std::u16string keyword;
        int type = 0;
    };

    /// `callback` (not owned) may be null: then nothing is sent.
    explicit GMainBar(GCommandCallback* callback);
    /// The controls go first, then the bar.
    ~GMainBar();

    /// Makes the bar and its controls in `parent`; false when any control
    /// cannot be made (a missing image).
    bool Create(QWidget* parent);

    /// Marks the tab of that command as current (3 and 8 mark the current-game
    /// tab); a number without a tab marks none.
    void HighlightTab(int command);

    /// The keyword box's text and the selected search type.
    TSearchQuery GetSearchQuery() const;

    /// Lays the controls out for the bar's size now (done on every resize).
    void LayOut();

    /// The controls, for the frame and for tests.
    GBitmapButton& Tab(int index) const;
    GBitmapButton& SubmitButton() const;
    GSearchEdit& KeywordBox() const;
    GEmptyBar& KeywordHost() const;
    GSearchComboBox& SearchTypeList() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace qm
