/*
 * Drives a real GMainBar inside a test frame widget and checks what it builds: five bitmap tab
 * buttons, a submit button, a search-type combo box, and a frameless keyword line edit inside its
 * own edit host. Commands go out through a GRecordingCommandCallback, whose Posted list records
 * them in order. The search command carries no data, so the keyword and type are read back with
 * GetSearchQuery. Placement is compared against ComputeLayout fed with the same entry sizes, and
 * painting is checked by rendering the bar and reading its pixels.
 */
#include "ui/bars/MainBar.h"

#include "tests/support/WidgetTestSupport.h"
#include "ui/bars/MainBarLayout.h"
#include "ui/bars/SearchComboBox.h"
#include "ui/bars/SearchEdit.h"
#include "ui/controls/BitmapButton.h"
#include "ui/controls/DrawContext.h"
#include "ui/frame/EmptyBar.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <memory>

namespace
{

using qm::GMainBar;

using qm::test::TPostedCommand;

class MainBarTest : public ::testing::Test
{
protected:
    // The frame exists before the bar so the callback can hand it over. The bar is given 590x27,
    // the width at which every tab and a full 120-pixel keyword box fit.
    void SetUp() override
    {
        qm::test::EnsureApplication();
        m_frame = std::make_unique<QWidget>();
        m_frame->resize(970, 630);
        m_callback.SetFrame(m_frame.get());
        m_bar = std::make_unique<GMainBar>(&m_callback);
        ASSERT_TRUE(m_bar->Create(m_frame.get()));
        m_bar->Window()->setGeometry(0, 39, 590, 27);
    }

    // Releases the bar before the frame widget that parents its window.
    void TearDown() override
    {
        m_bar.reset();
        m_frame.reset();
    }

    // Sends a single press straight to the widget, with no release and no focus needed. The text
    // argument is what a line edit inserts, so Return and Enter are sent without it.
    static void Press(QWidget* widget, int key, const QString& text = QString())
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(widget, &press);
    }

    // The command a search posts: id 9, the submit button's id, with an empty second field and
    // zero.
    const TPostedCommand kSearch{9, {}, 0};
    qm::test::GRecordingCommandCallback m_callback;
    std::unique_ptr<QWidget> m_frame;
    std::unique_ptr<GMainBar> m_bar;
};

TEST_F(MainBarTest, CreatesFiveTabsAndTheSearchArea)
{
    // Tooltips, command ids and image widths of the five tabs, from left to right.
    const char16_t* labels[] = {u"游戏列表", u"当前游戏", u"脱机游戏", u"设置", u"关于"};
    const int commands[] = {5, 10, 6, 2, 1};
    const int widths[] = {64, 64, 64, 64, 65};
    // Each tab is a two-state strip whose image size matches the entries of the layout tests; it
    // starts in state 0 and is a child of the bar window.
    for (int i = 0; i < GMainBar::kTabCount; ++i)
    {
        qm::GBitmapButton& tab = m_bar->Tab(i);
        ASSERT_NE(tab.Window(), nullptr) << i;
        EXPECT_EQ(tab.Window()->parentWidget(), m_bar->Window());
        EXPECT_EQ(tab.Window()->toolTip(), QString::fromStdU16String(labels[i]));
        EXPECT_EQ(tab.ControlId(), commands[i]);
        EXPECT_EQ(tab.StateCount(), 2);
        EXPECT_EQ(tab.State(), 0);
        EXPECT_EQ(tab.ImageWidth(), widths[i]);
        EXPECT_EQ(tab.ImageHeight(), 27);
    }
    EXPECT_EQ(m_bar->SubmitButton().ControlId(), 9);
    EXPECT_EQ(m_bar->SubmitButton().Window()->toolTip(), QString::fromUtf8("提交"));
    EXPECT_EQ(m_bar->SubmitButton().ImageWidth(), 43);
    EXPECT_EQ(m_bar->SubmitButton().ImageHeight(), 20);

    // The type list starts on its first item, which is why a fresh query has type 0.
    QComboBox* types = m_bar->SearchTypeList().Window();
    const char* expected[] = {"全部",   "动作类", "休闲类", "射击类", "体育类", "敏捷类", "益智类",
                              "搞笑类", "冒险类", "棋牌类", "策略类", "经营类", "儿童类", "双人类"};
    ASSERT_EQ(types->count(), 14);
    for (int i = 0; i < 14; ++i)
    {
        EXPECT_EQ(types->itemText(i), QString::fromUtf8(expected[i])) << i;
    }
    EXPECT_EQ(types->currentIndex(), 0);

    // The edit is a child of the host, not of the bar. The host is what the layout places and what
    // the painted orange frame surrounds.
    QLineEdit* keyword = m_bar->KeywordBox().Window();
    EXPECT_EQ(keyword->parentWidget(), m_bar->KeywordHost().Window());
    EXPECT_TRUE(m_bar->KeywordHost().IsEditHost());
    EXPECT_FALSE(keyword->hasFrame());
    EXPECT_TRUE(keyword->text().isEmpty());
    EXPECT_EQ(m_bar->GetSearchQuery().keyword, u"");
    EXPECT_EQ(m_bar->GetSearchQuery().type, 0);
}

