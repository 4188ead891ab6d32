// Draws every picture of the program (button strips, logo, grips and icon)
// into PNG files at build time: ImageGenerator <output folder>.

#include "res/images/ImageTable.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <cstdio>
#include <functional>

namespace
{

using qm::images::GImageLayout;

// Picture kinds of one state, in strip order.
enum class TLook
{
    // The order of these values is the order of the four cells of each state in a strip, because
    // Strip casts i % 4 to this type: cell 0 Normal, 1 Pushed, 2 Hover, 3 Disabled.
    Normal,
    Pushed,
    Hover,
    Disabled
};

// Background of the RGB32 pictures (logo and grips), which are drawn without antialiasing so every
// pixel is either exactly this colour or part of the picture.
constexpr QRgb kKeyGrey = 0xFFC0C0C0;
constexpr QRgb kBorderOrange = 0xFFFE9208;
constexpr QRgb kCream = 0xFFFFF3DD;

// Font family for every label drawn through LabelFont; main sets it before any picture is drawn.
QString g_family;

// Device pixels per drawing unit: 1 for the plain pictures, 2 for the "@2x"
// ones that high-density screens use. Every picture is drawn in the same
// logical coordinates at either scale.
int g_scale = 1;

// Allocates width * g_scale by height * g_scale device pixels but sets the pixel ratio, so
// painters keep using logical units; e.g. 20 x 16 at scale 2 is a 40 x 32 image painted as 20 x
// 16. The pixels start undefined, so every caller fills the image first.
QImage Canvas(int width, int height, QImage::Format format)
{
    QImage image(width * g_scale, height * g_scale, format);
    image.setDevicePixelRatio(g_scale);
    return image;
}

// The pixel size is in logical units, so at scale 2 the glyphs cover twice as many device pixels
// in each direction.
QFont LabelFont(int pixelSize, bool bold)
{
    QFont font(g_family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// Derives each look's colour from the normal one. Disabled keeps only the brightness: e.g. (246,
// 128, 12) gives qGray (246*11 + 128*16 + 12*5) / 32 = 150, so grey (150, 150, 150).
QColor ForLook(TLook look, QColor normal)
{
    switch (look)
    {
    case TLook::Pushed:
        return normal.darker(125);
    case TLook::Hover:
        return normal.lighter(115);
    case TLook::Disabled:
    {
        const int grey = qGray(normal.rgb());
        return QColor(grey, grey, grey);
    }
    default:
        return normal;
    }
}

using CellPainter = std::function<void(QPainter&, const QRect&, int state, TLook look)>;

// Splits the picture into 4 * layout.states equal cells from left to right; cell i is state i / 4
// with look i % 4. E.g. two states in width 160 give 8 cells 20 wide, and cell 5 is state 1,
// Pushed. A width not divisible by the cell count leaves the rightmost columns transparent.
QImage Strip(const GImageLayout& layout, const CellPainter& paint)
{
    QImage image = Canvas(layout.width, layout.height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const int cells = 4 * layout.states;
    const int cellWidth = layout.width / cells;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (int i = 0; i < cells; ++i)
    {
        const QRect cell(i * cellWidth, 0, cellWidth, layout.height);
        // Saving, clipping and restoring keeps one cell's pen, brush, font and antialiased edges
        // from spilling into the next cell.
        painter.save();
        painter.setClipRect(cell);
        paint(painter, cell, i / 4, static_cast<TLook>(i % 4));
        painter.restore();
    }
    return image;
}

// Window buttons of the title bar: a rounded orange plate with a white glyph.
void WindowButton(QPainter& p, const QRect& cell, TLook look,
                  const std::function<void(QPainter&, QRectF)>& glyph)
{
    const QColor plate = ForLook(look, QColor(246, 128, 12));
    // Half-unit insets put the 1-unit outline on pixel centres; the bottom inset is 2 units larger
    // than the others.
    const QRectF box = QRectF(cell).adjusted(2.5, 2.5, -2.5, -4.5);
    p.setPen(QPen(ForLook(look, QColor(200, 96, 0)), 1));
    // Hover uses a fixed light orange rather than ForLook's lighter plate.
    p.setBrush(look == TLook::Hover ? QColor(255, 178, 70) : plate);
    // The normal look draws no plate at all, only the glyph.
    if (look == TLook::Normal)
    {
        p.setBrush(Qt::NoBrush);
        p.setPen(Qt::NoPen);
    }
    p.drawRoundedRect(box, 3, 3);
    p.setPen(QPen(look == TLook::Disabled ? QColor(220, 220, 220) : QColor(Qt::white), 2));
    p.setBrush(Qt::NoBrush);
    const QPointF c = box.center();
    // Each glyph gets a 10 x 10 square centred on the plate, drawn with the 2-unit pen set just
    // above.
    glyph(p, QRectF(c.x() - 5, c.y() - 5, 10, 10));
}

QImage MaximizeButtons(const GImageLayout& layout)
{
    return Strip(layout,
                 [](QPainter& p, const QRect& cell, int state, TLook look)
                 {
                     WindowButton(p, cell, look,
                                  [state](QPainter& g, QRectF r)
                                  {
                                      // State 0 draws one square; any other state draws two
                                      // overlapping squares offset by 3 units.
                                      if (state == 0)
                                      {
                                          g.drawRect(r);
                                      }
                                      else
                                      {
                                          g.drawRect(r.adjusted(3, 0, 0, -3));
                                          g.drawRect(r.adjusted(0, 3, -3, 0));
                                      }
                                  });
                 });
}

QImage MinimizeButton(const GImageLayout& layout)
{
    return Strip(layout,
                 [](QPainter& p, const QRect& cell, int, TLook look) {
                     // The state is ignored: the glyph is a single line along the bottom of the
                     // glyph square.
                     WindowButton(p, cell, look,
                                  [](QPainter& g, QRectF r) { g.drawLine(r.bottomLeft(), r.bottomRight()); });
                 });
}

QImage CloseButton(const GImageLayout& layout)
{
    return Strip(layout,
                 [](QPainter& p, const QRect& cell, int, TLook look)
                 {
                     WindowButton(p, cell, look,
                                  [](QPainter& g, QRectF r)
                                  {
                                      // Two diagonals of the glyph square form a cross.
                                      g.drawLine(r.topLeft(), r.bottomRight());
                                      g.drawLine(r.topRight(), r.bottomLeft());
                                  });
                 });
}

// A tab: state 0 a cream tab with brown text, state 1 (current) a white tab
// with bold orange text; the label is part of the picture.
QImage Tab(const GImageLayout& layout, const QString& label)
{
    return Strip(layout,
                 [label](QPainter& p, const QRect& cell, int state, TLook look)
                 {
                     // Only state 1 counts as the current tab; any other state is drawn as a plain
                     // tab.
                     const bool current = state == 1;
                     QColor fill = current ? QColor(255, 255, 255) : QColor(255, 226, 170);
                     // White cannot get lighter: the current tab hovers in cream.
                     fill = look == TLook::Hover && current ? QColor(255, 246, 228) : ForLook(look, fill);
                     QPainterPath path;
                     const QRectF r = QRectF(cell).adjusted(1.5, 2.5, -1.5, 0.5);
                     // The rounded rectangle reaches 6 units below the cell, and the clip set by
                     // Strip cuts it off there, so only the top corners show rounded and the tab
                     // is open at the bottom.
                     path.addRoundedRect(r.adjusted(0, 0, 0, 6), 5, 5);
                     p.setPen(QPen(QColor(kBorderOrange), 1));
                     p.setBrush(fill);
                     p.drawPath(path);
                     QColor text = current ? QColor(222, 100, 0) : QColor(110, 60, 10);
                     if (look == TLook::Disabled)
                     {
                         text = QColor(150, 150, 150);
                     }
                     p.setPen(text);
                     p.setFont(LabelFont(13, current));
                     // The label is moved 3 units down, below the rounded top edge.
                     p.drawText(cell.adjusted(0, 3, 0, 0), Qt::AlignCenter, label);
                 });
}

QImage TextButton(const GImageLayout& layout, const QStringList& labels, QColor plate, int pixelSize)
{
    return Strip(layout,
                 [labels, plate, pixelSize](QPainter& p, const QRect& cell, int state, TLook look)
                 {
                     const QRectF r = QRectF(cell).adjusted(0.5, 0.5, -0.5, -0.5);
                     QLinearGradient gradient(r.topLeft(), r.bottomLeft());
                     const QColor base = ForLook(look, plate);
                     // The plate runs from 130 % lighter at the top to the look's base colour at
                     // the bottom.
                     gradient.setColorAt(0, base.lighter(130));
                     gradient.setColorAt(1, base);
                     p.setPen(QPen(ForLook(look, QColor(200, 96, 0)), 1));
                     p.setBrush(gradient);
                     p.drawRoundedRect(r, 3, 3);
                     p.setPen(look == TLook::Disabled ? QColor(235, 235, 235) : QColor(Qt::white));
                     p.setFont(LabelFont(pixelSize, true));
                     // A state without a label of its own uses the first label, so a single-label
                     // list serves any number of states.
                     const QString& label = labels.value(state, labels.value(0));
                     // The pushed look shifts the label one unit right and down.
                     p.drawText(cell.translated(look == TLook::Pushed ? 1 : 0, look == TLook::Pushed ? 1 : 0),
                                Qt::AlignCenter, label);
                 });
}

QImage Logo(const GImageLayout& layout)
{
    QImage image = Canvas(layout.width, layout.height, QImage::Format_RGB32);
    image.fill(kKeyGrey);
    QPainter p(&image);
    // No antialiasing: every pixel is either the key colour or part of the
    // picture, so the key makes the background transparent cleanly.
    QFont font = LabelFont(21, true);
    // LabelFont asks for antialiasing; this turns it off again for the key-colour background.
    font.setStyleStrategy(QFont::NoAntialias);
    font.setItalic(true);
    QPainterPath path;
    // The point is the left end of the text baseline in logical units.
    path.addText(QPointF(6, 23), font, QStringLiteral("Quillmoor"));
    // A dark shadow one pixel down and right, then the white lettering.
    p.fillPath(path.translated(1.5, 1.5), QColor(150, 70, 0));
    p.fillPath(path, QColor(Qt::white));
    // A thin underline stroke that ends in a quill tip.
    p.fillRect(QRect(8, 27, 110, 1), QColor(150, 70, 0));
    p.fillRect(QRect(118, 26, 6, 1), QColor(150, 70, 0));
    return image;
}

QImage Grip(const GImageLayout& layout, bool pointsLeft)
{
    QImage image = Canvas(layout.width, layout.height, QImage::Format_RGB32);
    image.fill(kKeyGrey);
    QPainter p(&image);
    const QColor dark(150, 70, 0);
    // One drawing unit (a device pixel at scale 1, a 2 x 2 block at scale 2).
    const auto dot = [&p](int x, int y, QColor colour) { p.fillRect(QRect(x, y, 1, 1), colour); };
    // Dotted rails above and below the arrow.
    for (int y = 4; y < layout.height - 4; y += 3)
    {
        // Rows strictly between 32 and 52 are skipped, leaving a gap in the rails.
        if (y > 32 && y < 52)
        {
            continue;
        }
        dot(2, y, QColor(kBorderOrange));
        dot(3, y, dark);
    }
    // A small arrow in the middle, one pixel column per step.
    const int mid = layout.height / 2;
    for (int step = 0; step < 4; ++step)
    {
        // Column step spans rows mid - step to mid + step, 1 to 7 dots. With pointsLeft the single
        // dot sits at x = 1 and the 7-dot column at x = 4, so the tip points left; otherwise the
        // columns are mirrored.
        const int x = pointsLeft ? 1 + step : 4 - step;
        for (int y = mid - step; y <= mid + step; ++y)
        {
            dot(x, y, dark);
        }
    }
    return image;
}

// The icon is square, with a corner radius and letter size that scale with it; e.g. size 48 gives
// a radius of 8 and a 36-pixel letter.
QImage Icon(int size)
{
    QImage image = Canvas(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(0, 0, size, size).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient gradient(r.topLeft(), r.bottomLeft());
    gradient.setColorAt(0, QColor(250, 144, 14));
    gradient.setColorAt(1, QColor(253, 195, 78));
    p.setPen(QPen(QColor(200, 96, 0), 1));
    p.setBrush(gradient);
    p.drawRoundedRect(r, size / 6.0, size / 6.0);
    p.setPen(QColor(kCream));
    p.setFont(LabelFont(size * 3 / 4, true));
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("Q"));
    return image;
}

QImage Draw(const GImageLayout& layout)
{
    const QColor orange(246, 128, 12);
    const QColor green(60, 160, 60);
    // An id without a case yields a null image, which main reports as a picture of the wrong size.
    switch (layout.id)
    {
    case 1001:
        return Icon(layout.width);
    case 2001:
        return MaximizeButtons(layout);
    case 2002:
        return MinimizeButton(layout);
    case 2003:
        return CloseButton(layout);
    case 2004:
        return Logo(layout);
    case 2011:
        return TextButton(layout, {QStringLiteral("提交")}, orange, 12);
    case 2012:
        return Tab(layout, QStringLiteral("脱机游戏"));
    case 2013:
        return Tab(layout, QStringLiteral("游戏列表"));
    case 2014:
        return Tab(layout, QStringLiteral("当前游戏"));
    case 2015:
        return Tab(layout, QStringLiteral("设置"));
    case 2016:
        return Tab(layout, QStringLiteral("关于"));
    case 2021:
        return Grip(layout, true);
    case 2022:
        return Grip(layout, false);
    case 2031:
        return TextButton(layout, {QStringLiteral("重玩")}, green, 14);
    case 2032:
        return TextButton(layout, {QStringLiteral("暂停"), QStringLiteral("继续")}, green, 14);
    case 2033:
        return TextButton(layout, {QStringLiteral("全屏"), QStringLiteral("退出全屏")}, green, 14);
    case 2034:
        return TextButton(layout, {QStringLiteral("说明")}, green, 14);
    default:
        return QImage();
    }
}

bool Save(const QImage& image, const QString& path)
{
    // Write next to the target and rename, so an interrupted build never
    // leaves a half-written picture that looks up to date.
    const QString partial = path + QStringLiteral(".part");
    // A null image is refused here, so no empty file is ever written.
    if (image.isNull() || !image.save(partial, "PNG"))
    {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    // The old file is removed first because QFile::rename does not overwrite; if the rename then
    // fails, the old picture is gone and false is returned.
    QFile::remove(path);
    return QFile::rename(partial, path);
}

} // namespace

int main(int argc, char** argv)
{
    // The application object must exist before fonts are loaded or text is painted.
    QGuiApplication app(argc, argv);
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder))
    {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    // The labels are Chinese: use the WenQuanYi font when it is there.
    g_family = QStringLiteral("WenQuanYi Zen Hei");
    const int loaded =
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"));
    // The loaded file's own family name replaces the guessed one; if loading fails, the guessed
    // name stays and Qt's font matching picks a substitute.
    if (loaded >= 0 && !QFontDatabase::applicationFontFamilies(loaded).isEmpty())
    {
        g_family = QFontDatabase::applicationFontFamilies(loaded).first();
    }

    bool ok = true;
    const int small = qm::images::kSmallIconSize;
    // Canvas reads g_scale, so it must be set before any picture of this pass is drawn.
    for (const int scale : {1, 2})
    {
        // "<id>.png" and, twice as large, "<id>@2x.png" (Qt's naming).
        g_scale = scale;
        const QString suffix = scale == 1 ? QString() : QStringLiteral("@%1x").arg(scale);
        for (const GImageLayout& layout : qm::images::kImages)
        {
            const QImage image = Draw(layout);
            // Catches null images from unknown ids and drawers that ignore the layout's size; such
            // a picture is skipped and marks the run as failed, but the other pictures are still
            // written.
            if (image.size() != QSize(layout.width * scale, layout.height * scale))
            {
                std::fprintf(stderr, "picture %d has the wrong size\n", layout.id);
                ok = false;
                continue;
            }
            // Save comes before && ok so every picture is attempted even after an earlier failure.
            ok = Save(image, QStringLiteral("%1/%2%3.png").arg(folder).arg(layout.id).arg(suffix)) && ok;
        }
        // An extra copy of the icon at kSmallIconSize is written in each pass, at that pass's
        // scale.
        ok = Save(Icon(small), QStringLiteral("%1/1001-%2%3.png").arg(folder).arg(small).arg(suffix)) && ok;
    }
    // The desktop icons are plain pixel sizes: size x size device pixels, with no @2x copies.
    g_scale = 1;
    // The desktop's menu icon in the hicolor theme's sizes, laid out as
    // share/icons/hicolor/ wants it.
    for (const int size : qm::images::kDesktopIconSizes)
    {
        const QString sized = QStringLiteral("%1/hicolor/%2x%2/apps").arg(folder).arg(size);
        // When the folder cannot be made, Save is skipped for that size and the run fails.
        ok = QDir().mkpath(sized) && Save(Icon(size), sized + QStringLiteral("/quillmoor.png")) && ok;
    }
    // Exit status 0 only when every picture was drawn at the right size and saved.
    return ok ? 0 : 1;
}
