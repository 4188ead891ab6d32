/*
 * Tests GBitmapButton, which draws from a horizontal strip of four images per state: normal,
 * pushed, hover and disabled. State s therefore uses images 4s to 4s+3. The strip's width fixes
 * the image width. Create makes a single image-sized QAbstractButton child that reports clicks to
 * its parent as GCommandEvent, and the state picks which group of four is painted. Solid-colour
 * strips make each image recognisable in a rendering, and one compiled strip checks real
 * resources.
 */
#include "ui/controls/BitmapButton.h"

#include "tests/support/WidgetTestSupport.h"
#include "ui/controls/Resources.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <gtest/gtest.h>

namespace qm
{
namespace
{

using test::Pixel;

// A strip whose cells are solid colours that tell the images apart.
QRgb CellColour(int index)
{
    // Indices 0 to 7 give reds 10 to 150 and blues 200 to 130, all distinct, so a rendered pixel
    // tells which image is shown.
    return qRgb(10 + 20 * index, 100, 200 - 10 * index);
}

// Cells run left to right, and cell i is filled with CellColour(i), in the order the button reads
// the strip.
QPixmap SolidStrip(int cells, int cellWidth, int height)
{
    QImage image(cells * cellWidth, height, QImage::Format_RGB32);
    QPainter painter(&image);
    for (int i = 0; i < cells; ++i)
    {
        painter.fillRect(i * cellWidth, 0, cellWidth, height, QColor(CellColour(i)));
    }
    painter.end();
    return QPixmap::fromImage(image);
}

// A parent that records the command notifications of its buttons.
class GRecordingParent : public QWidget
{
public:
    std::vector<int> ids;

protected:
    // Command events are consumed and their ids recorded in order; all other events go on to
    // QWidget.
    bool event(QEvent* event) override
    {
        if (event->type() == GCommandEvent::EventType())
        {
            ids.push_back(static_cast<GCommandEvent*>(event)->ControlId());
            return true;
        }
        return QWidget::event(event);
    }
};

class BitmapButtonTest : public test::GWidgetTest
{
protected:
    void SetUp() override
    {
        test::EnsureApplication();
        parent.resize(300, 100);
    }

    // The colour the button shows now, read from a rendering.
    static QRgb Shown(GBitmapButton& button)
    {
        // Reads the centre pixel, away from any edge.
        const QImage image = test::Render(*button.Window());
        return Pixel(image, image.width() / 2, image.height() / 2);
    }

