#include "ui/web/NavigationRules.h"

#include "storage/StorageLayout.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

namespace qm::web
{
namespace
{

/// The path with "." and ".." resolved, and with symbolic links resolved as
/// far as it exists.
QString ResolvedPath(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    const QString canonical = QFileInfo(clean).canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    // A missing file: resolve its folder, which may still be a link.
    const qsizetype slash = clean.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0)
        return clean;
    const QString folder = ResolvedPath(clean.left(slash));
    return folder + clean.mid(slash);
}

bool IsInside(const QString& path, const std::u16string& folder)
{
    if (folder.empty())
        return false;
    QString root = ResolvedPath(QString::fromStdU16String(folder));
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    return path.startsWith(root);
}

int PortOf(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.port(scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1);
}

} // namespace

bool IsLoadableScheme(const QUrl& url)
{
    static const char* const kSchemes[] = {"http", "https", "file", "about", "data", "blob", "javascript"};
    const QString scheme = url.scheme().toLower();
    for (const char* known : kSchemes)
    {
        if (scheme == QLatin1String(known))
            return true;
    }
    return false;
}

bool IsShowableFile(const QUrl& url)
{
    if (url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0)
        return true;
    // "file://host/..." names a file on another machine (the engine writes
    // this machine's files without a host).
    if (!url.host().isEmpty())
        return false;
    const QString local = url.toLocalFile();
    if (local.isEmpty() || !local.startsWith(QLatin1Char('/')))
        return false;
    const QString path = ResolvedPath(local);
    return IsInside(path, storage::HtmlFolder()) || IsInside(path, storage::DataFolder());
}

bool SameSite(const QUrl& a, const QUrl& b)
{
    if (a.scheme().compare(b.scheme(), Qt::CaseInsensitive) != 0)
        return false;
    if (a.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0)
        return true;
    return !a.host().isEmpty() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           PortOf(a) == PortOf(b);
}

} // namespace qm::web
