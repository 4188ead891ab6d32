#include "ui/controls/Resources.h"

#include <QFile>
#include <QGuiApplication>

namespace qm
{

QString ResourcePath(int id)
{
    return QStringLiteral(":/res/%1.png").arg(id);
}

QString DenseResourcePath(int id)
{
    return QStringLiteral(":/res/%1@2x.png").arg(id);
}

namespace
{

// On a high-density screen (a device pixel ratio above 1, for example
// QT_SCALE_FACTOR=2) the pictures drawn twice as large are used, marked with
// ratio 2 so that they keep their size in layout units and paint sharp.
bool WantsDensePictures()
{
    return qGuiApp != nullptr && qGuiApp->devicePixelRatio() > 1.0;
}

} // namespace

QPixmap LoadBitmapResource(int id)
{
    return QPixmap::fromImage(LoadImageResource(id));
}

QImage LoadImageResource(int id)
{
    if (WantsDensePictures() && QFile::exists(DenseResourcePath(id)))
    {
        QImage dense(DenseResourcePath(id));
        dense.setDevicePixelRatio(2.0);
        return dense;
    }
    const QString path = ResourcePath(id);
    if (!QFile::exists(path))
    {
        return QImage();
    }
    return QImage(path);
}

QSize LayoutSize(const QPixmap& pixmap)
{
    return pixmap.deviceIndependentSize().toSize();
}

QIcon LoadIconResource(int id)
{
    QIcon icon;
    const QString large = ResourcePath(id);
    const QString small = QStringLiteral(":/res/%1-16.png").arg(id);
    if (QFile::exists(large))
    {
        icon.addFile(large);
    }
    if (QFile::exists(small))
    {
        icon.addFile(small);
    }
    return icon;
}

} // namespace qm
