/*
 * Builds the main strip of tab buttons and a search area, and lays them out on resize. Create
 * makes the bar window and then its controls. It records each control's window and size in the
 * window's tabs and search lists. LayOut turns those lists into mainbar::ComputeLayout entries and
 * applies the placements that come back. Command events from the child controls reach the bar
 * window's event handler. Only the ids in SendsCommand go on to the callback as posted commands.
 */
#include "ui/bars/MainBar.h"

#include "ui/CommandCallback.h"
#include "ui/bars/MainBarLayout.h"
#include "ui/bars/SearchComboBox.h"
#include "ui/bars/SearchEdit.h"
#include "ui/controls/BitmapButton.h"
#include "ui/controls/DrawContext.h"
#include "ui/controls/Resources.h"
#include "ui/frame/EmptyBar.h"
#include "ui/frame/FramePainter.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace qm
{

// Each row gives a label, an image id and a command; the order is the left-to-right order of the
// tabs. HighlightTab matches commands against this table.
const std::array<GMainBar::TTab, GMainBar::kTabCount> GMainBar::kTabs = {{
    {u"游戏列表", resource::kListTab, command::kList},
    {u"当前游戏", resource::kCurrentGameTab, command::kCurrentGame},
    {u"脱机游戏", resource::kLocalTab, command::kLocal},
    {u"设置", resource::kConfigTab, command::kConfig},
    {u"关于", resource::kAboutTab, command::kAbout},
}};

const std::array<const char16_t*, GMainBar::kSearchTypeCount> GMainBar::kSearchTypes = {
    u"全部",   u"动作类", u"休闲类", u"射击类", u"体育类", u"敏捷类", u"益智类",
    u"搞笑类", u"冒险类", u"棋牌类", u"策略类", u"经营类", u"儿童类", u"双人类",
};

namespace
{

/// Control ids whose command notification the bar turns into a command.
bool SendsCommand(int controlId)
{
    // Only these ids are forwarded; command events with any other id are still consumed by the bar
    // window.
    switch (controlId)
    {
    case command::kAbout:
    case command::kConfig:
    case command::kList:
    case command::kLocal:
    case command::kSearch:
    case command::kCurrentGame:
        return true;
    default:
        return false;
    }
}

/// One entry of a layout list: the window (if it still exists) and the size
/// the layout gives it.
struct TLayoutEntry
{
    QPointer<QWidget> window;
    int width = 0;
    int height = 0;
};

class GMainBarWindow : public QWidget
{
public:
    GMainBarWindow(QWidget* parent, GCommandCallback* callback, GMainBar& bar)
        : QWidget(parent), m_callback(callback), m_bar(bar)
    {
        setAttribute(Qt::WA_OpaquePaintEvent, false);
    }

    // Filled by Create in a fixed order. In search, index 0 must be the keyword host, because
    // ComputeLayout sizes index 0 as the keyword box and places the rest after it.
    std::vector<TLayoutEntry> tabs;
    std::vector<TLayoutEntry> search;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == GCommandEvent::EventType())
        {
            const int id = static_cast<GCommandEvent*>(event)->ControlId();
            if (SendsCommand(id) && m_callback != nullptr)
            {
                m_callback->PostCommand(id, {}, 0);
            }
            // Returning true marks the event as handled whether or not a command was posted.
            return true;
        }
        return QWidget::event(event);
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        m_bar.LayOut();
    }

    void paintEvent(QPaintEvent*) override
    {
        PaintFrameBar(*this, m_callback, EBarFill::kFrameGradient,
                      [this](QPainter&, GDrawContext& dc)
                      {
                          const QRect client = rect();
                          dc.HorizontalLine(dc.BorderPen(), client.left(), client.left() + client.width(),
                                            client.top() + client.height() - 1);
                          // Draws a border one pixel outside the keyword host, only while it
                          // exists and is shown.
                          if (!search.empty() && search[0].window && search[0].window->isVisible())
                          {
                              const QRect box = search[0].window->geometry();
                              dc.FrameRect(dc.BorderPen(), box.x() - 1, box.y() - 1,
                                           box.x() + box.width() + 1, box.y() + box.height() + 1);
                          }
                      });
    }

private:
    GCommandCallback* m_callback;
    GMainBar& m_bar;
};

void Apply(const TLayoutEntry& entry, const mainbar::TPlacement& placement)
{
    // A skipped placement or a destroyed window leaves the control exactly as it was.
    if (placement.skipped || !entry.window)
    {
        return;
    }
    if (placement.visible)
    {
        entry.window->setGeometry(placement.rect);
        entry.window->show();
    }
    else
    {
        entry.window->hide();
    }
}

std::vector<mainbar::TEntry> ToEntries(const std::vector<TLayoutEntry>& list)
{
    std::vector<mainbar::TEntry> entries;
    for (const TLayoutEntry& entry : list)
    {
        // A control whose window has been destroyed is marked as not existing, so the layout skips
        // it.
        entries.push_back({entry.width, entry.height, !entry.window.isNull()});
    }
    return entries;
}

} // namespace