    GRecordingParent parent;
};

struct StripCase
{
    int width;
    int height;
    int states;
    int imageWidth; // 0: no images
};

TEST_F(BitmapButtonTest, StripGeometry)
{
    // The image width is the strip width divided by 4 x states when that divides evenly: 272/8 =
    // 34, 128/4 = 32, 520/8 = 65 and 8/8 = 1. The widths 130 and 516 leave a remainder and 4 is
    // narrower than 8, so those strips have no images. Strips with zero or negative state counts
    // have none either.
    const StripCase cases[] = {
        {272, 25, 2, 34},  {128, 25, 1, 32}, {520, 27, 2, 65},
        {800, 24, 2, 100}, {8, 5, 2, 1},     {130, 25, 1, 0}, // not a multiple of 4
        {516, 27, 2, 0},                                      // a multiple of 4 but not of 8
        {4, 5, 2, 0},                                         // narrower than 4 x n images
        {128, 25, 0, 0},                                      // no state count
        {128, 25, -1, 0},                                     // nonsense state count
    };
    for (const StripCase& c : cases)
    {
        GBitmapButton button(QPixmap(c.width, c.height), nullptr, c.states);
        EXPECT_EQ(button.ImageWidth(), c.imageWidth) << c.width << " / " << c.states;
        // Without images the height also reads 0 and the current image index is -1.
        EXPECT_EQ(button.ImageHeight(), c.imageWidth > 0 ? c.height : 0) << c.width << " / " << c.states;
        EXPECT_EQ(button.HasImages(), c.imageWidth > 0);
        EXPECT_EQ(button.CurrentImageIndex(), c.imageWidth > 0 ? 0 : -1);
    }
}

TEST_F(BitmapButtonTest, IllSizedOrMissingStripFailsCreate)
{
    // 130 is not a multiple of 4, so this strip has no images and Create fails without making a
    // window.
    GBitmapButton narrow(QPixmap(130, 20), nullptr, 1);
    EXPECT_FALSE(narrow.Create(&parent, u"提交", 9, 0));
    EXPECT_EQ(narrow.Window(), nullptr);

    // A resource id that loads nothing leaves the button without images.
    GBitmapButton missing(4242, nullptr, 1);
    EXPECT_FALSE(missing.HasImages());
    EXPECT_FALSE(missing.Create(&parent, u"x", 1, 0));

    GBitmapButton wrongStates(resource::kListTab, nullptr, 3); // 512 is not a multiple of 12
    EXPECT_FALSE(wrongStates.Create(&parent, u"x", 1, 0));

    GBitmapButton noParent(SolidStrip(4, 10, 10), nullptr, 1);
    // A null parent makes Create fail as well. None of the failed Create calls left a child on the
    // parent.
    EXPECT_FALSE(noParent.Create(nullptr, u"x", 1, 0));
    EXPECT_TRUE(parent.findChildren<QWidget*>().isEmpty());
}

TEST_F(BitmapButtonTest, CreateMakesOneImageSizedButtonWithTooltip)
{
    GBitmapButton button(SolidStrip(8, 34, 25), nullptr, 2);
    ASSERT_TRUE(button.Create(&parent, u"最大化/还原", 0xF030, 0));
    QAbstractButton* widget = button.Window();
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->parentWidget(), &parent);
    // The widget takes the size of one image, not of the whole strip, and shows the label both as
    // text and as tooltip.
    EXPECT_EQ(widget->size(), QSize(34, 25));
    EXPECT_EQ(widget->text(), QString::fromUtf8("最大化/还原"));
    EXPECT_EQ(widget->toolTip(), QString::fromUtf8("最大化/还原"));
    EXPECT_EQ(button.ControlId(), 0xF030);
    EXPECT_FALSE(widget->isHidden());
    EXPECT_FALSE(button.Create(&parent, u"again", 1, 0)); // one window per button
}

TEST_F(BitmapButtonTest, StateIsClampedToTheStatesOfTheStrip)
{
    struct Case
    {
        int states;
        int asked;
        int state;
    };
    // Requested states are clamped to 0..states-1. With two states, 5 gives 1 and -3 gives 0; with
    // one state every request gives 0. The rendering then shows image 4 x state, the normal image
    // of that state.
    const Case cases[] = {{2, 0, 0}, {2, 1, 1}, {2, 5, 1}, {2, -3, 0}, {1, 1, 0}, {1, 7, 0}};
    for (const Case& c : cases)
    {
        GBitmapButton button(SolidStrip(4 * c.states, 10, 8), nullptr, c.states);
        ASSERT_TRUE(button.Create(&parent, u"b", 1, 0));
        button.SetState(c.asked);
        EXPECT_EQ(button.State(), c.state) << c.states << " states, asked " << c.asked;
        EXPECT_EQ(Shown(button), CellColour(4 * c.state)) << c.states << " states, asked " << c.asked;
    }
}

TEST_F(BitmapButtonTest, InitialStateIsShownAtOnce)
{
    GBitmapButton button(SolidStrip(8, 10, 8), nullptr, 2);
    // The last Create argument is the initial state. Here 5 is clamped to 1 and shown without any
    // SetState call.
    ASSERT_TRUE(button.Create(&parent, u"b", 1, 5));
    EXPECT_EQ(button.State(), 1);
    EXPECT_EQ(Shown(button), CellColour(4));
}

TEST_F(BitmapButtonTest, PicturesForNormalPushedHoverAndDisabled)
{
    GBitmapButton button(SolidStrip(8, 12, 10), nullptr, 2);
    ASSERT_TRUE(button.Create(&parent, u"b", 1, 0));
    QAbstractButton& widget = *button.Window();
    for (int state : {0, 1})
    {
        button.SetState(state);
        const int base = 4 * state;
        EXPECT_EQ(Shown(button), CellColour(base + 0)) << "normal";

        // Entering the widget selects the hover image, base+2, of the current state.
        QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
        QApplication::sendEvent(&widget, &enter);
        EXPECT_EQ(button.CurrentImageIndex(), base + 2);
        EXPECT_EQ(Shown(button), CellColour(base + 2)) << "hover";

        widget.setDown(true); // held down wins over hover
        EXPECT_EQ(Shown(button), CellColour(base + 1)) << "pushed";

        widget.setEnabled(false); // disabled wins over everything
        EXPECT_EQ(Shown(button), CellColour(base + 3)) << "disabled";

        widget.setEnabled(true);
        widget.setDown(false);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&widget, &leave);
        // Once released, enabled and left, the button returns to the normal image of its state.
        EXPECT_EQ(Shown(button), CellColour(base + 0)) << "normal again";
    }
}

