/*
 * Tests the title, border and empty bars by sending them synthetic mouse events and comparing
 * off-screen renders pixel by pixel against image resources and FrameGradientColour.
 * GRecordingFrame stands in for the frame window and collects the GSysCommandEvent commands the
 * bars post to it. test::GRecordingCommandCallback connects a bar to that frame through SetFrame.
 * Bars whose callback has no frame, or that have a null callback, neither post commands nor paint.
 * kMarker is the colour the tests expect wherever a bar painted nothing.
 */
#include "tests/support/WidgetTestSupport.h"
#include "ui/controls/DrawContext.h"
#include "ui/controls/Resources.h"
#include "ui/frame/BorderBar.h"
#include "ui/frame/EmptyBar.h"
#include "ui/frame/SysCommand.h"
#include "ui/frame/TitleBar.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <gtest/gtest.h>

namespace qm
{
namespace
{

using test::Pixel;

// kOrange is the expected border colour and kWhite the interior. kMarker is the unpainted
// background seen in renders, which has to differ from every painted colour.
const QRgb kOrange = qRgb(254, 146, 8);
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kMarker = qRgb(1, 2, 3);

// A frame window that records the window commands posted to it.
class GRecordingFrame : public QWidget
{
public:
    // Commands in the order they arrived. Take() empties it.
    std::vector<int> commands;

    // Bars post their commands rather than send them, so the queued command events are delivered
    // first. The swap then makes each call return only what arrived since the previous Take().
    std::vector<int> Take()
    {
        QCoreApplication::sendPostedEvents(this, GSysCommandEvent::EventType());
        std::vector<int> taken;
        taken.swap(commands);
        return taken;
    }

protected:
    bool event(QEvent* event) override
    {
        // Command events are recorded and consumed. Every other event goes to QWidget as usual.
        if (event->type() == GSysCommandEvent::EventType())
        {
            commands.push_back(static_cast<GSysCommandEvent*>(event)->Command());
            return true;
        }
        return QWidget::event(event);
    }
};

class TitleBarTest : public test::GWidgetTest
{
protected:
    void SetUp() override
    {
        test::EnsureApplication();
        frame.setGeometry(100, 100, 400, 300);
        // The frame is attached before Create, so the bar sees a frame window from the start.
        callback.SetFrame(&frame);
        ASSERT_TRUE(bar.Create(&frame));
        bar.Window()->setGeometry(0, 0, 400, 35);
    }

    QList<QAbstractButton*> Buttons() const
    {
        return bar.Window()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly);
    }