TEST_F(MainBarTest, PlacesItsControlsByTheLayoutRules)
{
    // These widths straddle the layout's boundaries: full box, shrunk box, each dropped tab, and
    // the hidden search area at 389, 320 and 200.
    for (int width : {900, 590, 578, 519, 518, 454, 453, 390, 389, 320, 200})
    {
        SCOPED_TRACE(width);
        // LayOut is called after the resize to apply the new width.
        m_bar->Window()->resize(width, 27);
        m_bar->LayOut();
        std::vector<qm::mainbar::TEntry> tabs;
        for (int i = 0; i < GMainBar::kTabCount; ++i)
        {
            tabs.push_back({m_bar->Tab(i).ImageWidth(), m_bar->Tab(i).ImageHeight()});
        }
        // Widget geometry is relative to the bar, so the expected client rect starts at 0,0. It is
        // built from the tabs' own image sizes and fixed search sizes.
        const auto layout =
            qm::mainbar::ComputeLayout(QRect(0, 0, width, 27), tabs, {{120, 20}, {80, 20}, {43, 20}});
        for (int i = 0; i < GMainBar::kTabCount; ++i)
        {
            QWidget* tab = m_bar->Tab(i).Window();
            // isVisibleTo asks about visibility relative to the bar, so the bar itself need not be
            // on screen.
            EXPECT_EQ(tab->isVisibleTo(m_bar->Window()), layout.tabs[i].visible) << i;
            if (layout.tabs[i].visible)
            {
                EXPECT_EQ(tab->geometry(), layout.tabs[i].rect) << i;
            }
        }
        QWidget* search[] = {m_bar->KeywordHost().Window(), m_bar->SearchTypeList().Window(),
                             m_bar->SubmitButton().Window()};
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(search[i]->isVisibleTo(m_bar->Window()), layout.search[i].visible) << i;
            if (layout.search[i].visible)
            {
                EXPECT_EQ(search[i]->geometry(), layout.search[i].rect) << i;
            }
        }
        if (layout.search[2].visible)
        {
            // QRect::right is x + width - 1, so the submit button's right plus 1 must equal the
            // bar width.
            EXPECT_EQ(search[2]->geometry().right() + 1, width);
        }
    }
}

TEST_F(MainBarTest, TabsAndSubmitPostTheirCommands)
{
    for (int i = 0; i < GMainBar::kTabCount; ++i)
    {
        // Clicking the tabs in order posts 5, 10, 6, 2 and 1, and the submit button adds 9.
        m_bar->Tab(i).Window()->click();
    }
    m_bar->SubmitButton().Window()->click();
    const std::vector<TPostedCommand> expected = {{5, {}, 0}, {10, {}, 0}, {6, {}, 0},
                                                  {2, {}, 0}, {1, {}, 0},  {9, {}, 0}};
    EXPECT_EQ(m_callback.Posted(), expected);

    // Notifications of other controls send nothing.
    m_callback.Clear();
    // Command events for other ids reach the bar window directly and post nothing. This includes 3
    // and 8, which do highlight the second tab.
    for (int id : {0, 3, 4, 7, 8, 11, 0xF060})
    {
        qm::GCommandEvent event(id);
        QCoreApplication::sendEvent(m_bar->Window(), &event);
    }
    EXPECT_TRUE(m_callback.Posted().empty());
}