TEST_F(BitmapButtonTest, ClickSendsCommandNotificationToParent)
{
    GBitmapButton first(SolidStrip(4, 20, 10), nullptr, 1);
    GBitmapButton second(SolidStrip(4, 20, 10), nullptr, 1);
    ASSERT_TRUE(first.Create(&parent, u"a", 5, 0));
    ASSERT_TRUE(second.Create(&parent, u"b", 9, 0));
    // click() reports each button's own id to the parent, in click order.
    first.Window()->click();
    second.Window()->click();
    EXPECT_EQ(parent.ids, (std::vector<int>{5, 9}));

    // Pressed and released over the button by the mouse.
    test::SendMouse(*first.Window(), QEvent::MouseButtonPress, QPoint(5, 5));
    test::SendMouse(*first.Window(), QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(parent.ids, (std::vector<int>{5, 9, 5}));

    // Released outside: no click.
    test::SendMouse(*first.Window(), QEvent::MouseButtonPress, QPoint(5, 5));
    test::SendMouse(*first.Window(), QEvent::MouseButtonRelease, QPoint(50, 50), Qt::LeftButton,
                    Qt::NoButton);
    EXPECT_EQ(parent.ids.size(), 3u);
}

TEST_F(BitmapButtonTest, ImagesFromTheCompiledStrips)
{
    // kAboutTab holds 2 x 4 images of 65x27.
    GBitmapButton tab(resource::kAboutTab, nullptr, 2);
    EXPECT_EQ(tab.ImageWidth(), 65);
    EXPECT_EQ(tab.ImageHeight(), 27);
    ASSERT_TRUE(tab.Create(&parent, u"关于", 1, 1));
    // The rendering of state 1 is the strip's fifth image.
    const QImage strip = LoadImageResource(resource::kAboutTab).convertToFormat(QImage::Format_RGB32);
    const QImage shown = test::Render(*tab.Window());
    // The normal image of state 1 is image 4, so button pixel (32,14) matches strip pixel
    // (4*65+32, 14), that is x 292.
    EXPECT_EQ(Pixel(shown, 32, 14), Pixel(strip, 4 * 65 + 32, 14));
}

TEST_F(BitmapButtonTest, OwnerAndParentMayGoInEitherOrder)
{
    auto owner = std::make_unique<QWidget>();
    {
        GBitmapButton button(SolidStrip(4, 10, 10), nullptr, 1);
        ASSERT_TRUE(button.Create(owner.get(), u"a", 1, 0));
        QPointer<QAbstractButton> widget = button.Window();
        // Deleting the parent destroys the widget first. Both the QPointer and the button's
        // Window() then read null, and SetState must still run afterwards.
        owner.reset(); // the parent destroys the widget first
        EXPECT_EQ(widget, nullptr);
        EXPECT_EQ(button.Window(), nullptr);
        button.SetState(0);
    }
    QWidget host;
    {
        GBitmapButton button(SolidStrip(4, 10, 10), nullptr, 1);
        ASSERT_TRUE(button.Create(&host, u"a", 1, 0));
    }
    // A button destroyed while its parent lives deletes its widget, leaving the host with no
    // button children.
    EXPECT_TRUE(host.findChildren<QAbstractButton*>().isEmpty()); // the button took its widget along
}

} // namespace
} // namespace qm
