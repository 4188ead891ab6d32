/*
 * Maps a number to a PNG under the ":/res/" prefix and loads it as a pixmap, image or icon; a file
 * that is not there gives an empty object rather than a failed load.
 */
#include "ui/Resources.h"

#include <QFile>

namespace qm
{

QString ResourcePath(int id)
{
    return QStringLiteral(":/res/%1.png").arg(id);
}

QPixmap LoadBitmapResource(int id)
{
    const QString path = ResourcePath(id);
    if (!QFile::exists(path))
    {
        return QPixmap();
    }
    return QPixmap(path);
}

QImage LoadImageResource(int id)
{
    const QString path = ResourcePath(id);
    if (!QFile::exists(path))
    {
        return QImage();
    }
    return QImage(path);
}

QIcon LoadIconResource(int id)
{
    QIcon icon;
    const QString large = ResourcePath(id);
    // The icon can hold two sizes: for id 7 it adds ":/res/7.png" and ":/res/7-16.png", each only
    // if that file exists.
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
