/*
 * Checks the bar and button pictures against a table of ids, exact sizes and strip cell counts.
 * Each must load as a pixmap and as an image of that size, and each cell of a strip with four or
 * more cells must differ from every other cell. The keyed pictures must show the grey key colour,
 * the program icon must come in two sizes, and unknown ids must give null results.
 */
#include "ui/Resources.h"

#include "ui/WidgetTestSupport.h"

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
    // The width must divide evenly by this count; each cell is width / cells wide, for example 272
    // / 8 = 34 for 2001.
    int cells; // images in the strip; 1 for a single picture
};

// Every picture the bars and buttons need, with its exact size and layout.
const ImageCase kImages[] = {
    {2001, 272, 25, 8}, {2002, 128, 25, 4}, {2003, 128, 25, 4}, {2004, 132, 31, 1},
    {2011, 172, 20, 4}, {2012, 512, 27, 8}, {2013, 512, 27, 8}, {2014, 512, 27, 8},
    {2015, 512, 27, 8}, {2016, 520, 27, 8}, {2021, 6, 84, 1},   {2022, 6, 84, 1},
    {2031, 400, 24, 4}, {2032, 800, 24, 8}, {2033, 800, 24, 8}, {2034, 400, 24, 4},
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
        // Single pictures (cells 1) are skipped; only strips of four or eight cells are compared.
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
                // Every pair of cells is compared, so an 8-cell strip makes 28 comparisons, each
                // cropping w by height pixels at x = i * w.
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
        // Alpha is forced to opaque, so only the RGB of the top-left pixel must equal the key
        // grey.
        EXPECT_EQ(image.pixel(0, 0) | 0xFF000000u, qRgb(192, 192, 192)) << id;
        int other = 0;
        for (int y = 0; y < image.height(); ++y)
        {
            for (int x = 0; x < image.width(); ++x)
            {
                other += (image.pixel(x, y) | 0xFF000000u) != qRgb(192, 192, 192) ? 1 : 0;
            }
        }
        // More than five pixels that are not grey show the picture is more than the key colour.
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

TEST_F(ResourcesTest, MissingIdsGiveNullResults)
{
    for (int id : {0, -1, 2005, 2035, 9999})
    {
        EXPECT_TRUE(LoadBitmapResource(id).isNull()) << id;
        EXPECT_TRUE(LoadImageResource(id).isNull()) << id;
        EXPECT_TRUE(LoadIconResource(id).isNull()) << id;
    }
    // Ids map to resource paths of the form :/res/<id>.png.
    EXPECT_EQ(ResourcePath(2013), QStringLiteral(":/res/2013.png"));
}

} // namespace
} // namespace qm