    GRecordingFrame frame;
    test::GRecordingCommandCallback callback;
    // Declared after callback: members are built in declaration order, so the bar gets a callback
    // that already exists.
    GTitleBar bar{&callback};
};

TEST_F(TitleBarTest, ButtonsAreRightAlignedWithMargin)
{
    frame.show(); // resize events reach the bar
    // At each width the three buttons keep their offsets from the right edge. For example, at 120
    // the 32 + 34 + 32 = 98 pixel group starts at 120 − 5 − 98 = 17.
    for (int width : {400, 640, 120})
    {
        bar.Window()->resize(width, 35);
        const auto buttons = Buttons();
        ASSERT_EQ(buttons.size(), 3u);
        // minimize (32), maximize/restore (34), close (32), ending 5 pixels from the right
        EXPECT_EQ(buttons[0]->geometry(), QRect(width - 5 - 98, 0, 32, 25)) << width;
        EXPECT_EQ(buttons[1]->geometry(), QRect(width - 5 - 66, 0, 34, 25)) << width;
        EXPECT_EQ(buttons[2]->geometry(), QRect(width - 5 - 32, 0, 32, 25)) << width;
        EXPECT_EQ(buttons[0]->toolTip(), QString::fromUtf8("最小化"));
        EXPECT_EQ(buttons[1]->toolTip(), QString::fromUtf8("最大化/还原"));
        EXPECT_EQ(buttons[2]->toolTip(), QString::fromUtf8("关闭"));
    }
}

TEST_F(TitleBarTest, ButtonsPostWindowCommandsToTheFrame)
{
    struct Case
    {
        bool maximized;
        int button;
        int command;
    };
    // Only the middle button depends on the maximized state: it posts maximize normally and
    // restore when maximized.
    const Case cases[] = {
        {false, 0, syscommand::kMinimize}, {false, 1, syscommand::kMaximize}, {false, 2, syscommand::kClose},
        {true, 0, syscommand::kMinimize},  {true, 1, syscommand::kRestore},   {true, 2, syscommand::kClose},
    };
    for (const Case& c : cases)
    {
        bar.SetMaximized(c.maximized);
        Buttons()[c.button]->click();
        // Each click must post exactly one command.
        EXPECT_EQ(frame.Take(), std::vector<int>{c.command})
            << "button " << c.button << " max " << c.maximized;
    }
}

TEST_F(TitleBarTest, NothingIsPostedWithoutFrameWindow)
{
    test::GRecordingCommandCallback noFrame;
    GTitleBar orphan(&noFrame);
    GTitleBar silent(nullptr);
    // orphan has a callback without a frame and silent has none at all. Neither its button clicks
    // nor a double click may reach the frame.
    for (GTitleBar* b : {&orphan, &silent})
    {
        ASSERT_TRUE(b->Create(&frame));
        for (QAbstractButton* button : b->Window()->findChildren<QAbstractButton*>())
        {
            button->click();
        }
        test::SendMouse(*b->Window(), QEvent::MouseButtonDblClick, QPoint(50, 10));
    }
    EXPECT_TRUE(frame.Take().empty());
}

TEST_F(TitleBarTest, DoubleClickMaximizesOrRestores)
{
    test::SendMouse(*bar.Window(), QEvent::MouseButtonDblClick, QPoint(200, 10));
    EXPECT_EQ(frame.Take(), std::vector<int>{syscommand::kMaximize});
    // SetMaximized only changes the state the bar acts on. The frame itself is not maximized.
    bar.SetMaximized(true);
    test::SendMouse(*bar.Window(), QEvent::MouseButtonDblClick, QPoint(200, 10));
    EXPECT_EQ(frame.Take(), std::vector<int>{syscommand::kRestore});
    // Only the left button counts.
    test::SendMouse(*bar.Window(), QEvent::MouseButtonDblClick, QPoint(200, 10), Qt::RightButton,
                    Qt::RightButton);
    EXPECT_TRUE(frame.Take().empty());
}

TEST_F(TitleBarTest, SetMaximizedShowsTheRestorePicture)
{
    const QImage strip = LoadImageResource(resource::kMaximizeButton);
    ASSERT_FALSE(strip.isNull());
    // The resource is a strip of 34 × 25 cells; this test uses cell 0 for the normal picture and
    // cell 4 for restore. Drawing a cell over kMarker reproduces how transparent pixels come out
    // in a render.
    auto expected = [&](int cell)
    {
        QImage image(34, 25, QImage::Format_RGB32);
        image.fill(QColor(kMarker));
        QPainter painter(&image);
        painter.drawImage(0, 0, strip.copy(cell * 34, 0, 34, 25));
        return image;
    };
    QAbstractButton* maximize = Buttons()[1];
    EXPECT_FALSE(bar.IsMaximized());
    EXPECT_EQ(test::Render(*maximize), expected(0));
    bar.SetMaximized(true);
    EXPECT_TRUE(bar.IsMaximized());
    EXPECT_EQ(test::Render(*maximize), expected(4));
    // Guards the test: if the two cells were equal, the restore check would pass even if nothing
    // changed.
    EXPECT_NE(expected(0), expected(4));
    bar.SetMaximized(false);
    EXPECT_EQ(test::Render(*maximize), expected(0));
}

TEST_F(TitleBarTest, DraggingTheBarMovesTheFrame)
{
    const QPoint start = frame.pos();
    test::SendMouse(*bar.Window(), QEvent::MouseButtonPress, QPoint(200, 10));
    // The press at (200, 10) followed by a move to (240, 35) shifts the frame by (40, 25). The
    // next pointer position (205, 17) adds (5, 7), which gives the expected (45, 32).
    test::SendMouse(*bar.Window(), QEvent::MouseMove, QPoint(240, 35));
    // The pointer moved with the frame: the bar-relative position is unchanged.
    test::SendMouse(*bar.Window(), QEvent::MouseMove, QPoint(200 + 5, 10 + 7));
    test::SendMouse(*bar.Window(), QEvent::MouseButtonRelease, QPoint(205, 17), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(frame.pos(), start + QPoint(45, 32));

    // A move without a press, and a drag of a maximized frame, do nothing.
    const QPoint after = frame.pos();
    // Moving with no button held must not drag. The drag after SetMaximized(true) must not move
    // the frame either.
    test::SendMouse(*bar.Window(), QEvent::MouseMove, QPoint(10, 10), Qt::NoButton, Qt::NoButton);
    bar.SetMaximized(true);
    test::SendMouse(*bar.Window(), QEvent::MouseButtonPress, QPoint(200, 10));
    test::SendMouse(*bar.Window(), QEvent::MouseMove, QPoint(260, 40));
    test::SendMouse(*bar.Window(), QEvent::MouseButtonRelease, QPoint(260, 40), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(frame.pos(), after);
}

TEST_F(TitleBarTest, PaintsGradientLogoAndTitleLines)
{
    const QImage image = test::Render(*bar.Window());
    // h is the bar height set in SetUp. The 300 passed to FrameGradientColour is the frame's
    // height, so the gradient is taken in frame coordinates.
    const int h = 35;
    // A column free of logo and buttons: the frame's gradient, then the lines.
    for (int y = 0; y < h - 3; ++y)
    {
        EXPECT_EQ(Pixel(image, 200, y), FrameGradientColour(y, 300).rgb()) << y;
    }
    // Row h − 3 is the first title line across the whole width. Row h − 2 is the second line,
    // checked at x = 0. The last row returns to the gradient.
    EXPECT_EQ(Pixel(image, 200, h - 3), qRgb(245, 172, 76));
    EXPECT_EQ(Pixel(image, 0, h - 2), qRgb(254, 234, 192));
    EXPECT_EQ(Pixel(image, 399, h - 3), qRgb(245, 172, 76));
    EXPECT_EQ(Pixel(image, 200, h - 1), FrameGradientColour(h - 1, 300).rgb());

    // The logo at (10, 0): its own pixels, and the gradient where it is key grey.
    const QImage logo = LoadImageResource(resource::kLogo).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(logo.size(), QSize(132, 31));
    int drawn = 0;
    int keyed = 0;
    // The logo is 31 rows, which is fewer than h − 3 = 32, so every logo row is checked. Pixels in
    // the grey key colour must show the gradient behind them.
    for (int y = 0; y < logo.height() && y < h - 3; ++y)
    {
        for (int x = 0; x < logo.width(); ++x)
        {
            const QRgb source = Pixel(logo, x, y);
            if (source == qRgb(192, 192, 192))
            {
                ++keyed;
                ASSERT_EQ(Pixel(image, 10 + x, y), FrameGradientColour(y, 300).rgb()) << x << "," << y;
            }
            else
            {
                ++drawn;
                ASSERT_EQ(Pixel(image, 10 + x, y), source) << x << "," << y;
            }
        }
    }
    // Both counts must be large so that each branch was really exercised.
    EXPECT_GT(drawn, 100);
    EXPECT_GT(keyed, 100);
}

TEST_F(TitleBarTest, NoFrameWindowNoPainting)
{
    test::GRecordingCommandCallback noFrame;
    GTitleBar orphan(&noFrame);
    ASSERT_TRUE(orphan.Create(&frame));
    orphan.Window()->setGeometry(0, 0, 400, 35);
    const QImage image = test::Render(*orphan.Window());
    // Neither the gradient row nor the title-line row at y = 32 is painted without a frame window.
    EXPECT_EQ(Pixel(image, 200, 10), kMarker);
    EXPECT_EQ(Pixel(image, 200, 32), kMarker);
}

class BorderBarTest : public test::GWidgetTest
{
protected:
    void SetUp() override
    {
        test::EnsureApplication();
        parent.resize(300, 200);
        parent.show();
    }

    QWidget parent;
};

TEST_F(BorderBarTest, EveryCombinationOfSides)
{
    // Covers all 16 combinations of the four side bits. Each side that is present takes one pixel
    // from the child's rectangle and paints an orange edge. With only left and top, for example,
    // the child is (1, 1, 99, 59).
    for (int flags = 0; flags < 16; ++flags)
    {
        GBorderBar bar(static_cast<std::uint8_t>(flags));
        ASSERT_TRUE(bar.Create(&parent));
        bar.Window()->setGeometry(10, 10, 100, 60);
        // The child is created without a parent. SetChild must reparent it to the bar window.
        QWidget* child = new QWidget;
        bar.SetChild(child);
        EXPECT_EQ(child->parentWidget(), bar.Window());
        const bool left = flags & side::kLeft;
        const bool right = flags & side::kRight;
        const bool top = flags & side::kTop;
        const bool bottom = flags & side::kBottom;
        // The bools convert to 0 or 1, so width and height lose exactly one pixel per side that is
        // present.
        EXPECT_EQ(child->geometry(), QRect(left ? 1 : 0, top ? 1 : 0, 100 - left - right, 60 - top - bottom))
            << "flags " << flags;

        const QImage image = test::Render(*bar.Window());
        EXPECT_EQ(Pixel(image, 0, 30), left ? kOrange : kWhite) << "flags " << flags;
        EXPECT_EQ(Pixel(image, 99, 30), right ? kOrange : kWhite) << "flags " << flags;
        EXPECT_EQ(Pixel(image, 50, 0), top ? kOrange : kWhite) << "flags " << flags;
        EXPECT_EQ(Pixel(image, 50, 59), bottom ? kOrange : kWhite) << "flags " << flags;
        EXPECT_EQ(Pixel(image, 50, 30), kWhite);
    }
}

TEST_F(BorderBarTest, FrameFlags15And11)
{
    GBorderBar all(15);
    GBorderBar open(11);
    ASSERT_TRUE(all.Create(&parent));
    ASSERT_TRUE(open.Create(&parent));
    all.Window()->setGeometry(0, 0, 80, 50);
    open.Window()->setGeometry(100, 0, 80, 50);
    QWidget view1;
    QWidget view2;
    all.SetChild(&view1);
    open.SetChild(&view2);
    EXPECT_EQ(view1.geometry(), QRect(1, 1, 78, 48));
    // With 11 the child starts at row 0, which shows there is no top edge. On row 0 only the left
    // and right border pixels are orange.
    EXPECT_EQ(view2.geometry(), QRect(1, 0, 78, 49)); // starts at the very top row

    const QImage a = test::Render(*all.Window());
    const QImage b = test::Render(*open.Window());
    for (int x = 0; x < 80; ++x)
    {
        EXPECT_EQ(Pixel(a, x, 0), kOrange) << x;
        EXPECT_EQ(Pixel(a, x, 49), kOrange) << x;
        EXPECT_EQ(Pixel(b, x, 49), kOrange) << x;
        EXPECT_EQ(Pixel(b, x, 0), (x == 0 || x == 79) ? kOrange : kWhite) << x;
    }
    all.SetChild(nullptr);
    view1.setParent(nullptr);
    view2.setParent(nullptr);
}

TEST_F(BorderBarTest, ChildFollowsResizeAndKeepsItsVisibility)
{
    GBorderBar bar(side::kAll);
    ASSERT_TRUE(bar.Create(&parent));
    bar.Window()->setGeometry(0, 0, 100, 100);
    QWidget other(&parent);
    QWidget* hiddenView = new QWidget(&other);
    hiddenView->hide();
    QWidget* shownView = new QWidget(&other);
    // SetChild moves each view from other into the bar but keeps its visibility: the hidden view
    // stays hidden and the shown one stays shown.
    bar.SetChild(hiddenView);
    EXPECT_TRUE(hiddenView->isHidden());
    bar.SetChild(shownView);
    EXPECT_FALSE(shownView->isHidden());
    EXPECT_EQ(bar.Child(), shownView);
    bar.Window()->resize(140, 70);
    // After a resize the child is laid out again inside the one-pixel border on every side: 140 ×
    // 70 gives (1, 1, 138, 68).
    EXPECT_EQ(shownView->geometry(), QRect(1, 1, 138, 68));
    EXPECT_EQ(bar.Sides(), side::kAll);
}

class EmptyBarTest : public test::GWidgetTest
{
protected:
    void SetUp() override
    {
        test::EnsureApplication();
        frame.resize(300, 200);
        callback.SetFrame(&frame);
    }

    QWidget frame;
    test::GRecordingCommandCallback callback;
};

TEST_F(EmptyBarTest, PaintsGradientCreamOrWindowColour)
{
    GEmptyBar gradient(&callback, false, false);
    GEmptyBar cream(&callback, true, false);
    GEmptyBar host(&callback, true, true); // edit host wins over cream
    for (GEmptyBar* bar : {&gradient, &cream, &host})
    {
        ASSERT_TRUE(bar->Create(&frame));
    }
    gradient.Window()->setGeometry(0, 50, 5, 150);
    cream.Window()->setGeometry(10, 170, 200, 30);
    host.Window()->setGeometry(10, 10, 120, 20);

    // The gradient bar sits at y = 50 in a 200-pixel frame, so its row y must match
    // FrameGradientColour(y + 50, 200).
    const QImage g = test::Render(*gradient.Window());
    for (int y = 0; y < 150; ++y)
    {
        EXPECT_EQ(Pixel(g, 2, y), FrameGradientColour(y + 50, 200).rgb()) << y;
    }
    const QImage c = test::Render(*cream.Window());
    EXPECT_EQ(Pixel(c, 0, 0), qRgb(255, 243, 221));
    EXPECT_EQ(Pixel(c, 199, 29), qRgb(255, 243, 221));
    const QImage h = test::Render(*host.Window());
    // The palette colour is compared with its alpha forced to opaque, which makes it comparable
    // with the rendered pixel.
    EXPECT_EQ(Pixel(h, 60, 10), host.Window()->palette().color(QPalette::Base).rgb() | 0xFF000000u);
    EXPECT_TRUE(host.IsEditHost());
    EXPECT_TRUE(cream.IsCreamFill());
}

TEST_F(EmptyBarTest, NoFrameWindowNoPaintingInAnyMode)
{
    // Every fill waits for the frame window, the cream and the edit host's
    // too, as the gradient must.
    test::GRecordingCommandCallback noFrame;
    for (auto [cream, edit] : {std::pair{false, false}, std::pair{true, false}, std::pair{false, true}})
    {
        GEmptyBar bar(&noFrame, cream, edit);
        ASSERT_TRUE(bar.Create(&frame));
        bar.Window()->setGeometry(0, 0, 40, 20);
        const QImage image = test::Render(*bar.Window());
        EXPECT_EQ(Pixel(image, 20, 10), kMarker) << cream << edit;
    }
}

TEST_F(EmptyBarTest, EditTopRule)
{
    struct Case
    {
        int top;
        int bottom;
        int textHeight;
        int leading;
        int expected;
    };
    // The last three rows have text that does not fit, or an empty bar. In each of them the result
    // is clamped to the bar's top.
    const Case cases[] = {
        {0, 20, 16, 0, 3}, {0, 20, 13, 2, 5}, {5, 25, 16, 1, 8},
        {0, 20, 20, 0, 1}, {0, 20, 30, 0, 0}, // taller text than the bar: not above the top
        {0, 0, 12, 0, 0},  {4, 10, 20, 0, 4},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(EditHostTop(c.top, c.bottom, c.textHeight, c.leading), c.expected)
            << c.top << " " << c.bottom << " " << c.textHeight << " " << c.leading;
    }
}

TEST_F(EmptyBarTest, EditHostCentresItsEdit)
{
    frame.show();
    GEmptyBar host(&callback, false, true);
    ASSERT_TRUE(host.Create(&frame));
    QFont font = host.Window()->font();
    font.setPixelSize(12);
    host.Window()->setFont(font);
    auto* edit = new QLineEdit(host.Window());
    // For every height the edit spans the full width, from the computed top down to the bar's
    // bottom. Negative font leading is treated as 0, as the host uses it.
    for (int height : {20, 30, 8})
    {
        host.Window()->setGeometry(5, 5, 120, height);
        const QFontMetrics metrics(host.Window()->font());
        const int y = EditHostTop(0, height, metrics.height(), std::max(0, metrics.leading()));
        EXPECT_EQ(edit->geometry(), QRect(0, y, 120, height - y)) << height;
    }

    // A plain bar leaves its children where they are.
    GEmptyBar plain(&callback, false, false);
    ASSERT_TRUE(plain.Create(&frame));
    auto* child = new QWidget(plain.Window());
    child->setGeometry(3, 4, 5, 6);
    plain.Window()->setGeometry(0, 0, 100, 40);
    // LayOut on a bar that is not an edit host must leave its children where they are.
    plain.LayOut();
    EXPECT_EQ(child->geometry(), QRect(3, 4, 5, 6));
}

TEST_F(EmptyBarTest, PressesTakeTheKeyboardFocus)
{
    frame.show();
    frame.activateWindow();
    QApplication::setActiveWindow(&frame);
    GEmptyBar host(&callback, false, true);
    GTitleBar title(&callback);
    ASSERT_TRUE(host.Create(&frame));
    ASSERT_TRUE(title.Create(&frame));
    auto* edit = new QLineEdit(&frame);
    edit->show();
    edit->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), edit);
    test::SendMouse(*host.Window(), QEvent::MouseButtonPress, QPoint(3, 3));
    EXPECT_EQ(QApplication::focusWidget(), host.Window());
    test::SendMouse(*title.Window(), QEvent::MouseButtonPress, QPoint(30, 3));
    EXPECT_EQ(QApplication::focusWidget(), title.Window());
    // A press on a window button focuses the button before it clicks.
    QAbstractButton* close = title.Window()->findChildren<QAbstractButton*>().value(2);
    ASSERT_NE(close, nullptr);
    test::SendMouse(*close, QEvent::MouseButtonPress, QPoint(3, 3));
    EXPECT_EQ(QApplication::focusWidget(), close);
}

} // namespace
} // namespace qm
