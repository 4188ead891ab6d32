#include "ui/controls/Resources.h"

#include "tests/support/WidgetTestSupport.h"
#include "ui/controls/BitmapButton.h"

#include <cmath>
#include <gtest/gtest.h>

namespace qm
{
namespace
{

struct ImageCase
{
    int id;
    int width;
    int height;
    int cells;             // images in the strip; 1 for a single picture
    bool pixelArt = false; // drawn dot by dot: its "@2x" copy doubles every dot
};

// Every picture the bars and buttons need, with its exact size and layout.
const ImageCase kImages[] = {
    {2001, 272, 25, 8}, {2002, 128, 25, 4}, {2003, 128, 25, 4},     {2004, 132, 31, 1},
    {2011, 172, 20, 4}, {2012, 512, 27, 8}, {2013, 512, 27, 8},     {2014, 512, 27, 8},
    {2015, 512, 27, 8}, {2016, 520, 27, 8}, {2021, 6, 84, 1, true}, {2022, 6, 84, 1, true},
    {2031, 400, 24, 4}, {2032, 800, 24, 8}, {2033, 800, 24, 8},     {2034, 400, 24, 4},
};

class ResourcesTest : public test::GWidgetTest
{
protected:
    void SetUp() override { test::EnsureApplication(); }
};

TEST_F(ResourcesTest, EveryPictureHasItsExactSize)
{
    for (const ImageCase& c : kImages)
    {
        const QPixmap pixmap = LoadBitmapResource(c.id);
        ASSERT_FALSE(pixmap.isNull()) << c.id;
        EXPECT_EQ(pixmap.size(), QSize(c.width, c.height)) << c.id;
        EXPECT_EQ(LoadImageResource(c.id).size(), QSize(c.width, c.height)) << c.id;
        EXPECT_EQ(c.width % c.cells, 0) << c.id;
    }
}

TEST_F(ResourcesTest, StripImagesDifferFromEachOther)
{
    // Normal, pushed, hover and disabled pictures must be told apart, and so
    // must the states of a two-state strip.
    for (const ImageCase& c : kImages)
    {
        if (c.cells < 4)
        {
            continue;
        }
        const QImage strip = LoadImageResource(c.id).convertToFormat(QImage::Format_ARGB32);
        const int w = c.width / c.cells;
        for (int i = 0; i < c.cells; ++i)
        {
            for (int j = i + 1; j < c.cells; ++j)
            {
                EXPECT_NE(strip.copy(i * w, 0, w, c.height), strip.copy(j * w, 0, w, c.height))
                    << c.id << " images " << i << " and " << j;
            }
        }
    }
}

TEST_F(ResourcesTest, KeyedPicturesUseTheKeyGrey)
{
    for (int id : {2004, 2021, 2022})
    {
        const QImage image = LoadImageResource(id).convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(image.pixel(0, 0) | 0xFF000000u, qRgb(192, 192, 192)) << id;
        int other = 0;
        for (int y = 0; y < image.height(); ++y)
        {
            for (int x = 0; x < image.width(); ++x)
            {
                other += (image.pixel(x, y) | 0xFF000000u) != qRgb(192, 192, 192) ? 1 : 0;
            }
        }
        EXPECT_GT(other, 5) << id;
    }
    EXPECT_NE(LoadImageResource(2021), LoadImageResource(2022));
}

TEST_F(ResourcesTest, ProgramIconInTwoSizes)
{
    const QIcon icon = LoadIconResource(resource::kIcon);
    ASSERT_FALSE(icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    EXPECT_EQ(LoadImageResource(resource::kIcon).size(), QSize(32, 32));
}

// Each picture is also drawn twice as large for high-density screens (Qt's
// "@2x" naming): the same picture with twice the pixels, not a copy with
// doubled pixels. Shrunk back to the plain size it is close to the plain one.
TEST_F(ResourcesTest, EveryPictureHasASharpTwiceAsLargeCopy)
{
    for (const ImageCase& c : kImages)
    {
        const QImage plain = LoadImageResource(c.id).convertToFormat(QImage::Format_ARGB32);
        const QImage dense = QImage(DenseResourcePath(c.id)).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(dense.isNull()) << c.id;
        EXPECT_EQ(dense.size(), QSize(2 * c.width, 2 * c.height)) << c.id;
        const QImage enlarged = plain.scaled(dense.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        if (!c.pixelArt)
        {
            EXPECT_NE(dense, enlarged) << c.id << ": the @2x picture is the plain one with doubled pixels";
        }
        else
        {
            EXPECT_EQ(dense, enlarged) << c.id << ": each dot of the pixel art becomes 2 x 2 pixels";
        }
        const QImage shrunk = dense.scaled(plain.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        double difference = 0;
        for (int y = 0; y < plain.height(); ++y)
        {
            for (int x = 0; x < plain.width(); ++x)
            {
                const QColor a = plain.pixelColor(x, y);
                const QColor b = shrunk.pixelColor(x, y);
                difference += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                              std::abs(a.blue() - b.blue()) + std::abs(a.alpha() - b.alpha());
            }
        }
        // Mean difference per channel: small for the same drawing, large for
        // a different one (another label, colour or layout).
        EXPECT_LT(difference / (4.0 * plain.width() * plain.height()), 24.0) << c.id;
    }
}

// A strip of "@2x" pictures (device pixel ratio 2) makes a button of the
// same size in layout units as the plain strip.
TEST_F(ResourcesTest, ButtonOfTwiceAsLargePicturesKeepsItsLayoutSize)
{
    for (const ImageCase& c : kImages)
    {
        if (c.cells < 4)
        {
            continue;
        }
        QPixmap dense(DenseResourcePath(c.id));
        dense.setDevicePixelRatio(2.0);
        EXPECT_EQ(LayoutSize(dense), QSize(c.width, c.height)) << c.id;
        GBitmapButton plainButton(LoadBitmapResource(c.id), nullptr, c.cells / 4);
        GBitmapButton denseButton(dense, nullptr, c.cells / 4);
        EXPECT_EQ(denseButton.ImageWidth(), plainButton.ImageWidth()) << c.id;
        EXPECT_EQ(denseButton.ImageHeight(), plainButton.ImageHeight()) << c.id;
        EXPECT_EQ(denseButton.ImageWidth(), c.width / c.cells) << c.id;
    }
}

TEST_F(ResourcesTest, MissingIdsGiveNullResults)
{
    for (int id : {0, -1, 2005, 2035, 9999})
    {
        EXPECT_TRUE(LoadBitmapResource(id).isNull()) << id;
        EXPECT_TRUE(LoadImageResource(id).isNull()) << id;
        EXPECT_TRUE(LoadIconResource(id).isNull()) << id;
    }
    EXPECT_EQ(ResourcePath(2013), QStringLiteral(":/res/2013.png"));
}

} // namespace
} // namespace qm