struct GMainBar::TImpl
{
    GCommandCallback* callback = nullptr;
    std::array<std::unique_ptr<GBitmapButton>, kTabCount> tabs;
    std::unique_ptr<GBitmapButton> submit;
    std::unique_ptr<GEmptyBar> keywordHost;
    std::unique_ptr<GSearchEdit> keyword;
    // Members go from the last: the search type list first, the tabs last,
    // all before the bar's widget.
    std::unique_ptr<GSearchComboBox> searchType;
};

// Only the objects are made here; their windows come in Create.
GMainBar::GMainBar(GCommandCallback* callback) : m_impl(std::make_unique<TImpl>())
{
    m_impl->callback = callback;
    for (int i = 0; i < kTabCount; ++i)
    {
        m_impl->tabs[i] = std::make_unique<GBitmapButton>(kTabs[i].resourceId, this, 2);
    }
    m_impl->submit = std::make_unique<GBitmapButton>(resource::kSubmitButton, this, 1);
    m_impl->keywordHost = std::make_unique<GEmptyBar>(callback, false, true);
    m_impl->keyword = std::make_unique<GSearchEdit>(callback);
    m_impl->searchType = std::make_unique<GSearchComboBox>(callback);
}

GMainBar::~GMainBar() = default;

bool GMainBar::Create(QWidget* parent)
{
    GMainBarWindow* window =
        MakeWindow(parent, [&] { return new GMainBarWindow(parent, m_impl->callback, *this); });
    if (window == nullptr)
    {
        return false;
    }

    for (int i = 0; i < kTabCount; ++i)
    {
        GBitmapButton& tab = *m_impl->tabs[i];
        if (!tab.Create(window, kTabs[i].label, kTabs[i].command, 0))
        {
            return false;
        }
        window->tabs.push_back({tab.Window(), tab.ImageWidth(), tab.ImageHeight()});
    }

    const QFont font = IconTitleFont();
    if (!m_impl->keywordHost->Create(window) || !m_impl->keyword->Create(m_impl->keywordHost->Window()))
    {
        return false;
    }
    m_impl->keywordHost->Window()->setFont(font);
    m_impl->keywordHost->LayOut();
    // The keyword host's entry has fixed sizes; ComputeLayout later gives it the keyword width it
    // computes.
    window->search.push_back({m_impl->keywordHost->Window(), mainbar::kKeywordWidth, mainbar::kSearchHeight});

    if (!m_impl->searchType->Create(window))
    {
        return false;
    }
    QComboBox* list = m_impl->searchType->Window();
    list->setFont(font);
    for (const char16_t* type : kSearchTypes)
    {
        list->addItem(QString::fromStdU16String(type));
    }
    // Selects the first type, "全部", so an untouched list gives search type 0.
    list->setCurrentIndex(0);
    window->search.push_back({list, mainbar::kTypeListWidth, mainbar::kSearchHeight});

    GBitmapButton& submit = *m_impl->submit;
    if (!submit.Create(window, kSubmitText, command::kSearch, 0))
    {
        return false;
    }
    window->search.push_back({submit.Window(), submit.ImageWidth(), submit.ImageHeight()});
    window->show();
    LayOut();
    return true;
}

void GMainBar::HighlightTab(int command)
{
    // The download and play commands have no tab of their own and light the current-game tab.
    if (command == command::kDownload || command == command::kPlay)
    {
        command = command::kCurrentGame;
    }
    for (int i = 0; i < kTabCount; ++i)
    {
        // Every tab is set, so a command without a tab clears all highlights.
        m_impl->tabs[i]->SetState(kTabs[i].command == command ? 1 : 0);
    }
}

GMainBar::TSearchQuery GMainBar::GetSearchQuery() const
{
    return {m_impl->keyword->Text(), m_impl->searchType->SelectedIndex()};
}

void GMainBar::LayOut()
{
    // The cast holds because Create makes the bar window as a GMainBarWindow. Before Create the
    // window is null and nothing happens.
    auto* window = static_cast<GMainBarWindow*>(Window());
    if (window == nullptr)
    {
        return;
    }
    const mainbar::TLayout layout =
        mainbar::ComputeLayout(window->contentsRect(), ToEntries(window->tabs), ToEntries(window->search));
    for (std::size_t i = 0; i < layout.tabs.size(); ++i)
    {
        Apply(window->tabs[i], layout.tabs[i]);
    }
    for (std::size_t i = 0; i < layout.search.size(); ++i)
    {
        Apply(window->search[i], layout.search[i]);
    }
    // Repaints so the border drawn around the keyword host follows its new position.
    window->update();
}

GBitmapButton& GMainBar::Tab(int index) const
{
    // at() throws std::out_of_range for any index outside 0 to 4; a negative index becomes a huge
    // unsigned value and throws too.
    return *m_impl->tabs.at(static_cast<std::size_t>(index));
}

GBitmapButton& GMainBar::SubmitButton() const
{
    return *m_impl->submit;
}

GSearchEdit& GMainBar::KeywordBox() const
{
    return *m_impl->keyword;
}

GEmptyBar& GMainBar::KeywordHost() const
{
    return *m_impl->keywordHost;
}

GSearchComboBox& GMainBar::SearchTypeList() const
{
    return *m_impl->searchType;
}

} // namespace qm