TEST_F(MainBarTest, EnterInTheKeywordBoxOrTheTypeListSearches)
{
    QLineEdit* keyword = m_bar->KeywordBox().Window();
    QComboBox* types = m_bar->SearchTypeList().Window();
    // Typing alone posts nothing.
    Press(keyword, Qt::Key_A, "a");
    EXPECT_EQ(keyword->text(), "a");
    EXPECT_TRUE(m_callback.Posted().empty());
    Press(keyword, Qt::Key_Return);
    Press(keyword, Qt::Key_Enter);
    Press(types, Qt::Key_Return);
    Press(types, Qt::Key_Enter);
    // Both keys in both controls post the same search command, four in all.
    EXPECT_EQ(m_callback.Posted(), std::vector<TPostedCommand>(4, kSearch));
    EXPECT_EQ(keyword->text(), "a"); // Enter is consumed, the text stays
    // The search command carries nothing: the frame reads the bar back.
    types->setCurrentIndex(6);
    keyword->setText(QString::fromUtf8("坦克 大战"));
    const GMainBar::TSearchQuery query = m_bar->GetSearchQuery();
    EXPECT_EQ(query.keyword, u"坦克 大战");
    EXPECT_EQ(query.type, 6);
}

TEST_F(MainBarTest, WithoutACommandInterfaceNothingIsSent)
{
    // A bar built with a null callback must not crash on clicks or keys. The fixture's m_callback
    // belongs to the other bar and must stay untouched.
    GMainBar bar(nullptr);
    QWidget parent;
    ASSERT_TRUE(bar.Create(&parent));
    bar.Tab(0).Window()->click();
    bar.SubmitButton().Window()->click();
    Press(bar.KeywordBox().Window(), Qt::Key_Return);
    Press(bar.SearchTypeList().Window(), Qt::Key_Return);
    EXPECT_TRUE(m_callback.Posted().empty());
    // Without the frame window the bar leaves painting alone.
    parent.resize(600, 27);
    bar.Window()->resize(590, 27);
    const QImage image = qm::test::Render(*bar.Window());
    // At x 330 the bottom row shows the same colour as the top row, so neither the orange bottom
    // line nor the gradient was painted. In the painting test the same bottom pixel is orange.
    EXPECT_EQ(qm::test::Pixel(image, 330, 26), qm::test::Pixel(image, 330, 0));
}

TEST_F(MainBarTest, HighlightMarksOneTab)
{
    // Maps command to tab index: 5 to the first tab; 10, 3 and 8 to the second; 6, 2 and 1 to the
    // third, fourth and fifth; anything else to none.
    const std::pair<int, int> cases[] = {{5, 0}, {10, 1}, {3, 1},  {8, 1},  {6, 2},
                                         {2, 3}, {1, 4},  {4, -1}, {7, -1}, {9, -1}};
    for (const auto& [command, tab] : cases)
    {
        // The cases run in sequence on one bar, so each call must also clear the tab marked by the
        // call before. With -1 every tab must be back in state 0.
        m_bar->HighlightTab(command);
        for (int i = 0; i < GMainBar::kTabCount; ++i)
        {
            EXPECT_EQ(m_bar->Tab(i).State(), i == tab ? 1 : 0) << "command " << command << " tab " << i;
        }
    }
}

TEST_F(MainBarTest, QueryOfMissingControlsIsEmpty)
{
    m_bar->KeywordBox().Window()->setText("x");
    m_bar->SearchTypeList().Window()->setCurrentIndex(3);
    // Deleting the widgets leaves the bar without keyword box and type list. The query must then
    // fall back to an empty keyword and type 0, not the earlier "x" and 3.
    delete m_bar->KeywordBox().Window();
    delete m_bar->SearchTypeList().Window();
    const GMainBar::TSearchQuery query = m_bar->GetSearchQuery();
    EXPECT_EQ(query.keyword, u"");
    EXPECT_EQ(query.type, 0);
    m_bar->LayOut(); // missing windows are skipped
}

TEST_F(MainBarTest, CueTextShowsOnlyWhileEmptyAndUnfocused)
{
    // Counts pure grey pixels whose channels lie between 192 and 240, so the white background at
    // 255 is not counted.
    const auto greyPixels = [](QWidget& widget)
    {
        const QImage image = qm::test::Render(widget);
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
        {
            for (int x = 0; x < image.width(); ++x)
            {
                // The cue's grey, or its blend with the white background at
                // the glyphs' edges.
                const QColor c = QColor::fromRgb(qm::test::Pixel(image, x, y));
                const bool grey = c.red() == c.green() && c.green() == c.blue();
                count += grey && c.red() >= 192 && c.red() <= 240 ? 1 : 0;
            }
        }
        return count;
    };
    QLineEdit* keyword = m_bar->KeywordBox().Window();
    EXPECT_TRUE(m_bar->KeywordBox().ShowsCueText());
    EXPECT_GT(greyPixels(*keyword), 10);
    // Three spaces hide the cue, so the rule is about empty text, not blank text.
    keyword->setText("   ");
    EXPECT_FALSE(m_bar->KeywordBox().ShowsCueText());
    EXPECT_EQ(greyPixels(*keyword), 0);
    keyword->clear();
    EXPECT_TRUE(m_bar->KeywordBox().ShowsCueText());

    // Focus removes it; losing the focus brings it back.
    m_frame->show();
    m_frame->activateWindow();
    QElapsedTimer timer;
    timer.start();
    while (QApplication::activeWindow() != m_frame.get() && timer.elapsed() < 3000)
    {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    keyword->setFocus();
    QCoreApplication::processEvents();
    // Without real focus the checks that follow would prove nothing, so the test stops here.
    ASSERT_EQ(QApplication::focusWidget(), keyword);
    EXPECT_FALSE(m_bar->KeywordBox().ShowsCueText());
    EXPECT_EQ(greyPixels(*keyword), 0);
    // Moving focus to the type list takes it from the edit while its text is still empty.
    m_bar->SearchTypeList().Window()->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_bar->KeywordBox().ShowsCueText());
    EXPECT_GT(greyPixels(*keyword), 10);
}

TEST_F(MainBarTest, PaintsTheGradientBottomLineAndSearchBoxFrame)
{
    m_frame->show();
    m_bar->LayOut();
    const QImage image = qm::test::Render(*m_bar->Window());
    // At width 590 the tabs end at 321 and the keyword host starts at 337, so x 330 lies in the
    // gap between them. Row 26 is the last row of the 27-high bar.
    const QRgb orange = qm::colour::kBorderOrange;
    // The bottom row between the tabs and the search area.
    EXPECT_EQ(qm::test::Pixel(image, 330, 26), orange);
    // One pixel outside the keyword box host, all around.
    const QRect box = m_bar->KeywordHost().Window()->geometry();
    EXPECT_EQ(qm::test::Pixel(image, box.x() - 1, box.y() + 5), orange);
    EXPECT_EQ(qm::test::Pixel(image, box.right() + 1, box.y() + 5), orange);
    EXPECT_EQ(qm::test::Pixel(image, box.x() + 10, box.y() - 1), orange);
    EXPECT_EQ(qm::test::Pixel(image, box.x() + 10, box.bottom() + 1), orange);
    // Above the search box: the frame's gradient, which is orange-yellow
    // (red 250 to 255) at this height, not the marker colour.
    const QColor behind = QColor::fromRgb(qm::test::Pixel(image, 330, 1));
    EXPECT_GE(behind.red(), 250);
    EXPECT_GT(behind.green(), 140);
}

} // namespace
